#include "tests/support/hero_lump_builder.h"

#include "player/hero_assets.h"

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
    for (const VifAttachment& a : desc.bodyAttachments) b.attachment(a);
    for (const VifPoint& p : desc.bodyPoints) b.point(p);
    return b.build();
}

LumpBuilder heroLump(int heroClass, const HeroLumpDesc& desc) {
    const AssetTableRow* table = heroAssetTable(heroClass);
    CreatureLumpDesc entries = desc.entries;
    const char* body = table[3].name;
    if (!entries.missing.count(body) && !entries.extra.count(body)) entries.extra[body] = heroBodyModel(desc);
    LumpBuilder lump;
    addCreatureEntries(lump, table, entries);
    return lump;
}

} // namespace testsupport
