// Model entries for the model and prop tests.
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <cmath>

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Rounds up to a multiple of 16: 180 becomes 192, and 192 stays.
size_t align16(size_t v) { return (v + 15) / 16 * 16; }

// A fixed-size zero-filled buffer written little-endian at absolute offsets. vector::at throws
// std::out_of_range on a write past the end.
class Bytes {
public:
    explicit Bytes(size_t n) : b_(n, 0) {}
    void u8(size_t at, uint8_t v) { b_.at(at) = v; }
    void u16(size_t at, uint16_t v) { le(at, v, 2); }
    void u32(size_t at, uint32_t v) { le(at, v, 4); }
    void u64(size_t at, uint64_t v) { le(at, v, 8); }
    // Stores the float's raw bit pattern.
    void f32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(at, bits);
    }
    std::vector<uint8_t> take() { return std::move(b_); }

private:
    void le(size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b_.at(at + size_t(i)) = uint8_t(v >> (8 * i));
    }
    std::vector<uint8_t> b_;
};

// A table offset byte holds offset / 16.
uint8_t offsetByte(size_t at) {
    // An offset must be a multiple of 16 and at most 4080; an absent table's offset of 0 gives
    // byte 0.
    if (at % 16 || at / 16 > 255) throw std::logic_error("model table beyond the offset byte's reach");
    return uint8_t(at / 16);
}

} // namespace

// Bit a of corner i takes max on axis a and min otherwise, so corner 0 is min and corner 7 is max.
std::array<std::array<int8_t, 3>, 8> boxCorners(const VifPart& p) {
    std::array<std::array<int8_t, 3>, 8> out{};
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) out[size_t(i)][size_t(a)] = (i >> a) & 1 ? p.max[size_t(a)] : p.min[size_t(a)];
    return out;
}

std::array<std::array<int8_t, 64>, 2> VifBuilder::filledPalettes() {
    std::array<std::array<int8_t, 64>, 2> p;
    for (auto& row : p) row.fill(-1);
    return p;
}

VifBuilder& VifBuilder::cubePart(int8_t lo, int8_t hi, uint8_t bone) {
    VifPart p;
    p.min = {lo, lo, lo};
    p.max = {hi, hi, hi};
    p.bone = bone;
    return part(p);
}

VifBuilder& VifBuilder::hullPoints(int part, const std::array<std::array<int8_t, 3>, 8>& points) {
    // The list grows as needed. Parts left without points fall back to boxCorners in build.
    if (hullPoints_.size() <= size_t(part)) hullPoints_.resize(size_t(part) + 1);
    hullPoints_[size_t(part)] = points;
    return *this;
}

VifBuilder& VifBuilder::quadStrip(int part) {
    const uint16_t first = uint16_t(vertices_.size());
    // Four default vertices, palette slot 0 set to bone 0, and one four-index strip on pass 0.
    for (int i = 0; i < 4; ++i) vertex(VifVertex{});
    palette(0, 0, 0);
    return strip(part, 0, {first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)});
}

VifBuilder& VifBuilder::solidQuad(int part, const std::array<std::array<float, 3>, 4>& c, int slot,
                                  std::array<int16_t, 2> uv) {
    // The part must already exist, because its box is widened to enclose the corners.
    if (parts_.size() <= size_t(part)) throw std::logic_error("solid face on a part not given");
    // The normal of the first triangle, made a unit vector (a degenerate face gets +z).
    float e1[3], e2[3], n[3];
    for (int a = 0; a < 3; ++a) e1[a] = c[1][a] - c[0][a], e2[a] = c[2][a] - c[0][a];
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Example: corners (0,0,0), (1,0,0), (0,1,0) give e1 = (1,0,0), e2 = (0,1,0) and the normal
    // (0,0,1).
    const float unit[3] = {length > 0 ? n[0] / length : 0, length > 0 ? n[1] / length : 0, length > 0 ? n[2] / length : 1};
    if (strips_.size() <= size_t(part)) strips_.resize(size_t(part) + 1);
    // Solid faces always go on the part's first pass.
    std::vector<uint16_t>& strip = strips_[size_t(part)][0];
    const uint16_t first = uint16_t(vertices_.size());
    VifPart& box = parts_[size_t(part)];
    const bool empty = strip.empty();
    for (const auto& corner : c) {
        VifVertex v;
        for (size_t a = 0; a < 3; ++a) {
            // Positions are in 1/16 units, clamped to int16, so 2.5 becomes 40.
            v.position[a] = int16_t(std::lround(std::clamp(corner[a] * 16.0f, -32768.0f, 32767.0f)));
            v.normal[a] = int16_t(std::lround(unit[a] * 32767.0f));
            // The part's box grows to integer bounds around the corner, so 2.5 pulls max up to at
            // least 3 and min down to at most 2, both clamped to int8.
            const int lo = int(std::floor(corner[a])), hi = int(std::ceil(corner[a]));
            box.min[a] = int8_t(std::clamp(std::min<int>(box.min[a], lo), -128, 127));
            box.max[a] = int8_t(std::clamp(std::max<int>(box.max[a], hi), -128, 127));
        }
        v.uv = uv;
        // Weights 1 and 0, with both register fields 10 + 4 * slot, so slot 1 gives 14.
        v.skin = {1.0f, 0.0f, float(10 + 4 * slot), float(10 + 4 * slot)};
        vertices_.push_back(v);
    }
    // Repeating the last index and the new first one adds degenerate triangles that join this quad
    // to the strip already there.
    if (!empty) strip.insert(strip.end(), {strip.back(), first});
    for (uint16_t k = 0; k < 4; ++k) strip.push_back(uint16_t(first + k));
    return *this;
}

VifBuilder& VifBuilder::solidBox(int part, std::array<float, 3> lo, std::array<float, 3> hi, int slot,
                                 std::array<int16_t, 2> uv) {
    // Faces as (axis, side): each face's four corners in strip order.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            std::array<std::array<float, 3>, 4> corners;
            for (int k = 0; k < 4; ++k) {
                // k gives face coordinates (0,0), (1,0), (0,1), (1,1), the corner order a strip
                // needs for two triangles.
                const int u = k & 1, v = (k >> 1) & 1;
                int bit[3];
                bit[axis] = side;
                // The near side runs its corners the other way, so that each face's first
                // triangle (and so its normal) turns out of the box.
                bit[(axis + 1) % 3] = side ? u : v;
                bit[(axis + 2) % 3] = side ? v : u;
                for (int a = 0; a < 3; ++a) corners[size_t(k)][size_t(a)] = bit[a] ? hi[size_t(a)] : lo[size_t(a)];
            }
            solidQuad(part, corners, slot, uv);
        }
    return *this;
}

VifBuilder& VifBuilder::solidPrism(int part, float x, float y, float radius, float z0, float z1, int sides, int slot,
                                   std::array<int16_t, 2> uv, float turn) {
    // sides is limited to 3 to 32, and turn is a fraction of a full turn added to every corner
    // angle.
    sides = std::clamp(sides, 3, 32);
    const auto at = [&](int i) {
        const double a = 2.0 * M_PI * (double(turn) + double(i) / sides);
        return std::array<float, 2>{x + radius * float(std::cos(a)), y + radius * float(std::sin(a))};
    };
    for (int i = 0; i < sides; ++i) {
        // One wall per edge; i + 1 = sides gives the angle of corner 0 again, which closes the
        // ring.
        const auto p = at(i), q = at(i + 1);
        solidQuad(part, {{{p[0], p[1], z0}, {q[0], q[1], z0}, {p[0], p[1], z1}, {q[0], q[1], z1}}}, slot, uv);
    }
    // The caps: a fan as quads around the middle (each quad the middle, two corners and the
    // middle again, so that its second triangle is empty).
    for (int cap = 0; cap < 2; ++cap) {
        const float z = cap ? z1 : z0;
        for (int i = 0; i < sides; ++i) {
            // The bottom cap walks the corners in reverse, so its normal faces the opposite way
            // from the top cap's.
            const auto p = at(cap ? i : i + 1), q = at(cap ? i + 1 : i);
            solidQuad(part, {{{x, y, z}, {p[0], p[1], z}, {q[0], q[1], z}, {q[0], q[1], z}}}, slot, uv);
        }
    }
    return *this;
}

VifBuilder& VifBuilder::strip(int part, int pass, std::vector<uint16_t> indices) {
    if (strips_.size() <= size_t(part)) strips_.resize(size_t(part) + 1);
    // pass indexes a two-entry array, and repeated calls extend the same strip.
    auto& s = strips_[size_t(part)][size_t(pass)];
    s.insert(s.end(), indices.begin(), indices.end());
    return *this;
}

VifBuilder& VifBuilder::palette(int which, int slot, int8_t bone) {
    // at() throws when which is beyond 1 or slot is beyond 63.
    palettes_.at(size_t(which)).at(size_t(slot)) = bone;
    return *this;
}

VifBuilder& VifBuilder::point(const VifPoint& p, bool secondPalette) {
    (secondPalette ? secondPoints_ : firstPoints_).push_back(p);
    return *this;
}

std::vector<uint8_t> VifBuilder::build(VifLayout* layoutOut) const {
    const size_t n = parts_.size();
    // Flag 0x20 selects 38-byte vertices, which carry a halo triple at byte 32; otherwise vertices
    // are 32 bytes.
    const size_t stride = (flags_ & 0x20) ? 38 : 32;
    VifLayout L;
    // The boundary table at 172 holds 2n + 2 words, so the 10-byte part boxes start at 172 + 4(2n
    // + 2) = 180 + 8n.
    L.boundaries = 172;
    L.boxes = 180 + 8 * n;
    size_t end = L.boxes + 10 * n;

    // Index list: every part's first-pass strip, then every part's second-pass strip.
    std::vector<uint16_t> indices;
    // For each pass there are n + 1 entries: the start index, then the running end after each
    // part. In skinnedBoxModel, pass 0 strips of 4 and 4 and pass 1 strips of 0 and 4 give 0, 4,
    // 8, 8, 8, 12.
    std::vector<int32_t> bounds(2 * n + 2, 0);
    for (int pass = 0; pass < 2; ++pass) {
        bounds[size_t(pass) * (n + 1)] = int32_t(indices.size());
        for (size_t i = 0; i < n; ++i) {
            if (i < strips_.size()) {
                const auto& s = strips_[i][size_t(pass)];
                indices.insert(indices.end(), s.begin(), s.end());
            }
            bounds[size_t(pass) * (n + 1) + i + 1] = int32_t(indices.size());
        }
    }
    // Overrides replace computed entries, and bounds.at throws for an index outside the table.
    for (const auto& [i, v] : boundaryOverrides_) bounds.at(i) = v;
    L.indexCount = indices.size();
    const bool hasBlocks = !vertices_.empty() || !indices.empty();

    // Tables go in the order variants (16 bytes each), attachments (52), hull (24 per part, only
    // with hull_ set and parts present), then points (a 12-byte head plus 10 per point), each
    // starting on a 16-byte boundary.
    auto placeTables = [&](size_t at) {
        if (!variants_.empty()) {
            L.variants = align16(at);
            at = L.variants + 16 * variants_.size();
        }
        if (!attachments_.empty()) {
            L.attachments = align16(at);
            at = L.attachments + 52 * attachments_.size();
        }
        if (hull_ && n) {
            L.hull = align16(at);
            at = L.hull + 24 * n;
        }
        if (!firstPoints_.empty() || !secondPoints_.empty()) {
            L.points = align16(at);
            at = L.points + 12 + 10 * (firstPoints_.size() + secondPoints_.size());
        }
        return at;
    };
    auto placeBlocks = [&](size_t at) {
        if (!hasBlocks) return at;
        L.vertexBlock = at;
        at += 4 + stride * vertices_.size();
        // indexAt_ can only move the index block later, never earlier.
        if (indexAt_ && *indexAt_ > at) at = *indexAt_;
        L.indexBlock = at;
        return at + 2 * indices.size();
    };
    // tablesAfter_ chooses whether the blocks or the tables come first after the boxes.
    if (tablesAfter_) {
        end = placeTables(placeBlocks(end));
    } else {
        end = placeBlocks(placeTables(end));
    }
    L.size = end;

    Bytes out(end);
    out.u64(8, hidden_);
    out.u8(16, flags_);
    out.u8(18, uint8_t(count_ ? *count_ : int8_t(n)));
    out.u8(19, uint8_t(attachIndex_));
    // With no blocks, each offset field holds its own position.
    out.u32(24, uint32_t(L.vertexBlock ? L.vertexBlock : 24));
    out.u32(28, uint32_t(L.indexBlock ? L.indexBlock : 28));
    for (size_t k = 0; k < 2; ++k)
        for (size_t s = 0; s < 64; ++s) out.u8(36 + 64 * k + s, uint8_t(palettes_[k][s]));
    // Each table offset byte is offset / 16 unless it is overridden.
    out.u8(164, variantByte_ ? *variantByte_ : offsetByte(L.variants));
    out.u8(165, attachmentByte_ ? *attachmentByte_ : offsetByte(L.attachments));
    out.u8(167, pointByte_ ? *pointByte_ : offsetByte(L.points));
    out.u8(168, hullByte_ ? *hullByte_ : offsetByte(L.hull));
    for (size_t i = 0; i < bounds.size(); ++i) out.u32(172 + 4 * i, uint32_t(bounds[i]));
    for (size_t i = 0; i < n; ++i) {
        const size_t r = L.boxes + 10 * i;
        for (size_t a = 0; a < 3; ++a) {
            out.u8(r + a, uint8_t(parts_[i].min[a]));
            out.u8(r + 3 + a, uint8_t(parts_[i].max[a]));
        }
        out.u8(r + 6, parts_[i].bone);
    }
    for (size_t v = 0; v < variants_.size(); ++v) {
        out.u64(L.variants + 16 * v, variants_[v].show);
        out.u64(L.variants + 16 * v + 8, variants_[v].hide);
    }
    for (size_t k = 0; k < attachments_.size(); ++k) {
        const size_t r = L.attachments + 52 * k;
        out.u32(r, uint32_t(attachments_[k].bone));
        for (size_t j = 0; j < 12; ++j) out.f32(r + 4 + 4 * j, attachments_[k].matrix[j]);
    }
    if (L.hull) {
        for (size_t i = 0; i < n; ++i) {
            // A part without hull points of its own uses its box's eight corners.
            auto points = i < hullPoints_.size() && hullPoints_[i] ? *hullPoints_[i] : boxCorners(parts_[i]);
            for (size_t k = 0; k < 8; ++k)
                for (size_t a = 0; a < 3; ++a) out.u8(L.hull + 24 * i + 3 * k + a, uint8_t(points[k][a]));
        }
    }
    if (L.points) {
        // Overridden counts change only the two written words; every point is still written.
        const auto counts = pointCounts_.value_or(
            std::pair<int32_t, int32_t>{int32_t(firstPoints_.size()), int32_t(secondPoints_.size())});
        out.u32(L.points, uint32_t(counts.first));
        out.u32(L.points + 4, uint32_t(counts.second));
        size_t at = L.points + 12;
        for (const auto* list : {&firstPoints_, &secondPoints_})
            for (const VifPoint& p : *list) {
                for (size_t a = 0; a < 3; ++a) out.u16(at + 2 * a, uint16_t(p.position[a]));
                out.u16(at + 6, uint16_t(p.paletteOffset));
                out.u16(at + 8, uint16_t(p.size));
                at += 10;
            }
    }
    if (hasBlocks) {
        // The vertex block is a byte-count word followed by the vertices, and vertexBytes_
        // overrides only that word.
        out.u32(L.vertexBlock, uint32_t(vertexBytes_.value_or(int32_t(stride * vertices_.size()))));
        for (size_t i = 0; i < vertices_.size(); ++i) {
            const VifVertex& v = vertices_[i];
            const size_t at = L.vertexBlock + 4 + stride * i;
            for (size_t a = 0; a < 3; ++a) {
                out.u16(at + 2 * a, uint16_t(v.position[a]));
                out.u16(at + 6 + 2 * a, uint16_t(v.normal[a]));
            }
            out.u16(at + 12, uint16_t(v.uv[0]));
            out.u16(at + 14, uint16_t(v.uv[1]));
            for (size_t k = 0; k < 4; ++k) out.f32(at + 16 + 4 * k, v.skin[k]);
            if (stride == 38)
                for (size_t a = 0; a < 3; ++a) out.u16(at + 32 + 2 * a, uint16_t(v.halo[a]));
        }
        for (size_t i = 0; i < indices.size(); ++i) out.u16(L.indexBlock + 2 * i, indices[i]);
    }
    std::vector<uint8_t> bytes = out.take();
    // The cut applies to the finished bytes only; the layout still reports the full sizes.
    if (truncate_ && *truncate_ < bytes.size()) bytes.resize(*truncate_);
    if (layoutOut) *layoutOut = L;
    return bytes;
}

// Two parts on bones 0 and 1, flags 0x02 and hidden mask 0x2, both palettes used, two variants,
// two attachments, three points on the first palette and one on the second.
VifBuilder skinnedBoxModel() {
    VifBuilder b;
    b.flags(0x02).hiddenMask(0x2);
    b.cubePart(-8, 0, 0).cubePart(0, 8, 1);
    // Eight corners of a box 16 units wide (positions in 1/16 units): the lower four on bone
    // 0 (slot 0, register 10), the upper four on bone 1 (slot 1, register 14).
    for (int i = 0; i < 8; ++i) {
        VifVertex v;
        v.position = {int16_t(i & 1 ? 128 : -128), int16_t(i & 2 ? 128 : -128), int16_t(i & 4 ? 128 : -128)};
        v.uv = {int16_t(i & 1 ? 32767 : 0), int16_t(i & 2 ? 32767 : 0)};
        // The corners with bit 2 set (z = +128) put register 14 in the first register field; the
        // others use 10.
        v.skin = {1.0f, 0.0f, i & 4 ? 14.0f : 10.0f, 10.0f};
        b.vertex(v);
    }
    b.palette(0, 0, 0).palette(0, 1, 1).palette(1, 0, 1);
    // Part 0's first pass covers the lower z face and part 1's the upper one; part 1's second pass
    // is the y = +128 quad 6, 7, 2, 3.
    b.strip(0, 0, {0, 1, 2, 3}).strip(1, 0, {4, 5, 6, 7}).strip(1, 1, {6, 7, 2, 3});
    b.variant(0x2, 0x0).variant(0x0, 0x1);
    VifAttachment hand;
    hand.bone = 1;
    // Identity rotation with an offset of 4 on the matrix's last value.
    hand.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 4};
    b.attachment(hand).attachment(VifAttachment{});
    b.point({{0, 0, -128}, 0, 4}).point({{0, 0, 128}, 4, 6}).point({{128, 0, 0}, 4, 2});
    b.point({{0, 0, 64}, 0, 8}, true);
    return b;
}

} // namespace testsupport
