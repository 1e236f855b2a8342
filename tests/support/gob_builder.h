#pragma once
// Level archives: a 2048-byte directory of 40-byte rows {name[36], int32 size} ended by an
// empty name, then the lumps in directory order, each on a 2048-byte boundary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class GobBuilder {
public:
    static constexpr size_t kDirectorySize = 2048;
    static constexpr size_t kRowSize = 40;
    static constexpr size_t kNameSize = 36;
    static constexpr size_t kMaxRows = 51;
    static constexpr size_t kLumpAlignment = 2048;

    // name includes ".lmp".
    GobBuilder& add(std::string name, std::vector<uint8_t> lump);

    // Knobs.
    // Adds small lumps until all 51 rows are used: no empty row ends the directory.
    GobBuilder& fillDirectory();
    // Overrides a row's size field (for instance past the end of the archive).
    GobBuilder& size(size_t row, int32_t v);
    // The row's name fills all 36 bytes with no terminator.
    GobBuilder& unterminatedName(size_t row);
    // The last lump is not padded to 2048 bytes (the archive ends with its data).
    GobBuilder& unpaddedEnd() { unpaddedEnd_ = true; return *this; }
    GobBuilder& truncate(size_t n) { truncate_ = n; return *this; }

    std::vector<uint8_t> build() const;
    // Byte offset of a row's lump in the built archive.
    size_t lumpOffset(size_t row) const;

private:
    struct Row {
        std::string name;
        std::vector<uint8_t> lump;
        std::optional<int32_t> size{};
        bool unterminated = false;
    };
    std::vector<Row> rows_;
    bool unpaddedEnd_ = false;
    std::optional<size_t> truncate_;
};

} // namespace testsupport
