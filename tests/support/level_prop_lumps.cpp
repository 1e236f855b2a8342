#include "tests/support/level_prop_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

namespace testsupport {

void addChestEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                     const std::string& openClip, int32_t clipLength) {
    VifBuilder chest;
    chest.cubePart(-10, 10);
    for (int i = 1; i < 5; ++i) chest.part({{-2, -2, 2}, {2, 2, 4}, 0});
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
    if (!brokenModel.empty())
        lump.add(brokenModel, VifBuilder()
                                  .cubePart(-4, 4)
                                  .part({{-6, -6, 6}, {6, 6, 14}, 1})
                                  .part({{-3, -3, 14}, {3, 3, 20}, 2})
                                  .build());
    if (!brokenTexture.empty() && brokenTexture != texture)
        lump.add(brokenTexture, solidTexImage(4, 4, 0xFF104080u));
}

void addDecorationEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                          const std::string& clip, int32_t clipLength) {
    lump.add(model, VifBuilder().cubePart(-8, 8).build());
    lump.add(texture, solidTexImage(4, 4, 0xFF208040u));
    if (clip.empty()) return;
    AnmCueDesc c;
    c.length = clipLength;
    lump.add(clip, buildAnmCue(c));
}

} // namespace testsupport
