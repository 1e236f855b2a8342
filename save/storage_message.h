#pragma once
// The storage message box every storage operation shows: queued for the current frame only
// (draw bucket 6), a title, a wrapped body and a prompt in a window frame. Main thread only.
#include <cstdint>

// Title and prompt may be null; width and height -1 size the box from its texts.
void showStorageMessage(const char16_t* title, const char16_t* body, const char16_t* prompt,
                        int32_t width, int32_t height);
// The same with text keys (null: none); the prompt is formatted with the accept glyph.
void showStorageMessageKeys(const char* titleKey, const char* bodyKey, const char* promptKey);
