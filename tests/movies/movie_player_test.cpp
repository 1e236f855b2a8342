// The movie player on the started renderer: frames uploaded every second call, the ends of
// looping, queued and finished movies, the quad's commands and geometry, movies that cannot
// be opened, and the sound of a file movie on the loopback device.
#include "audio/direct_sound.h"
#include "audio/sound_system.h"
#include "play/play_state.h"
#include "gfx/command_opcode.h"
#include "gfx/gl_device.h"
#include "gfx/texture.h"
#include "movies/movie_player.h"
#include "port/window/platform_window.h"
#include "tests/movies/movie_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/wave_item_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using movietest::MovieTest;
using testsupport::DecodedCommand;
using testsupport::XmvWriter;

// The commands written by one call.
template <typename F> std::vector<DecodedCommand> logOf(F&& call) {
    // The write position is taken before the call and again after it, so commands queued by
    // earlier calls are left out and each test sees only what this one call wrote.
    uint32_t* from = gDevice->ring.writePos.load();
    call();
    return testsupport::decodeCommands(gDevice->ring, from, gDevice->ring.writePos.load());
}

// A call that decoded a new frame writes one CmdUploadTexture, and a call that only redraws writes
// none; the tests use this count to tell the two apart.
int uploads(const std::vector<DecodedCommand>& log) {
    int n = 0;
    for (const auto& c : log) n += c.opcode == CmdUploadTexture;
    return n;
}

// The movie texture's pixels as the movie's width x 4 byte rows.
std::vector<uint8_t> texturePixels() {
    // Rows are copied one at a time from rect.pitch, so any bytes past width x 4 in each locked
    // row are dropped and the result compares byte for byte with the packed reference pictures.
    LockedRect rect{};
    lockTexture(movieTexture, 0, &rect);
    std::vector<uint8_t> out(size_t(movieWidth) * size_t(movieHeight) * 4);
    for (int32_t y = 0; y < movieHeight; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(movieWidth) * 4,
                    static_cast<uint8_t*>(rect.bits) + size_t(y) * rect.pitch, size_t(movieWidth) * 4);
    // The texture is unlocked before returning, so later updateMovie calls can upload into it
    // again.
    unlockTexture(movieTexture);
    return out;
}

// The whole description is reset first, so no lump or entry name from an earlier test stays
// behind; only the file name and loop flag are then set.
void fileMovie(MovieDesc& d, const char* file, int32_t loop = 0) {
    d = MovieDesc{};
    d.fileName = file;
    d.loop = loop;
}

class MoviePlayer : public MovieTest {};

// Twelve frames at one upload per two calls fill calls 1 to 24 exactly, so call 25 is the first to
// find no frame and must end the movie.
TEST_F(MoviePlayer, TwelveFramesUploadInTwentyFourCallsAndTheNextEnds) {
    writeMovie("twelve.xmv", movie(12));
    fileMovie(currentMovie, "twelve.xmv");
    // Taken before opening, so the check at the end proves that opening, closing, releasing and
    // finishing give back every handle they used.
    const int32_t freeBefore = freeHandles();
    openMovie();
    ASSERT_NE(movieDecoder, nullptr);
    EXPECT_EQ(movieWidth, 64);
    EXPECT_EQ(movieHeight, 48);
    EXPECT_EQ(movieFinished, 0);
    const auto reference = testsupport::referencePictures(testsupport::encodePatternMovie(64, 48, 12));
    int uploaded = 0;
    // Calls 1, 3, ..., 23 upload frames; call / 2 turns the call number into the frame index, so
    // call 1 gives 0 and call 23 gives 11.
    for (int call = 1; call <= 24; ++call) {
        int32_t result = -1;
        const auto log = logOf([&] { result = updateMovie(); });
        ASSERT_EQ(result, 0) << call;
        // Two calls decode one frame: the odd ones.
        EXPECT_EQ(uploads(log), call % 2) << call;
        uploaded += uploads(log);
        if (call % 2) {
            EXPECT_EQ(texturePixels(), reference[size_t(call / 2)]) << call;
        }
    }
    EXPECT_EQ(uploaded, 12);
    std::vector<DecodedCommand> last;
    int32_t result = -1;
    last = logOf([&] { result = updateMovie(); });
    // Call 25 finds no frame: it returns 1 and sets movieFinished.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(movieFinished, 1);
    for (const auto& c : last) EXPECT_NE(c.opcode, CmdBegin) << "nothing is drawn at the end";
    // It stays finished: no picture comes back in the calls after.
    const auto after = logOf([&] { EXPECT_EQ(updateMovie(), 1); });
    EXPECT_TRUE(after.empty());
    // Closed in this order, then checked against freeBefore: any handle left over by the decoder
    // or texture would make the counts differ.
    closeMovieDecoder();
    releaseMovieTextures();
    finish();
    EXPECT_EQ(freeHandles(), freeBefore);
}

// A looping 12-frame movie meets its end on call 25, the same call where a non-looping one would
// finish.
TEST_F(MoviePlayer, ALoopingMovieShowsItsFirstFrameInTheCallThatMeetsTheEnd) {
    writeMovie("loop.xmv", movie(12));
    fileMovie(currentMovie, "loop.xmv", 1);
    openMovie();
    const auto reference = testsupport::referencePictures(testsupport::encodePatternMovie(64, 48, 12));
    // Calls 1 to 24 show all twelve frames of the first pass.
    for (int call = 1; call <= 24; ++call) ASSERT_EQ(updateMovie(), 0);
    const auto log = logOf([&] { EXPECT_EQ(updateMovie(), 0); });
    EXPECT_EQ(uploads(log), 2); // the end, then the new pass's first frame
    EXPECT_EQ(texturePixels(), reference[0]);
    EXPECT_EQ(movieFinished, 0);
    // The new pass goes on from its second frame two calls later.
    EXPECT_EQ(updateMovie(), 0);
    EXPECT_EQ(updateMovie(), 0);
    EXPECT_EQ(texturePixels(), reference[1]);
}

// currentMovie comes from a file and nextMovie names a lump entry; when the file's 12 frames run
// out, the entry starts in the same call instead of the player finishing.
TEST_F(MoviePlayer, AQueuedLumpMovieStartsAndAFileOnlyOneFinishes) {
    writeMovie("first.xmv", movie(12));
    writeMenuLump({{"menu.xmv", testsupport::patternXmv(32, 32, 8)}});
    fileMovie(currentMovie, "first.xmv");
    nextMovie.lumpName = "mainmenu.lmp";
    nextMovie.entryName = "menu.xmv";
    openMovie();
    for (int call = 1; call <= 24; ++call) ASSERT_EQ(updateMovie(), 0);
    EXPECT_EQ(updateMovie(), 0);
    // The queued description has moved into currentMovie, and nextMovie is cleared, so the queue
    // is used only once.
    EXPECT_STREQ(currentMovie.entryName, "menu.xmv");
    EXPECT_EQ(nextMovie.lumpName, nullptr);
    // The new movie's size is 32 x 32, not the first movie's 64 x 48, so the texture was made
    // again for it.
    EXPECT_EQ(movieWidth, 32);
    const auto reference = testsupport::referencePictures(testsupport::encodePatternMovie(32, 32, 8));
    EXPECT_EQ(texturePixels(), reference[0]);

    // A next movie with a file name only finishes playback instead of starting.
    fileMovie(currentMovie, "first.xmv");
    fileMovie(nextMovie, "first.xmv");
    openMovie();
    for (int call = 1; call <= 24; ++call) ASSERT_EQ(updateMovie(), 0);
    // With a file-only next movie, call 25 ends playback just as if nothing were queued.
    EXPECT_EQ(updateMovie(), 1);
    EXPECT_EQ(movieFinished, 1);
}

TEST_F(MoviePlayer, TheQuadFollowsItsCommandsInOrder) {
    writeMovie("quad.xmv", movie(4));
    fileMovie(currentMovie, "quad.xmv");
    currentMovie.fillWidth = 1;
    // The tint is set before opening; the first vertex data command checked below carries 0.25 and
    // then three 0.5 values.
    movieTint = 0.5f;
    openMovie();
    ASSERT_NE(movieTexture, nullptr);
    // This first call uploads frame 0. The second call, logged below, only redraws, so the
    // expected list holds no CmdUploadTexture.
    updateMovie(); // the first frame's upload
    const auto log = logOf([] { updateMovie(); });
    std::vector<uint32_t> opcodes;
    for (const auto& c : log) opcodes.push_back(c.opcode);
    // Two stage states and two render states are set first, then shader, texture, palette and the
    // Begin/End block. That block holds nine vertex data commands: one constant, then a (u, v) and
    // a position for each of four corners. Three render states and two stage states follow it.
    const std::vector<uint32_t> expected = {
        CmdSetTextureStageState, CmdSetTextureStageState, CmdSetRenderState, CmdSetRenderState,
        CmdSetVertexShader,      CmdSetTexture,           CmdSetPalette,     CmdBegin,
        CmdSetVertexData,        CmdSetVertexData,        CmdSetVertexData,  CmdSetVertexData,
        CmdSetVertexData,        CmdSetVertexData,        CmdSetVertexData,  CmdSetVertexData,
        CmdSetVertexData,        CmdEnd,                  CmdSetRenderState, CmdSetRenderState,
        CmdSetRenderState,       CmdSetTextureStageState, CmdSetTextureStageState};
    ASSERT_EQ(opcodes, expected);
    // Reads the first n 32-bit words of command i's payload in order.
    auto words = [&](size_t i, size_t n) {
        auto p = log[i].payload();
        std::vector<uint32_t> w;
        for (size_t k = 0; k < n; ++k) w.push_back(p.word());
        return w;
    };
    // The same stage state words appear again at commands 21 and 22, after the quad.
    EXPECT_EQ(words(0, 3), (std::vector<uint32_t>{0, 4, 2}));
    EXPECT_EQ(words(1, 3), (std::vector<uint32_t>{0, 3, 2}));
    // Render state 160 goes to 1 here and back to 0 at command 20. Render state 64 goes to 0 here
    // and back to 1 at command 19.
    EXPECT_EQ(words(2, 2), (std::vector<uint32_t>{160, 1}));
    EXPECT_EQ(words(3, 2), (std::vector<uint32_t>{64, 0}));
    {
        // The texture command binds stage 0 to the device texture behind movieTexture.
        auto p = log[5].payload();
        EXPECT_EQ(p.word(), 0u);
        EXPECT_EQ(p.ptr<void>(), deviceTextureOf(movieTexture));
    }
    EXPECT_EQ(words(7, 1), (std::vector<uint32_t>{8}));
    {
        // The constant is written to register 2.
        auto p = log[8].payload();
        EXPECT_EQ(p.word(), 2u);
        EXPECT_FLOAT_EQ(p.f32(), 0.25f);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p.f32(), 0.5f);
    }
    // (u, v) then (x, y, 400, 1) for the four corners.
    const float corners[4][4] = {{0, 0, -427, -320.25f}, {1, 0, 427, -320.25f},
                                 {1, 1, 427, 320.25f},   {0, 1, -427, 320.25f}};
    // Commands 9 + 2k carry the corner's (u, v) in register 1. Commands 10 + 2k carry its position
    // in register 0. The corners run top left, top right, bottom right, bottom left.
    for (int k = 0; k < 4; ++k) {
        auto uv = log[size_t(9 + 2 * k)].payload();
        EXPECT_EQ(uv.word(), 1u);
        EXPECT_FLOAT_EQ(uv.f32(), corners[k][0]);
        EXPECT_FLOAT_EQ(uv.f32(), corners[k][1]);
        auto xy = log[size_t(10 + 2 * k)].payload();
        EXPECT_EQ(xy.word(), 0u);
        EXPECT_FLOAT_EQ(xy.f32(), corners[k][2]);
        EXPECT_FLOAT_EQ(xy.f32(), corners[k][3]);
        EXPECT_FLOAT_EQ(xy.f32(), 400.0f);
        EXPECT_FLOAT_EQ(xy.f32(), 1.0f);
    }
    // Render state 59 is only written after the quad, to 0.
    EXPECT_EQ(words(18, 2), (std::vector<uint32_t>{59, 0}));
    EXPECT_EQ(words(19, 2), (std::vector<uint32_t>{64, 1}));
    EXPECT_EQ(words(20, 2), (std::vector<uint32_t>{160, 0}));
    EXPECT_EQ(words(21, 3), (std::vector<uint32_t>{0, 4, 2}));
    EXPECT_EQ(words(22, 3), (std::vector<uint32_t>{0, 3, 2}));
}

// With fill on, the quad is 854 wide and its height keeps the movie's shape. For 640 x 480 that
// gives 854 x 480 / 640 = 640.5, so half is 320.25. With fill off, the movie's own size is kept.
// The 1920 x 1080 window gives the same quad as 854 x 480, so the result does not follow the
// window's pixel count.
TEST_F(MoviePlayer, TheQuadFillsTheWidthOrKeepsTheMovieSize) {
    struct Case {
        int32_t windowWidth, windowHeight, width, height;
        uint8_t fill, offset;
        MovieQuad expected;
    };
    // Offset examples: a 640 x 240 fill quad is 240 high on a 480 screen. It moves down by (480 -
    // 240) / 2 = 120, so it runs from 0 to 240. A 640.5-high quad gives (480 - 640.5) / 2 =
    // -80.25, so it moves up by 80.25.
    const Case cases[] = {
        {854, 480, 640, 480, 1, 0, {-427, -320.25f, 427, 320.25f}},
        {854, 480, 640, 480, 0, 0, {-320, -240, 320, 240}},
        {640, 480, 640, 480, 1, 0, {-320, -240, 320, 240}},
        {1920, 1080, 320, 240, 1, 0, {-427, -320.25f, 427, 320.25f}},
        // A wide picture moved down by half the height left over.
        {640, 480, 640, 240, 1, 1, {-320, 0, 320, 240}},
        {854, 480, 640, 480, 1, 1, {-427, -320.25f - 80.25f, 427, 320.25f - 80.25f}},
    };
    // The window size and the movie size are changed directly. They are restored or zeroed after
    // the loop, so later tests see no stale values.
    PlatformWindow* window = PlatformWindow::s_pInstance;
    const int32_t saved[2] = {window->windowWidth, window->windowHeight};
    for (const Case& c : cases) {
        window->windowWidth = c.windowWidth;
        window->windowHeight = c.windowHeight;
        movieWidth = c.width;
        movieHeight = c.height;
        currentMovie.fillWidth = c.fill;
        currentMovie.verticalOffset = c.offset;
        const MovieQuad q = movieQuad();
        const std::string what = std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight) +
                                 " fill " + std::to_string(c.fill) + " offset " + std::to_string(c.offset);
        EXPECT_FLOAT_EQ(q.left, c.expected.left) << what;
        EXPECT_FLOAT_EQ(q.top, c.expected.top) << what;
        EXPECT_FLOAT_EQ(q.right, c.expected.right) << what;
        EXPECT_FLOAT_EQ(q.bottom, c.expected.bottom) << what;
    }
    window->windowWidth = saved[0];
    window->windowHeight = saved[1];
    movieWidth = movieHeight = 0;
}

// The menu movie plays from the menu lump with fill on and no loop. The stale file name in
// nextMovie is cleared, so nothing is queued after it.
TEST_F(MoviePlayer, TheMenuMovieComesFromTheMenuLumpFillingTheWidth) {
    writeMenuLump({{"empty.xmv", movie(8)}});
    nextMovie.fileName = "stale.xmv";
    playMenuMovie(7, "empty.xmv");
    EXPECT_STREQ(currentMovie.lumpName, "mainmenu.lmp");
    EXPECT_EQ(currentMovie.fillWidth, 1);
    EXPECT_EQ(currentMovie.loop, 0);
    EXPECT_EQ(nextMovie.fileName, nullptr);
    ASSERT_NE(movieDecoder, nullptr);
    EXPECT_EQ(movieWidth, 64);
}

// A movie that cannot be opened, or gives no frame, ends before its first frame: then a
// queued lump movie is tried and a looping one is not opened again.
struct Unplayable {
    // The case name is used for the trace and, with spaces made underscores, for the test name.
    const char* name;
    // True when the movie is an entry in the menu lump, false when it is a file.
    bool lump;
    bool opens;                 // the decoder takes it, but no frame comes
    std::vector<uint8_t> bytes; // empty: nothing written
};

// The parameter is an index into unplayables().
class MovieThatCannotPlay : public MoviePlayer, public ::testing::WithParamInterface<int> {};

// Each case alters a copy of w, so every change starts from the same 12-frame 64 x 48 movie. Only
// the case whose first length runs past the entry still opens.
std::vector<Unplayable> unplayables() {
    const auto whole = MovieTest::movie(12);
    XmvWriter w(testsupport::encodePatternMovie(64, 48, 12));
    return {
        {"missing file", false, false, {}},
        {"missing entry", true, false, {}},
        {"truncated file", false, false, std::vector<uint8_t>(whole.begin(), whole.begin() + 40)},
        {"entry cut in its header", true, false, XmvWriter(w).truncate(30).build()},
        {"first length past the entry", true, true, XmvWriter(w).truncate(60).build()},
        {"zero size", false, false, XmvWriter(w).headerSize(0, 0).build()},
        {"zero size in the lump", true, false, XmvWriter(w).headerSize(0, 0).build()},
        {"too large", false, false, XmvWriter(w).headerSize(5000, 48).build()},
    };
}

TEST_P(MovieThatCannotPlay, EndsBeforeItsFirstFrameAndTriesTheQueuedMovie) {
    const Unplayable u = unplayables()[size_t(GetParam())];
    SCOPED_TRACE(u.name);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries = {{"next.xmv", movie(4)}};
    // Bad bytes go into the lump beside next.xmv or into a file. With no bytes, the entry or file
    // is simply absent.
    if (u.lump && !u.bytes.empty()) entries.push_back({"bad.xmv", u.bytes});
    writeMenuLump(entries);
    if (!u.lump && !u.bytes.empty()) writeMovie("bad.xmv", u.bytes);
    // Each case runs once with nothing queued and once with a lump movie queued.
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "alone");
        currentMovie = MovieDesc{};
        if (u.lump) {
            currentMovie.lumpName = "mainmenu.lmp";
            currentMovie.entryName = "bad.xmv";
        } else {
            currentMovie.fileName = "bad.xmv";
        }
        currentMovie.loop = 1; // not opened again at its end
        nextMovie = MovieDesc{};
        if (queued) {
            nextMovie.lumpName = "mainmenu.lmp";
            nextMovie.entryName = "next.xmv";
        }
        const int32_t freeBefore = freeHandles();
        openMovie();
        EXPECT_EQ(movieDecoder != nullptr, u.opens);
        EXPECT_EQ(movieTexture != nullptr, u.opens);
        // A failed open must give back every handle it took. A decoder that opened holds its
        // handles until closed below.
        if (!u.opens) {
            EXPECT_EQ(freeHandles(), freeBefore);
        }
        // The first update skips the bad movie and starts next.xmv in the same call, returning 0
        // with no finish.
        if (queued) {
            EXPECT_EQ(updateMovie(), 0);
            EXPECT_STREQ(currentMovie.entryName, "next.xmv");
            EXPECT_NE(movieDecoder, nullptr);
            EXPECT_EQ(movieWidth, 64);
            EXPECT_EQ(movieFinished, 0);
        } else {
            // Nothing queued: the first update ends the movie without drawing, and it stays ended
            // on the next call.
            const auto log = logOf([] { EXPECT_EQ(updateMovie(), 1); });
            for (const auto& c : log) EXPECT_NE(c.opcode, CmdBegin) << "nothing is drawn";
            EXPECT_EQ(movieFinished, 1);
            EXPECT_EQ(updateMovie(), 1);
        }
        // Both are released on each pass, so the second pass starts with no decoder or texture.
        closeMovieDecoder();
        releaseMovieTextures();
    }
}

// Names are built from the case names, with spaces replaced, because gtest parameter names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MovieThatCannotPlay, ::testing::Range(0, int(unplayables().size())),
                         [](const auto& info) {
                             std::string name = unplayables()[size_t(info.param)].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// A file movie's sound plays through its DirectSound stream while frames decode.
class MovieSound : public MovieTest {
protected:
    // The loopback device and the sound system are set up before the test opens a movie. TearDown
    // closes the decoder before shutting down the sound system, so the movie's stream goes first.
    void SetUp() override {
        MovieTest::SetUp();
        audio = std::make_unique<testsupport::LoopbackAudio>(48000);
        initSoundSystem();
        ASSERT_TRUE(audio->open());
    }
    void TearDown() override {
        closeMovieDecoder();
        shutdownSoundSystem();
        audio.reset();
        MovieTest::TearDown();
    }
    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

TEST_F(MovieSound, AFileMoviesToneRendersWhileFramesDecode) {
    const int frames = 60;
    XmvWriter w(testsupport::encodePatternMovie(32, 32, frames));
    // Mono 16-bit at 22050 Hz, lasting 22050 x 60 / 30 = 44100 samples (two seconds), a 1000 Hz
    // sine of amplitude 12000.
    w.pcmSound(1, 22050, testsupport::sineSamples16(1000.0, 22050, 22050 * frames / 30, 12000, 1));
    writeMovie("tone.xmv", w.build());
    fileMovie(currentMovie, "tone.xmv");
    const int streamsBefore = liveSoundStreamCount();
    openMovie();
    ASSERT_NE(movieDecoder, nullptr);
    // Opening a file movie with sound adds exactly one live stream.
    ASSERT_EQ(liveSoundStreamCount(), streamsBefore + 1);
    int calls = 0;
    // The 1000-call bound stops the loop if the movie never ends. Each call is followed by a sound
    // update and one rendered game frame.
    while (updateMovie() == 0 && calls < 1000) {
        ++calls;
        updateSound();
        audio->renderGameFrame();
    }
    // 60 frames at two calls each is 120 calls before updateMovie returns nonzero.
    EXPECT_EQ(calls, frames * 2);
    // The packets played have been completed by the sound update.
    for (int i = 0; i < 30; ++i) {
        updateSound();
        audio->renderGameFrame();
    }
    const auto& s = audio->samples();
    // At 48000 Hz the window starts at 12000 frames and is 24000 frames long.
    const size_t start = audio->rate() / 4; // past the stream's start
    const size_t count = audio->rate() / 2;
    ASSERT_GT(audio->frames(), start + count);
    EXPECT_GT(testsupport::channelRms(s, start, count, 0), 1000.0);
    // The tone must be heard (RMS over 1000) at 1000 Hz within 10.
    EXPECT_NEAR(testsupport::channelFrequency(s, start, count, 0, audio->rate()), 1000.0, 10.0);
    closeMovieDecoder();
    // Closing the decoder removes the movie's stream.
    EXPECT_EQ(liveSoundStreamCount(), streamsBefore);
}

TEST_F(MovieSound, LumpMoviesPlaySilent) {
    XmvWriter w(testsupport::encodePatternMovie(32, 32, 8));
    w.pcmSound(1, 22050, testsupport::sineSamples16(1000.0, 22050, 22050 * 8 / 30, 12000, 1));
    writeMenuLump({{"tone.xmv", w.build()}});
    const int streamsBefore = liveSoundStreamCount();
    playMenuMovie(0, "tone.xmv");
    ASSERT_NE(movieDecoder, nullptr);
    // A lump movie opens no sound stream even though its data has sound.
    EXPECT_EQ(liveSoundStreamCount(), streamsBefore);
    int calls = 0;
    while (updateMovie() == 0 && calls < 100) ++calls;
    EXPECT_EQ(calls, 16);
}

} // namespace
