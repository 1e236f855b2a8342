/*
 * LumpBuilder keeps data blocks and name rows apart, so several rows can share one block. add
 * appends both; addShared repeats the last row's block. The knobs record per-row offset or size
 * overrides, an unterminated flag, a forced count, unsorted order or truncation, and build applies
 * them while writing. dataOffset and rowIndex read back the built layout, and entrySpan parses any
 * lump bytes.
 */
#include "tests/support/lump_builder.h"

#include "tests/support/byte_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testsupport {

// Every add gets its own block, even for identical bytes; the entry keeps that block's index.
LumpBuilder& LumpBuilder::add(std::string name, std::vector<uint8_t> bytes) {
    blocks_.push_back(std::move(bytes));
    entries_.push_back(Entry{std::move(name), blocks_.size() - 1});
    return *this;
}

LumpBuilder& LumpBuilder::addShared(std::string name) {
    // Sharing needs a previous row; it takes that row's block, which may itself be shared.
    if (entries_.empty()) throw std::logic_error("addShared needs an entry before it");
    entries_.push_back(Entry{std::move(name), entries_.back().block});
    return *this;
}

LumpBuilder::Entry* LumpBuilder::find(const std::string& name) {
    // When names repeat, the first matching row is changed; an unknown name throws instead of
    // adding a row.
    for (auto& e : entries_)
        if (e.name == name) return &e;
    throw std::logic_error("no entry " + name);
}

LumpBuilder& LumpBuilder::offset(const std::string& name, int32_t v) {
    find(name)->offset = v;
    return *this;
}
LumpBuilder& LumpBuilder::size(const std::string& name, int32_t v) {
    find(name)->size = v;
    return *this;
}
LumpBuilder& LumpBuilder::unterminatedName(const std::string& name) {
    find(name)->unterminated = true;
    return *this;
}

// stable_sort keeps rows with equal names in the order they were added.
std::vector<LumpBuilder::Entry> LumpBuilder::rows() const {
    std::vector<Entry> r = entries_;
    // std::string compares as unsigned bytes, the order of the directory.
    if (sorted_)
        std::stable_sort(r.begin(), r.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return r;
}

std::vector<uint8_t> LumpBuilder::build() const {
    std::vector<Entry> r = rows();
    ByteWriter w;
    // A count override is written even when it differs from the number of rows written.
    w.i32(count_.value_or(static_cast<int32_t>(r.size())));
    size_t dataStart = 4 + kRowSize * r.size();
    // Blocks are placed in the order their first row appears.
    std::vector<int64_t> placed(blocks_.size(), -1);
    std::vector<uint8_t> data;
    // Data starts at the first 4-byte boundary after the directory; with two rows, 4 + 128 = 132,
    // which is already aligned.
    size_t at = (dataStart + 3) & ~size_t(3);
    for (const Entry& e : r) {
        // A shared block is placed once, at its first row in directory order.
        if (placed[e.block] >= 0) continue;
        // For example, after a 5-byte block at 132 the next block starts at 140.
        at = (at + 3) & ~size_t(3);
        placed[e.block] = static_cast<int64_t>(at);
        at += blocks_[e.block].size();
    }
    for (const Entry& e : r) {
        if (e.unterminated) {
            std::string full = e.name;
            // Pads the name with 'x' to 56 bytes, or cuts it to 56, and writes it with text rather
            // than fixedText.
            full.resize(kNameSize, 'x');
            w.text(full);
        } else {
            w.fixedText(e.name, kNameSize);
        }
        // Overrides change only the row's fields; the data still goes where it was placed.
        w.i32(e.offset.value_or(static_cast<int32_t>(placed[e.block])));
        w.i32(e.size.value_or(static_cast<int32_t>(blocks_[e.block].size())));
    }
    std::vector<uint8_t> out = w.take();
    // Zero-fills from the directory to the end of the last block, which also fills the alignment
    // gaps.
    out.resize(at, 0);
    for (size_t b = 0; b < blocks_.size(); ++b)
        if (placed[b] >= 0)
            std::copy(blocks_[b].begin(), blocks_[b].end(), out.begin() + placed[b]);
    // Truncation only shortens; a limit past the end changes nothing.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

int LumpBuilder::rowIndex(const std::string& name) const {
    std::vector<Entry> r = rows();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].name == name) return static_cast<int>(i);
    return -1;
}

int32_t LumpBuilder::dataOffset(const std::string& name) const {
    std::vector<uint8_t> bytes = build();
    // rowIndex sorts the same way build does, so the index matches the built directory.
    int i = rowIndex(name);
    // Also gives -1 when truncation has cut into the row.
    if (i < 0 || bytes.size() < 4 + kRowSize * (i + 1)) return -1;
    size_t at = 4 + kRowSize * i + kNameSize;
    // Reads the row's offset field little-endian, so it reflects any override.
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                uint32_t(bytes[at + 3]) << 24);
}

std::pair<int64_t, int64_t> LumpBuilder::entrySpan(const std::vector<uint8_t>& lump, const std::string& name) {
    const auto le32 = [&](size_t at) {
        return int64_t(int32_t(uint32_t(lump[at]) | uint32_t(lump[at + 1]) << 8 | uint32_t(lump[at + 2]) << 16 |
                               uint32_t(lump[at + 3]) << 24));
    };
    if (lump.size() < 4) return {-1, 0};
    const int64_t count = le32(0);
    // Stops at the count or at the last whole row in the bytes, so a large forced count or a
    // truncated lump reads no further.
    for (int64_t i = 0; i < count && 4 + (i + 1) * int64_t(kRowSize) <= int64_t(lump.size()); ++i) {
        const size_t row = 4 + size_t(i) * kRowSize;
        // A name ends at its first zero byte or at 56 bytes, so an unterminated name reads as all
        // 56 bytes.
        const std::string rowName(reinterpret_cast<const char*>(&lump[row]), strnlen(reinterpret_cast<const char*>(&lump[row]), kNameSize));
        if (rowName != name) continue;
        const int64_t offset = le32(row + kNameSize), size = le32(row + kNameSize + 4);
        // Negative spans and spans past the end are reported as absent.
        if (offset < 0 || size < 0 || offset + size > int64_t(lump.size())) return {-1, 0};
        return {offset, size};
    }
    return {-1, 0};
}

} // namespace testsupport
