#include "script/interim/conversation.h"

const void* activeConversation = nullptr;
