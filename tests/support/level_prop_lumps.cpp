/*
 * Writes the model, texture and clip entries that props read into a caller's LumpBuilder. Each
 * function adds its entries under the names it is given, or under fixed names for the glass tube,
 * ice sheet and signal fire. Models are built from VifBuilder cube parts, textures are 4 x 4 solid
 * images, clips are cue files of a given length, and tones are one-second wave items at 22050 Hz.
 */
#include "tests/support/level_prop_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/wave_item_builder.h"

namespace testsupport {

void addChestEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                     const std::string& openClip, int32_t clipLength) {
    VifBuilder chest;
    chest.cubePart(-10, 10);
    // The first cubePart is part 0. These four identical small boxes become parts 1 to 4, the
    // contents.
    for (int i = 1; i < 5; ++i) chest.part({{-2, -2, 2}, {2, 2, 4}, 0});
    // 0x1E sets bits 1 to 4, matching the four content parts added above; each variant's first
    // mask is one of those bits in turn, and only the last carries a second mask.
    chest.hiddenMask(0x1E)
        .variant(0x2, 0)       // content 1
        .variant(0x4, 0)       // content 2
        .variant(0x8, 0)       // content 4
        .variant(0x10, 0x1)    // content 8: the bomb, no lid part
        .attachment(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 10}});
    lump.add(model, chest.build());
    lump.add(texture, solidTexImage(4, 4, 0xFF3060A0u));
    AnmCueDesc open;
    open.length = clipLength;
    lump.add(openClip, buildAnmCue(open));
}

void addContainerEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                         const std::string& brokenModel, const std::string& brokenTexture,
                         int8_t halfSize) {
    lump.add(model, VifBuilder().cubePart(int8_t(-halfSize), halfSize).build());
    lump.add(texture, solidTexImage(4, 4, 0xFF2050A0u));
    // Only a non-empty brokenModel name adds the broken model: one cube and two stacked boxes.
    if (!brokenModel.empty())
        lump.add(brokenModel, VifBuilder()
                                  .cubePart(-4, 4)
                                  .part({{-6, -6, 6}, {6, 6, 14}, 1})
                                  .part({{-3, -3, 14}, {3, 3, 20}, 2})
                                  .build());
    // The broken texture is skipped when it is empty or reuses the whole model's texture name, so
    // the same name is not added twice.
    if (!brokenTexture.empty() && brokenTexture != texture)
        lump.add(brokenTexture, solidTexImage(4, 4, 0xFF104080u));
}

void addDecorationEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                          const std::string& clip, int32_t clipLength) {
    lump.add(model, VifBuilder().cubePart(-8, 8).build());
    lump.add(texture, solidTexImage(4, 4, 0xFF208040u));
    // Static decorations stop here with no clip entry.
    if (clip.empty()) return;
    AnmCueDesc c;
    c.length = clipLength;
    lump.add(clip, buildAnmCue(c));
}

namespace {

// A model of `parts` cube parts, each one strip of four vertices so that it draws.
std::vector<uint8_t> drawableParts(int parts, int8_t half) {
    VifBuilder b;
    for (int i = 0; i < parts; ++i) b.cubePart(int8_t(-half), half);
    // Four default vertices shared by all parts; each part i then gets one strip over vertices 0
    // to 3.
    for (int i = 0; i < 4; ++i) b.vertex(VifVertex{});
    for (int i = 0; i < parts; ++i) b.strip(i, 0, {0, 1, 2, 3});
    return b.build();
}

} // namespace

void addGlassTubeEntries(LumpBuilder& lump, const std::string& colour) {
    lump.add("glasstube_" + colour + ".vif", drawableParts(1, 16));
    // Any colour other than "green" gets the second texel value.
    lump.add("glasstube_" + colour + ".tex", solidTexImage(4, 4, colour == "green" ? 0xC040A040u : 0xC0A04040u));
}

void addIceSheetEntries(LumpBuilder& lump, int chunkParts) {
    lump.add("icesheet.vif", drawableParts(1, 40));
    lump.add("icesheet.tex", solidTexImage(4, 4, 0xE0F0E0C0u));
    // The chunks model uses the same texel colour as the standing sheet.
    lump.add("icesheetchunks.vif", drawableParts(chunkParts, 12));
    lump.add("icesheetchunks.tex", solidTexImage(4, 4, 0xE0F0E0C0u));
}

void addSignalFireTones(LumpBuilder& lump) {
    // Both tones are one second long at 22050 Hz, at the pitches named in the header.
    lump.add("lowboom.vag", toneWaveItem(kLowBoomHertz, 22050, 1.0));
    lump.add("whoomp.vag", toneWaveItem(kWhoompHertz, 22050, 1.0));
}

} // namespace testsupport
