#pragma once
// The one conversation: its state, how a speaker prepares it (startConversation) and what the
// other folders ask of it (whether one runs, its current node). The conversation task and the
// script commands that drive it live with the story (story/conversation.h). Main thread only.
#include "objects/membership.h"
#include "script/story_globals.h" // interactionMutex

#include <cstddef>
#include <cstdint>

class GameObject;

inline constexpr int32_t kConversationChainMax = 16;
inline constexpr int32_t kConversationTextUnits = 1024;
inline constexpr int32_t kConversationVisibleChoices = 10;
inline constexpr int32_t kConversationNameBytes = 48;

// One node shown in the window: where its voice starts among the bytes queued on the speech
// channel, its talking clip and the block holding that clip once it is read or copied.
struct ConversationChainEntry {
    int32_t node = -1;
    int32_t voiceOffset = 0;
    char talk[33] = {};
    uint8_t* buffer = nullptr; // block-heap block, or null
    int32_t bufferSize = 0;    // the clip's bytes in it
    bool fixedUp = false;      // the buffer holds a clip ready to play
};

struct Conversation {
    // Speaker and its dialog lump (startConversation).
    ObjectRef speaker;
    char lumpName[kConversationNameBytes] = {};
    char dialogLumpName[kConversationNameBytes] = {};
    char keptLumpName[kConversationNameBytes] = {}; // the one dialog lump kept loaded
    uint8_t* dialogLump = nullptr;

    // Filled by the script command startDialog.
    const uint8_t* idleClip = nullptr;
    char speakerName[33] = {};
    const uint8_t* item = nullptr;
    size_t itemSize = 0;

    // Nodes.
    int32_t currentNode = -1;   // the node whose choices are offered
    int32_t enteredNode = -1;   // the node entered (the chain's start)
    int32_t publishedNode = -1; // what the script's waiting test compares with
    bool choicesDrawn = false;  // this frame

    // The window's text: UTF-16 units, terminated.
    char16_t text[kConversationTextUnits] = {};
    int32_t textLength = 0;

    // The chain: entries 0..chainLength-1, and the total bytes queued in chainTotalBytes.
    ConversationChainEntry chain[kConversationChainMax];
    int32_t chainLength = 0;
    int32_t chainTotalBytes = 0;
    int32_t talksStarted = 0;
    bool talkStarted = false;

    // Voice.
    bool voiceQueued = false;       // the first clip still held
    uint8_t talkReadDone = 1;       // the talking-clip read has completed (or none runs)
    int32_t readEntry = -1;         // the chain entry whose clip is being read
    int32_t lastVoicePosition = 0;
    int32_t driverStatus = 0;
    float lipSyncStep = 0.0f;

    // The window.
    int32_t visible[kConversationVisibleChoices] = {};
    int32_t visibleY[kConversationVisibleChoices] = {};
    int32_t visibleCount = 0;
    int32_t selected = 0;
    int32_t target = 0;
    float travel = 1.0f;
    int32_t scroll = 0;
    int32_t scrollTarget = 0;
    int32_t scrollMax = 0;
    bool choicesTooTall = false;
    bool morePrompt = false;
    bool choicesShown = false;
    bool acceptedDuringVoice = false;
};

extern Conversation conversation;

// The current node's bytes while a conversation runs, else null (what the pause test, the
// prompts and the hero code ask).
extern const void* activeConversation;
bool conversationRunning();
// A conversation or a cut scene runs: the story holds the screen (the pause test asks it).
bool storyHoldsScreen();

// Prepares a conversation with a speaker: ignored while one runs; the speaker is kept (a null
// speaker ends there) and its dialog lump chosen and loaded: the lump name with its last
// character made "d" when that file exists, else the lump itself. One dialog lump stays loaded
// from one conversation to the next.
void startConversation(GameObject* speaker, const char* lumpName);

// Waits for a talking-clip read in flight, then frees the chain's blocks.
void freeConversationBlocks();
// The level teardown's reset: blocks freed, state cleared, no current node, interactionMutex
// 0, activePlayer 0; the HUD comes back if a conversation hid it.
void resetConversation();
// The lump manager's hook: forgets the kept dialog lump's name (its lumps are going).
void forgetConversationLump();
// Start-up: installs forgetConversationLump into the engine's hooks and storyHoldsScreen as
// the pause test's story query.
void installConversationHooks();
