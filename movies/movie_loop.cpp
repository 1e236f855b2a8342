/*
 * Runs a movie in a frame loop of its own. playMovieLoop sets the movie up through startMovie,
 * then on each pass begins a frame, advances or stops the movie, presents it and ticks the
 * counters and the sound. endMovieLoop then drops the movie, the level state and the lumps. The
 * loop shares its state through globals: gameTick counts its frames, movieStopButtons records the
 * press that stopped it, and movieLoopRunning is put back to the caller's value on exit.
 */
#include "movies/movie_loop.h"
#include "port/input/input_script_seam.h"

#include "audio/sound_system.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "movies/movie_player.h"
#include "level/loaded_level.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/texture_hold.h"
#include "play/story_flags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

uint8_t demoMode = 0;
uint8_t movieLoopRunning = 0;
int32_t (*movieAcceptButtons)() = nullptr;
int32_t moviesPlayed = 0;
uint32_t movieStopButtons = 0;
char lastMovieName[64] = {};

namespace {

constexpr uint32_t kSkipButton = 0x2000;
constexpr uint32_t kDefaultAcceptButtons = 0x1008;
constexpr int32_t kUnskippableTicks = 30;
// This movie is cut off after 815 frames, however long it is.
constexpr const char* kCutShortMovie = "vinch.xmv";
constexpr int32_t kCutShortTick = 815;

uint32_t pressedButtons() {
    // In demo mode every pad counts. Otherwise only the players' pads count, with playerCount
    // clamped to 1..kPadCount, so a count of 0 still reads the first pad.
    const int32_t pads = demoMode ? kPadCount : std::clamp(playerCount, 1, kPadCount);
    uint32_t pressed = 0;
    for (int32_t i = 0; i < pads; ++i) pressed |= padStates[i].pressed;
    return pressed;
}

uint32_t acceptButtons() {
    return movieAcceptButtons ? uint32_t(movieAcceptButtons()) : kDefaultAcceptButtons;
}

void startMovie(const char* lumpName, const char* entryName, int32_t loopFlag,
                const char* fileName, uint8_t displayMode) {
    // Both descriptions are cleared first, so no queued movie follows this one and no run field
    // carries over from the last movie.
    nextMovie = MovieDesc{};
    currentMovie = MovieDesc{};
    currentMovie.lumpName = lumpName;
    currentMovie.entryName = entryName;
    currentMovie.fileName = fileName;
    currentMovie.loop = loopFlag;
    currentMovie.fillWidth = displayMode;
    playRunning = 0; // text drawn by the callback uses half kerning
    openMovie();
    // The recorded name is the entry for a lump movie, else the file name; a null name is recorded
    // as an empty string.
    const char* name = lumpName ? entryName : fileName;
    ++moviesPlayed;
    std::snprintf(lastMovieName, sizeof lastMovieName, "%s", name ? name : "");
    reportMilestone("movie \"%s\" %dx%d", lastMovieName, movieWidth, movieHeight);
}

void endMovieLoop() {
    blackOutScreen();
    closeMovieDecoder();
    releaseMovieTextures();
    // With the hook installed, the level is torn down with unload set, so its lumps go too.
    if (levelTeardownHook) levelTeardownHook(1);
    // The kept conversation lump name, every sound, the lumps of level 0; a new generation.
    freeLumpsDownTo(kLumpLevelLevel);
    resetDrawList();
    updateSound();
    updatePadStates();
    cutSceneInput = 0;
}

} // namespace

void playMovieLoop(const char* lumpName, const char* entryName, MovieFrameCallback frameCallback,
                   int32_t loopFlag, const char* fileName, int32_t, uint8_t displayMode, int32_t,
                   uint8_t cutSceneInputValue) {
    cutSceneInput = cutSceneInputValue;
    // The caller's flag is kept and restored at the end, so a loop started inside another loop
    // leaves the outer one still marked running.
    const uint8_t outerLoop = movieLoopRunning;
    movieLoopRunning = 1;
    startMovie(lumpName, entryName, loopFlag, fileName, displayMode);
    blackOutScreen();
    blackFrames = 15;
    gameTick = 0; // the loop counts its frames here
    menuPulse = secondPlayerFlash = 1.0f; // both players' menu pulses at rest

    int32_t callbackResult = 0;
    movieStopButtons = 0;
    while (runningFlag) {
        // Without a callback, an accept or skip press ends the loop once gameTick is above
        // kUnskippableTicks. The pads are read again so that every pressed button is recorded, not
        // only the matching ones.
        if (!frameCallback && gameTick > kUnskippableTicks &&
            (pressedButtons() & (acceptButtons() | kSkipButton))) {
            movieStopButtons = pressedButtons();
            break;
        }
        // The cut-short movie stops when gameTick reaches 815, before that frame is begun.
        if (fileName && std::strcmp(fileName, kCutShortMovie) == 0 && gameTick == kCutShortTick)
            break;
        beginFrame();
        bool finished = false;
        // A non-zero callback result from the previous pass skips updateMovie here, so the frame
        // is only presented and then the loop ends.
        if (callbackResult != 0) {
            finished = true; // the callback asked one frame ago: the movie stands still
        } else if (updateMovie() == 1 && !frameCallback) {
            finished = true;
        } else {
            updatePadStates();
            if (frameCallback) callbackResult = frameCallback();
            pollDisc(0);
        }
        endFrame(0); // presented also when finished
        if (finished) break;
        ++gameTick;
        if (soundHoldFrames) --soundHoldFrames;
        ++frameCounter;
        // A hold that has started counts up to 10 and then stays there; a hold of 0 stays 0.
        if (textureUploadHold > 0 && textureUploadHold < 10) ++textureUploadHold;
        updateSound();
    }
    endMovieLoop();
    movieLoopRunning = outerLoop;
}
