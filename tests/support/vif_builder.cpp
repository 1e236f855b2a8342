// Model entry headers for the prop tests.
#include "tests/support/vif_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::array<std::array<int8_t, 3>, 8> boxCorners(const VifPart& p) {
    std::array<std::array<int8_t, 3>, 8> out{};
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) out[i][a] = (i >> a) & 1 ? p.max[a] : p.min[a];
    return out;
}

VifBuilder& VifBuilder::cubePart(int8_t lo, int8_t hi, uint8_t bone) {
    VifPart p;
    p.min = {lo, lo, lo};
    p.max = {hi, hi, hi};
    p.bone = bone;
    return part(p);
}

VifBuilder& VifBuilder::hullPoints(int part, const std::array<std::array<int8_t, 3>, 8>& points) {
    if (hullPoints_.size() <= size_t(part)) hullPoints_.resize(size_t(part) + 1);
    hullPoints_[size_t(part)] = points;
    return *this;
}

std::vector<uint8_t> VifBuilder::build() const {
    const size_t n = parts_.size();
    const size_t boxes = 180 + 8 * n;
    size_t end = boxes + 10 * n;
    auto align16 = [](size_t v) { return (v + 15) / 16 * 16; };
    const size_t variantsAt = variants_.empty() ? 0 : align16(end);
    if (variantsAt) end = variantsAt + 16 * variants_.size();
    const size_t hullAt = hull_ && n ? align16(end) : 0;
    if (hullAt) end = hullAt + 24 * n;

    ByteWriter w;
    w.zeros(end);
    std::vector<uint8_t> out = w.take();
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    put64(8, hidden_);
    out[16] = flags_;
    out[18] = uint8_t(count_ ? *count_ : int8_t(n));
    out[164] = variantByte_ ? *variantByte_ : uint8_t(variantsAt / 16);
    out[168] = hullByte_ ? *hullByte_ : uint8_t(hullAt / 16);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* r = &out[boxes + 10 * i];
        for (int a = 0; a < 3; ++a) {
            r[a] = uint8_t(parts_[i].min[a]);
            r[3 + a] = uint8_t(parts_[i].max[a]);
        }
        r[6] = parts_[i].bone;
    }
    for (size_t v = 0; v < variants_.size(); ++v) {
        put64(variantsAt + 16 * v, variants_[v].show);
        put64(variantsAt + 16 * v + 8, variants_[v].hide);
    }
    if (hullAt) {
        for (size_t i = 0; i < n; ++i) {
            auto points = i < hullPoints_.size() && hullPoints_[i] ? *hullPoints_[i]
                                                                  : boxCorners(parts_[i]);
            for (int k = 0; k < 8; ++k)
                for (int a = 0; a < 3; ++a) out[hullAt + 24 * i + 3 * k + a] = uint8_t(points[k][a]);
        }
    }
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

} // namespace testsupport
