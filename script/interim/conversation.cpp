#include "script/interim/conversation.h"

#include "play/pause.h"
#include "play/story_flags.h"

#include <cstdio>

const void* activeConversation = nullptr;

bool conversationRunning() { return activeConversation != nullptr; }

ConversationStartLog conversationStartLog = {};

void startConversation(GameObject* speaker, const char* lumpName) {
    ++conversationStartLog.count;
    conversationStartLog.speaker = speaker;
    std::snprintf(conversationStartLog.lumpName, sizeof conversationStartLog.lumpName, "%s",
                  lumpName ? lumpName : "");
}

bool storyHoldsScreen() { return activeConversation != nullptr || cutScenePlaying != 0; }

namespace {
// Linked with the flags it reads: the pause test asks the story from the start.
const bool storyTestSet = (setStoryRunningTest(storyHoldsScreen), true);
} // namespace

void dialogDemon() {}
