#pragma once
// The two screens that change the controls: the keyboard screen, shown beside the key-binding
// lists, binds a key to a menu key or a game action; the controller screen rebinds the twelve
// actions of a player's button map to controller buttons. Both edit the configuration record
// directly; the caller's options check (countChangedOptions) applies and saves the changes.
// On the main menu their pictures come from "frontend.lmp"; in play from "config.lmp", read
// into a block of the block heap while a screen is open (the world is not drawn meanwhile).
// Main thread only.
#include "frontend/list_menu.h"

#include <cstdint>

extern int32_t controllerScreenOpen;
extern int32_t configuringPlayer;
extern int32_t bindingRow;
extern int32_t targetRow;
extern float rowSlide;
extern int32_t awaitingKey;
// awaitingKey as it stood at the start of the main menu's frame.
extern int32_t awaitingKeyAtFrameStart;
// While set the texture cache takes no uploads and world objects are not drawn.
extern uint8_t worldDrawSuspended;

// The controller buttons a button map may hold, with their glyphs and label points on the
// controller picture (hasLabel 0: the button has no point).
struct PadButtonGlyph {
    char16_t glyph;
    int32_t mask;
    int16_t x, y;
    uint8_t hasLabel;
};
inline constexpr int32_t kPadButtonGlyphCount = 14;
extern const PadButtonGlyph PadButtonGlyphTable[kPadButtonGlyphCount];
// The row of the table holding the mask, -1 for a mask in no row.
int32_t padButtonGlyphIndex(int32_t mask);

// The two key-binding lists.
extern MenuItem menuKeysList[];
extern MenuItem gameKeysList[];

// Opens a screen for a player (the callers set the prompt flags first).
void startControllerConfig(int32_t player);
// The accept handler of a key-binding list: true when a defaults row acted.
bool keyListAccept(int32_t row);
// One frame of the keyboard screen: true in the frame in which the player leaves it.
bool runKeyConfigScreen();
// One frame of the controller screen.
void runPadConfigScreen();
// True once "config.lmp" is in its block and fixed up.
bool loadConfigLump();

// Takes the block heap's place for the block (tests: a failed allocation); what it returns is
// freed with heapFree. Null: the block heap.
using ConfigBlockAllocator = void* (*)(int32_t bytes);
extern ConfigBlockAllocator configBlockAllocator;
// The screens' state at rest, any block freed (tests and the end of play).
void resetControllerConfig();
