#pragma once
// The movie player: one movie at a time, from a file under "d:\res\" (with its sound on a
// DirectSound stream) or from a lump entry (silent), decoded into a texture of the device
// one frame every second call and drawn as one screen quad. At its end a movie loops, is
// followed by the queued next movie, or finishes.
#include <cstdint>

struct TextureHeader;
struct XMVDecoder;

struct MovieDesc {
    const char* lumpName = nullptr;  // null for a file movie
    const char* entryName = nullptr; // the entry of the lump
    const char* fileName = nullptr;  // opened as "d:\res\%s"
    // Run fields: cleared with the description, otherwise unused.
    void* runData = nullptr;
    int32_t runFrame = 0; // also cleared when the movie loops
    int32_t runWord = 0;
    int16_t runShort = 0;
    int32_t loop = 0;
    uint8_t fillWidth = 0;      // drawn at the screen's width, height scaled to match
    uint8_t verticalOffset = 0; // moved down by half the height left over
};

// Filled by the callers.
extern MovieDesc currentMovie;
extern MovieDesc nextMovie;

// Player state. The decoder is null while no movie is open; a movie that could not be
// opened has neither decoder nor texture.
extern XMVDecoder* movieDecoder;
extern TextureHeader* movieTexture;
extern int32_t movieWidth;
extern int32_t movieHeight;
extern uint8_t movieFinished;
// Colour factor of the quad's red (1.0; the game main sets 0.5 while the ending plays).
extern float movieTint;


// Closes any open movie and opens the current one. A movie that cannot be opened (missing
// file or entry, data the decoder refuses, a size of 0 or above the texture limit) gets no
// decoder and no texture: updateMovie then treats it as ended before its first frame.
void openMovie();
// The menu background: the lump "mainmenu.lmp" entry, filling the width, no loop, nothing
// queued. The first argument is not used.
void playMenuMovie(int32_t unused, const char* entryName);
// Decodes the next frame on every second call and draws the quad. 0 while the movie plays
// (also when a loop or the next movie started), 1 once it has ended with nothing to follow
// (nothing is drawn then, and every later call gives 1 until a movie is opened). A movie
// that ended before its first frame is not looped.
int32_t updateMovie();

// Closes the decoder when one is open: the source is deleted and the stream released.
void closeMovieDecoder();
// Releases the movie texture and its second reference.
void releaseMovieTextures();

// The quad in the centred two-dimensional space for the current movie and window.
struct MovieQuad {
    float left, top, right, bottom;
};
MovieQuad movieQuad();

// The decoder's audio callbacks over a DirectSound stream.
void xmvAudioSubmit(void* stream, const void* data, uint32_t bytes);
float xmvAudioTime(void* stream);
int32_t xmvAudioStatus(void* stream);
