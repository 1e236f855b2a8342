/*
 * Builds level archive bytes for tests. add queues named lumps as rows, the knobs mark single rows
 * or the whole archive for malformed output, and build writes the 40-byte rows, zero-fills to 2048
 * bytes, then appends each lump padded to 2048 bytes. lumpOffset uses the same padding to find a
 * lump.
 */
#include "tests/support/gob_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/lump_builder.h"

#include <stdexcept>

namespace testsupport {

GobBuilder& GobBuilder::add(std::string name, std::vector<uint8_t> lump) {
    // 51 rows of 40 bytes take 2040 of the directory's 2048 bytes.
    if (rows_.size() >= kMaxRows) throw std::logic_error("a directory holds 51 rows");
    rows_.push_back(Row{std::move(name), std::move(lump)});
    return *this;
}

GobBuilder& GobBuilder::fillDirectory() {
    while (rows_.size() < kMaxRows) {
        // Names follow the row count: with 3 rows, the first filler is "fill3.lmp".
        std::string name = "fill" + std::to_string(rows_.size()) + ".lmp";
        add(name, LumpBuilder().add("filler.bin", {1, 2, 3, 4}).build());
    }
    return *this;
}

GobBuilder& GobBuilder::size(size_t row, int32_t v) {
    rows_.at(row).size = v;
    return *this;
}

GobBuilder& GobBuilder::unterminatedName(size_t row) {
    rows_.at(row).unterminated = true;
    return *this;
}

size_t GobBuilder::lumpOffset(size_t row) const {
    size_t at = kDirectorySize;
    for (size_t i = 0; i < row && i < rows_.size(); ++i)
        at += (rows_[i].lump.size() + kLumpAlignment - 1) / kLumpAlignment * kLumpAlignment;
    return at;
}

std::vector<uint8_t> GobBuilder::build() const {
    ByteWriter w;
    for (const Row& r : rows_) {
        if (r.unterminated) {
            std::string full = r.name;
            // Pads with 'x' or cuts to 36 bytes, so no zero ends the name.
            full.resize(kNameSize, 'x');
            w.text(full);
        } else {
            w.fixedText(r.name, kNameSize);
        }
        w.i32(r.size.value_or(static_cast<int32_t>(r.lump.size())));
    }
    // With fewer than 51 rows, these zeros give the empty name that ends the directory.
    w.zeros(kDirectorySize - w.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        w.bytes(rows_[i].lump);
        if (!(unpaddedEnd_ && i + 1 == rows_.size())) w.alignTo(kLumpAlignment);
    }
    std::vector<uint8_t> out = w.take();
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

} // namespace testsupport
