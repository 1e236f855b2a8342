#include "script/interim/conversation.h"

const void* activeConversation = nullptr;

bool conversationRunning() { return activeConversation != nullptr; }
