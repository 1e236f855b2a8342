#pragma once
// A creature class's lump from its asset table's entry names: a model of cube parts with a
// variant table for every ".vif", a small solid texture for every ".tex", a clip for every
// ".anm" (".vag" rows are left out unless given bytes). Knobs: clip lengths, timed events and
// sound events, part boxes and variants, attachments, missing entries, short (damaged) clips.
#include "tests/support/anm_cue_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct AssetTableRow;

namespace testsupport {

struct CreatureLumpDesc {
    int32_t clipLength = 60;                          // frames, unless given per clip
    std::map<std::string, int32_t> clipLengths;
    std::map<std::string, AnmCueDesc> clips;          // whole clip descriptions by name
    int partCount = 6;                                // cube parts of every model
    uint64_t hiddenMask = 0;                          // parts hidden by default
    // Variant i shows and hides these parts (every model; empty: no variant table).
    std::vector<VifVariant> variants = defaultVariants();
    std::map<std::string, std::vector<VifVariant>> modelVariants;  // per model
    std::vector<VifAttachment> attachments;
    std::set<std::string> missing;                    // entries left out
    std::map<std::string, size_t> shortClips;         // clips cut to this many bytes
    std::map<std::string, std::vector<uint8_t>> extra;  // entries added as given

    // Variant bit i shows part i + 1 and nothing else.
    static std::vector<VifVariant> defaultVariants();
};

// The sample installation's umberhulk: its attack clips sound "hulk_swing.vag", a tone of this
// pitch, on this frame.
inline constexpr int32_t kSampleHulkSwingFrame = 12;
inline constexpr double kSampleHulkSwingHertz = 660.0;
// The sample installation's skeleton: its death cue "skeleton_death.anm" sounds
// "skeleton_death.vag", a tone of this pitch, from its first frame.
inline constexpr double kSampleSkeletonDeathHertz = 330.0;

// The rows after row 0 (the lump) up to the null row.
LumpBuilder creatureLump(const AssetTableRow* table, const CreatureLumpDesc& desc = {});
// The same entries added to a lump being built.
void addCreatureEntries(LumpBuilder& lump, const AssetTableRow* table, const CreatureLumpDesc& desc = {});

} // namespace testsupport
