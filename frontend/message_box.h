#pragma once
// The modal screens that share one look (a window frame over a darkened rectangle, a title and
// a wrapped text): the message box that help texts and tutorial hints open in play (it pauses
// the game until accepted), the per-player messages of the split-screen inventory, and the
// yes/no confirmation box. Main thread only.
#include <cstdint>

inline constexpr int32_t kMessageTitleUnits = 256;
inline constexpr int32_t kMessageBodyUnits = 1024;
// Frames before the message box may be closed.
inline constexpr int32_t kMessageCloseFrames = 90;

struct HudMessage {
    char16_t title[kMessageTitleUnits];
    char16_t body[kMessageBodyUnits];
    uint8_t showing;
    int32_t closeTimer; // frames
};
extern HudMessage hudMessageBox;

struct PlayerMessage {
    uint8_t showing;
    char16_t title[kMessageTitleUnits];
    char16_t body[kMessageBodyUnits];
};
extern PlayerMessage playerMessageBox[2];

// Opens the message box with these texts (cut to fit); a box already showing takes them and
// waits its 90 frames again. Plays "butn_message.anm", which keeps playing while paused.
void showHudMessage(const char16_t* title, const char16_t* body);
// A player's own message (the split-screen inventory).
void showPlayerMessage(int32_t player, const char16_t* title, const char16_t* body);
// Task "HelpMessage" (50).
void helpMessageTask();

// Yes/no state of the two players; one last mouse choice (0 yes button, 1 no button).
struct YesNoState {
    int32_t selection; // 1 yes, 0 no
    int32_t inputDelay; // frames
};
extern YesNoState yesNoState[2];
extern int32_t yesNoLastMouseChoice;
constexpr int32_t kYesNoNoButton = 1;
// Called every frame until it answers: 0 unanswered, 2 yes, 1 no. extraWidth widens the box,
// player -1 takes the first two pads, xOffset moves the box.
int32_t runYesNoDialog(const char16_t* question, int32_t extraWidth, int32_t player, int32_t xOffset);

// The font of the modal screens: "gamefontsmall.fnt" of "frontend.lmp" while the main menu
// shows, else "gamefontmed.fnt" of "font.lmp".
const uint8_t* modalScreenFont();
