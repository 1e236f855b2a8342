// The conversation task: nodes and their chains, the voice on the speech channel with the
// speaker's talking clips and lip-sync, the pad's choices, and the end that gives the world
// back. The window's layout and drawing are conversation_window.cpp.
#include "story/conversation.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "audio/clip_index.h"
#include "audio/stream_calls.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "play/play_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "kot/system/bytes.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/view_frustum.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "script/native_commands.h"
#include "script/script_strings.h"
#include "story/dialog_item.h"
#include "story/lip_sync.h"
#include "story/slot_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSpeechChannel = 1;
// The first voice of a chain waits held; the later ones follow it.
constexpr int32_t kVoiceHeld = 0x8;
constexpr int32_t kVoiceFollows = 0x4;
// A held first voice is let go once the driver reports this much.
constexpr int32_t kStreamReadyStatus = 51200;
// Pad bits that move the cursor (pad and stick directions).
constexpr uint32_t kChoiceUp = 0x100100;
constexpr uint32_t kChoiceDown = 0x200200;
constexpr float kTalkBlendIn = 0.3f;
constexpr uint16_t kTalkFlags = kAnimCover | kAnimHold;
constexpr uint16_t kIdleAfterTalk = kAnimLoop | kAnimCover;
// A line longer than this since its last break gets a break before the next text.
constexpr int32_t kLineBreakAfter = 160;
constexpr int32_t kScrollPage = 90;
constexpr int32_t kScrollStep = 5;
constexpr float kTravelStep = 0.12f;
constexpr float kConversationFarClip = 720.0f;
constexpr int32_t kDiscSectorBytes = 2048;

Conversation& conv() { return conversation; }

DialogItem currentItem() { return DialogItem(conversation.item, conversation.itemSize); }

const void* nodeBytes(int32_t index) {
    return conversation.item + size_t(index) * kDialogNodeBytes;
}

AnimChannelStack* speakerStack() { return objectAnimStack(conversation.speaker.get()); }

bool heroAlive(int32_t player) {
    const GameObject* hero = playerRecords[player].player;
    return hero && !(hero->flags & NotAlive);
}

// The speaker's stack keeps only its bottom channel, which becomes the idle clip if it is
// another one.
void speakerToIdle() {
    AnimChannelStack* stack = speakerStack();
    if (!stack) return;
    releaseAnimChannels(*stack);
    if (stack->count > 1) stack->count = 1;
    const uint8_t* idle = conversation.idleClip;
    if (stack->count == 1 && stack->channels[0].clip == idle) return;
    stack->count = 0;
    if (idle) pushAnimationInstant(*stack, idle, kAnimLoop);
}

void appendText(const char16_t* add) {
    Conversation& c = conv();
    for (; add && *add && c.textLength < kConversationTextUnits - 1; ++add)
        c.text[c.textLength++] = *add;
    c.text[c.textLength] = 0;
}

// Appends a node's line: a break first when the line so far is long, then two spaces and the
// text (the buffer holds at most 1023 units).
void appendNodeText(int32_t index) {
    DialogNodeView node;
    if (!currentItem().node(index, &node)) return;
    Conversation& c = conv();
    if (c.textLength > 0) {
        int32_t lineStart = c.textLength;
        while (lineStart > 0 && c.text[lineStart - 1] != u'\n') --lineStart;
        if (c.textLength - lineStart > kLineBreakAfter) appendText(u"\n");
    }
    appendText(u"  ");
    appendText(lookupText(node.textKey));
}

// A talking clip ready to start for chain entry k, or null. Clips read from the voice bank are
// fixed up here; one that the fix-up refuses is dropped. A clip of the dialog lump that is to
// be shortened is copied first, so that the lump's own clip keeps its length.
const uint8_t* talkingClip(int32_t k) {
    Conversation& c = conv();
    ConversationChainEntry& e = c.chain[k];
    if (!e.talk[0]) return nullptr;
    if (e.buffer) {
        if (!e.fixedUp) {
            if (!fixUpAnimation(e.buffer, size_t(e.bufferSize))) {
                heapFree(e.buffer);
                e.buffer = nullptr;
                e.talk[0] = 0;
                return nullptr;
            }
            bindAnimationSounds(e.buffer, size_t(e.bufferSize));
            e.fixedUp = true;
        }
        return e.buffer;
    }
    const LumpEntry entry = findLumpEntry(c.dialogLump, e.talk);
    if (!entry) return nullptr;
    const bool last = k == c.chainLength - 1;
    if (last || entry.size() < int32_t(kAnmHeaderSize)) return entry.data();
    if (auto* copy = static_cast<uint8_t*>(heapAlloc(entry.size(), "talking clip"))) {
        std::memcpy(copy, entry.data(), size_t(entry.size()));
        // The sound rows' handles were registered at the lump clip's addresses; the copy's
        // own rows get theirs, so its sound events play as the lump clip's do.
        bindAnimationSounds(copy, size_t(entry.size()));
        e.buffer = copy;
        e.bufferSize = entry.size();
        e.fixedUp = true;
        return copy;
    }
    return entry.data();
}

// The chain entries of the clips started, in stack order.
int32_t startedEntries[kConversationChainMax];

// Starts the talking clips once 64 bytes of the first voice have played.
void startTalking() {
    Conversation& c = conv();
    c.talkStarted = true;
    c.lipSyncStep = 0.0f;
    c.talksStarted = 0;
    AnimChannelStack* stack = speakerStack();
    if (!stack) return; // without a speaker the talking clips are dropped
    for (int32_t k = 0; k < c.chainLength; ++k) {
        const uint8_t* clip = talkingClip(k);
        if (!clip) continue;
        if (k < c.chainLength - 1) {
            const int32_t voiceBytes = c.chain[k + 1].voiceOffset - c.chain[k].voiceOffset;
            const int32_t frames = 2 + int32_t(float(voiceBytes) * kVoiceSecondsPerByte * 60.0f);
            if (anmClipLength(clip) > frames) KOT::storeU32LE(const_cast<uint8_t*>(clip) + 4, uint32_t(frames));
        }
        if (c.talksStarted == 0)
            pushAnimationBlendIn(*stack, clip, kTalkBlendIn, kTalkFlags);
        else
            queueAnimation(*stack, clip, kTalkFlags);
        startedEntries[c.talksStarted++] = k;
    }
    if (c.talksStarted > 0 && c.idleClip) queueAnimation(*stack, c.idleClip, kIdleAfterTalk);
}

// Keeps the playing talking clip with its voice.
void lipSync(int32_t p) {
    Conversation& c = conv();
    AnimChannelStack* stack = speakerStack();
    if (!stack) return;
    if (p != c.lastVoicePosition) {
        int32_t waiting = 0, top = -1;
        for (int32_t i = 0; i < stack->count; ++i) {
            if (stack->channels[i].time < 0) ++waiting;
            else top = i;
        }
        // The idle clip queued after the talk counts among the waiting channels: the started
        // clip playing is the one before as many clips as are still waiting behind it.
        const int32_t started = c.talksStarted - waiting;
        c.lipSyncStep = 0.0f;
        if (top >= 0 && started >= 0 && started < c.talksStarted) {
            const int32_t entry = startedEntries[started];
            const float voice = float(p - c.chain[entry].voiceOffset) * kVoiceSecondsPerByte + 0.05f;
            const float anim = stack->channels[top].time / 60.0f - 0.07f;
            c.lipSyncStep = lipSyncStepFor(voice, anim);
        }
    }
    nudgeChannels(*stack, c.lipSyncStep);
}

// Starts the read of a talking clip from the voice bank into a new block; a clip the index
// does not hold, or whose range is empty or lies past the bank's end, is dropped, as is one
// that no block or no read can be had for.
void startTalkingClipRead(int32_t k) {
    Conversation& c = conv();
    ConversationChainEntry& e = c.chain[k];
    const ClipIndexView index = streamCalls->dialogIndex();
    const int32_t clip = findClipExact(index, e.talk);
    int32_t start = 0, length = 0;
    if (clip < 0 || !index.range(clip, &start, &length) || length <= 0 ||
        length > INT32_MAX - kDiscSectorBytes) {
        e.talk[0] = 0;
        return;
    }
    const char* bank = streamCalls->voiceBankFileName();
    claimDiscFile();
    if (!bank || !WINEMU::isHandle(openDiscFile(bank)) ||
        int64_t(start) + length > int64_t(currentDiscSize)) {
        e.talk[0] = 0;
        return;
    }
    // Reads come in whole sectors: the block holds the rounded size.
    const int32_t rounded = (length + kDiscSectorBytes - 1) / kDiscSectorBytes * kDiscSectorBytes;
    auto* block = static_cast<uint8_t*>(heapAlloc(rounded, "talking clip"));
    if (!block) {
        e.talk[0] = 0;
        return;
    }
    c.talkReadDone = 0;
    // -1 (no file) and -2 (a read error) never set the done byte: they end the read here.
    if (readDiscAsync(bank, block, &c.talkReadDone, length, start) != 0) {
        heapFree(block);
        e.talk[0] = 0;
        c.talkReadDone = 1;
        return;
    }
    e.buffer = block;
    e.bufferSize = length;
    e.fixedUp = false;
    c.readEntry = k;
}

// The dialog demon's frame starts here: talking clips the dialog lump lacks are read from the
// voice bank, one at a time. False when voiceAndTalk waits this frame.
bool gatherTalkingClips() {
    Conversation& c = conv();
    bool wait = false;
    for (int32_t k = 0; k < c.chainLength; ++k) {
        ConversationChainEntry& e = c.chain[k];
        if (!e.talk[0] || e.buffer) continue;
        if (!c.dialogLump && c.dialogLumpName[0]) {
            c.dialogLump = requireLump(c.dialogLumpName);
            if (!c.dialogLump) c.dialogLumpName[0] = 0; // missing: asked once
        }
        if (c.dialogLump && findLumpEntry(c.dialogLump, e.talk)) continue;
        wait = true;
        if (discBusy() || !c.talkReadDone) continue;
        startTalkingClipRead(k);
    }
    return !wait;
}

// After the clips are gathered: the voice position, the talking clips and the held first
// voice.
void voiceAndTalk() {
    Conversation& c = conv();
    int32_t p = 0;
    c.driverStatus = 0;
    if (streamCalls->driverActive()) {
        c.driverStatus = streamCalls->refreshStatus();
        p = streamCalls->position(kSpeechChannel);
    }
    if (!c.talkStarted) {
        if (c.chainLength > 0 && c.talkReadDone && p >= c.chain[0].voiceOffset + kTalkStartBytes)
            startTalking();
    } else {
        lipSync(p);
    }
    c.lastVoicePosition = p;
    if (c.voiceQueued && c.talkReadDone) {
        const int32_t held = streamCalls->heldClipLength(kSpeechChannel);
        if (held <= 0 || c.driverStatus > kStreamReadyStatus) {
            streamCalls->releaseHeldClip(kSpeechChannel);
            c.voiceQueued = false;
        }
    }
}

void moveCursor(uint32_t held) {
    Conversation& c = conv();
    if (c.travel < 1.0f) return;
    if ((held & kChoiceUp) && c.selected > 0) {
        c.target = c.selected - 1;
        c.travel = 0.0f;
    } else if ((held & kChoiceDown) && c.selected < c.visibleCount - 1) {
        c.target = c.selected + 1;
        c.travel = 0.0f;
    }
}

// An accept press that counts. False when the conversation ended.
bool accept() {
    Conversation& c = conv();
    if (c.choicesShown && c.travel >= 1.0f) {
        if (c.visibleCount > 0) {
            DialogNodeView node;
            if (currentItem().node(c.currentNode, &node)) {
                const DialogChoiceView& choice = node.choices[c.visible[c.selected]];
                if (choice.action[0]) runDialogAction(choice.action);
                if (activeConversation && choice.next != kDialogEnd) {
                    c.text[0] = 0;
                    c.textLength = 0;
                    enterDialogNode(choice.next);
                    return activeConversation != nullptr;
                }
            }
        }
        // No leading choice, or none at all ("Affirmation").
        if (activeConversation) endConversation();
        return false;
    }
    if (c.morePrompt && c.scroll == c.scrollTarget) {
        c.morePrompt = false;
        if (c.choicesTooTall && c.scroll == c.scrollMax)
            c.choicesShown = true;
        else
            c.scrollTarget = std::min(c.scroll + kScrollPage, c.scrollMax);
    }
    return true;
}

void scrollStep() {
    Conversation& c = conv();
    if (c.scroll != c.scrollTarget || c.morePrompt || c.choicesShown) {
        if (c.scroll < c.scrollTarget) c.scroll = std::min(c.scroll + kScrollStep, c.scrollTarget);
        else if (c.scroll > c.scrollTarget) c.scroll = std::max(c.scroll - kScrollStep, c.scrollTarget);
    } else if (c.scroll >= c.scrollMax) {
        if (c.choicesTooTall) c.morePrompt = true;
        else c.choicesShown = true;
    } else if (showDialog) {
        c.morePrompt = true;
    } else {
        c.scrollTarget = std::min(c.scroll + kScrollPage, c.scrollMax);
    }
}

void holdForDialog(GameObject* object, void*) { holdCreatureForScene(object); }
void releaseAfterDialog(GameObject* object, void*) { releaseCreatureFromScene(object); }

} // namespace

void prepareDialogChain() {
    Conversation& c = conv();
    freeConversationBlocks();
    int32_t nodes[kConversationChainMax];
    const DialogItem item = currentItem();
    const int32_t n = walkDialogChain(item, c.enteredNode, nodes);
    const ClipIndexView index = streamCalls->dialogIndex();
    const bool speaker = c.speaker.get() != nullptr;
    int32_t queued = 0;
    bool first = true;
    for (int32_t k = 0; k < kConversationChainMax; ++k) {
        ConversationChainEntry& e = c.chain[k];
        e = ConversationChainEntry{};
        if (k >= n) continue;
        DialogNodeView node;
        item.node(nodes[k], &node);
        e.node = nodes[k];
        e.voiceOffset = queued;
        int32_t start = 0, length = 0;
        const int32_t clip = node.voice[0] ? findClipExact(index, node.voice) : -1;
        if (clip >= 0 && index.range(clip, &start, &length) && length > 0) {
            streamCalls->queueClip(kSpeechChannel, streamCalls->voiceBankFileName(),
                                   first ? kVoiceHeld : kVoiceFollows, start, length);
            queued += length;
            first = false;
            c.voiceQueued = true;
        }
        if (speaker) std::memcpy(e.talk, node.talk, sizeof e.talk);
    }
    c.chainLength = n;
    c.chainTotalBytes = queued;
    c.talksStarted = 0;
    c.talkStarted = false;
    c.lipSyncStep = 0.0f;
}

void enterDialogNode(int32_t index) {
    Conversation& c = conv();
    const DialogItem item = currentItem();
    // A node outside the item ends the conversation as the end node does.
    if (!item.hasNode(index)) {
        if (activeConversation) endConversation();
        return;
    }
    c.enteredNode = index;
    c.publishedNode = -1;
    c.currentNode = index;
    c.voiceQueued = false;
    streamCalls->resetStream(kSpeechChannel);
    speakerToIdle();

    // The node's text, then the text of each node its autolinks reach (their actions run),
    // at most a chain's worth and never a node twice.
    int32_t walked[kConversationChainMax] = {index};
    int32_t count = 1;
    appendNodeText(index);
    for (int32_t at = index; count < kConversationChainMax;) {
        const int32_t next = runAutolinks(item, at, true);
        if (!item.hasNode(next) || std::find(walked, walked + count, next) != walked + count) break;
        appendNodeText(next);
        walked[count++] = next;
        at = next;
        c.currentNode = next;
    }
    activeConversation = nodeBytes(c.currentNode);
    prepareDialogChain();

    // Visible choices: those whose condition passes, in order, at most 10. Autolinks are not
    // offered (a node whose walk stopped at a cycle may still hold one that passes).
    c.visibleCount = 0;
    DialogNodeView node;
    item.node(c.currentNode, &node);
    for (int32_t i = 0; i < node.choiceCount && c.visibleCount < kConversationVisibleChoices; ++i) {
        const DialogChoiceView& choice = node.choices[i];
        if (choice.isAutolink()) continue;
        if (choice.condition[0] && runDialogAction(choice.condition) == 0) continue;
        c.visible[c.visibleCount++] = i;
    }
    layoutConversationWindow();

    c.selected = c.target = 0;
    c.scroll = c.scrollTarget = 0;
    c.morePrompt = c.choicesShown = c.acceptedDuringVoice = false;
    c.travel = 1.0f;
}

void startDialogItem(const uint8_t* item, size_t itemSize, int32_t startNode,
                     const char* speakerCallName) {
    if (activeConversation) return;
    Conversation& c = conv();
    AnimChannelStack* stack = speakerStack();
    c.idleClip = stack && stack->count > 0 ? stack->channels[0].clip : nullptr;
    // A call name longer than the record's field is cut to it.
    const size_t nameLength = speakerCallName ? strnlen(speakerCallName, sizeof c.speakerName - 1) : 0;
    std::memcpy(c.speakerName, speakerCallName ? speakerCallName : "", nameLength);
    c.speakerName[nameLength] = 0;
    forEachScheduledObject(holdForDialog, nullptr);
    c.text[0] = 0;
    c.textLength = 0;
    c.item = item;
    c.itemSize = item ? itemSize : 0;
    enterDialogNode(startNode);
    // A start node outside the item: nothing runs, and what the speaker took is given back.
    if (!activeConversation) {
        endConversation();
        return;
    }
    farClipDistance = kConversationFarClip;
    cutSceneUiActive = 1;
}

void endConversation() {
    Conversation& c = conv();
    freeConversationBlocks();
    cutSceneUiActive = 0;
    activeConversation = nullptr;
    c.currentNode = c.enteredNode = c.publishedNode = -1;
    c.choicesDrawn = false;
    interactionMutex = 0;
    streamCalls->resetStream(kSpeechChannel);
    c.voiceQueued = false;
    c.chainLength = 0;
    speakerToIdle();
    c.speaker.clear();
    c.item = nullptr;
    c.itemSize = 0;
    forEachScheduledObject(releaseAfterDialog, nullptr);
}

void dialogDemon() {
    Conversation& c = conv();
    // The talking player: the other one when this one's hero is gone or dead.
    if (activePlayer < 0 || activePlayer > 1) activePlayer = 0;
    if (!heroAlive(activePlayer)) activePlayer = 1 - activePlayer;
    PadState& pad = padStates[activePlayer];
    c.choicesDrawn = false;
    if (!activeConversation) return;
    c.publishedNode = c.enteredNode;

    if (gatherTalkingClips()) voiceAndTalk();

    const bool inputTaken = showDialog != 0 ||
                            (!c.voiceQueued && streamCalls->status(kSpeechChannel) == 0) ||
                            c.acceptedDuringVoice;
    // The conversation takes the accept press it reads: the accept mask holds the pause button
    // (and the keyboard's accept key gives the whole mask), and the pause menu, which runs after
    // this task in the same frame, would otherwise open on the press that answered.
    const bool accepted = (pad.pressed & uint32_t(menuAcceptMask)) != 0;
    pad.pressed &= ~uint32_t(menuAcceptMask);
    if (!inputTaken) {
        if (accepted) c.acceptedDuringVoice = true;
    } else {
        moveCursor(pad.held);
        if (accepted && !accept()) return;
    }

    scrollStep();
    drawConversationWindow(inputTaken);
    c.travel += kTravelStep;
    if (c.travel > 1.0f) {
        c.travel = 1.0f;
        c.selected = c.target;
    }
}

int32_t dialogWaitingAt(int32_t node) {
    const Conversation& c = conversation;
    return activeConversation && c.choicesDrawn && c.publishedNode == node ? 1 : 0;
}

int32_t nativeStartDialog(ScriptRuntime* record, const int32_t* params) {
    char speaker[kScriptStringBuffer];
    char itemName[kScriptStringBuffer];
    readScriptString(record, params[1], speaker);
    readScriptString(record, params[2], itemName);
    char lumpName[kLevelNameBytes + 8];
    std::snprintf(lumpName, sizeof lumpName, "%s.lmp", currentLevelName);
    const LumpEntry entry = findLumpEntry(requireLump(lumpName), itemName);
    if (!entry || activeConversation) return 0;
    startDialogItem(entry.data(), size_t(std::max(entry.size(), 0)), params[3], speaker);
    return 0;
}

int32_t nativeDialogRunning(ScriptRuntime*, const int32_t*) { return activeConversation ? 1 : 0; }

int32_t nativeDialogWaitingAt(ScriptRuntime*, const int32_t* params) {
    return dialogWaitingAt(params[1]);
}
