#pragma once
// Model entries (".vif") with the header fields the props read: default hidden-part mask
// (int64 at 8), flag byte (16), part count (int8 at 18), variant table offset byte (164,
// table at 16 x byte: {int64 show, int64 hide} per variant), hull table offset byte (168,
// table at 16 x byte: eight int8 points per part), part boxes of 10 bytes from 180 + 8 n.
// Tables follow the boxes on 16-byte boundaries unless an offset byte is forced.
#include <array>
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

class VifBuilder {
public:
    VifBuilder& hiddenMask(uint64_t m) { hidden_ = m; return *this; }
    VifBuilder& flags(uint8_t f) { flags_ = f; return *this; }
    VifBuilder& part(const VifPart& p) { parts_.push_back(p); return *this; }
    // A part whose box is (min, max) on every axis; hull points at its eight corners.
    VifBuilder& cubePart(int8_t lo, int8_t hi, uint8_t bone = 0);
    VifBuilder& variant(uint64_t show, uint64_t hide) { variants_.push_back({show, hide}); return *this; }
    // Hull points: without this call each part's eight box corners (when `hull` is on).
    VifBuilder& hull(bool on) { hull_ = on; return *this; }
    VifBuilder& hullPoints(int part, const std::array<std::array<int8_t, 3>, 8>& points);
    // Knobs: a stored part count other than the parts given; forced offset bytes; a cut.
    VifBuilder& partCount(int8_t n) { count_ = n; return *this; }
    VifBuilder& variantByte(uint8_t b) { variantByte_ = b; return *this; }
    VifBuilder& hullByte(uint8_t b) { hullByte_ = b; return *this; }
    VifBuilder& truncate(size_t n) { truncate_ = n; return *this; }

    std::vector<uint8_t> build() const;

private:
    uint64_t hidden_ = 0;
    uint8_t flags_ = 0;
    std::vector<VifPart> parts_;
    std::vector<VifVariant> variants_;
    bool hull_ = true;
    std::vector<std::optional<std::array<std::array<int8_t, 3>, 8>>> hullPoints_;
    std::optional<int8_t> count_;
    std::optional<uint8_t> variantByte_, hullByte_;
    std::optional<size_t> truncate_;
};

// The eight corners of a box in the order bit 0 x, bit 1 y, bit 2 z (set = max).
std::array<std::array<int8_t, 3>, 8> boxCorners(const VifPart& part);

} // namespace testsupport
