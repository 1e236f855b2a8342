#include "tests/support/creature_lump_builder.h"

#include "objects/game_object.h"
#include "render/vif_model.h"
#include "tests/support/tex_builder.h"

#include <cstring>

namespace testsupport {

namespace {

bool endsWith(const std::string& s, const char* ext) {
    const size_t n = std::strlen(ext);
    return s.size() >= n && s.compare(s.size() - n, n, ext) == 0;
}

std::vector<uint8_t> model(const std::string& name, const CreatureLumpDesc& d) {
    VifBuilder b;
    for (int i = 0; i < d.partCount; ++i) b.cubePart(int8_t(-4 - i), int8_t(4 + i));
    b.hiddenMask(d.hiddenMask);
    const auto own = d.modelVariants.find(name);
    const std::vector<VifVariant>& variants = own != d.modelVariants.end() ? own->second : d.variants;
    if (!variants.empty()) {
        b.flags(kVifHasVariants);
        for (const VifVariant& v : variants) b.variant(v.show, v.hide);
    }
    for (const VifAttachment& a : d.attachments) b.attachment(a);
    return b.build();
}

std::vector<uint8_t> clip(const std::string& name, const CreatureLumpDesc& d) {
    AnmCueDesc c;
    if (auto it = d.clips.find(name); it != d.clips.end()) c = it->second;
    if (auto it = d.clipLengths.find(name); it != d.clipLengths.end()) c.length = it->second;
    else if (d.clips.find(name) == d.clips.end()) c.length = d.clipLength;
    std::vector<uint8_t> bytes = buildAnmCue(c);
    if (auto it = d.shortClips.find(name); it != d.shortClips.end() && it->second < bytes.size())
        bytes.resize(it->second);
    return bytes;
}

} // namespace

std::vector<VifVariant> CreatureLumpDesc::defaultVariants() {
    std::vector<VifVariant> v;
    for (int i = 0; i < 16; ++i) v.push_back({uint64_t(1) << (i + 1), 0});
    return v;
}

LumpBuilder creatureLump(const AssetTableRow* table, const CreatureLumpDesc& d) {
    LumpBuilder lump;
    addCreatureEntries(lump, table, d);
    return lump;
}

void addCreatureEntries(LumpBuilder& lump, const AssetTableRow* table, const CreatureLumpDesc& d) {
    std::set<std::string> added; // a table may name one entry in several rows
    for (const AssetTableRow* row = table + 1; row->name; ++row) {
        const std::string name = row->name;
        if (d.missing.count(name) || !added.insert(name).second) continue;
        if (auto it = d.extra.find(name); it != d.extra.end()) {
            lump.add(name, it->second);
        } else if (endsWith(name, ".vif")) {
            lump.add(name, model(name, d));
        } else if (endsWith(name, ".tex")) {
            lump.add(name, solidTexImage(4, 4, 0xFF8080FFu));
        } else if (endsWith(name, ".anm")) {
            lump.add(name, clip(name, d));
        }
    }
    for (const auto& [name, bytes] : d.extra) {
        bool listed = false;
        for (const AssetTableRow* row = table + 1; row->name; ++row) listed = listed || name == row->name;
        if (!listed) lump.add(name, bytes);
    }
}

} // namespace testsupport
