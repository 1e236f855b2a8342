// Cut scene playback: the task "cutFrame", the cut clock with its events, the talking actor's
// lip-sync, subtitles and letterbox, skipping, and the end that gives the world back.
#include "story/cut_player.h"
#include "story/cut_scene.h"
#include "story/cut_subtitles.h"
#include "story/lip_sync.h"

#include "anim/anim_channels.h"
#include "audio/sound_effects.h"
#include "audio/stream_calls.h"
#include "camera/camera.h"
#include "creatures/creature.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/view_frustum.h"
#include "script/action_string.h"
#include "objects/path_search.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kVoiceChannel = 1;
constexpr int32_t kMusicChannel = 2;
constexpr int32_t kHeldClip = 0x8;
constexpr int32_t kCutMusicBit = 0x80;
constexpr uint32_t kSkipButtons = 0x2008;
constexpr int32_t kSubtitleBucket = 7;
// A talking event waits this many frames at most for its voice to start.
constexpr int32_t kTalkWaitLimit = 60;

bool levelIs(const char* name) { return std::strcmp(currentLevelName, name) == 0; }

bool heroAlive(int index) {
    const PlayerRecord& record = playerRecords[index];
    return record.player && record.hitPoints > 0;
}

Creature* asCreature(GameObject* object) {
    return object && (object->flags & IsCreature) ? dynamic_cast<Creature*>(object) : nullptr;
}

uint32_t sar(uint32_t v, int n) { return uint32_t(int32_t(v) >> n); }

// The one-at-a-time hash of a clip name as cut events store it (wrapping, shifts signed).
int32_t clipNameHash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        h = (h + uint32_t(int32_t(static_cast<signed char>(*p)))) * 1025u;
        h ^= sar(h, 6);
    }
    h *= 9u;
    h ^= sar(h, 11);
    h *= 32769u;
    return int32_t(h);
}

const uint8_t* chooseClip(GameObject* actor, int32_t a, int32_t c) {
    AssetTableRow* rows = actor->assets;
    if (!rows || !rows[0].name) return nullptr;
    if (c == kCutClipByHash) {
        uint8_t* lump = requireLump(rows[0].name);
        if (!lump) return nullptr;
        for (int32_t n = 0;; ++n) {
            const LumpEntry entry = findLumpEntryByExt(lump, "anm", n);
            if (!entry) return nullptr;
            if (clipNameHash(entry.name()) == a) return entry.data();
        }
    }
    if (a < 0) return nullptr;
    int32_t number = 0;
    for (AssetTableRow* row = rows + 1; row->name; ++row) {
        if (!std::strstr(row->name, ".anm")) continue;
        if (number++ == a) return static_cast<const uint8_t*>(row->data);
    }
    return nullptr;
}

void startClip(Creature* actor, const uint8_t* clip, int32_t blend) {
    AnimChannelStack& stack = actor->anim;
    switch (blend) {
    case 0: pushAnimation(stack, clip, 0.2f, 0.2f, 0); break;
    case 1: pushAnimationBlendIn(stack, clip, 0.2f, kAnimHold); break;
    case 2: pushAnimationBlendIn(stack, clip, 0.2f, kAnimLoop); break;
    case 3: pushAnimation(stack, clip, 0.02f, 0.02f, 0); break;
    case kCutTalkBlend: {
        const uint8_t* idle = stack.count > 0 ? stack.channels[0].clip : nullptr;
        pushAnimationBlendIn(stack, clip, 0.3f, kAnimCover | kAnimHold);
        if (idle) queueAnimation(stack, idle, kAnimLoop | kAnimCover);
        cutPlayer.talking.clear();
        cutPlayer.talking.set(actor);
        break;
    }
    case 5: pushAnimationBlendIn(stack, clip, 0.2f, kAnimLoop | kAnimCover); break;
    default: break;
    }
}

int32_t voicePositionNow() {
    if (!streamCalls->driverActive()) return 0;
    streamCalls->refreshStatus();
    return streamCalls->position(kVoiceChannel);
}

// The talking event's voice: its clip is released the first time the event comes up; the
// event waits until 64 bytes of it have played. Without a driver, or with nothing playing,
// it does not wait; nor for longer than kTalkWaitLimit frames. True when the event may run.
bool talkMayStart(int32_t eventNumber) {
    CutPlayer& cp = cutPlayer;
    const int32_t p = voicePositionNow();
    cp.lastVoicePosition = p;
    if (eventNumber > cp.voiceStartedEvent) {
        cp.voiceStartedEvent = eventNumber;
        cp.voiceStart = p;
        cp.lipSyncStep = 0.0f;
        cp.talkWaitFrames = 0;
        streamCalls->releaseHeldClip(kVoiceChannel);
        streamCalls->queueIndexedClip(kVoiceChannel, cp.voicePosition + 1, kHeldClip);
        ++cp.voicePosition;
    }
    if (p >= cp.voiceStart + kTalkStartBytes) return true;
    if (!streamCalls->driverActive() || streamCalls->status(kVoiceChannel) == 0) return true;
    return ++cp.talkWaitFrames > kTalkWaitLimit;
}

void lipSync() {
    CutPlayer& cp = cutPlayer;
    Creature* actor = asCreature(cp.talking.get());
    if (!actor) return;
    AnimChannelStack& stack = actor->anim;
    if (stack.count <= 1 || stack.channels[stack.count - 1].time >= 0) return;
    const int32_t p = streamCalls->position(kVoiceChannel);
    if (p != cp.lastVoicePosition) {
        cp.lastVoicePosition = p;
        const float voice = float(p - cp.voiceStart) * kVoiceSecondsPerByte;
        const float anim = stack.channels[stack.count - 2].time / 60.0f - 0.07f;
        cp.lipSyncStep = lipSyncStepFor(voice, anim);
        if (cp.lipSyncStep == 0.0f) return;
    }
    nudgeChannels(stack, cp.lipSyncStep);
}

void drawSubtitle() {
    CutPlayer& cp = cutPlayer;
    if (!subtitles || cp.subtitleWait != 0 || cp.subtitleEntry < 0) return;
    const char* key = subtitleKey(cp.subtitles, cp.subtitlesSize, cp.subtitleEntry);
    if (!key || !key[0]) return;
    // The line is drawn from a copy: drawing turns the text into glyph codes in place.
    char16_t line[kTextCopyUnits];
    if (!copySubtitleLine(cp.subtitles, cp.subtitlesSize, cp.subtitleEntry, line, kTextCopyUnits))
        return;
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    queueTextBegin(font, kSubtitleBucket, 1, 0x805a5a5au);
    selectTextFont(font);
    const int32_t y = std::strcmp(key, "eldrith3") == 0 ? 404 : 420;
    drawWrappedCentredText16(320, y, line, 595, -100, 580, 18);
    queueTextEnd();
}

void drawLetterbox() {
    const int32_t w = virtualScreenWidth();
    const int32_t left = -(w - 640) / 2, right = 640 + (w - 640) / 2;
    queueFilledRect(left, 0, right, 58, kSubtitleBucket, 0x80000000u);
    queueFilledRect(left, 422, right, 480 + 2 * letterboxExtra, kSubtitleBucket, 0x80000000u);
}

bool skipPressed() {
    if (cutPlayer.frameCount <= 30) return false;
    if (levelIs("tavern") || levelIs("icecave1") || levelIs("burnfrst") || levelIs("towert"))
        return false;
    if (heroAlive(0) && (padStates[0].pressed & kSkipButtons)) return true;
    return playerCount == 2 && heroAlive(1) && (padStates[1].pressed & kSkipButtons);
}

bool musicIsCuts() { return (streamCalls->status(kMusicChannel) & kCutMusicBit) != 0; }

void endHoldOthers(GameObject* object, void*) {
    Creature* c = asCreature(object);
    if (!c || c->mode != kCreatureModeHeld) return;
    c->mode = 0;
    c->flags &= ~uint32_t(CutSceneHeld);
    relinkInGrid(c);
}

void releaseOthers(GameObject* object, void*) { releaseCreatureFromScene(object); }

// A "Player" or "Player2" actor hands its place to the live hero.
void placeHero(int index, GameObject* actor) {
    if (!heroAlive(index)) return;
    Player* hero = playerRecords[index].player;
    hero->position = actor->position;
    hero->heading = actor->heading;
    relinkInGrid(hero);
}

void giveActorsBack() {
    CutPlayer& cp = cutPlayer;
    for (int32_t i = 0; i < cp.actorCount; ++i) {
        CutActor& actor = cp.actors[size_t(i)];
        GameObject* object = actor.object.get();
        if (!object) continue;
        if (std::strcmp(actor.row.className, "Player") == 0) placeHero(0, object);
        else if (std::strcmp(actor.row.className, "Player2") == 0) placeHero(1, object);
        actor.object.clear();
        if (actor.row.create == 1) {
            delete object;
        } else {
            object->flags &= ~uint32_t(CutSceneHeld);
            if (Creature* c = asCreature(object)) c->mode = 0;
        }
    }
}

// Clears the story flags and the task; shared by the end and the level teardown.
void stopCutScene() {
    cutSceneUiActive = 0;
    cutSceneInput = 0;
    cutScenePlaying = 0;
    cutCameraActive = 0;
    removeDemon(cutFrame);
    cutPlayer.talking.clear();
}

void endCutScene() {
    CutPlayer& cp = cutPlayer;
    streamCalls->resetStream(kVoiceChannel);
    if (musicIsCuts() && !levelIs("tavern"))
        streamCalls->resetStream(kMusicChannel);
    else
        clearDelayedStarts();
    stopCutScene();
    const bool endCamera = (cp.item.flags & kCutEndCamera) != 0;
    if (!endCamera || cp.skipping) {
        settleStartFrame = frameCounter;
        blackFrames = 3;
        settleFrames = 20;
        resetCamera();
    }
    giveActorsBack();
    // The heroes stand again, in player order while each lives.
    for (int i = 0; i < playerCount && i < 2; ++i) {
        if (!heroAlive(i)) break;
        playerRecords[i].player->resetStanding();
    }
    if (cp.item.flags & kCutHideOthers)
        forEachScheduledObject(endHoldOthers, nullptr);
    else
        forEachScheduledObject(releaseOthers, nullptr);
    farClipDistance = 3000.0f;
    worldBrightness = 1.0f;
    if (cp.flags & kCutLetterbox) letterboxExtra = 0;
    if (!endCamera) resetCamera();
    runDeferredAction();
    gameSeed = uint32_t(gameTick);
}

} // namespace

float advanceCutEvents(float t) {
    CutPlayer& cp = cutPlayer;
    for (int32_t i = 0; i < cp.actorCount; ++i) {
        gameSeed = uint32_t(cp.frameCount + i);
        if (GameObject* object = cp.actors[size_t(i)].object.get()) object->update();
    }
    runPathSearches();
    ++cp.frameCount;
    const int32_t count = int32_t(cp.events.size());
    while (cp.nextEvent < count && t >= cp.events[size_t(cp.nextEvent)].time) {
        const CutEvent event = cp.events[size_t(cp.nextEvent)];
        ++cp.nextEvent;
        if (!cp.skipping) {
            const bool waitVoice = event.kind == kCutCommand && event.type == kCutWaitVoice &&
                                   streamCalls->status(kVoiceChannel) != 0;
            const bool talk = event.kind >= 0 && event.type == kActorAnimate && event.b == kCutTalkBlend;
            if (waitVoice || (talk && !talkMayStart(cp.nextEvent))) {
                --cp.nextEvent;
                --cp.frameCount;
                break;
            }
        }
        runCutEvent(event);
    }
    lipSync();
    return t;
}

void runCutEvent(const CutEvent& event) {
    CutPlayer& cp = cutPlayer;
    if (event.kind == kCutCameraKey) {
        if (event.type == kTrackFarClip) farClipDistance = float(event.a) * 12.0f;
        return;
    }
    if (event.kind == kCutCommand) {
        switch (event.type) {
        case kCutNextLine: {
            const char* key = subtitleKey(cp.subtitles, cp.subtitlesSize, cp.subtitleEntry);
            if (cp.subtitleEntry < 0 || !key || !key[0]) return;
            const int32_t wait = cp.subtitleWait;
            cp.subtitleWait = 0;
            if (wait != 2) cp.subtitleEntry = nextSubtitleRecord(cp.subtitles, cp.subtitlesSize, cp.subtitleEntry);
            return;
        }
        case kCutHideLine: cp.subtitleWait = 1; return;
        case kCutStartVoice:
            if (!cp.clipIndex || !cp.clipIndex.name(cp.voicePosition)) return;
            if (!cp.skipping) {
                streamCalls->releaseHeldClip(kVoiceChannel);
                streamCalls->queueIndexedClip(kVoiceChannel, cp.voicePosition + 1, kHeldClip);
            }
            ++cp.voicePosition;
            return;
        case kCutStartMusic:
            if (!cp.clipIndex || !cp.clipIndex.name(cp.musicPosition)) return;
            if (!cp.skipping) {
                streamCalls->releaseHeldClip(kMusicChannel);
                streamCalls->queueMusicByIndex(cp.musicPosition + 1);
            }
            ++cp.musicPosition;
            return;
        default: return;
        }
    }
    GameObject* object = cutActorObject(event.kind);
    if (!object) return;
    Creature* creature = asCreature(object);
    switch (event.type) {
    case kActorWalk:
        if (!creature) return;
        creature->mode = 0;
        creature->setState(AiWander);
        creature->mode = 1;
        creature->goalPoint = Vec3{float(event.a), float(event.b), float(event.c)};
        return;
    case kActorTarget:
        if (!creature) return;
        creature->target.clear();
        if (GameObject* other = event.a >= 0 ? cutActorObject(event.a) : nullptr) {
            creature->target.set(other);
            creature->setState(AiChase);
        }
        return;
    case kActorAnimate:
        if (!creature) return;
        if (const uint8_t* clip = chooseClip(object, event.a, event.c)) startClip(creature, clip, event.b);
        return;
    case kActorTriggerOn: object->trigger(1); return;
    case kActorTriggerOff: object->trigger(0); return;
    case kActorHide:
        if (creature) creature->mode = kCreatureModeHidden;
        object->detachFromGrid();
        return;
    default: return;
    }
}

void cutFrame() {
    CutPlayer& cp = cutPlayer;
    inputLockFrames = 60;
    worldBrightness = float(cp.item.lightScale) * 0.1f;
    if (!cp.setUpDone) {
        if (discBusy()) return;
        setupCutScene();
        cp.setUpDone = true;
    }
    float t = float(cp.frameCount) / 60.0f;
    if (settleFrames == 0 && cutBlackFrames == 0 && !cp.skipping) t = advanceCutEvents(t);
    updateCutCamera(t);
    cutCameraActive = 1;
    applyCutCameraView();
    if (loadingScreenActive) return;
    drawSubtitle();
    drawLetterbox();
    if (!cp.skipping && skipPressed()) cp.skipping = true;
    const int32_t count = int32_t(cp.events.size());
    if (cp.skipping) {
        blackOutScreen();
        blackFrames = 3;
        streamCalls->resetStream(kVoiceChannel);
        if (musicIsCuts() && !levelIs("tavern")) streamCalls->resetStream(kMusicChannel);
        while (cp.nextEvent < count) advanceCutEvents(float(cp.frameCount) / 60.0f);
    } else if (cp.nextEvent < count) {
        gameSeed = uint32_t(gameTick);
        return;
    }
    endCutScene();
}

void abandonCutScene() {
    if (!cutScenePlaying) return;
    CutPlayer& cp = cutPlayer;
    streamCalls->resetStream(kVoiceChannel);
    stopCutScene();
    for (int32_t i = 0; i < cp.actorCount; ++i) {
        CutActor& actor = cp.actors[size_t(i)];
        GameObject* object = actor.object.get();
        actor.object.clear();
        // Claimed objects are deleted with the level; created ones go now.
        if (object && actor.row.create == 1) delete object;
    }
    if (cp.flags & kCutLetterbox) letterboxExtra = 0;
    worldBrightness = 1.0f;
    cp.events.clear();
    cp.subtitles = nullptr;
    cp.subtitleEntry = -1;
    cp.itemData = nullptr;
}
