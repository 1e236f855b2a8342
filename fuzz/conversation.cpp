// Conversations over arbitrary dialog item bytes on the fake stream channels: two control
// bytes, then the item. The first is the start node + 1. In the second, bit 0 is the dialogue
// option, bit 1 a running driver, bits 2-3 the conversations run less one, and bit 4 + i the
// speaker of conversation i: two speakers whose dialog lumps (of different sizes) hold talking
// clips bound to a ".vag" tone of their own. Each conversation runs for a bounded number of
// frames with scripted pad presses and a voice that plays and finishes; nothing may be read
// outside the item, the item is never written and the window's state stays within its bounds.
// A shop lump is kept above the speaker's dialog lump, so a change of speaker unloads the
// dialog lump from the middle of the table; the shop clip's sound must still resolve. Every
// frame, a talking clip copied to be cut must resolve each of its sound rows to the sample the
// row names, and no field registration or sound registry row may lie outside a loaded lump or
// a copied clip (fuzz/support/live_registrations.h). After every input, with the first
// speaker's lump back beneath the shop, the field registrations and registry rows are the ones
// there were before it.
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "audio/sound_hooks.h"
#include "audio/sound_registry.h"
#include "creatures/creature.h"
#include "fuzz/support/live_registrations.h"
#include "fuzz/support/scratch_folder.h"
#include "frontend/button_maps.h"
#include "game/object_hooks.h"
#include "play/live_options.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "kot/system/bytes.h"
#include "render/draw_list.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "story/conversation.h"
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "port/pointer_handle_map.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/fake_stream_channels.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/wave_item_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void writeFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The two speakers: their lumps are named as the script names them ("d" replaces the last
// letter for the dialog lump).
constexpr const char* kSpeakerLumps[2] = {"fuzztalker.lmp", "fuzzother.lmp"};
constexpr const char* kShopLump = "fuzzshop.lmp";

// A dialog lump: talking clips naming its tone, the tone `seconds` long (the speakers' lumps
// differ in size), and for the second speaker a clip of its own.
std::vector<uint8_t> dialogLump(double seconds, bool extraClip) {
    testsupport::AnmCueDesc desc;
    desc.length = 200;
    desc.names = {"tone.vag"};
    desc.events = {testsupport::AnmSoundEventDesc{}};
    const std::vector<uint8_t> talk = testsupport::buildAnmCue(desc);
    testsupport::LumpBuilder lump;
    lump.add("talk_a.anm", talk).add("talk_greet.anm", talk);
    if (extraClip) lump.add("talk_other.anm", talk);
    lump.add("tone.vag", testsupport::toneWaveItem(500.0, 22050, seconds));
    return lump.build();
}

// Once per process: a scratch data folder of its own as the working directory, holding the
// lumps the window draws from (the dialog font and the window frame's), loaded and kept.
// Without them every frame asked the disk for both, each a folder scan. No device: the font's
// texture is refused and the text is queued without one.
void enterScratchFolder() {
    fuzzsupport::enterScratchFolder("krux-fuzz-conversation");
    static std::vector<uint8_t> arena(1 << 20); // the block heap the lumps load into
    initBlockHeap(arena.data(), int32_t(arena.size()));
    writeFile("res/font.lmp", testsupport::LumpBuilder().add(kDialogFontEntry, testsupport::buildSampleFont()).build());
    writeFile("res/inventry.lmp", testsupport::LumpBuilder().add("unused.bin", std::vector<uint8_t>(16, 0)).build());
    requireLump(kDialogFontLump);
    requireLump("inventry.lmp");
    writeFile("res/fuzztalker.lmd", dialogLump(0.1, false));
    writeFile("res/fuzzother.lmd", dialogLump(0.25, true));
    testsupport::AnmCueDesc desc;
    desc.length = 200;
    desc.names = {"shoptone.vag", "tone.vag"}; // its own tone, and the speaker's beneath it
    desc.events = {testsupport::AnmSoundEventDesc{}, testsupport::AnmSoundEventDesc{20, 1}};
    writeFile("res/fuzzshop.lmp", testsupport::LumpBuilder()
                                      .add("shop.anm", testsupport::buildAnmCue(desc))
                                      .add("shoptone.vag", testsupport::toneWaveItem(500.0, 22050, 0.1))
                                      .build());
}

// Each sound row of a clip names the sample registered under the row's name now or, where
// `unbound` is allowed, nothing: never a sample that has left the registry, nor one at an
// address a later lump reuses.
void checkSoundRows(const uint8_t* clip, size_t size, bool unbound) {
    const uint8_t* names = size >= kAnmHeaderSize ? anmSoundNames(clip) : nullptr;
    if (!names) return;
    for (int32_t i = 0; i < anmSoundNameCount(clip); ++i) {
        const uint8_t* row = anmSoundNameRow(names, i);
        const int64_t at = int64_t(row - clip) + int32_t(KOT::loadU32LE(row));
        if (at < 0 || at >= int64_t(size)) __builtin_trap(); // the fix-up kept the names inside
        const char* name = reinterpret_cast<const char*>(clip + at);
        if (!std::memchr(name, 0, size - size_t(at))) __builtin_trap();
        const void* sample = resolveHandle(row + 4, HandleKind::SoundSample);
        if (sample != findSoundSample(name) && !(unbound && !sample)) __builtin_trap();
    }
}

// The shop lump (loaded when it is not): its clip's own sound stays bound whatever dialog lump
// comes and goes beneath it; its row naming the dialog lump's tone names that tone while the
// lump it was bound in is loaded, and nothing once that lump is gone.
void checkShopLump() {
    uint8_t* shop = requireLump(kShopLump);
    const LumpEntry clip = shop ? findLumpEntry(shop, "shop.anm") : LumpEntry{};
    if (!clip) __builtin_trap();
    const uint8_t* names = anmSoundNames(clip.data());
    if (!names || resolveHandle(names + 4, HandleKind::SoundSample) != findSoundSample("shoptone.vag") ||
        !findSoundSample("shoptone.vag"))
        __builtin_trap();
    checkSoundRows(clip.data(), size_t(clip.size()), true);
}

// Once the speaker's dialog lump is in, the shop lump goes (back) above it: the next change of
// speaker unloads the dialog lump from the middle of the table.
void keepShopAbove() {
    const uint8_t* dialog = conversation.dialogLumpName[0] ? requireLump(conversation.dialogLumpName) : nullptr;
    uint8_t* shop = findLoadedLump(kShopLump);
    if (shop && dialog && findLoadedLumpRow(shop) < findLoadedLumpRow(dialog)) unloadLump(shop);
    checkShopLump(); // loads it when it is not
}

// The blocks of the clips copied to be cut: live memory while the conversation holds them.
std::vector<fuzzsupport::LiveRange> copiedClips() {
    std::vector<fuzzsupport::LiveRange> live;
    for (const ConversationChainEntry& e : conversation.chain)
        if (e.buffer) live.push_back({e.buffer, size_t(heapPayloadSize(e.buffer))});
    return live;
}

// Each sound row of a clip copied to be cut resolves to the sample its name names, as the
// lump's own clip's row does: the copy's rows are registrations of its own.
void checkCopiedClips() {
    for (const ConversationChainEntry& e : conversation.chain)
        if (e.buffer && e.fixedUp && e.bufferSize > 0) checkSoundRows(e.buffer, size_t(e.bufferSize), false);
}

constexpr int kFrames = 400;

void checkBounds() {
    const Conversation& c = conversation;
    if (c.textLength < 0 || c.textLength >= kConversationTextUnits) __builtin_trap();
    if (c.chainLength < 0 || c.chainLength > kConversationChainMax) __builtin_trap();
    if (c.visibleCount < 0 || c.visibleCount > kConversationVisibleChoices) __builtin_trap();
    if (c.visibleCount > 0 && (c.selected < 0 || c.selected >= c.visibleCount)) __builtin_trap();
}

// One conversation of the item with a speaker of the first or second lump.
void converse(const std::vector<uint8_t>& item, int32_t startNode, int speakerLump,
              testsupport::FakeStreamChannels& streams) {
    const Vec3 at{0, 0, 0};
    Creature* speaker = createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
    startConversation(speaker, kSpeakerLumps[speakerLump]); // a change of speaker unloads the kept lump
    checkShopLump();
    fuzzsupport::checkRegistrationsLive();
    keepShopAbove();
    fuzzsupport::checkRegistrationsLive();
    startDialogItem(item.empty() ? nullptr : item.data(), item.size(), startNode, "Fuzz");
    for (int f = 0; f < kFrames && activeConversation; ++f) {
        padStates[0].pressed = f % 3 == 2 ? 0x1000 : 0;
        padStates[0].held = f % 40 < 12 ? 0x200 : (f % 40 < 20 ? 0x100 : 0);
        streams.advance(1, 300);
        if (f % 25 == 24) streams.finish(1);
        resetDrawList();
        dialogDemon();
        checkBounds();
        checkCopiedClips();
        fuzzsupport::checkRegistrationsLive(copiedClips());
    }
    if (activeConversation) endConversation();
    if (activeConversation || interactionMutex) __builtin_trap();
    resetConversation();
    checkShopLump();
    fuzzsupport::checkRegistrationsLive();
    resetDrawList();
    padStates[0] = PadState{};
    destroyAllObjects();
}

// The state every input starts and ends in: the first speaker's dialog lump kept, the shop
// lump above it, no conversation.
void restFirstSpeaker() {
    const Vec3 at{0, 0, 0};
    Creature* speaker = createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
    startConversation(speaker, kSpeakerLumps[0]);
    keepShopAbove();
    resetConversation();
    destroyAllObjects();
    fuzzsupport::checkRegistrationsLive();
}

// The field registrations and sample rows at rest.
struct AtRest {
    size_t fields;
    int32_t sounds;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 16384) return 0;
    static const AtRest rest = [] {
        initObjectPools();
        initLinkPool();
        installObjectHooks();
        initObjectManager();
        std::strcpy(currentLevelName, "fuzzlevel");
        menuAcceptMask = 0x1008;
        installSoundHooks();         // the lumps' samples are registered
        installAnimationClipHooks(); // and their clips bound to them
        enterScratchFolder();
        restFirstSpeaker();
        return AtRest{pointerHandleMap().fieldCount(), soundRegistry.count};
    }();
    testsupport::FakeStreamChannels streams;
    streams.active = (data[1] & 2) != 0;
    streams.driverStatus = 60000;
    showDialog = data[1] & 1;
    const std::vector<uint8_t> item(data + 2, data + size);
    const std::vector<uint8_t> before = item;
    const int conversations = 1 + ((data[1] >> 2) & 3);
    for (int i = 0; i < conversations; ++i) converse(item, int32_t(data[0]) - 1, (data[1] >> (4 + i)) & 1, streams);
    if (item != before) __builtin_trap(); // the item is never written
    restFirstSpeaker();
    if (pointerHandleMap().fieldCount() != rest.fields || soundRegistry.count != rest.sounds)
        __builtin_trap(); // what the input registered went with its memory
    return 0;
}
