/*
 * Maps the button glyphs that texts carry to the names of the keys bound to their actions, and
 * hands these lookups to the text code's hook table. The name tables give a name by action and by
 * key code. glyphToAction finds a character in ButtonGlyphTable and lets MenuButtonGlyphTable
 * override it while a menu shows. expandKeyPrompts combines that with actionKeyName to rewrite a
 * text with "[key name]" prompts. The text code reaches all of this only through the hooks that
 * installKeyPromptHooks sets.
 */
#include "frontend/key_prompts.h"

#include "engine/font/text_hooks.h"
#include "frontend/front_end_flags.h"
#include "frontend/virtual_controls.h"

// Unsized: a wrong count of names conflicts with the header's declaration.
const char* const ActionNameTable[] = {
    "c_attack",   "c_jump",      "c_block",       "c_health",    "c_mana",      "c_automap",
    "c_magic",    "c_action",    "c_spellUp",     "c_spellDown", "c_weapon1",   "c_weapon2",
    "c_inventory", "c_pause",    "c_moveForward", "c_moveBack",  "c_moveLeft",  "c_moveRight",
    "c_camLeft",  "c_camRight",  "c_up",          "c_down",      "c_left",      "c_right",
    "c_accept",   "c_back",
};

// Key codes follow the port's key bit set: Apple virtual key codes, then the mouse.
const char* const KeyNameTable[] = {
    "A", "S", "D", "F", "H", "G", "Z", "X", "C", "V",                              // 0
    "Unused", "B", "Q", "W", "E", "R", "Y", "T", "1", "2",                         // 10
    "3", "4", "6", "5", "=", "9", "7", "-", "8", "0",                              // 20
    "]", "O", "U", "[", "I", "P", "Enter", "L", "J", "'",                          // 30
    "K", ";", "\\", ",", "/", "N", "M", ".", "Tab", "Spacebar",                    // 40
    "`", "Backspace", "Unused", "Esc", "Right Cmd", "Left GUI", "Left Shift", "Unused",
    "Left Alt", "Left Ctr",                                                        // 50
    "Right Shift", "Right Alt", "Right Ctr", "Unused", "Unused", "Keypad .", "Unused",
    "Keypad *", "Unused", "Keypad +",                                              // 60
    "Unused", "Keypad Clear", "Unused", "Unused", "Unused", "Keypad /", "Keypad Enter",
    "Unused", "Keypad -", "Unused",                                                // 70
    "Unused", "Keypad =", "Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4",
    "Keypad 5", "Keypad 6", "Keypad 7",                                            // 80
    "Unused", "Keypad 8", "Keypad 9", "Unused", "Unused", "Unused", "F5", "F6", "F7",
    "F3",                                                                          // 90
    "F8", "F9", "Unused", "F11", "Unused", "F13", "F16", "F14", "Unused", "F10",    // 100
    "Unused", "F12", "Unused", "F15", "Help", "Home", "Page Up", "Delete Fwd", "F4",
    "End",                                                                         // 110
    "F2", "Page Down", "F1", "Left Arrow", "Right Arrow", "Down Arrow", "Up Arrow", "Unused",
    "Left Mouse", "Right Mouse",                                                   // 120
    "Middle Mouse", "Mouse Wheel Up", "Mouse Wheel Down", "Mouse Wheel Left",
    "Mouse Wheel Right",                                                           // 130
};

// Each row pairs a glyph character with an action index. Several glyphs share an action (0x7E and
// 0xDB both give 0), and glyphToAction returns on the first row that matches a character.
const ButtonGlyph ButtonGlyphTable[kButtonGlyphCount] = {
    {0x7B, 6},  {0x7C, 1},  {0x7D, 7},  {0x7E, 0},  {0x7F, 10}, {0x80, 11},
    {0x81, 9},  {0x82, 8},  {0x83, 5},  {0x84, 4},  {0x85, 2},  {0x86, 3},
    {0x87, 12}, {0x88, 13}, {0xDB, 0},  {0xF85E, 7},
};

// While a menu shows, only 0x7B and 0x7E are redirected, to Back and Accept; every other glyph
// keeps its ButtonGlyphTable action.
const ButtonGlyph MenuButtonGlyphTable[2] = {{0x7B, kActionBack}, {0x7E, kActionAccept}};

const char* keyName(int32_t code) {
    // Codes outside 0..kKeyCodeCount-1 give "Unused" instead of an index past the table, so a
    // negative or too-large binding still yields a printable name.
    return code >= 0 && code < kKeyCodeCount ? KeyNameTable[code] : "Unused";
}

const char* actionKeyName(int32_t action) {
    if (action < 0 || action >= kActionCount) return nullptr;
    // keyBindings holds one key code per action, and keyName turns that code into text.
    return keyName(configRecord.keyBindings[action]);
}

int32_t glyphToAction(int32_t character) {
    for (const ButtonGlyph& row : ButtonGlyphTable) {
        // The menu table is consulted only after the character is found in the main table, so a
        // character that appears only in the menu table returns -1.
        if (row.glyph != character) continue;
        if (menuShowsForGlyphs())
            for (const ButtonGlyph& menu : MenuButtonGlyphTable)
                if (menu.glyph == character) return menu.action;
        return row.action;
    }
    return -1;
}

int32_t expandKeyPrompts(const char16_t* text, char16_t* out, int32_t outUnits) {
    if (!out || outUnits <= 0) return 0;
    const int32_t last = outUnits - 1;
    int32_t n = 0;
    const bool prompts = keyPromptsActive();
    // A null text is read as empty, and n < last keeps one unit for the terminator. With outUnits
    // 8 and a glyph bound to "Enter", last is 7: '[' and "Enter" bring n to 6, ']' brings n to 7,
    // the loop stops and the function returns 7.
    for (const char16_t* p = text ? text : u""; *p && n < last; ++p) {
        // With prompts inactive every character, glyphs included, is copied unchanged.
        const int32_t action = prompts ? glyphToAction(*p) : -1;
        if (action < 0) {
            out[n++] = *p;
            continue;
        }
        out[n++] = u'[';
        for (const char* k = actionKeyName(action); k && *k && n < last; ++k)
            out[n++] = char16_t(uint8_t(*k));
        // When the buffer fills inside a key name, the name is cut and its closing bracket is
        // dropped.
        if (n < last) out[n++] = u']';
    }
    out[n] = 0;
    return n;
}

namespace {

// The hook's void signature drops the length that expandKeyPrompts returns.
void expandHook(const char16_t* text, char16_t* out, int32_t outUnits) {
    expandKeyPrompts(text, out, outUnits);
}
bool controlsExist() { return VirtualControls::s_pInstance != nullptr; }
bool promptsAsText() { return keyPromptsActive(); }

} // namespace

void installKeyPromptHooks() {
    textHooks.expandKeyPrompts = expandHook;
    textHooks.virtualControlsExist = controlsExist;
    textHooks.keyPromptsAsText = promptsAsText;
    textHooks.glyphToAction = glyphToAction;
    textHooks.actionKeyName = actionKeyName;
}
