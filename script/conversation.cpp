#include "script/conversation.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "objects/game_object.h"
#include "play/pause.h"
#include "play/story_flags.h"
#include "port/winemu/windows_sync.h"
#include "script/action_signals.h"

#include <cstdio>
#include <cstring>

Conversation conversation;
const void* activeConversation = nullptr;

bool conversationRunning() { return activeConversation != nullptr; }

bool storyHoldsScreen() { return activeConversation != nullptr || cutScenePlaying != 0; }

namespace {

void copyName(char (&out)[kConversationNameBytes], const char* name) {
    std::snprintf(out, sizeof out, "%s", name ? name : "");
}

bool fileExists(const char* name) {
    claimDiscFile();
    return WINEMU::isHandle(openDiscFile(name));
}

} // namespace

void startConversation(GameObject* speaker, const char* lumpName) {
    Conversation& c = conversation;
    if (activeConversation) return;
    c.speaker.clear();
    c.speaker.set(speaker);
    copyName(c.lumpName, lumpName);
    c.dialogLumpName[0] = 0;
    c.dialogLump = nullptr;
    if (!speaker) return;

    // The candidate: the lump name with its last character made "d" (an empty name has none).
    char candidate[kConversationNameBytes] = {};
    const size_t n = std::strlen(c.lumpName);
    if (n > 0) {
        copyName(candidate, c.lumpName);
        candidate[n - 1] = 'd';
    }
    // The existence test opens another file: reads in flight finish first and a sequential
    // archive read reopens its file next time (claimDiscFile).
    if (candidate[0] && acceptableDataName(candidate) && fileExists(candidate))
        copyName(c.dialogLumpName, candidate);
    else if (acceptableDataName(c.lumpName))
        copyName(c.dialogLumpName, c.lumpName);
    else
        return;

    const bool ownLump = std::strcmp(c.dialogLumpName, c.lumpName) == 0;
    if (!(ownLump && findLoadedLump(c.dialogLumpName)) && !discBusy()) {
        if (std::strcmp(c.dialogLumpName, c.keptLumpName) != 0) {
            if (c.keptLumpName[0])
                if (uint8_t* kept = findLoadedLump(c.keptLumpName)) unloadLump(kept);
            copyName(c.keptLumpName, c.dialogLumpName);
        }
        loadLumpFile(c.dialogLumpName);
    }
    // It may still be loading: the conversation task waits for it when it needs it.
    c.dialogLump = findLoadedLump(c.dialogLumpName);
}

void freeConversationBlocks() {
    Conversation& c = conversation;
    // A read that was started completes at the next poll; one that failed has no done byte to
    // wait for (it was marked done when it failed).
    while (!c.talkReadDone && readState != kReadIdle) pollDisc(1);
    c.talkReadDone = 1;
    c.readEntry = -1;
    for (ConversationChainEntry& e : c.chain) {
        if (e.buffer) heapFree(e.buffer);
        e.buffer = nullptr;
        e.bufferSize = 0;
        e.fixedUp = false;
    }
}

void resetConversation() {
    freeConversationBlocks();
    Conversation& c = conversation;
    c.speaker.clear();
    c.lumpName[0] = 0;
    c.dialogLumpName[0] = 0;
    c.dialogLump = nullptr;
    c.idleClip = nullptr;
    c.speakerName[0] = 0;
    c.item = nullptr;
    c.itemSize = 0;
    c.currentNode = c.enteredNode = c.publishedNode = -1;
    c.choicesDrawn = false;
    c.text[0] = 0;
    c.textLength = 0;
    for (ConversationChainEntry& e : c.chain) e = ConversationChainEntry{};
    c.chainLength = c.chainTotalBytes = c.talksStarted = 0;
    c.talkStarted = false;
    c.voiceQueued = false;
    c.lastVoicePosition = c.driverStatus = 0;
    c.lipSyncStep = 0.0f;
    c.visibleCount = c.selected = c.target = 0;
    c.travel = 1.0f;
    c.scroll = c.scrollTarget = c.scrollMax = 0;
    c.choicesTooTall = c.morePrompt = c.choicesShown = c.acceptedDuringVoice = false;
    activeConversation = nullptr;
    interactionMutex = 0;
    activePlayer = 0;
}

void forgetConversationLump() { conversation.keptLumpName[0] = 0; }

void installConversationHooks() {
    engineHooks.forgetConversationLump = &forgetConversationLump;
    setStoryRunningTest(storyHoldsScreen);
}
