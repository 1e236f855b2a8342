#pragma once
// Interim: the current conversation node until the conversation task lands; null while no
// conversation runs.
#include "script/story_globals.h" // interactionMutex

#include <cstdint>

extern const void* activeConversation;
// Whether a conversation runs (the music ducks meanwhile).
bool conversationRunning();

class GameObject;
// Interim: starting a speaker's conversation from its lump; only logged (the speaker and the
// lump name of the last call, and the number of calls) until the conversation task lands.
struct ConversationStartLog {
    int32_t count;
    const GameObject* speaker;
    char lumpName[32];
};
extern ConversationStartLog conversationStartLog;
void startConversation(GameObject* speaker, const char* lumpName);

// A conversation or a cut scene runs: the story holds the screen (the pause test asks it).
bool storyHoldsScreen();
// The body of the task "Dialog Demon" (110): a no-op until conversations land.
void dialogDemon();
