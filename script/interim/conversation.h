#pragma once
// Interim: the current conversation node until the conversation task lands; null while no
// conversation runs.
extern const void* activeConversation;
// Whether a conversation runs (the music ducks meanwhile).
bool conversationRunning();
