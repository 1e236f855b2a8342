/*
 * Fire trails. Each frame the runner steers, either homing by at most 273 Angle16 units or turning
 * by its own rate. It adds a cosine weave on top of that heading, moves 5 units and pulls the far
 * end of its current piece to itself. Every few frames it drops a new piece where it stands. Each
 * piece emits four flame particles a frame along its stretch, fading out over its last frames. It
 * also burns what touches it on every twelfth tick. Pieces are blue while the runner still has a
 * target when they are dropped.
 */
#include "props/fire_trail.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kPieceFlags = Hidden | NotAlive | HasTop | PassThrough | NotSaved;
constexpr uint32_t kRunnerFlags = NotSolid | Hidden | NotAlive | InPropGrid | NotSaved;
constexpr uint32_t kFireHitFlags = 0x30060;
constexpr int kNoArmourCheck = 100000;

bool isHero(const GameObject* o) { return o && (o->flags & IsHero); }

// Seconds to frames, held to a day so the end tick stays in range.
int32_t framesOf(float seconds) {
    // A NaN or negative time gives 0. The cap of 5184000 frames is a day at 60 frames; for
    // example, 2.5 seconds gives 150 frames.
    const float f = std::trunc(seconds * 60.0f);
    return f > 0 ? int32_t(std::min(f, 5184000.0f)) : 0;
}

// Turns a second as Angle16 units a frame.
int16_t perFrame(float turnsPerSecond) { return int16_t(wholeAngleUnits(turnsPerSecond * 65536.0f / 60.0f)); }

} // namespace

FireTrail::FireTrail(const Vec3* at, const Vec3* end, bool blue, GameObject* caster, float seconds)
    : GameObject(at, nullptr, nullptr) {
    flags |= kPieceFlags;
    radius = 12.0f;
    height = 12.0f;
    // A hero's pieces are wider and go into the prop grid.
    if (isHero(caster)) {
        flags |= InPropGrid;
        radius = 28.0f;
    }
    // Relinked after the flags and radius are set.
    relinkInGrid(this);
    otherEnd = *end;
    blueFlames = blue ? 1 : 0;
    if (caster) casterLink.set(caster);
    expiryTick = gameTick + framesOf(seconds);
    scheduleEveryFrame(this);
}

FireTrail::~FireTrail() { casterLink.clear(); }

void FireTrail::update() {
    const int32_t left = expiryTick - gameTick;
    // The fade stays at 1 until 33 frames are left, then falls in a line: 10 frames left gives
    // 0.3.
    const float fade = std::min(1.0f, float(left) * 0.03f);
    EmitterDef* def = blueFlames ? &fireTrailBlueEmitter : &fireTrailFlameEmitter;
    for (int i = 0; i < 4; ++i) {
        const float u = float(gameRandom()) / 65536.0f;
        // u = 0 lies at the far end and values near 1 at the near end.
        const Vec3 at{(1 - u) * otherEnd.x + u * position.x, (1 - u) * otherEnd.y + u * position.y,
                      (1 - u) * otherEnd.z + u * position.z};
        Vec3 s;
        randomInUnitSphere(s);
        emitParticle(def, at, Vec3{2.4f * s.x * fade, 2.4f * s.y * fade, (2.4f * s.z + 7.5f) * fade}, 0.0f);
    }
    // The last frame still emits; nothing touches the object after the delete.
    if (left <= 0) delete this;
}

void FireTrail::touch(GameObject* other) {
    GameObject* caster = casterLink.get();
    // With no caster, only a null other is skipped.
    if (!other || other == caster || (isHero(caster) && isHero(other))) return;
    if (gameTick % 12 != 0) return;
    if (other->flags & IsCreature) other->setBurnTime(2.0f);
    // A hero caster hurts for 1, anyone else or no caster for 3.
    const int n = isHero(caster) ? 1 : 3;
    resolveHit(other, caster, n, n, kNoArmourCheck, 0, 0, kFireHitFlags);
}

FireTrailMaker::FireTrailMaker(const Vec3* at, int16_t h, GameObject* target, GameObject* caster,
                               float lifetime, float turn, float weave, int amplitude,
                               float trailSeconds)
    : GameObject(at, nullptr, nullptr) {
    flags |= kRunnerFlags;
    relinkInGrid(this);
    heading = h;
    if (target) targetLink.set(target);
    if (caster) casterLink.set(caster);
    heroCaster = isHero(caster) ? 1 : 0;
    expiryTick = gameTick + framesOf(lifetime);
    weaveRate = perFrame(weave);
    weaveAmplitude = int16_t(amplitude);
    turnRate = perFrame(turn);
    weavePhase = 0;
    trailLifetime = trailSeconds;
    scheduleEveryFrame(this);
    dropPiece();
}

FireTrailMaker::~FireTrailMaker() {
    targetLink.clear();
    casterLink.clear();
    currentTrail.clear();
}

void FireTrailMaker::dropPiece() {
    // Cleared first, so the old piece keeps the far end it had on this frame.
    currentTrail.clear();
    FireTrail* piece = createPooledObject<FireTrail>(&position, &position, targetLink.get() != nullptr,
                                                     casterLink.get(), trailLifetime);
    // Pooled creation may fail; the runner then goes on with no piece until the next drop.
    if (piece) currentTrail.set(piece);
}

void FireTrailMaker::update() {
    ++frameCount;
    if (GameObject* target = targetLink.get()) {
        const int16_t wanted = int16_t(atan2Angle16(target->position.y - position.y, target->position.x - position.x));
        // The int16 wrap makes this the shorter way round.
        const int16_t difference = int16_t(wanted - heading);
        if (std::abs(int(difference)) < kFireRunnerTurn)
            heading = wanted;
        else
            heading = int16_t(heading + (difference > 0 ? kFireRunnerTurn : -kFireRunnerTurn));
    } else {
        heading = int16_t(heading + turnRate);
    }
    // The weave phase advances by weaveRate each frame, with mod-65536 wrap.
    const Angle16 phase = Angle16(uint16_t(uint32_t(uint16_t(weavePhase)) + uint32_t(frameCount) * uint32_t(uint16_t(weaveRate))));
    // The weave is added to a copy of the heading, so it swings around the course and never
    // accumulates into it.
    const Angle16 d = Angle16(heading + int16_t(int32_t(std::trunc(cosAngle16(phase) * float(weaveAmplitude)))));
    position.x += cosAngle16(d) * kFireRunnerSpeed / 60.0f;
    position.y += sinAngle16(d) * kFireRunnerSpeed / 60.0f;
    relinkInGrid(this);
    if (GameObject* piece = currentTrail.get()) static_cast<FireTrail*>(piece)->otherEnd = position;
    const int limit = heroCaster ? 3 : 6;
    // A piece drops when the counter passes the limit, so every limit + 2 frames: every 5 frames
    // for a hero, every 8 for others.
    if (trailCounter > limit) {
        trailCounter = 0;
        dropPiece();
    } else {
        ++trailCounter;
    }
    // Checked after moving, so the final frame still stretches the piece.
    if (gameTick >= expiryTick) delete this;
}
