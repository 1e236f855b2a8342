// The dialog lumps of the bosses who talk (a boss's lump name ending in "d" in place of "p"):
// the clip each one talks with, beside its own lump.
#include "objects/game_object.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/sample_lumps.h"

namespace {

void addTalkClip(testsupport::LumpBuilder& lump, const char* dialogLump, const char* clip) {
    AssetTable rows[] = {assetLumpRow(dialogLump), {clip, {nullptr}}, {nullptr, {nullptr}}};
    testsupport::addCreatureEntries(lump, rows, testsupport::CreatureLumpDesc{});
}

} // namespace

KRUX_SAMPLE_LUMP(sessth_talk, "sessth.lmd") { addTalkClip(lump, "sessth.lmd", "sess_idle2.anm"); }
KRUX_SAMPLE_LUMP(karne_talk, "karne.lmd") { addTalkClip(lump, "karne.lmd", "krn_talk.anm"); }
KRUX_SAMPLE_LUMP(beholder_talk, "beholder.lmd") { addTalkClip(lump, "beholder.lmd", "talktest.anm"); }
