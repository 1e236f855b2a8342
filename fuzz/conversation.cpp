// A conversation over arbitrary dialog item bytes on the fake stream channels: two control
// bytes (start node; bit 0 the dialogue option, bit 1 a running driver), then the item. The
// conversation runs for a bounded number of frames with scripted pad presses and a voice that
// plays and finishes; nothing may be read outside the item, the item is never written and the
// window's state stays within its bounds. Bit 2 of the second control byte picks one of two
// speakers' dialog lumps, whose talking clips carry a sound: a change of speaker unloads the
// kept dialog lump from the middle of the table (a shop lump was loaded after it), and the
// lumps left keep their registrations (the shop clip's sound still resolves).
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "audio/sound_hooks.h"
#include "audio/sound_registry.h"
#include "creatures/creature.h"
#include "fuzz/support/scratch_folder.h"
#include "frontend/button_maps.h"
#include "game/object_hooks.h"
#include "play/live_options.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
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
    testsupport::AnmCueDesc desc;
    desc.length = 200;
    desc.names = {"tone.vag"};
    desc.events = {testsupport::AnmSoundEventDesc{}};
    const std::vector<uint8_t> talk = testsupport::buildAnmCue(desc);
    const std::vector<uint8_t> tone = testsupport::toneWaveItem(500.0, 22050, 0.1);
    for (const char* name : {"res/fuzztalker.lmd", "res/fuzzother.lmd"})
        writeFile(name, testsupport::LumpBuilder()
                            .add("talk_a.anm", talk)
                            .add("talk_greet.anm", talk)
                            .add("tone.vag", tone)
                            .build());
    desc.names = {"shoptone.vag"};
    writeFile("res/fuzzshop.lmp", testsupport::LumpBuilder()
                                      .add("shop.anm", testsupport::buildAnmCue(desc))
                                      .add("shoptone.vag", tone)
                                      .build());
}

// The shop lump, loaded after the speaker's dialog lump: its clip's sound stays bound whatever
// dialog lump comes and goes beneath it.
void checkShopLump() {
    uint8_t* clip = requireLumpEntry("fuzzshop.lmp", "shop.anm");
    const uint8_t* names = clip ? anmSoundNames(clip) : nullptr;
    if (!names || resolveHandle(names + 4, HandleKind::SoundSample) != findSoundSample("shoptone.vag"))
        __builtin_trap();
}

constexpr int kFrames = 400;

void checkBounds() {
    const Conversation& c = conversation;
    if (c.textLength < 0 || c.textLength >= kConversationTextUnits) __builtin_trap();
    if (c.chainLength < 0 || c.chainLength > kConversationChainMax) __builtin_trap();
    if (c.visibleCount < 0 || c.visibleCount > kConversationVisibleChoices) __builtin_trap();
    if (c.visibleCount > 0 && (c.selected < 0 || c.selected >= c.visibleCount)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 16384) return 0;
    static bool started = [] {
        initObjectPools();
        initLinkPool();
        installObjectHooks();
        initObjectManager();
        std::strcpy(currentLevelName, "fuzzlevel");
        menuAcceptMask = 0x1008;
        installSoundHooks();         // the lumps' samples are registered
        installAnimationClipHooks(); // and their clips bound to them
        enterScratchFolder();
        return true;
    }();
    (void)started;
    testsupport::FakeStreamChannels streams;
    streams.active = (data[1] & 2) != 0;
    streams.driverStatus = 60000;
    showDialog = data[1] & 1;
    std::vector<uint8_t> item(data + 2, data + size);
    const std::vector<uint8_t> before = item;

    const Vec3 at{0, 0, 0};
    Creature* speaker = createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
    startConversation(speaker, (data[1] & 4) ? "fuzzother.lmp" : "fuzztalker.lmp");
    checkShopLump(); // loaded after the dialog lump the first time
    startDialogItem(item.empty() ? nullptr : item.data(), item.size(), int32_t(data[0]) - 1, "Fuzz");
    for (int f = 0; f < kFrames && activeConversation; ++f) {
        padStates[0].pressed = f % 3 == 2 ? 0x1000 : 0;
        padStates[0].held = f % 40 < 12 ? 0x200 : (f % 40 < 20 ? 0x100 : 0);
        streams.advance(1, 300);
        if (f % 25 == 24) streams.finish(1);
        resetDrawList();
        dialogDemon();
        checkBounds();
    }
    if (activeConversation) endConversation();
    if (activeConversation || interactionMutex) __builtin_trap();
    if (item != before) __builtin_trap(); // the item is never written
    resetConversation();
    checkShopLump();
    resetDrawList();
    padStates[0] = PadState{};
    destroyAllObjects();
    return 0;
}
