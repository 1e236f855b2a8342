// The pad builder's calls up into the front end, the camera and the options.
#include "game/pad_hooks.h"

#include "camera/camera.h"
#include "camera/camera_shake.h"
#include "render/view.h"
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "creatures/creature.h"
#include "engine/font/text.h"
#include "level/level_params.h"
#include "player/hero_screen_hooks.h"
#include "player/hero_world.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/gut_chunk.h"
#include "props/model_emitters.h"
#include "props/light_effect.h"
#include "render/floor_sprites.h"
#include "save/config_file.h"
#include "frontend/front_end_flags.h"
#include "frontend/virtual_controls.h"
#include "play/front_end_state.h"
#include "play/live_options.h"
#include "game/play_tasks.h"
#include "frontend/shop.h"
#include "frontend/controller_config.h"
#include "frontend/level_up.h"
#include "frontend/pause_menu.h"
#include "play/pause.h"
#include "play/story_flags.h"
#include "input/pad_state.h"
#include "save/load_save_task.h"
#include "script/conversation.h"

#include <algorithm>

namespace {

// The ground point under the mouse at the reference point's height.
bool groundUnderMouse(Vec3* out, const Vec3& reference) {
    return screenPointOnPlane(float(mouseVirtualX(1)), float(mouseVirtualY()), reference.z, out);
}

// The first hero on the virtual screen, from the centred 640 frame.
bool firstHeroOnScreen(float* x, float* y) {
    const Player* hero = playerRecords[0].player;
    if (!hero) return false;
    float sx, sy, w;
    transformByView(hero->position, sx, sy, w);
    if (!(w > 0)) return false;
    *x = sx / w + 320.0f;
    *y = sy / w + 240.0f;
    return true;
}

// The use prompt of a player: its text centred over a dark band as wide as the window, once
// per presented frame.
void drawUsePrompt(int player, const char16_t* text, int32_t alpha) {
    static int32_t drawnOn[2] = {-1, -1};
    const int p = std::clamp(player, 0, 1);
    if (drawnOn[p] == frameCounter.load()) return;
    drawnOn[p] = frameCounter.load();
    constexpr int32_t kPromptBucket = 7;
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    if (!font) return;
    const int32_t y = 400 + 30 * p;
    queueTextBegin(font, kPromptBucket, 1, uint32_t(alpha) << 24 | 0x464646u);
    selectTextFont(font);
    drawCentredText16(320, y, text, 256, 0);
    queueTextEnd();
    const int32_t margin = (virtualScreenWidth() - 640) / 2;
    queueFilledRect(-margin, y, margin + 640, y + 26, kPromptBucket, uint32_t(alpha / 2) << 24);
}

// What the keyboard and mouse do in pad 0, by the first state that holds: a menu of the main
// menu or the pause menu shows; the keyboard's skip is on (cutSceneInput: a cut scene, the
// logos, the act transitions, the ending; the main menu's movie loop leaves it off, so its
// controller screen takes the next mode), so the skip key gives the back button and nothing
// else, unless a conversation runs meanwhile: its choices keep the keys of any other pause,
// whose back key (the cancel mask) skips the cut scene as well; the controller screen (its
// button glyphs forced) stands in place of a menu; play; any other pause. A storage screen (a
// load/save operation: the browsers, the party changer, the export and their questions and
// messages) holds the screen over the menu that opened it, and the menu takes no input then:
// the storage screen takes the keys of any other pause, whose jump and action keys its
// prompts name, and the key its new-hero prompt names.
int padInputMode() {
    const bool padScreen = controllerScreenOpen && forcePadPrompts;
    const bool storageScreen = loadSaveState != kLoadSaveIdle;
    if ((frontEndActive || pauseMenuOpen) && !padScreen && !storageScreen) return PadModeMenu;
    if (cutSceneInput && !activeConversation) return PadModeMovie;
    if (forcePadPrompts) return PadModeScreen;
    if (!frontEndActive && !shopRunning && !isGamePaused() && !activeConversation) return PadModePlay;
    return storageScreen ? PadModeStorage : PadModeOther;
}

// The modal scene clears the pads while it holds, but not under the two screens that hold it
// and read their own pad words (the shop and the level-up screen): cleared words would leave
// them without a controller.
int modalSceneClearsPads() {
    return modalPauseFlag && !shopRunning && levelUpPlayer < 0;
}

} // namespace

void installPadInputHooks() {
    PadInputHooks h{};
    h.inputMode = padInputMode;
    h.gamePaused = [] { return int(isGamePaused()); };
    h.modalScene = modalSceneClearsPads;
    h.hotZone = [] { return int(pressedHotZoneKind()); };
    h.forcedPrompts = [] { return forceKeyPrompts ? 1 : forcePadPrompts ? 2 : 0; };
    h.runMenuKeyRepeat = [] {
        if (VirtualControls* controls = VirtualControls::s_pInstance) controls->updateKeyRepeat();
    };
    h.menuRepeatPulse = [] { return int(menuRepeatPulse()); };
    h.menuKeyPressed = [](int direction) {
        switch (direction) {
        case 0: return menuUpPressed();
        case 1: return menuDownPressed();
        case 2: return menuLeftPressed();
        default: return menuRightPressed();
        }
    };
    h.cursorShown = [] {
        const VirtualControls* controls = VirtualControls::s_pInstance;
        return int(controls && controls->cursorShown);
    };
    h.cameraYaw = [] { return int16_t(cameraYaw); };
    h.heroScreenPosition = firstHeroOnScreen;
    h.heroPosition = [](Vec3* out) {
        const Player* hero = playerRecords[0].player;
        if (hero) *out = hero->position;
        return hero != nullptr;
    };
    h.mouseGroundPoint = groundUnderMouse;
    h.vibrationOn = [] { return int(vibration != 0); };
    setPadInputHooks(h);
}

void copyPadBindings(bool defaultButtons) {
    for (int pl = 0; pl < 2; ++pl)
        for (int k = 0; k < kPadMappedActions; ++k)
            padActionMasks[pl][k] =
                uint32_t(defaultButtons ? kDefaultPadButtonMap[k] : configRecord.padButtonMaps[pl][k]);
    for (int k = 0; k < kPadActionCount; ++k) {
        const int32_t code = configRecord.keyBindings[k];
        padKeyBindings[k] = code >= 0 && code < kKeyCodeCount ? code : kDefaultKeyBindings[k];
    }
}

void installHeroWorldHooks() {
    HeroWorldHooks h{};
    h.killHeight = [] { return killHeight; };
    h.levelFlags = [] { return levelFlags; };
    h.cameraYaw = [] { return int16_t(cameraYaw); };
    h.cameraAxes = [](float forward[2], float right[2]) {
        forward[0] = cameraMatrix.m[0][0];
        forward[1] = cameraMatrix.m[1][0];
        right[0] = cameraMatrix.m[0][2];
        right[1] = cameraMatrix.m[1][2];
    };
    h.viewPlanes = [](const Vec3& point, Vec3 normals[4], Vec3 points[4]) {
        updateViewPlanes(point);
        for (int j = 0; j < 4; ++j) {
            normals[j] = screenEdgePlanes[j].normal;
            points[j] = screenEdgePlanes[j].point;
        }
        return true;
    };
    h.livingHeroCount = [] { return livingHeroCount; };
    h.addFloorDecal = [](const Vec3& position, int16_t angle, float size) {
        addFloorSprite(position, angle, size, 0, 1);
    };
    h.spawnBlood = [](const Vec3& point) { spawnEffect(0, &point); };
    h.dissolve = [](GameObject* hero, const uint8_t* model) {
        auto* c = static_cast<Creature*>(hero);
        spawnDisruptionDissolve(hero, model, &c->anim, hero->position, hero->heading, 1.0f, 0.0f);
    };
    h.spawnGore = [](const Vec3& point) {
        createPooledObject<GutChunk>(&point, "gutchunks.tex", uint64_t(2), int32_t(0));
    };
    h.weaponEnchantEffects = emitWeaponEnchantEffects;
    h.healLight = [](const Vec3& point) {
        createPooledObject<LightEffect>(&point, 128.0f, 128.0f, 256.0f, -50.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, 240.0f, 120.0f, 0.0f, 1.5f);
    };
    h.cameraShake = [](float amount) { startCameraShake(amount); };
    h.spawnEffect = [](int type, const Vec3& point) { spawnEffect(type, &point); };
    h.buttonGlyph = [](int32_t mask) { return lookupButtonRemap(mask); };
    h.textWidth = [](char16_t* text) { return textWidth16(text, 1000000); };
    h.mouseGroundPoint = groundUnderMouse;
    h.drawPrompt = drawUsePrompt;
    h.viewDepth = [](const Vec3& p) {
        const Matrix43& m = cameraMatrix;
        return p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    };
    setHeroWorldHooks(h);
    installHeroSpellHooks();
}

void installHeroScreenHooks() {
    HeroScreenHooks h{};
    h.setStageCamera = [](const Vec3& eye) { setCamera(eye, Angle16(0), Angle16(0), nullptr); };
    h.restoreLevelCamera = [] {
        setCamera(cameraPosition, followCamera::cameraYaw, followCamera::cameraPitch, nullptr);
    };
    h.setLevelCameraFocus = [](const Vec3& point) { cameraPosition = point; };
    h.resetCamera = [] { resetCamera(); };
    h.objectAnimStack = [](GameObject* object) -> AnimChannelStack* {
        auto* c = dynamic_cast<Creature*>(object);
        return c ? &c->anim : nullptr;
    };
    setHeroScreenHooks(h);
}
