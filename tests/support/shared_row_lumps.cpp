#include "tests/support/shared_row_lumps.h"

#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/uni_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

namespace testsupport {

namespace {

// A word that, added to a record's address, leaves every mapping.
constexpr int32_t kWildOffset = 0x70000000;

std::vector<uint8_t> deepImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(i * 11 + k * 53 + 3));
    return buildTexImage(desc);
}

std::vector<uint8_t> indexedImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    desc.flags = kTexHasTexture;
    for (int i = 0; i < 1024; ++i) desc.palette.push_back(uint8_t(i * 5));
    for (int i = 0; i < width * height; ++i) desc.indexes.push_back(uint8_t(i * 3 + 1));
    return buildTexImage(desc);
}

void putWord(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(uint32_t(v) >> (8 * k));
}

// A plain image record (no device texture) whose palette word holds a wild offset.
std::vector<uint8_t> plainImageWithWildWord() {
    std::vector<uint8_t> record = plainImageRecord(6, 5);
    putWord(record, 16, kWildOffset);
    return record;
}

// Bytes of no known kind, 200 of them: a glyph count of 7 at 0 and a wild word at 16.
std::vector<uint8_t> plainData() {
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 29 + 5);
    bytes[0] = 7;
    bytes[1] = 0;
    putWord(bytes, 16, kWildOffset);
    return bytes;
}

LumpBuilder withSharers(const std::string& ownerName, std::vector<uint8_t> owner) {
    LumpBuilder b;
    b.add(ownerName, std::move(owner));
    for (const char* name : {"b.fnt", "c.tex", "d.etex", "e.uni", "f.vif", "g.world"}) b.addShared(name);
    b.add("z.tex", deepImage(3, 2));
    return b;
}

// Sharers named to sort after a dropped owner.
LumpBuilder withLaterSharers(const std::string& ownerName, std::vector<uint8_t> owner) {
    LumpBuilder b;
    b.add(ownerName, std::move(owner));
    for (const char* name : {"q.fnt", "r.tex", "s.etex", "t.uni", "u.vif", "v.world"}) b.addShared(name);
    b.add("z.tex", deepImage(3, 2));
    return b;
}

} // namespace

std::vector<std::string> sharedRowExtensions() { return {"fnt", "tex", "etex", "uni", "vif", "world"}; }

std::vector<SharedRowLump> sharedRowLumps() {
    SampleFontDesc font;
    font.cellWidth = 2;
    font.cellHeight = 3;
    return {
        {"texture", withSharers("a.tex", deepImage(5, 3))},
        {"indexed_texture", withSharers("a.tex", indexedImage(6, 4))},
        {"plain_image", withSharers("a.tex", plainImageWithWildWord())},
        {"plain_data", withSharers("a.bin", plainData())},
        {"font", withSharers("a.fnt", buildSampleFont(font))},
        {"world", withSharers("a.world", sampleWorldBuilder().build().bytes)},
        {"texts", withSharers("a.uni", UniBuilder().add("SharedKey", "shared text").add("Other", "more").build())},
        {"model", withSharers("a.vif", skinnedBoxModel().build())},
        {"environment_texture", withSharers("a.etex", deepImage(4, 4))},
    };
}

std::vector<SharedRowLump> droppedOwnerLumps() {
    return {
        // 400 bytes: the fix-up gives back 384 and the texture after it moves down.
        {"pal_texture", withLaterSharers("pal_a.tex", deepImage(7, 12))},
        {"french_texts",
         withLaterSharers("k_fr.uni", UniBuilder().add("FrenchKey", "un texte assez long pour la place")
                                          .add("More", "encore du texte, et encore, et encore")
                                          .add("Third", "une troisieme ligne de texte francais")
                                          .build())},
    };
}

} // namespace testsupport
