#pragma once
// Conversations: the task "Dialog Demon" runs the one conversation that startConversation
// (script/conversation.h) prepared and the script command startDialog started. A node's lines
// scroll in a text window while their voice plays on the speech channel and the speaker's
// talking clips follow it; at the end of the text the player picks a choice with the pad.
// The dialog item is level data: every node index and field is read within the item
// (story/dialog_item.h). Main thread only.
#include <cstddef>
#include <cstdint>

// The dialog font (the window's text, choices, cursor and speaker name).
inline constexpr const char* kDialogFontLump = "font.lmp";
inline constexpr const char* kDialogFontEntry = "gamefonta.fnt";
inline constexpr int32_t kDialogBucket = 6;

// Starts the prepared conversation over a dialog item with its start node (the script command
// startDialog once the item is found): nothing while one runs. `speakerCallName` gives the
// speaker's shown name.
void startDialogItem(const uint8_t* item, size_t itemSize, int32_t startNode,
                     const char* speakerCallName);
// Shows a node: the text of it and of the nodes its autolinks reach, their voices and talking
// clips, its visible choices and the window's layout. A node outside the item ends the
// conversation.
void enterDialogNode(int32_t node);
// Queues the voices of the chain from the entered node on the speech channel.
void prepareDialogChain();
// Ends the conversation: blocks freed, HUD back, interactionMutex 0, speech channel cleared,
// the speaker back on its idle clip, the held creatures released.
void endConversation();
// The body of the task "Dialog Demon" (priority 110).
void dialogDemon();
// 1 on frames when the published node's choices were drawn and it equals `node`.
int32_t dialogWaitingAt(int32_t node);

// The window (story/conversation_window.cpp): the layout of the current node, and the drawing
// of one frame (inputTaken: the choices may show).
void layoutConversationWindow();
void drawConversationWindow(bool inputTaken);
