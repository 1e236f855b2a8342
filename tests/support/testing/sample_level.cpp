/*
 * Builds the game state a sample level needs on a lump install with a 16 MiB arena: hooks,
 * particles, loopback audio, the sound system, game variables and player records. The constructor
 * resets the globals and owns the install, the particle store and the audio. enter() copies the
 * sample installation, removes its .xmv movies and enters the level through the replay code.
 * frame() runs one replay frame and mixes its audio. The destructor leaves the replay level and
 * destroys the objects before the audio, particles and install go.
 */
#include "tests/support/testing/sample_level.h"

#include "audio/anim_sounds.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "engine/engine_hooks.h"
#include "play/live_options.h"
#include "game/level_loader.h"
#include "objects/game_object.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/testing/sample_installation.h"
#include "tests/support/testing/sound_frame.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <filesystem>
#include <cstring>

namespace testsupport {

SampleLevel::SampleLevel(int32_t generation) {
    // 16 << 20 gives a 16 MiB arena.
    install_ = std::make_unique<LumpInstall>(16 << 20, generation);
    resetEngineHooks();
    installWorldHooks();
    installModelHooks();
    installAnimationClipHooks();
    prepareLevelLoad();
    currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
    particles_ = std::make_unique<ParticleStore>();
    damageDisplay = 0;
    resetGameVarsForNewGame();
    resetPathSearches();
    initFloorSprites();
    audio_ = std::make_unique<LoopbackAudio>();
    menuPaused = 0;
    soundHoldFrames = 0;
    frameCounter = 0;
    effectsVolume = 1.0f;
    // With music at 0 the mixed audio holds only effects; the destructor puts music back to 1.
    musicVolume = 0.0f;
    cameraEye = {0, 0, 0};
    cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    initSoundSystem();
    for (float& g : groupVolumes) g = 1.0f;
    // Records are zeroed first, then each gets level 1, earned level 1, 10 hit points and
    // equipment set to -1.
    std::memset(playerRecords, 0, sizeof playerRecords);
    for (PlayerRecord& r : playerRecords) {
        r.level = 1;
        r.earnedLevel = 1;
        r.hitPoints = 10;
        for (ItemRef& e : r.equipment) e = -1;
    }
}

SampleLevel::~SampleLevel() {
    replay::leaveReplayLevel();
    resetPathSearches();
    // Player pointers are cleared before the objects are destroyed, so no record is left pointing
    // at a destroyed object.
    for (PlayerRecord& r : playerRecords) r.player = nullptr;
    destroyAllObjects();
    shutdownSoundSystem();
    audio_.reset();
    particles_.reset();
    install_.reset();
    resetEngineHooks();
    musicVolume = 1.0f;
}

bool SampleLevel::enter(const char* level) {
    if (!copySampleInstallation(install_->install())) return false;
    // Nothing is drawn here: without its movies, a level change that plays one (the act's
    // into "cuttown") opens none.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(install_->install() / "res", error))
        if (entry.path().extension() == ".xmv") std::filesystem::remove(entry.path(), error);
    // Returns false when the copy fails; otherwise it passes on what the replay code returns.
    return replay::enterReplayLevel(level, replay::levelSeams(level), replay::ReplayHeroes::Scripted);
}

void SampleLevel::frame() {
    replay::runReplayFrame();
    mixGameFrame(*audio_);
}

double SampleLevel::frameRms(size_t gameFrame) const {
    // Samples per game frame at 60 frames a second: at 48000 Hz n is 800, so game frame 3 starts
    // at sample 2400. The RMS is taken over channel 0.
    const size_t n = size_t(audio_->rate() / 60);
    return channelRms(audio_->samples(), gameFrame * n, n, 0);
}

std::vector<GameObject*> SampleLevel::objectsNamed(const char* className) {
    // The callback captures nothing, so the class name and the result list travel through the
    // context pointer.
    std::pair<const char*, std::vector<GameObject*>> find{className, {}};
    forEachObject(
        [](GameObject* o, void* context) {
            auto* f = static_cast<std::pair<const char*, std::vector<GameObject*>>*>(context);
            // An exact name match, so objects whose class name differs in any way are left out.
            if (std::strcmp(o->className(), f->first) == 0) f->second.push_back(o);
        },
        &find);
    return find.second;
}

} // namespace testsupport
