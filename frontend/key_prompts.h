#pragma once
// Names of the bindable actions and of the keys, the button glyphs that texts carry and the
// key prompts that replace them: while key prompts are active, a glyph shows as "[" + the name
// of the key bound to its action + "]".
#include "save/config_file.h"

#include <cstdint>

inline constexpr int32_t kActionCount = kKeyBindingCount;
// Actions 20 to 25: the menu keys.
enum MenuAction : int32_t {
    kActionMenuUp = 20,
    kActionMenuDown = 21,
    kActionMenuLeft = 22,
    kActionMenuRight = 23,
    kActionAccept = 24,
    kActionBack = 25,
};

// "c_attack" ... "c_back", by action.
extern const char* const ActionNameTable[kActionCount];
// "A", "S", ... "Mouse Wheel Right", by key code.
extern const char* const KeyNameTable[kKeyCodeCount];

struct ButtonGlyph {
    char16_t glyph;
    int32_t action;
};
inline constexpr int32_t kButtonGlyphCount = 16;
extern const ButtonGlyph ButtonGlyphTable[kButtonGlyphCount];
// Rows that take precedence while a menu shows.
extern const ButtonGlyph MenuButtonGlyphTable[2];

// The name of a key code; "Unused" outside the table.
const char* keyName(int32_t code);
// The name of the key bound to an action (KeyBindingTable); null for an action outside 0..25.
const char* actionKeyName(int32_t action);

// -1 for a character that is no button glyph; else its action (the menu rows win while a menu
// shows).
int32_t glyphToAction(int32_t character);
// Writes the text into out (outUnits units, terminator included) with the glyphs expanded
// while key prompts are active; stops at outUnits - 1 units and always terminates. Returns
// the length in units.
int32_t expandKeyPrompts(const char16_t* text, char16_t* out, int32_t outUnits);

// Points the text code's prompt hooks (engine/font/text_hooks.h) at these.
void installKeyPromptHooks();
