#include "movies/movie_player.h"

#include "audio/direct_sound.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "movies/movie_sources.h"
#include "port/file/windows_file.h"
#include "port/window/platform_window.h"
#include "port/xmv/xmv_decoder.h"
#include "render/draw2d.h"
#include "render/render_commands.h"
#include "render/renderer.h"

#include <cstdio>
#include <new>

MovieDesc currentMovie;
MovieDesc nextMovie;
XMVDecoder* movieDecoder = nullptr;
TextureHeader* movieTexture = nullptr;
int32_t movieWidth = 0;
int32_t movieHeight = 0;
uint8_t movieFinished = 0;
float movieTint = 1.0f;

namespace {

void* movieTextureObject = nullptr; // the second reference: the texture's device object
int32_t movieFrameParity = 0;

constexpr uint32_t kStageMinFilter = 4, kStageMagFilter = 3, kFilterLinear = 2;
constexpr uint32_t kMovieTextureFormat = 18; // 32-bit pixels, bytes blue, green, red, alpha
constexpr uint32_t kRsMovieQuad = 160; // raised while the movie quad draws
constexpr float kQuadDepth = 400.0f;

// Frames decoded since the movie was opened: one that ends before its first frame is not
// looped (it would be opened again every frame).
int32_t framesDecoded = 0;

void openFileMovie() {
    char path[260];
    std::snprintf(path, sizeof path, "d:\\res\\%s", currentMovie.fileName ? currentMovie.fileName : "");
    WINEMU::HANDLE* file = currentMovie.fileName
                               ? WINEMU::createFile(path, WINEMU::kGenericRead)
                               : WINEMU::kInvalidHandle;
    XMVFile* source = new (std::nothrow) XMVFile(file);
    if (!source) WINEMU::closeHandle(file);
    if (XMVCreateDecoder(&movieDecoder, xmvFileRead, xmvFileSeek, source) != 0) {
        delete source;
        movieDecoder = nullptr;
        return;
    }
    uint32_t channels = 0, rate = 0, bits = 0;
    if (!XMVGetAudioDescriptor(movieDecoder, &channels, &rate, &bits)) return;
    if (!DirectSound::s_pInstance) return; // no sound system: the movie plays silent
    WAVEFORMATEX format;
    format.wFormatTag = kWaveFormatPcm;
    format.nChannels = uint16_t(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = uint16_t(bits);
    format.nBlockAlign = uint16_t(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    StreamDesc desc;
    desc.flags = 0; // neither volume nor frequency control
    desc.format = &format;
    IDirectSoundStream* stream = nullptr;
    createSoundStream(&desc, &stream);
    if (stream)
        XMVEnableAudioStream(movieDecoder, 0, 0, xmvAudioSubmit, xmvAudioTime, xmvAudioStatus,
                             stream);
}

void openLumpMovie() {
    uint8_t* lump = currentMovie.lumpName ? requireLump(currentMovie.lumpName) : nullptr;
    const LumpEntry entry =
        lump && currentMovie.entryName ? findLumpEntry(lump, currentMovie.entryName) : LumpEntry();
    if (!entry) return;
    startMoviePackets(entry.data(), entry.size());
    XMVMem* source = newMemoryMovieSource();
    if (XMVCreateDecoder(&movieDecoder, xmvMemRead, nullptr, source) != 0) {
        delete source;
        movieDecoder = nullptr;
    }
}

// Lock, next frame, unlock: non-zero when the decoder reported the end.
int32_t decodeFrame() {
    LockedRect rect{};
    lockTexture(movieTexture, 0, &rect);
    const int32_t ended = XMVGetNextFrame(movieDecoder, rect.bits, int32_t(rect.pitch));
    unlockTexture(movieTexture);
    if (!ended) ++framesDecoded;
    return ended;
}

// At a movie's end: loop it, or start the queued movie, or finish (1).
int32_t followEnd(bool mayLoop) {
    if (mayLoop && currentMovie.loop) {
        currentMovie.runFrame = 0;
        openMovie();
    } else {
        currentMovie = nextMovie;
        nextMovie = MovieDesc{};
        if (!currentMovie.lumpName) {
            movieFinished = 1;
            return 1;
        }
        openMovie();
    }
    return 0;
}

constexpr StateValue kLinearFilters[] = {{kStageMinFilter, kFilterLinear},
                                         {kStageMagFilter, kFilterLinear}};

void drawQuad() {
    const MovieQuad q = movieQuad();
    setTextureStageStates(0, kLinearFilters, 2);
    writeRenderState(kRsMovieQuad, 1);
    writeRenderState(kRsDepthWrite, 0);
    writeVertexShader(flatShader);
    writeStageImage(0, movieTextureObject, nullptr);
    writeBegin(kPrimQuads);
    writeVertexData(2, 0.5f * movieTint, 0.5f, 0.5f, 0.5f);
    const float corners[4][4] = {{0, 0, q.left, q.top},
                                 {1, 0, q.right, q.top},
                                 {1, 1, q.right, q.bottom},
                                 {0, 1, q.left, q.bottom}};
    for (const auto& c : corners) {
        writeVertexData(1, c[0], c[1], kFlatColourDoubled, 1.0f); // 0.5 is full
        writeVertexData(0, c[2], c[3], kQuadDepth, 1.0f);
    }
    writeEnd();
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    writeRenderState(kRsMovieQuad, 0);
    setTextureStageStates(0, kLinearFilters, 2);
}

} // namespace

void closeMovieDecoder() {
    if (!movieDecoder) return;
    void* source = nullptr;
    void* stream = nullptr;
    XMVCloseDecoder(movieDecoder, &source, &stream);
    movieDecoder = nullptr;
    delete static_cast<XMVOpaque*>(source);
    if (stream) static_cast<IDirectSoundStream*>(stream)->Release();
}

void releaseMovieTextures() {
    if (movieTexture) {
        releaseResource(&movieTexture->resource);
        if (movieTextureObject) releaseResource(&movieTexture->resource);
    }
    movieTexture = nullptr;
    movieTextureObject = nullptr;
}

void openMovie() {
    closeMovieDecoder();
    releaseMovieTextures();
    moviePacketWalker.nextSize = 0;
    framesDecoded = 0;
    movieFinished = 0;
    movieWidth = movieHeight = 0;
    if (currentMovie.lumpName)
        openLumpMovie();
    else
        openFileMovie();
    if (!movieDecoder) return;
    uint32_t width = 0, height = 0;
    XMVGetVideoDescriptor(movieDecoder, &width, &height, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kXmvLargestPicture || height > kXmvLargestPicture) {
        closeMovieDecoder();
        return;
    }
    movieTexture = createTexture(width, height, 0, 1, 0, kMovieTextureFormat);
    if (!movieTexture) {
        closeMovieDecoder();
        return;
    }
    addReference(&movieTexture->resource);
    // The device object through the handle table: the quad puts it on stage 0 as it stands.
    movieTextureObject = deviceObjectOf(gDevice, resourceHandle(&movieTexture->resource));
    movieWidth = int32_t(width);
    movieHeight = int32_t(height);
    movieFrameParity = 0;
}

void playMenuMovie(int32_t, const char* entryName) {
    currentMovie = MovieDesc{};
    currentMovie.lumpName = "mainmenu.lmp";
    currentMovie.entryName = entryName;
    currentMovie.fillWidth = 1;
    nextMovie = MovieDesc{};
    openMovie();
}

int32_t updateMovie() {
    // Once finished it stays so (nothing drawn) until a movie is opened again.
    if (movieFinished) return 1;
    if (!movieDecoder) {
        // Not opened: it ended before its first frame; only a queued movie may follow.
        if (followEnd(false)) return 1;
        if (!movieDecoder) {
            movieFinished = 1;
            return 1;
        }
        decodeFrame();
        // The next decode waits a frame as usual: the render thread reads this picture until
        // the next present has waited for this frame.
        movieFrameParity = 1;
        drawQuad();
        return 0;
    }
    movieFrameParity ^= 1;
    if (movieFrameParity == 1 && decodeFrame()) {
        if (followEnd(framesDecoded > 0)) return 1;
        if (!movieDecoder) return updateMovie(); // the movie that follows could not be opened
        decodeFrame(); // its first frame at once: no blank frame between
        movieFrameParity = 1; // and its second two frames later, as every frame
    }
    drawQuad();
    return 0;
}

MovieQuad movieQuad() {
    const PlatformWindow* w = PlatformWindow::s_pInstance;
    const int64_t windowWidth = w && w->windowWidth > 0 && w->windowHeight > 0 ? w->windowWidth : 640;
    const int64_t windowHeight = w && w->windowWidth > 0 && w->windowHeight > 0 ? w->windowHeight : 480;
    const int32_t screenWidth = virtualScreenWidth();
    // The screen height, screenWidth / aspect, in whole numbers without rounding error.
    const int64_t screenHeight = int64_t(screenWidth) * windowHeight / windowWidth;
    float width = float(movieWidth);
    float height = float(movieHeight);
    if (currentMovie.fillWidth && movieWidth > 0) {
        width = float(screenWidth);
        height = float(movieHeight) * (width / float(movieWidth));
    }
    const float y0 = currentMovie.verticalOffset ? (float(screenHeight) - height) * 0.5f : 0.0f;
    return MovieQuad{-width / 2, y0 - height / 2, width / 2, y0 + height / 2};
}

void xmvAudioSubmit(void* stream, const void* data, uint32_t bytes) {
    StreamPacket packet;
    packet.data = data;
    packet.bytes = bytes;
    static_cast<IDirectSoundStream*>(stream)->Process(&packet, nullptr);
}

float xmvAudioTime(void* stream) {
    StreamProcessInfo info;
    static_cast<IDirectSoundStream*>(stream)->Process(nullptr, &info);
    return info.playedSeconds;
}

int32_t xmvAudioStatus(void* stream) {
    uint32_t status = 0;
    static_cast<IDirectSoundStream*>(stream)->GetStatus(&status);
    return status == kStreamStatusPlaying ? 1 : 0;
}
