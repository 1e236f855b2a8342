#include "script/interim/conversation.h"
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
