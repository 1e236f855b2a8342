#pragma once
// Calls the text code makes into the renderer's draw list, the front end's key prompts and the
// game's play state, which are built above the engine. Their owners install them at start-up; the defaults do
// the least: queue nothing, leave the scissor alone, copy texts unchanged.
#include <cstdint>

struct TextHooks {
    // Draw list: an 8-bit text item, a 16-bit text item of at most maxGlyphs units, a colour
    // change inside the current text batch, a sprite item (returns the item or null).
    void (*queueText)(int32_t x, int32_t y, const char* text);
    void (*queueWideText)(int32_t x, int32_t y, const char16_t* text, int32_t maxGlyphs);
    void (*queueTextColour)(uint32_t colour);
    void* (*queueSprite)(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket,
                         int32_t group, uint32_t colour);
    // The scissor back to the whole virtual screen.
    void (*resetClipRect)();
    // Front end: copies `text` into `out` (outUnits units with the terminator, cut to fit)
    // with controller-button glyphs replaced by key prompts.
    void (*expandKeyPrompts)(const char16_t* text, char16_t* out, int32_t outUnits);
    // Front end, for 8-bit texts: whether the virtual controls exist yet (the default says
    // they do: nothing to check before the front end answers); whether key prompts show as
    // key names; the action a button glyph (0-255) stands for, -1 for other characters; the
    // name of the key bound to an action (null: none).
    bool (*virtualControlsExist)();
    bool (*keyPromptsAsText)();
    int32_t (*glyphToAction)(int32_t glyph);
    const char* (*actionKeyName)(int32_t action);
    // Play state: kerning counts in full while a play runs and half in the movie-loop menus
    // (the default says half: no play runs).
    bool (*kerningInFull)();
};

extern TextHooks textHooks;

// Puts every default back.
void resetTextHooks();
