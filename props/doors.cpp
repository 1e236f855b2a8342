// The four door classes.
#include "props/doors.h"

#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "engine/math/noise.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/hero_reactions.h"
#include "player/player_hooks.h"
#include "render/model_draw.h"
#include "world/collision_queries.h"

#include "kot/system/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLockedMessageFrames = 120;
constexpr int kLockedReaction = 6;

// The locked refusal every door with a key gives: the player's reaction when that player has
// a hero object, and the message for everyone.
void refuseLocked(int player) {
    if (heroObjectOf(player)) playHeroReaction(player, kLockedReaction);
    showInfoBox("DoorLocked", kLockedMessageFrames);
}

// The door sounds a DoorSwing plays: wooden without "sound", jail for "jail", none else.
const char* swingCue(const GameObject& door, const char* wooden, const char* jail) {
    // Any sound value other than "jail" yields null, and callers then play no cue.
    const char* sound = findParam(door.params, "sound");
    if (!sound) return wooden;
    return std::strcmp(sound, "jail") == 0 ? jail : nullptr;
}

// Non-finite speeds from a record become 0.
float finiteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Zero counts as positive, so a restored direction is always -1 or 1.
int8_t signOf(int v) {
    return v < 0 ? int8_t(-1) : int8_t(1);
}

void placePart(int32_t part, float x, float y, float z, int16_t heading) {
    const Vec3 offset{x, y, z};
    placeWorldPart(part, &offset, heading);
}

AssetTableRow rollDoorAssets[] = {assetLumpRow("rolldoor.lmp"),
                                  {"rolldoor.vif", {nullptr}},
                                  {"rolldoor.tex", {nullptr}},
                                  {nullptr, {nullptr}}};

} // namespace

// The level name is matched by substring, in this order, and the first match wins; "sewer2" gets
// {17385, -0.1f} and an unmatched name gets the default.
DoorSwingStop doorSwingStop(const char* level) {
    if (std::strstr(level, "tower")) return {21385, -0.1f};
    if (std::strstr(level, "sewer") || std::strstr(level, "chekeep2") || std::strstr(level, "mine3"))
        return {17385, -0.1f};
    return {25469, -0.74f};
}

// DoorSwing

DoorSwing::DoorSwing(const Vec3* at, ObjectParams list) : WorldPart(at, nullptr, list) {
    // Deletion is deferred, so the rest of construction still runs.
    if (getIntParam("disable")) deleteLater(); // the part stays shut
    if (std::strcmp(currentLevelName, "tavern") == 0) {
        flags &= ~uint32_t(NotSolid); // the door itself blocks until opened
        radius = 8.0f;
    }
}

// A signal acts as player 0 using the door, so it passes the same key check and picks its swing
// side from player 0's hero.
void DoorSwing::trigger(int) {
    interact(0);
}

int DoorSwing::interactPrompt(uint16_t* text, int) {
    writePromptText(text, "OpenDoor");
    return 1;
}

void DoorSwing::interact(int player) {
    if (!keyGateOpen(*this)) {
        if (const char* cue = swingCue(*this, "door_wd_locked.anm", "door_jail_locked.anm"))
            playPropCue(this, cue);
        refuseLocked(player);
        return;
    }
    // Usable is cleared and the update scheduled before the part frame is checked, so this happens
    // even when no frame is returned.
    flags &= ~uint32_t(Usable);
    scheduleEveryFrame(this);
    WorldPartFrame frame;
    if (partIndex < 0 || !getWorldPartFrame(partIndex, &frame)) return;
    speed = 600.0f;
    if (const char* cue = swingCue(*this, "door_wd_open.anm", "door_jail_open.anm"))
        playPropCue(this, cue);
    setWorldPartIgnored(partIndex, true);
    // The door swings away from the side the hero stands on.
    const float cx = frame.cosine, cy = frame.sine, px = frame.rest.x, py = frame.rest.y;
    // Rotates the part's rest offset by the frame's angle to get the hinge position; a mirrored
    // part uses the reflected rotation.
    const float pivotX = frame.mirrored ? px * cx + py * cy : px * cx - py * cy;
    const float pivotY = frame.mirrored ? px * cy - py * cx : px * cy + py * cx;
    float s = 0.0f; // no hero (a signal between levels): as if standing on the hinge line
    if (const GameObject* hero = heroObjectOf(player))
        s = (hero->position.x - pivotX) * cx + (hero->position.y - pivotY) * cy;
    direction = s < 0 ? 1 : -1;
    if (frame.mirrored) direction = int8_t(-direction);
    flags |= NotSolid;
}

void DoorSwing::update() {
    // Speed starts at 600 and keeps 98% each frame: 600, 588, 576.24.
    angle = truncToInt16(double(angle) + double(speed));
    speed *= 0.98f;
    const DoorSwingStop stop = doorSwingStop(currentLevelName);
    // Past the stop while still opening, the negative bounce factor reverses the swing; with the
    // default -0.74, a speed of 300 becomes -222.
    if (angle >= stop.angle && speed > 0) speed *= stop.bounce;
    placePart(partIndex, 0, 0, 0, int16_t(direction * angle));
    // The swing ends once the speed falls below 1 in either direction.
    if (std::fabs(speed) < 1.0f) leaveUpdateList(this);
}

// Record layout, 8 bytes: angle as u16 at 0, direction as a 16-bit word at 2, speed as f32 at 4.
int DoorSwing::saveState(void* record) {
    uint8_t* r = static_cast<uint8_t*>(record);
    KOT::storeU16LE(r, uint16_t(angle));
    KOT::storeU16LE(r + 2, uint16_t(int16_t(direction)));
    KOT::storeF32LE(r + 4, speed);
    return 8;
}

int DoorSwing::restoreState(const void* record, size_t size) {
    if (size < 8) return 0;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    angle = int16_t(KOT::loadU16LE(r));
    // Only the low byte of the direction word is read.
    direction = signOf(int8_t(r[2]));
    speed = finiteOr0(KOT::loadF32LE(r + 4));
    // A nonzero angle marks a door that had begun opening, so it is set up as open.
    if (angle != 0) {
        flags &= ~uint32_t(Usable);
        setWorldPartIgnored(partIndex, true);
        flags |= NotSolid;
        scheduleEveryFrame(this); // a door saved mid-swing swings on
    }
    placePart(partIndex, 0, 0, 0, int16_t(direction * angle));
    return 8;
}

// DoorSecret

DoorSecret::DoorSecret(const Vec3* at, ObjectParams list) : WorldPart(at, nullptr, list) {
    flags |= Usable;
}

void DoorSecret::trigger(int) {
    // Once opened the door is no longer Usable, so later signals are ignored.
    if (flags & Usable) interact(0);
}

int DoorSecret::interactPrompt(uint16_t* text, int) {
    text[0] = u' '; // shows nothing
    text[1] = 0;
    // The blank prompt is offered only on the level "cellar1"; everywhere else this returns 0.
    return std::strcmp(currentLevelName, "cellar1") == 0 ? 1 : 0;
}

void DoorSecret::interact(int player) {
    if (!keyGateOpen(*this)) {
        refuseLocked(player);
        return;
    }
    flags &= ~uint32_t(Usable);
    opened = 1;
    scheduleEveryFrame(this);
    playPropCue(this, "door_stn_open.anm");
    startTick = gameTick;
}

void DoorSecret::update() {
    // a counts the ticks since the door was opened.
    const int64_t a = int64_t(gameTick) - startTick;
    // For the first 20 ticks the door pushes in one step per tick, reaching a pushIn of 20, which
    // is placed 5 units back.
    if (a < 20) ++pushIn;
    if (a == 120) {
        playPropCue(this, "door_stnslid_open.anm");
    } else {
        if (a > 120) {
            // Over ticks 121 to 180 the slide eases from 0 to 400. At t = 0.5 it is 400*(0.375 -
            // 0.0625) = 125, placed at a quarter of that, 31.25 units.
            const float t = std::min(1.0f, float(a - 120) / 60.0f);
            slide = int16_t(400.0f * (1.5f * t * t - 0.5f * t * t * t));
        }
        // After the slide, the part is ignored from tick 181 and updates stop after tick 300.
        if (a > 180) setWorldPartIgnored(partIndex, true);
        if (a > 300) leaveUpdateList(this);
    }
    placePart(partIndex, -0.25f * pushIn, 0.25f * slide, 0, 0);
}

int DoorSecret::saveState(void* record) {
    // Only the opened byte is saved; a door saved mid-slide restores fully put away.
    static_cast<uint8_t*>(record)[0] = uint8_t(opened);
    return 1;
}

int DoorSecret::restoreState(const void* record, size_t size) {
    if (size < 1) return 0;
    opened = int8_t(static_cast<const uint8_t*>(record)[0]);
    if (opened) {
        // Put away below the floor rather than where the slide ended.
        setWorldPartIgnored(partIndex, true);
        placePart(partIndex, 0, 0, -300, 0);
        flags &= ~uint32_t(Usable);
    }
    return 1;
}

// VineDoor

VineDoor::VineDoor(const Vec3* at, ObjectParams list) : WorldPart(at, nullptr, list) {}

void VineDoor::trigger(int) {
    scheduleEveryFrame(this);
    counter = 0; // a second signal sinks it again from the top
    opened = 1;
}

namespace {

// Smooth noise from the noise table at a phase: -1 to 1.
float vineNoise(uint32_t phase) {
    // The high bits of the phase pick a table entry and the low 4 bits a sixteenth between it and
    // the next, wrapping at 256. Phase 0x123 gives entry 18 with a fraction of 3/16.
    const uint32_t i = (phase >> 4) & 255;
    const float f = float(phase & 15) / 16.0f;
    return (noiseTable[i] * (1.0f - f) + noiseTable[(i + 1) & 255] * f) / 32768.0f;
}

} // namespace

void VineDoor::update() {
    if (!opened) return;
    if (counter > 600) leaveUpdateList(this); // this update still runs to its end
    setWorldPartIgnored(partIndex, true);
    // The phase advances 52 per tick, and the x and y phases are far apart so the two wobbles
    // differ. The sink of 0.5 per counter step reaches about 300 units when updates stop, the
    // depth restoreState uses.
    const uint32_t base = 52u * uint32_t(gameTick);
    placePart(partIndex, 1.9f * vineNoise(base + 1212u), 1.9f * vineNoise(base + 31212u),
              -0.5f * counter, 0);
    // The counter stops at INT16_MAX instead of wrapping.
    if (counter < INT16_MAX) ++counter;
}

int VineDoor::saveState(void* record) {
    static_cast<uint8_t*>(record)[0] = uint8_t(opened);
    return 1;
}

int VineDoor::restoreState(const void* record, size_t size) {
    if (size < 1) return 0;
    opened = static_cast<const uint8_t*>(record)[0];
    if (opened) {
        setWorldPartIgnored(partIndex, true);
        placePart(partIndex, 0, 0, -300, 0);
    }
    return 1;
}

// RollDoor

RollDoor::RollDoor(const Vec3* at, int16_t facing, ObjectParams list)
    : WorldPart(at, rollDoorAssets, list) {
    // Cleared so the rolling door is drawn; update sets Hidden again when the roll ends.
    flags &= ~uint32_t(Hidden);
    heading = facing;
    drawRadius = 72;
    drawHeight = 84;
}

void RollDoor::trigger(int) {
    interact(0);
}

int RollDoor::interactPrompt(uint16_t* text, int) {
    writePromptText(text, "OpenDoor");
    return 1;
}

// Usable is cleared even with no part; the roll is only scheduled when a part exists.
void RollDoor::interact(int) {
    flags &= ~uint32_t(Usable);
    if (partIndex < 0) return;
    scheduleEveryFrame(this);
    opened = 1;
}

void RollDoor::update() {
    // n is the count before this update. The open cue plays on the first update, the part is
    // ignored from n = 121, and the door moves for n = 0 to 150, that is 151 updates.
    const int32_t n = counter;
    if (n > 120) setWorldPartIgnored(partIndex, true);
    if (n == 0) playPropCue(this, "door_stn_open.anm");
    if (counter < INT32_MAX) counter = n + 1;
    if (n <= 150) {
        const float s = speed;
        // The door moves along (sin, -cos) of its heading. Its speed grows by 0.01 each update,
        // and the roll turns back 200 units per unit of speed.
        position.x += sinAngle16(heading) * s;
        position.y -= cosAngle16(heading) * s;
        relinkInGrid(this);
        speed = s + 0.01f;
        roll = truncToInt16(double(roll) - 200.0 * double(s));
    } else {
        leaveUpdateList(this);
        flags |= Hidden; // rolled away: no longer drawn
    }
}

void RollDoor::draw() {
    // Resources are bound on every draw before the model is read.
    bindResources(rollDoorAssets);
    const uint8_t* model = static_cast<const uint8_t*>(assets ? assets[1].data : nullptr);
    if (!model) return;
    // Turned to face heading + 32768, then about its own axle by the roll.
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    Matrix43 m{{{-c, -s, 0}, {s, -c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    rotateMatrix33(m, 0, Angle16(roll));
    drawModel(model, static_cast<const uint8_t*>(assets[2].data), &position, &m, nullptr,
              ~uint64_t(0));
}

// Record layout, 16 bytes: opened, part index, speed as f32 and counter, each 4 bytes
// little-endian.
int RollDoor::saveState(void* record) {
    uint8_t* r = static_cast<uint8_t*>(record);
    KOT::storeU32LE(r, uint32_t(int32_t(opened)));
    KOT::storeU32LE(r + 4, uint32_t(int32_t(partIndex)));
    KOT::storeF32LE(r + 8, speed);
    KOT::storeU32LE(r + 12, uint32_t(counter));
    return 16;
}

int RollDoor::restoreState(const void* record, size_t size) {
    if (size < 16) return 0;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    opened = int16_t(int32_t(KOT::loadU32LE(r)));
    // The saved part index is taken only when it names a part of the table (negative: none);
    // otherwise the part claimed at construction stays.
    const int32_t saved = int32_t(KOT::loadU32LE(r + 4));
    WorldPartFrame frame;
    // A saved index counts as known only when it fits an int16 and the part table returns a frame
    // for it.
    const bool known = saved >= 0 && saved <= INT16_MAX && getWorldPartFrame(saved, &frame);
    if ((saved < 0 || known) && saved != partIndex) {
        if (partIndex >= 0) {
            // The part being dropped gets back its saved floor height before it is released.
            setWorldPartHeight(partIndex, savedFloorHeight);
            releaseWorldPart(partIndex);
        }
        partIndex = int16_t(saved < 0 ? -1 : saved);
    }
    speed = finiteOr0(KOT::loadF32LE(r + 8));
    // A negative saved counter restarts from 0.
    counter = std::max(int32_t(KOT::loadU32LE(r + 12)), 0);
    setWorldPartIgnored(partIndex, false);
    // The floor height is re-read for whichever part is kept, so a later release can restore it.
    savedFloorHeight = worldPartBaseHeight(partIndex);
    if (opened) {
        flags &= ~uint32_t(Usable);
        scheduleEveryFrame(this); // after its roll it hides where it was saved
    }
    return 16;
}
