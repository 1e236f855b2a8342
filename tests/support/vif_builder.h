#pragma once
// Model entries (".vif"): the header (hidden-part mask at 8, flag byte 16, part count 18,
// attach index 19, vertex and index block offsets 24 and 28, the two bone palettes at 36 and
// 100, table offset bytes 164 variants, 165 attachments, 167 point stream, 168 hull table),
// the part boundaries B[0..2n+1] from 172, the part boxes (10 bytes each from 180 + 8 n), the
// tables on 16-byte boundaries, the vertex block (int32 byte size, then 32-byte vertices, 38
// with flag 0x20) and the index block (uint16 indices of every part's strip, first pass then
// second). A block that is not given gets the offset of its own field ("none").
// Tables lie between the boxes and the vertex block unless they are asked to follow the index
// block. Knobs damage what the fix-up checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

struct VifPart {
    std::array<int8_t, 3> min{-4, -4, -4};
    std::array<int8_t, 3> max{4, 4, 4};
    uint8_t bone = 0;
};

struct VifVariant {
    uint64_t show = 0, hide = 0;
};

// One vertex: position (1/16 units), normal and texture coordinates (normalised int16), the
// four floats the skin shader reads (weight of bone A, weight of bone B, first register of A's
// matrix, first register of B's: 10 + 4 x palette slot) and, for 38-byte vertices, the halo
// normal.
struct VifVertex {
    std::array<int16_t, 3> position{};
    std::array<int16_t, 3> normal{0, 0, 32767};
    std::array<int16_t, 2> uv{};
    std::array<float, 4> skin{1.0f, 0.0f, 10.0f, 10.0f};
    std::array<int16_t, 3> halo{};
};

// An attachment point: its bone and its transform in the bone's space (rows x, y, z, then the
// translation).
struct VifAttachment {
    int32_t bone = 0;
    std::array<float, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// A body point: position (1/16 units), palette slot (stored as its byte offset, slot x 4) and
// size.
struct VifPoint {
    std::array<int16_t, 3> position{};
    int16_t paletteOffset = 0;
    int16_t size = 0;
};

// Where the builder put things (offsets from the entry start; 0 for what is absent).
struct VifLayout {
    size_t boundaries = 0, boxes = 0, variants = 0, attachments = 0, hull = 0, points = 0;
    size_t vertexBlock = 0, indexBlock = 0, indexCount = 0, size = 0;
};

class VifBuilder {
public:
    VifBuilder& hiddenMask(uint64_t m) { hidden_ = m; return *this; }
    VifBuilder& flags(uint8_t f) { flags_ = f; return *this; }
    VifBuilder& attachIndex(int8_t i) { attachIndex_ = i; return *this; }
    VifBuilder& part(const VifPart& p) { parts_.push_back(p); return *this; }
    // A part whose box is (min, max) on every axis; hull points at its eight corners.
    VifBuilder& cubePart(int8_t lo, int8_t hi, uint8_t bone = 0);
    VifBuilder& variant(uint64_t show, uint64_t hide) { variants_.push_back({show, hide}); return *this; }
    // Hull points: without this call each part's eight box corners (when `hull` is on).
    VifBuilder& hull(bool on) { hull_ = on; return *this; }
    VifBuilder& hullPoints(int part, const std::array<std::array<int8_t, 3>, 8>& points);

    VifBuilder& vertex(const VifVertex& v) { vertices_.push_back(v); return *this; }
    // Four new vertices on slot 0 (bone 0) as the part's first-pass strip: a model that draws.
    VifBuilder& quadStrip(int part);
    // Models of coloured solids (units, the model's own space: +z up, -y forward): each face
    // of four new vertices with its face normal and every texture coordinate at `uv` (a cell
    // of tex_builder's colour atlas), skinned whole to palette slot `slot` (set the palette's
    // bone for it), joined into the part's first-pass strip by repeated indices; the part's
    // box grows to hold it.
    // A part for solids: its box starts empty and grows with them.
    VifBuilder& solidPart(uint8_t bone = 0) { return part({{127, 127, 127}, {-128, -128, -128}, bone}); }
    // A box between two corners.
    VifBuilder& solidBox(int part, std::array<float, 3> lo, std::array<float, 3> hi, int slot,
                         std::array<int16_t, 2> uv);
    // An upright prism of `sides` sides (3..32) around (x, y), from z0 to z1, its corners on a
    // circle of `radius` (the first at angle `turn`, in turns), with both caps.
    VifBuilder& solidPrism(int part, float x, float y, float radius, float z0, float z1, int sides, int slot,
                           std::array<int16_t, 2> uv, float turn = 0);
    // One four-sided face of given corners in strip order (a, b, c, d: a-b-c and b-c-d the two
    // triangles), its normal from them.
    VifBuilder& solidQuad(int part, const std::array<std::array<float, 3>, 4>& corners, int slot,
                          std::array<int16_t, 2> uv);
    // The strip of a part in the first (pass 0) or second pass.
    VifBuilder& strip(int part, int pass, std::vector<uint16_t> indices);
    // Palette 0 or 1, slot 0..63; every slot is -1 (no bone) unless set.
    VifBuilder& palette(int which, int slot, int8_t bone);
    VifBuilder& attachment(const VifAttachment& a) { attachments_.push_back(a); return *this; }
    // Points of the first palette come before those of the second, whatever the call order.
    VifBuilder& point(const VifPoint& p, bool secondPalette = false);
    VifBuilder& tablesAfterIndices(bool on) { tablesAfter_ = on; return *this; }
    // Zero bytes before the index block so that it starts at this offset (when it is later).
    VifBuilder& indexBlockAt(size_t at) { indexAt_ = at; return *this; }

    // Knobs: a stored part count other than the parts given; forced offset bytes; a cut; one
    // boundary replaced; the vertex block's byte size replaced; point counts replaced.
    VifBuilder& partCount(int8_t n) { count_ = n; return *this; }
    VifBuilder& variantByte(uint8_t b) { variantByte_ = b; return *this; }
    VifBuilder& attachmentByte(uint8_t b) { attachmentByte_ = b; return *this; }
    VifBuilder& pointByte(uint8_t b) { pointByte_ = b; return *this; }
    VifBuilder& hullByte(uint8_t b) { hullByte_ = b; return *this; }
    VifBuilder& truncate(size_t n) { truncate_ = n; return *this; }
    VifBuilder& boundary(size_t i, int32_t value) { boundaryOverrides_.push_back({i, value}); return *this; }
    VifBuilder& vertexBytes(int32_t bytes) { vertexBytes_ = bytes; return *this; }
    VifBuilder& pointCounts(int32_t a, int32_t b) { pointCounts_ = {a, b}; return *this; }

    std::vector<uint8_t> build(VifLayout* layout = nullptr) const;

private:
    uint64_t hidden_ = 0;
    uint8_t flags_ = 0;
    int8_t attachIndex_ = 0;
    std::vector<VifPart> parts_;
    std::vector<VifVariant> variants_;
    bool hull_ = true;
    std::vector<std::optional<std::array<std::array<int8_t, 3>, 8>>> hullPoints_;
    std::vector<VifVertex> vertices_;
    std::vector<std::array<std::vector<uint16_t>, 2>> strips_;
    std::array<std::array<int8_t, 64>, 2> palettes_ = filledPalettes();
    std::vector<VifAttachment> attachments_;
    std::vector<VifPoint> firstPoints_, secondPoints_;
    bool tablesAfter_ = false;
    std::optional<size_t> indexAt_;
    std::optional<int8_t> count_;
    std::optional<uint8_t> variantByte_, attachmentByte_, pointByte_, hullByte_;
    std::optional<size_t> truncate_;
    std::vector<std::pair<size_t, int32_t>> boundaryOverrides_;
    std::optional<int32_t> vertexBytes_;
    std::optional<std::pair<int32_t, int32_t>> pointCounts_;

    static std::array<std::array<int8_t, 64>, 2> filledPalettes();
};

// The eight corners of a box in the order bit 0 x, bit 1 y, bit 2 z (set = max).
std::array<std::array<int8_t, 3>, 8> boxCorners(const VifPart& part);

// A small skinned model: a two-part box of 8 vertices on bones 0 and 1 (palette slots 0 and
// 1), both passes, two variants, two attachments and four body points.
VifBuilder skinnedBoxModel();

} // namespace testsupport
