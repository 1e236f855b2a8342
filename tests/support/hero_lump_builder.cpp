#include "tests/support/hero_lump_builder.h"

#include <algorithm>

#include "player/hero_assets.h"
#include "tests/support/sample_tweaks.h"
#include "tests/support/tex_builder.h"

#include <cstring>
#include <iterator>

namespace testsupport {

std::vector<VifAttachment> HeroLumpDesc::defaultAttachments() {
    std::vector<VifAttachment> out(12);
    for (size_t i = 0; i < out.size(); ++i) {
        VifAttachment& a = out[i];
        a.matrix[9] = float(int(i % 3) - 1) * 6.0f;
        a.matrix[10] = float(int(i / 3) - 1) * 4.0f;
        a.matrix[11] = 20.0f + 4.0f * float(i);
    }
    // The hands, 16 apart at chest height and 10 ahead.
    out[0].matrix[9] = 10.0f, out[0].matrix[10] = -8.0f, out[0].matrix[11] = 40.0f;
    out[1].matrix[9] = 10.0f, out[1].matrix[10] = 8.0f, out[1].matrix[11] = 40.0f;
    return out;
}

std::vector<VifPoint> HeroLumpDesc::defaultPoints() {
    std::vector<VifPoint> out;
    for (int i = 0; i < 8; ++i) out.push_back({{0, 0, int16_t(16 * (8 + 8 * i))}, 0, 40});
    return out;
}

std::vector<uint8_t> heroBodyModel(const HeroLumpDesc& desc) {
    VifBuilder b;
    for (int i = 0; i < desc.entries.partCount; ++i) b.cubePart(int8_t(-4 - i), int8_t(4 + i));
    b.hiddenMask(desc.entries.hiddenMask);
    const bool figure = desc.entries.figureHeight > 0 && desc.entries.partCount > 0;
    for (size_t i = 0; i < desc.bodyAttachments.size(); ++i) {
        VifAttachment a = desc.bodyAttachments[i];
        if (figure && i < 2) {
            // The hands in the figure's hands, on the arms' bones.
            const FigureDesc f = figureOf(desc.entries);
            const std::array<float, 3> hand = figureHand(f, int(i));
            a.bone = i == 0 ? kFigureRightArm : kFigureLeftArm;
            a.matrix[9] = hand[0], a.matrix[10] = hand[1], a.matrix[11] = hand[2];
        }
        b.attachment(a);
    }
    for (const VifPoint& p : desc.bodyPoints) b.point(p);
    if (figure) addFigureBody(b, 0, figureOf(desc.entries));
    return b.build();
}

std::vector<uint8_t> heroHairModel(const HeroLumpDesc& desc) {
    VifBuilder b;
    b.attachIndex(-1).solidPart(kFigureTorso);
    addFigureHair(b, 0, figureOf(desc.entries));
    return b.build();
}

LumpBuilder heroLump(int heroClass, const HeroLumpDesc& desc) {
    const AssetTableRow* table = heroAssetTable(heroClass);
    CreatureLumpDesc entries = desc.entries;
    const char* body = table[3].name;
    if (!entries.missing.count(body) && !entries.extra.count(body)) entries.extra[body] = heroBodyModel(desc);
    const char* hair = table[kHeroHairRow].name;
    if (entries.figureHeight > 0 && std::strcmp(hair, body) != 0 && !entries.missing.count(hair) && !entries.extra.count(hair))
        entries.extra[hair] = heroHairModel(desc);
    LumpBuilder lump;
    addCreatureEntries(lump, table, entries);
    return lump;
}

namespace {

const char* const kPreviewIdles[] = {"dhs_idleb.anm", "dha_idleb.anm", "l_idleb.anm", "nw_idleb.anm",
                                     "b_idlea.anm",   "ohw_idlea.anm", "mv_idle1.anm"};

} // namespace

HeroLumpDesc sampleHeroLumpDesc(int heroClass) {
    // Red in the low byte: the archer sky blue, the sorceress green, the fighter deep blue,
    // the drow hero purple.
    static constexpr uint32_t kColours[4] = {0xFFD0A040u, 0xFF40C060u, 0xFFD04020u, 0xFFC040C0u};
    const int cls = std::clamp(heroClass, 0, 3);
    HeroLumpDesc d;
    d.entries.figureHeight = kSampleHeroHeights[cls];
    d.entries.figureColour = kColours[cls];
    // The fighter's deep blue would tint a face mixed from it a dull lavender that reads grey
    // on the stage: his face is skin of its own, as light as the others' mixed ones.
    if (cls == 2) d.entries.figureHeadColour = 0xFF80A0D8u;
    return d;
}

int32_t previewIdleLength(const char* clipName) {
    for (size_t i = 0; i < std::size(kPreviewIdles); ++i)
        if (std::strcmp(kPreviewIdles[i], clipName) == 0) return 41 + int32_t(i);
    return 0;
}

LumpBuilder heroPreviewLump(int heroClass, const HeroLumpDesc& desc) {
    static const char* const models[4][2] = {
        {"man.vif", "man.tex"}, {"elf.vif", "elf.tex"}, {"dwarf.vif", "dwarf.tex"}, {"morvan.vif", "morvan.tex"}};
    HeroLumpDesc d = desc;
    const int cls = heroClass < 0 ? 0 : heroClass > 3 ? 3 : heroClass;
    if (d.entries.figureHeight > 0) {
        // The figure is the body, in the level and on the stage alike; its idles move it.
        for (const char* idle : kPreviewIdles) d.entries.clipLengths[idle] = previewIdleLength(idle);
        return heroLump(cls, d);
    }
    // A model that draws (the hero's own body model has no strips).
    d.entries.extra[models[cls][0]] = skinnedBoxModel().build();
    TexDesc tex;
    tex.width = tex.height = 8;
    for (int i = 0; i < 64; ++i)
        for (uint8_t c : {uint8_t(0xB0), uint8_t(0x90), uint8_t(0x70), uint8_t(0xFF)}) tex.rgba.push_back(c);
    d.entries.extra[models[cls][1]] = buildTexImage(tex);
    for (const char* idle : kPreviewIdles) {
        d.entries.extra.erase(idle);
        AnmCueDesc clip;
        clip.length = previewIdleLength(idle);
        d.entries.clips[idle] = clip;
        d.entries.extra[idle] = buildAnmCue(clip);
    }
    return heroLump(cls, d);
}

} // namespace testsupport
