#include "tests/support/shared_row_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/uni_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

#include <array>

namespace testsupport {

namespace {

// A word that, added to a record's address, leaves every mapping.
constexpr int32_t kWildOffset = 0x70000000;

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

// The owner, a sharer of each kind under the given names, then a 32-bit texture.
LumpBuilder withSharers(const std::string& ownerName, std::vector<uint8_t> owner,
                        const std::array<const char*, 7>& sharers) {
    LumpBuilder b;
    b.add(ownerName, std::move(owner));
    for (const char* name : sharers) b.addShared(name);
    b.add("z.tex", patternTexImage(3, 2));
    return b;
}

LumpBuilder withSharers(const std::string& ownerName, std::vector<uint8_t> owner) {
    return withSharers(ownerName, std::move(owner),
                       {"b.fnt", "c.tex", "d.etex", "e.uni", "f.vif", "g.world", "h.anm"});
}

// Sharers named to sort after a dropped owner.
LumpBuilder withLaterSharers(const std::string& ownerName, std::vector<uint8_t> owner) {
    return withSharers(ownerName, std::move(owner),
                       {"q.fnt", "r.tex", "s.etex", "t.uni", "u.vif", "v.world", "w.anm"});
}

// A clip naming one sound with an event playing it.
std::vector<uint8_t> soundClip() {
    AnmCueDesc clip;
    clip.names = {kSharedClipSound};
    clip.events = {{0, 0}, {30, 0}};
    return buildAnmCue(clip);
}

} // namespace

std::vector<std::string> sharedRowExtensions() { return {"fnt", "tex", "etex", "uni", "vif", "world", "anm"}; }

std::vector<SharedRowLump> sharedRowLumps() {
    SampleFontDesc font;
    font.cellWidth = 2;
    font.cellHeight = 3;
    return {
        {"texture", withSharers("a.tex", patternTexImage(5, 3))},
        {"indexed_texture", withSharers("a.tex", patternIndexedTexImage(6, 4))},
        {"plain_image", withSharers("a.tex", plainImageWithWildWord())},
        {"plain_data", withSharers("a.bin", plainData())},
        {"font", withSharers("a.fnt", buildSampleFont(font))},
        {"world", withSharers("a.world", sampleWorldBuilder().build().bytes)},
        {"texts", withSharers("a.uni", UniBuilder().add("SharedKey", "shared text").add("Other", "more").build())},
        {"model", withSharers("a.vif", skinnedBoxModel().build())},
        {"environment_texture", withSharers("a.etex", patternTexImage(4, 4))},
        {"animation", withSharers("a.anm", soundClip())},
    };
}

std::vector<SharedRowLump> droppedOwnerLumps() {
    return {
        // 400 bytes: the fix-up gives back 384 and the texture after it moves down.
        {"pal_texture", withLaterSharers("pal_a.tex", patternTexImage(7, 12))},
        {"french_texts",
         withLaterSharers("k_fr.uni", UniBuilder().add("FrenchKey", "un texte assez long pour la place")
                                          .add("More", "encore du texte, et encore, et encore")
                                          .add("Third", "une troisieme ligne de texte francais")
                                          .build())},
    };
}

} // namespace testsupport
