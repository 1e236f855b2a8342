#pragma once
// Clip indexes ("dialog.bin") with their voice bank: from (name, bytes) clips, the 68-byte
// records {char name[64], int32 offset} ended by an empty record holding the end offset, and
// the clips laid out one after another into a headerless bank. Knobs break single records
// for the damage tests.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class DialogIndexBuilder {
public:
    static constexpr size_t kRecordSize = 68;
    static constexpr size_t kNameSize = 64;

    DialogIndexBuilder& add(std::string name, std::vector<uint8_t> bytes);

    // Knobs.
    // No empty record after the last clip: the index ends with the last clip's record.
    DialogIndexBuilder& noTerminator() { terminator_ = false; return *this; }
    // The clip's name fills all 64 bytes with no NUL.
    DialogIndexBuilder& unterminatedName(size_t clip) { unterminated_[clip] = true; return *this; }
    // The stored offset of a record (the end record is record `clips()`).
    DialogIndexBuilder& offset(size_t record, int32_t value) { offsets_[record] = value; return *this; }
    // The record after `clip` holds an offset 72 bytes before the clip's own.
    DialogIndexBuilder& decreasingOffset(size_t clip);
    // The end record's offset lies `bytes` past the bank's end.
    DialogIndexBuilder& pastBank(int32_t bytes = 4096) { pastBank_ = bytes; return *this; }

    std::vector<uint8_t> index() const;
    std::vector<uint8_t> bank() const;
    size_t clips() const { return clips_.size(); }
    // Where the clip's bytes start in the bank, and how many there are.
    int32_t clipOffset(size_t clip) const;
    int32_t clipSize(size_t clip) const { return int32_t(clips_.at(clip).second.size()); }

private:
    int32_t storedOffset(size_t record) const;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> clips_;
    bool terminator_ = true;
    std::map<size_t, bool> unterminated_;
    std::map<size_t, int32_t> offsets_;
    std::optional<int32_t> pastBank_;
};

} // namespace testsupport
