// The inventory screen: opening, the task with its one- and two-player stages, the panels'
// entering and leaving, the closing, the stage torch, the hero on the stage and its idle clip.
#include "frontend/inventory_screen.h"

#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "frontend/message_box.h"
#include "frontend/spell_scroll.h"
#include "frontend/virtual_controls.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/hero_preview.h"
#include "player/hero_screen_hooks.h"
#include "player/inventory.h"
#include "frontend/item_panel.h"
#include "frontend/level_up.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "player/recall.h"
#include "frontend/shop.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/emitter_defs.h"
#include "render/frame.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/scene_light.h"
#include "render/tex_image.h"
#include "script/action_string.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames the task still waits before it draws (2 after opening).
int32_t inventorySkipFrames = 0;

// Panel states this screen sets and tests: 0 while a player browses the panel, 2 once that player
// has left it. The screen closes once the panels in use are all at 2.
constexpr int32_t kBrowsing = 0;
constexpr int32_t kWaiting = 2;
// Row height that turns a remembered row into a scroll offset when a player rejoins on an item
// tab: row 3 scrolls to 216.
constexpr int32_t kItemRowHeight = 72;
// Torch steps run before a stage first shows, so its flame particles are already rising on the
// first frame it is drawn.
constexpr int32_t kTorchWarmUpSteps = 30;
// Pause bit cleared from every pad's held, pressed and repeat masks on closing.
constexpr uint32_t kPauseButton = 0x1000;
constexpr uint32_t kNeutral = 0x80808080u;
// Frames of pause-button hold, input lock and black screen that closing sets, in this order.
constexpr int32_t kHeldPauseFrames = 8;
constexpr int32_t kLockFrames = 60;
constexpr int32_t kCloseBlackFrames = 2;
// Where the stage hero is drawn and its scale. The left stage moves the hero 82.446 left and turns
// it by 5000 of the 65536 units of a turn, about 27 degrees.
const Vec3 kStageModelPosition{32.0f, -36.0f, 403.0f};
constexpr float kStageScale = 2.12f;
constexpr float kLeftStageShift = 82.446f;
constexpr float kLeftStageTurn = 5000.0f;

// Indexed by hero class: the lump, model and texture of the hero shown on a stage.
const PreviewModel kPreviewModels[kHeroClasses] = {
    {"human.lmp", "man.vif", "man.tex"},
    {"elf.lmp", "elf.vif", "elf.tex"},
    {"dwarf.lmp", "dwarf.vif", "dwarf.tex"},
    {"morva.lmp", "morvan.vif", "morvan.tex"},
};

// Idle clips by stance 1..4, then every other stance.
const char* const kIdleClips[kHeroClasses][5] = {
    {"dhs_idleb.anm", "dha_idleb.anm", "l_idleb.anm", "nw_idleb.anm", "nw_idleb.anm"},
    {"dhs_idleb.anm", "dha_idleb.anm", "l_idleb.anm", "b_idlea.anm", "ohw_idlea.anm"},
    {"dhs_idleb.anm", "dha_idleb.anm", "l_idleb.anm", "nw_idleb.anm", "nw_idleb.anm"},
    {"mv_idle1.anm", "mv_idle1.anm", "mv_idle1.anm", "mv_idle1.anm", "mv_idle1.anm"},
};

// Resolved on the first torch frame and reused after that; haloRefMade keeps it from being made
// twice.
LumpEntryRef haloRef;
bool haloRefMade = false;

const uint8_t* inventoryPicture(const char* name) { return requireLumpEntry("inventry.lmp", name); }

// Queues nothing when the entry is missing.
void sprite(const char* name, int32_t x, int32_t y, int32_t bucket) {
    if (const uint8_t* t = inventoryPicture(name)) queueSprite(t, x, y, bucket, 1, kNeutral);
}

// The torch picture goes under the stage drawn after it: queued in the lowest bucket before
// the stage, it lies beneath as a picture drawn at once would.
void stageTorchPicture(int32_t x) { sprite("stagetorch.tex", x, 53, 0); }

// Heroes the screen sets up and saves: playerCount clamped to 1..2, so a count of 0 still sets up
// hero 0 and a count of 3 sets up only two.
int32_t heroCount() { return std::clamp(playerCount, 1, 2); }

// Only a count of exactly 2 splits the screen into halves; any other count uses the one-stage
// layout.
bool twoPlayers() { return playerCount == 2; }

// Called on opening and again at the start of each drawn frame, because the panels set their own
// row lights while they draw.
void lightStage() {
    Vec3 direction{-0.5f, -0.5f, 0.5f};
    setSceneLight(&direction, uint8_t(tweak::inventory_light_dir_red), uint8_t(tweak::inventory_light_dir_green),
                  uint8_t(tweak::inventory_light_dir_blue), uint8_t(tweak::inventory_light_ambient_red),
                  uint8_t(tweak::inventory_light_ambient_green), uint8_t(tweak::inventory_light_ambient_blue));
}

// Does nothing when no stage-camera hook is set.
void stageCamera() {
    if (const HeroScreenHooks& h = heroScreens(); h.setStageCamera)
        h.setStageCamera(Vec3{tweak::inventory_camera_x, tweak::inventory_camera_y, tweak::inventory_camera_z});
}

// Side 0 is the right stage's torch, 1 the left's.
void warmTorch(int32_t side) {
    for (int32_t i = 0; i < kTorchWarmUpSteps; ++i) {
        updateStageTorch(side);
        updateParticles();
    }
}

// Clears the panel's motion and scrolling but keeps its tab, selected row and state.
void resetTransientFields(ItemPanel& panel) {
    panel.motion = 0;
    panel.cursorRow = 0;
    panel.scrollOffset = 0;
    panel.motionPhase = 0.0f;
    panel.topRow = 0;
}

// The right stage's columns. Queued after the panels: a bucket draws its newest items first, so
// the first player's panel (its counts, its selection bar) lies over the column at its edge.
void rightStageColumns() {
    sprite("columnb.tex", 289, 0, 4);
    sprite("columnc.tex", 574, 0, 4);
}

// The right half: a stage for hero 0 while player 1's panel waits, else backdrop.
void rightHalf() {
    // Panel 1 waiting means player 1 has left, so hero 0 stands on the right stage. The torch
    // picture is queued before the stage in the same bucket.
    if (inventoryPanels[1].panelState == kWaiting) {
        stageCamera();
        stageTorchPicture(369);
        updateStageTorch(0);
        sprite("stage.tex", 320, 0, 0);
        drawInventoryCharacter(0, 1, inventoryPreviewStack(0));
    } else if (const uint8_t* marble = inventoryPicture("marble.tex")) {
        queueSprite(marble, 320, 0, 0, 1, kNeutral);
        queueSprite(marble, 320 + texWidth(marble), 0, 0, 1, kNeutral);
        sprite("stripinvright.tex", 636, 0, 4);
    }
}

// The left half: a stage for hero 1 while player 0's panel waits, else backdrop.
void leftHalf() {
    // The clipped column sits at the window's left edge: x -33 on a 640-wide window, -140 on an
    // 854-wide one.
    if (inventoryPanels[0].panelState == kWaiting) {
        stageCamera();
        if (const uint8_t* column = inventoryPicture("columnc.tex"))
            queueSpriteClipped(column, (640 - virtualScreenWidth()) / 2 - 33, 0, 5, 1, kNeutral, -500, -500, 700,
                               700, 1, 0);
        sprite("columnb.tex", 254, 0, 5);
        stageTorchPicture(49);
        updateStageTorch(1);
        sprite("stage.tex", 0, 0, 0);
        drawInventoryCharacter(1, 2, inventoryPreviewStack(1));
    } else if (const uint8_t* marble = inventoryPicture("marble.tex")) {
        // The second copy starts one marble width left of 0 and covers a wide window's left
        // margin.
        queueSprite(marble, 0, 0, 0, 1, kNeutral);
        queueSprite(marble, -texWidth(marble), 0, 0, 1, kNeutral);
        sprite("stripinvleft.tex", 0, 0, 4);
    }
}

// Restores the world's light and particles, removes the task, saves each hero's weapon stance and
// strips the pause button. It then sets the lock, hold and black frames and unpauses the menu.
void closeInventory() {
    restoreSceneLightForScreen();
    resumeParticles();
    removeDemon(inventoryTask);
    for (int32_t h = 0; h < heroCount(); ++h) {
        // playInventoryIdle reads this stance to pick the idle clip on the next opening; it is 5
        // when there is no weapon.
        playerRecords[h].weaponStyle = int8_t(activeWeaponStance(h));
        refreshHeroAppearance(h);
    }
    // A pause button still held must not open the pause menu.
    for (PadState& pad : padStates) {
        pad.held &= ~kPauseButton;
        pad.pressed &= ~kPauseButton;
        pad.repeat &= ~kPauseButton;
    }
    inventoryActive = 0;
    fullScreenFlag = 0;
    inputLockFrames = kLockFrames;
    pauseButtonHold = kHeldPauseFrames;
    blackFrames = kCloseBlackFrames;
    blackOutScreen();
    inventoryOpen = 0;
    setMenuPaused(0);
    // A fade at or below 0 is kept; a positive one drops to 0.
    screenFade = std::min(screenFade, 0);
    screenOpen = 0;
}

// The player number is masked to its low bit, so 2 reads player 0's box.
bool playerMessageShowing(int32_t player) { return playerMessageBox[player & 1].showing != 0; }

} // namespace

// Stances 1..4 pick columns 0..3. Any other stance, such as 0 or the 5 given for no weapon, picks
// column 4: a class-0 hero with stance 5 gets "nw_idleb.anm".
const char* inventoryIdleClip(int32_t heroClass, int32_t stance) {
    if (heroClass < 0 || heroClass >= kHeroClasses) return nullptr;
    const int32_t column = stance >= 1 && stance <= 4 ? stance - 1 : 4;
    return kIdleClips[heroClass][column];
}

bool inventoryPreviewModel(int32_t heroClass, PreviewModel& out) {
    if (heroClass < 0 || heroClass >= kHeroClasses) return false;
    out = kPreviewModels[heroClass];
    return true;
}

// Only weapon sets 0 and 1 are read; a missing record or any other set gives 5.
int32_t activeWeaponStance(int32_t hero) {
    PlayerRecord* r = playerRecordAt(hero);
    if (!r || r->currentWeaponSet < 0 || r->currentWeaponSet > 1) return 5;
    const ItemType* type = itemTypeOf(resolveWeaponSlot(itemRefAt(weaponSetsRef(r), r->currentWeaponSet)));
    return type ? type->category : 5;
}

// A player outside 0..1 is refused before anything changes. The hot zones and that player's panels
// are cleared before the recall and already-open checks, so those refusals still reset them.
int32_t openInventory(int32_t p) {
    if (p < 0 || p > 1) return -1;
    if (VirtualControls* c = virtualControlsInstance()) clearHotZones(c->zones);
    resetTransientFields(inventoryPanels[p]);
    resetTransientFields(statsPanels[p]);
    if (recallCountdown != 0 || inventoryActive) return -1;
    inventoryActive = 1;
    fullScreenFlag = 1;
    suspendParticles();
    infoTimer = 0;
    warmTorch(p);
    // The world's light is saved, and the stage light put in its place, only when no screen save
    // is held yet.
    if (screenSceneLightSaves < 1) {
        saveSceneLightForScreen();
        lightStage();
    }
    setMenuPaused(1);
    inventoryOpen = 1;
    // Loads the lump and both cursor pictures before the first drawn frame.
    requireLump("inventry.lmp");
    inventoryPicture("cursorleft.tex");
    inventoryPicture("cursorright.tex");
    // Each hero gets a fresh idle clip and a 320-wide, full-height half: hero 0 at x 0, hero 1 at
    // x 320. The opener browses; the other panel waits, and its half shows the opener's hero on a
    // stage.
    for (int32_t h = 0; h < heroCount(); ++h) {
        AnimChannelStack& stack = inventoryPreviewStacks[h];
        emptyPreviewStack(stack);
        playInventoryIdle(h, &stack);
        syncLoopingChannels(stack);
        ItemPanel& panel = inventoryPanels[h];
        panel.x = 320 * h;
        panel.y = 0;
        panel.width = 320;
        panel.bottom = 479;
        panel.panelState = h == p ? kBrowsing : kWaiting;
    }
    // For two frames the task returns at once without drawing.
    inventorySkipFrames = 2;
    // Removed again only by closeInventory.
    addDemon(inventoryTask, 70, "inventory");
    return 0;
}

void inventoryTask() {
    if (inventorySkipFrames > 0) {
        --inventorySkipFrames;
        return;
    }
    lightStage();
    // With one player, the marble and panel 0 fill the left half and hero 0 stands on the stage in
    // the right half, with torch side 0.
    if (!twoPlayers()) {
        stageCamera();
        if (const uint8_t* marble = inventoryPicture("marble.tex")) {
            queueSprite(marble, 0, 0, 0, 1, kNeutral);
            queueSprite(marble, -texWidth(marble), 0, 0, 1, kNeutral);
        }
        sprite("stripinvleft.tex", 0, 0, 4);
        stageTorchPicture(369);
        updateStageTorch(0);
        sprite("stage.tex", 320, 0, 0);
        updateInventoryPanel(0);
        drawInventoryCharacter(0, 1, inventoryPreviewStack(0));
        rightStageColumns();
        return;
    }
    // Read before the panels update, since leaving or rejoining this frame changes panel 1's
    // state, and the columns must match the right half already queued.
    const bool rightStage = inventoryPanels[1].panelState == kWaiting;
    rightHalf();
    leftHalf();
    // The bevel between the halves shows only while both players browse.
    if (inventoryPanels[0].panelState != kWaiting && inventoryPanels[1].panelState != kWaiting)
        sprite("marblebevel.tex", 314, 0, 6);
    stageCamera();
    // Panel 1 runs first. Panel 0 is skipped once screenOpen is 0, which closeInventory sets, so a
    // close by panel 1 ends the frame's updates.
    updateInventoryPanel(1);
    if (screenOpen) updateInventoryPanel(0);
    if (rightStage) rightStageColumns();
}

void updateInventoryPanel(int32_t i) {
    if (i < 0 || i > 1) return;
    ItemPanel& panel = inventoryPanels[i];
    PlayerRecord& r = playerRecords[i];
    // Gold and weight show only on a panel in use.
    if (panel.panelState != kWaiting) {
        drawGoldCounter(r, panel);
        drawWeightMeter(r, panel);
    }
    // With two players the screen closes only when both have left; with one, when this panel has.
    // The close comes before any input is read.
    const bool allWaiting = twoPlayers() ? inventoryPanels[0].panelState == kWaiting &&
                                               inventoryPanels[1].panelState == kWaiting
                                         : panel.panelState == kWaiting;
    if (allWaiting) {
        closeInventory();
        return;
    }
    const uint32_t pressed = padStates[i].pressed;
    if (panel.panelState == kWaiting) {
        drawButtonHelpBar(i, panel, HelpJoin);
        // Rejoining needs an accept press and a living hero, with hit points above 0.
        if ((pressed & uint32_t(inventoryAcceptMask)) && r.hitPoints > 0.0f) {
            panel.motion = 0;
            panel.panelState = kBrowsing;
            panel.motionPhase = 0.0f;
            panel.topRow = 0;
            // The cursor returns to the row last selected, clamped to 0..kBagCapacity-1.
            panel.cursorRow = std::clamp(panel.selectedRow, 0, kBagCapacity - 1);
            // Other tabs than the item bags scroll from their top.
            panel.scrollOffset = panel.tab >= 0 && panel.tab <= 2 ? panel.cursorRow * kItemRowHeight : 0;
        }
        return;
    }
    // Any state other than 0 and 2 draws nothing more here.
    if (panel.panelState != kBrowsing) return;
    runInventoryPanel(i, panel, PanelInventory);
    drawButtonHelpBar(i, panel, HelpInventory);
    // Back does nothing while this player's message box shows.
    if (!(pressed & uint32_t(menuBackMask)) || playerMessageShowing(i)) return;
    // The notify runs once for each hero whose first bag holds more than one item, so up to twice
    // with two players.
    for (int32_t h = 0; h < heroCount(); ++h)
        if (playerRecords[h].bags[0].count > 1) {
            currentThreadIndex = -1;
            runActionString(currentScript, "*exitInventoryNotify");
        }
    panel.panelState = kWaiting;
    // Warms the torch of the stage that now shows in this half: leaving panel 0 lights the left
    // stage's torch, side 1.
    warmTorch(i ^ 1);
}

// The halo's alpha follows a cosine over 256 frames: c = 1 gives 116 + 12 = 128, and c = -1 gives
// 104.
void updateStageTorch(int32_t side) {
    const float c = cosAngle16(Angle16(uint16_t(uint32_t(frameCounter - 64) * 256u)));
    const int32_t alpha = 116 - int32_t(std::trunc(-12.0f * c));
    const float s = float(side);
    // Side 0 puts the halos at x 384, side 1 at x 64.
    const int32_t x = int32_t(std::trunc(384.0f - 319.313f * s));
    if (!haloRefMade) {
        initLumpEntryRef(haloRef, "fx.lmp", "halo2.tex");
        haloRefMade = true;
    }
    if (const uint8_t* halo = resolveLumpEntryRef(haloRef)) {
        const uint32_t a = uint32_t(alpha) << 24;
        // The same halo is queued twice at y 112 and once lower at y 124 in another colour, all
        // with the pulsing alpha.
        queueSprite(halo, x, 112, 0, 1, a | 0x2096FFu);
        queueSprite(halo, x, 112, 0, 1, a | 0x2096FFu);
        queueSprite(halo, x, 124, 0, 1, a | 0x0096FFu);
    }
    Vec3 r{}, q{};
    randomInUnitSphere(r);
    randomInUnitSphere(q);
    // A random spread of radius 2 plus a rise of 4.8 in z. The flame's start is jittered by up to
    // 2 around the torch and never starts below z 46.
    Vec3 velocity{2.0f * r.x, 2.0f * r.y, 2.0f * r.z + 4.8f};
    // Side 0 gives 42.934, side 1 gives -125.379.
    const float stageX = 42.934f - 168.313f * s;
    emitParticle(&inventoryFlameEmitter, Vec3{2.0f * q.x + stageX, 2.0f * q.y + 151.0f, std::fabs(2.0f * q.z) + 46.0f},
                 velocity, 0.0f);
    // On every eighth frame a second emitter's particle leaves the torch's centre, rising 10
    // faster.
    if (frameCounter % 8 == 0) {
        velocity.z += 10.0f;
        emitParticle(&inventoryGlowEmitter, Vec3{stageX, 151.0f, 46.0f}, velocity, 0.0f);
    }
}

// Every value except the left stage's shift and turn comes from the tweak values. The yaw is
// truncated and wrapped to 16 bits.
void stageHeroTransform(int32_t stage, Matrix43& out) {
    Vec3 position{tweak::inventory_human_x, tweak::inventory_human_y1, tweak::inventory_human_z};
    float yaw = tweak::inventory_human_yaw;
    if (stage == 2) {
        position.x -= kLeftStageShift;
        yaw += kLeftStageTurn;
    }
    buildTransform(out, position, Angle16(uint16_t(int32_t(std::trunc(yaw)))),
                   Angle16(uint16_t(int32_t(tweak::inventory_human_pitch))),
                   Angle16(uint16_t(int32_t(tweak::inventory_human_roll))), kStageScale);
}

// Returns without drawing when the record, its player, the stack or the class is missing. Each
// call advances the stack one step, so two calls in a frame advance the pose twice.
void drawInventoryCharacter(int32_t h, int32_t stage, AnimChannelStack* stack) {
    PlayerRecord* r = playerRecordAt(h);
    if (!r || !r->player || !stack) return;
    PreviewModel preview{};
    if (!inventoryPreviewModel(r->heroClass, preview)) return;
    const uint8_t* model = requireLumpEntry(preview.lump, preview.model);
    const uint8_t* texture = requireLumpEntry(preview.lump, preview.texture);
    advanceAnimations(*stack, 1.0f, kStageModelPosition);
    Matrix43 transform{};
    stageHeroTransform(stage, transform);
    // The body, then (but for class 3) the hero's hair, armour and weapons at the same
    // transform and pose.
    drawModel(model, texture, &kStageModelPosition, &transform, stack, r->player->partMask);
    if (r->heroClass != 3) r->player->drawHeroModel(1.5f, &transform, stack);
}

// Nothing is pushed when the class has no clip or the clip entry is missing. Once the record,
// player and stack exist, the looping channels are synced either way.
void playInventoryIdle(int32_t h, AnimChannelStack* stack) {
    PlayerRecord* r = playerRecordAt(h);
    if (!r || !r->player || !stack) return;
    PreviewModel preview{};
    const char* clipName = inventoryIdleClip(r->heroClass, r->weaponStyle);
    if (!clipName || !inventoryPreviewModel(r->heroClass, preview)) return;
    if (const uint8_t* clip = requireLumpEntry(preview.lump, clipName)) pushAnimationBlendIn(*stack, clip, 0.0f, 65);
    syncLoopingChannels(*stack);
}

// Loads the four lumps first, then resolves the spell scroll's pictures.
void loadInventoryTextures() {
    for (const char* lump : {"inventry.lmp", "hud.lmp", "icons.lmp", "add_texture.lmp"}) requireLump(lump);
    resolveSpellScrollTextures();
}
