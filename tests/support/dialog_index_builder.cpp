/*
 * Builds a clip index and its headerless voice bank from the added clips. Each stored offset is
 * the running sum of the earlier clips' sizes unless a knob overrides that record. The index ends
 * with an empty record holding the end offset.
 */
#include "tests/support/dialog_index_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

DialogIndexBuilder& DialogIndexBuilder::add(std::string name, std::vector<uint8_t> bytes) {
    clips_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

DialogIndexBuilder& DialogIndexBuilder::decreasingOffset(size_t clip) {
    // For example, with clip 1 starting at 100, decreasingOffset(1) stores 100 − 72 = 28 in record
    // 2.
    offsets_[clip + 1] = storedOffset(clip) - 72;
    return *this;
}

int32_t DialogIndexBuilder::clipOffset(size_t clip) const {
    int32_t at = 0;
    // The loop is bounded by clips_.size(), so asking for record clips() gives the bank's total
    // size.
    for (size_t i = 0; i < clip && i < clips_.size(); ++i) at += int32_t(clips_[i].second.size());
    return at;
}

int32_t DialogIndexBuilder::storedOffset(size_t record) const {
    if (auto it = offsets_.find(record); it != offsets_.end()) return it->second;
    int32_t at = clipOffset(record);
    // pastBank shifts only the end record, and only when that record has no explicit override.
    if (record == clips_.size() && pastBank_) at += *pastBank_;
    return at;
}

std::vector<uint8_t> DialogIndexBuilder::index() const {
    ByteWriter w;
    for (size_t i = 0; i < clips_.size(); ++i) {
        const std::string& name = clips_[i].first;
        if (unterminated_.count(i)) {
            for (size_t k = 0; k < kNameSize; ++k)
                w.u8(uint8_t(k < name.size() ? name[k] : 'x'));
        } else {
            w.fixedText(name, kNameSize);
        }
        w.i32(storedOffset(i));
    }
    if (terminator_) w.zeros(kNameSize).i32(storedOffset(clips_.size()));
    return w.take();
}

std::vector<uint8_t> DialogIndexBuilder::bank() const {
    std::vector<uint8_t> out;
    for (const auto& c : clips_) out.insert(out.end(), c.second.begin(), c.second.end());
    return out;
}

} // namespace testsupport
