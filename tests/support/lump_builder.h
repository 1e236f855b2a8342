#pragma once
// Lump files: an int32 entry count, 64-byte rows {name[56], int32 offset, int32 size} sorted
// by name as unsigned bytes, then the data in directory order (4-byte aligned, so ".uni"
// data sits at even offsets). Knobs break single fields for the damage tests.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class LumpBuilder {
public:
    static constexpr size_t kRowSize = 64;
    static constexpr size_t kNameSize = 56;

    LumpBuilder& add(std::string name, std::vector<uint8_t> bytes);
    // A row that shares the data of the entry added just before it.
    LumpBuilder& addShared(std::string name);

    // Knobs.
    LumpBuilder& unsorted() { sorted_ = false; return *this; } // rows in the order added
    LumpBuilder& count(int32_t c) { count_ = c; return *this; }
    LumpBuilder& offset(const std::string& name, int32_t v);
    LumpBuilder& size(const std::string& name, int32_t v);
    // The name fills all 56 bytes with no terminator.
    LumpBuilder& unterminatedName(const std::string& name);
    // Cuts the built bytes to n.
    LumpBuilder& truncate(size_t n) { truncate_ = n; return *this; }

    std::vector<uint8_t> build() const;
    // Offset of an entry's data in the built lump (-1 when absent), and its row index.
    int32_t dataOffset(const std::string& name) const;
    int rowIndex(const std::string& name) const;

    // Where a built (or installed) lump file keeps an entry's data: {offset, size}, or
    // {-1, 0} when no row names it or the row points outside the bytes.
    static std::pair<int64_t, int64_t> entrySpan(const std::vector<uint8_t>& lump, const std::string& name);

private:
    struct Entry {
        std::string name;
        size_t block; // index into blocks_
        std::optional<int32_t> offset{}, size{};
        bool unterminated = false;
    };
    std::vector<Entry> rows() const;
    Entry* find(const std::string& name);

    std::vector<Entry> entries_;
    std::vector<std::vector<uint8_t>> blocks_;
    bool sorted_ = true;
    std::optional<int32_t> count_;
    std::optional<size_t> truncate_;
};

} // namespace testsupport
