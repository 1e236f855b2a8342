// The cut scene start and its set-up: the event list with its camera keys, the subtitle
// block, the held voice and music clips, the actors (created or claimed) and the other
// creatures (held, or hidden and frozen).
#include "story/cut_player.h"
#include "story/cut_scene.h"
#include "story/cut_subtitles.h"

#include "audio/sound_options.h"
#include "audio/stream_calls.h"
#include "render/view.h"
#include "creatures/creature.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/demon.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "objects/game_object.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/view_frustum.h"
#include "script/action_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CutPlayer cutPlayer;

namespace {

constexpr int32_t kStreamVoice = 1;
constexpr int32_t kStreamMusicChannel = 2;
constexpr int32_t kHeldClip = 0x8;
constexpr float kClaimSearchHalf = 120.0f;
constexpr float kClaimRadius = 12.0f;
constexpr int kClaimSearchMax = 64;

// Reports a refused item once (the last one refused).
void reportRefused(const void* item, const char* problem) {
    static const void* lastReported = nullptr;
    if (item == lastReported) return;
    lastReported = item;
    std::fprintf(stderr, "krux: cut scene refused: %s\n", problem);
}

bool heroAlive(int index) {
    if (index < 0 || index >= 2) return false;
    const PlayerRecord& record = playerRecords[index];
    return record.player && record.hitPoints > 0;
}

Creature* asCreature(GameObject* object) {
    return object && (object->flags & IsCreature) ? dynamic_cast<Creature*>(object) : nullptr;
}

// Scheduled creatures hidden by their own wait mode go back into their cells for the actor
// search (and out again after it).
void relinkHidden(GameObject* object, void*) {
    if (Creature* c = asCreature(object); c && c->mode == kCreatureModeHidden) relinkInGrid(c);
}
void detachHidden(GameObject* object, void*) {
    if (Creature* c = asCreature(object); c && c->mode == kCreatureModeHidden) c->detachFromGrid();
}

void hideAndFreeze(GameObject* object, void*) {
    Creature* c = asCreature(object);
    if (!c || c->mode == 1) return;
    c->mode = kCreatureModeHeld;
    c->flags |= CutSceneHeld;
    c->detachFromGrid();
}

void holdForScene(GameObject* object, void*) { holdCreatureForScene(object); }

// The name the object block writer stores for the object's class, as the sewer check reads it.
bool sameClass(GameObject* object, const char* className) {
    const char* name = factoryClassName(object->className());
    while (*name >= '0' && *name <= '9') ++name;
    return std::strcmp(name, className) == 0;
}

GameObject* claimNearest(const CutActorRow& row) {
    const Vec3 min{row.position.x - kClaimSearchHalf, row.position.y - kClaimSearchHalf, -100000.0f};
    const Vec3 max{row.position.x + kClaimSearchHalf, row.position.y + kClaimSearchHalf, 100000.0f};
    GameObject* found[kClaimSearchMax];
    const int count = queryObjectsInBox(&min, &max, found, kClaimSearchMax);
    const bool sewer = std::strcmp(currentLevelName, "sewer1") == 0;
    GameObject* best = nullptr;
    float bestDistance = kClaimRadius;
    for (int i = 0; i < count && found[i]; ++i) {
        GameObject* o = found[i];
        if (o->flags & CutSceneHeld) continue;
        if (sewer && !(o->flags & IsCreature) && !sameClass(o, row.className)) continue;
        const float d = vecDist2D(o->position, row.position);
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    return best;
}

// A display copy of a hero for the cut: not the player's live hero, built from its record.
Player* createCutCopy(const CutActorRow& row, int32_t player) {
    return createPooledObject<Player>(&row.position, row.heading, player, uint8_t(1));
}

GameObject* createActor(const CutActorRow& row, int32_t index) {
    gameSeed = uint32_t(234234 + index);
    if (std::strcmp(row.className, "Player") == 0)
        return heroAlive(0) ? createCutCopy(row, 0) : nullptr;
    if (std::strcmp(row.className, "Player2") == 0)
        return playerCount == 2 && heroAlive(1) ? createCutCopy(row, 1) : nullptr;
    return createObjectByClass(row.className, row.position, row.heading, nullptr);
}

void setUpActors() {
    CutPlayer& cp = cutPlayer;
    forEachScheduledObject(relinkHidden, nullptr);
    for (int32_t i = 0; i < cp.actorCount; ++i) {
        CutActor& actor = cp.actors[size_t(i)];
        actor.object.clear();
        GameObject* object = actor.row.create == 1 ? createActor(actor.row, i) : claimNearest(actor.row);
        if (!object) continue;
        actor.object.set(object);
        object->flags |= CutSceneHeld;
        if (Creature* c = asCreature(object)) {
            c->aiSerial = actor.row.aiSerial;
            c->setState(AiIdle);
            c->mode = 1; // played by the cut
        }
    }
    forEachScheduledObject(detachHidden, nullptr);
}

} // namespace

void startCutSceneItem(const void* itemData, size_t size) {
    // A second start while one plays would leak its actors: the playing cut goes on.
    if (cutScenePlaying) return;
    const auto* data = static_cast<const uint8_t*>(itemData);
    CutItem item;
    const char* problem = nullptr;
    if (!readCutItem(data, size, item, &problem)) {
        reportRefused(itemData, problem);
        return;
    }
    CutPlayer& cp = cutPlayer;
    cp.talking.clear();
    for (int32_t i = 0; i < cp.actorCount; ++i) cp.actors[size_t(i)].object.clear();
    cp.itemData = data;
    cp.item = std::move(item);
    cp.flags = cp.item.flags;
    cp.events.clear();
    cp.actorCount = int32_t(cp.item.actors.size());
    cp.actors = std::make_unique<CutActor[]>(size_t(cp.actorCount));
    for (int32_t i = 0; i < cp.actorCount; ++i) cp.actors[size_t(i)].row = cp.item.actors[size_t(i)];
    cp.nextEvent = 0;
    cp.frameCount = 1;
    cp.setUpDone = false;
    cp.skipping = false;
    cp.lastCameraCut = 0.0f;
    cp.lipSyncStep = 0.0f;
    cp.talkWaitFrames = 0;
    cp.subtitles = nullptr;
    cp.subtitlesSize = 0;
    cp.subtitleEntry = -1;
    cp.subtitleWait = 2;

    if (!(cp.item.flags & kCutStartCamera)) {
        settleStartFrame = frameCounter;
        settleFrames = 10;
    }
    farClipDistance = 3000.0f;
    cutSceneUiActive = 1;
    cutSceneInput = 1;
    cutScenePlaying = 1;
    inputLockFrames = 60;
    addDemon(cutFrame, 300, "cutFrame");
}

void setupCutScene() {
    CutPlayer& cp = cutPlayer;
    completeCutEvents(cp.item, cameraEye, cameraYaw, cameraPitch, cp.events);

    // Subtitles: the block of the level's "_cut" text entry.
    cp.subtitleWait = 2;
    cp.subtitleEntry = -1;
    if (cp.item.subtitleBlock[0]) {
        char lumpName[kLevelNameBytes + 8];
        std::snprintf(lumpName, sizeof lumpName, "%s.lmp", currentLevelName);
        if (uint8_t* lump = requireLump(lumpName)) {
            for (int32_t n = 0;; ++n) {
                const LumpEntry entry = findLumpEntryByExt(lump, "uni", n);
                if (!entry) break;
                if (!std::strstr(entry.name(), "_cut")) continue;
                cp.subtitles = entry.data();
                cp.subtitlesSize = size_t(entry.size() > 0 ? entry.size() : 0);
                cp.subtitleEntry = findSubtitleRecord(cp.subtitles, cp.subtitlesSize, cp.item.subtitleBlock);
                break;
            }
        }
    }

    // Voice and music: the first voice clip waits held on channel 1.
    cp.voiceStartedEvent = 0;
    cp.voiceStart = 0;
    cp.clipIndex = streamCalls->dialogIndex();
    cp.voicePosition = std::max(0, findClipExact(cp.clipIndex, cp.item.voiceClip));
    cp.musicPosition = std::max(0, findClipExact(cp.clipIndex, cp.item.musicClip));
    streamCalls->queueIndexedClip(kStreamVoice, cp.voicePosition, kHeldClip);
    bool hasMusic = false;
    for (const CutEvent& e : cp.events)
        if (e.kind == kCutCommand && e.type == kCutStartMusic) hasMusic = true;
    if (hasMusic) {
        streamCalls->resetStream(kStreamMusicChannel);
        if (musicVolume >= 0.05f) {
            streamCalls->applyMusicVolume();
            streamCalls->queueMusicByIndex(cp.musicPosition);
        }
    }

    setUpActors();

    if (cp.flags & kCutHideOthers)
        forEachScheduledObject(hideAndFreeze, nullptr);
    else
        forEachScheduledObject(holdForScene, nullptr);

    if (!(cp.flags & (kCutStartCamera | kCutEndCamera))) cp.flags |= kCutLetterbox;
    if ((cp.flags & kCutLetterbox) && subtitles)
        letterboxExtra = std::strstr(currentLevelName, "towert") ? 47 : 32;
}

GameObject* cutActorObject(int32_t index) {
    if (index < 0 || index >= cutPlayer.actorCount) return nullptr;
    return cutPlayer.actors[size_t(index)].object.get();
}

void installCutScenePlayer() {
    setCutSceneStartHook(startCutSceneItem);
    abandonCutSceneHook = abandonCutScene;
}
