// Interim: the movie loop without a decoder (see the header).
#include "render/interim/movie_loop.h"

#include "audio/sound_system.h"
#include "play/play_state.h"
#include "port/running_flag.h"
#include "render/frame.h"

#include <cstdio>

// Cleared at the start of each loop and set before the callback runs, so a callback that is not
// mode 1 sees the movie as ended.
uint8_t movieEndFlag = 0;
uint8_t movieAnyPadSkip = 0;
uint8_t movieKeySkip = 0;
float movieTint = 1.0f;
int32_t moviesPlayed = 0;
char lastMovieName[64] = {};

void playMovieLoop(const char*, const char*, MovieFrameCallback callback, int32_t mode,
                   const char* movie, int32_t, int32_t) {
    ++moviesPlayed;
    // A null movie is stored as an empty name; snprintf cuts longer names to 63 characters.
    std::snprintf(lastMovieName, sizeof lastMovieName, "%s", movie ? movie : "");
    blackOutScreen();
    movieEndFlag = 0;
    while (runningFlag) {
        beginFrame();
        if (!(callback && mode == 1)) movieEndFlag = 1; // no decoder: the first frame is the last
        const int32_t result = callback ? callback() : 0;
        endFrame(0);
        updateSound();
        // With a callback, only a non-zero result ends the loop. Without one, the flag is always 1
        // here, so exactly one frame runs. A cleared runningFlag ends it before the next frame.
        if (result || (!callback && movieEndFlag)) break;
    }
    playRunning = 0;
}
