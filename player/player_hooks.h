#pragma once
// Calls from the hero rules up into the front end (message boxes, HUD texts, the inventory
// preview). The front end registers them; until it does they do nothing.

struct PlayerFrontEndHooks {
    // The player's message box: shown, scale 2.0, looked-up title and body.
    void (*openMessageBox)(int player, const char* titleKey, const char* bodyKey);
    // The same with texts already looked up and formatted.
    void (*showMessageText)(int player, const char16_t* title, const char16_t* body);
    // The titled HUD box for 90 frames.
    void (*showHudMessage)(const char* titleKey, const char* bodyKey);
    // The inventory character preview returns to its class idle animation.
    void (*playInventoryIdle)(int player);
    // The player's hero on a stage (1 the right half, 2 the left half), from its preview stack.
    void (*drawStagedHero)(int player, int stage);
    // One frame of a stage's torch (side 0 the right half, 1 the left half).
    void (*stageTorch)(int side);
    // The seven HUD pulse counters of a player go to 0.
    void (*clearHudPulseCounters)(int player);
    // The HUD info box shows the looked-up text for that many frames.
    void (*showInfoBox)(const char* textKey, int frames);
    // Keyboard and mouse are the first player's active input.
    bool (*keyboardMouseActive)();
    // The HUD info box shows this text (already looked up and formatted) for that many frames.
    void (*showInfoText)(const char16_t* text, int frames);
};

// Replaces every hook (null members do nothing); returns the previous set.
PlayerFrontEndHooks setPlayerFrontEndHooks(const PlayerFrontEndHooks& hooks);

void openPlayerMessageBox(int player, const char* titleKey, const char* bodyKey);
void showPlayerMessageText(int player, const char16_t* title, const char16_t* body);
void showHudMessage(const char* titleKey, const char* bodyKey);
void playInventoryIdle(int player);
void drawStagedHero(int player, int stage);
void stageTorch(int side);
void clearHudPulseCounters(int player);
void showInfoBox(const char* textKey, int frames);
bool keyboardMouseActive();
void showInfoText(const char16_t* text, int frames);
