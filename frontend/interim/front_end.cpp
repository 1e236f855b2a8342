// Interim: the front end's services of the game flow (see the header).
#include "frontend/interim/front_end.h"

#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "play/play_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "gfx/device.h"
#include "level/level_loader.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "port/window/platform_window.h"
#include "port/winemu/windows_thread.h"
#include "render/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char16_t hudMessage[kHudMessageUnits] = {};
int32_t hudMessageTime = 0;
int32_t currentAct = -1;
int32_t saveModeWord = 0;
uint8_t pauseMenuStates[2] = {};
uint8_t saveRequestFlag = 0;

namespace {
bool startLevelTaken = false;
} // namespace

int32_t mainMenuFrame() {
    if (startLevelTaken) return 0;
    startLevelTaken = true;
    const char* level = std::getenv("KRUX_START_LEVEL");
    if (!level || !level[0]) return 0;
    playerCount = 1;
    if (playerRecords[0].hitPoints <= 0) playerRecords[0].hitPoints = 10;
    std::snprintf(nextLevelName, sizeof nextLevelName, "%s", level);
    return 1;
}

void resetMainMenu() { startLevelTaken = false; }
void startMenuMusic() {}
void startAnimationViewer(int, char**) {}
void loadInventoryTextures() {}
void drawInfoBox() {
    if (hudMessageTime > 0) --hudMessageTime;
}
void hudTask() {}
void warpMenu() {}
int32_t snapshotLevelState() { return 0; }
int32_t findActOfLevel(const char*) { return -1; }
int32_t applyCharacterImport() { return 0; }

void runDiskErrorScreen() {
    const bool mainThread = gDevice && onDeviceEventThread(gDevice);
    for (;;) {
        if (mainThread) pumpEvents();
        if (!runningFlag) std::exit(1); // a quit here is a failure, not a normal end
        beginFrame();
        // No text before the fonts are loaded.
        uint8_t* fonts = findLoadedLump("font.lmp");
        const LumpEntry font = fonts ? findLumpEntry(fonts, "gamefontmed.fnt") : LumpEntry();
        if (font) {
            beginTextDraw(font.data(), 0x80808080u, 0);
            char16_t text[512];
            const char16_t* message = lookupText("diskErrorMessage");
            size_t n = 0;
            for (; message && message[n] && n + 1 < 512; ++n) text[n] = message[n];
            text[n] = 0;
            drawWrappedCentredText16(320, 200, text, 500, -100, 580, 21);
            endTextDraw();
        }
        endFrame(0);
        if (!gDevice) WINEMU::Sleep(16);
    }
}

void waitAfterDiscError() {
    for (;;) {
        pumpEvents();
        if (!runningFlag) std::exit(1);
        WINEMU::Sleep(1);
    }
}
