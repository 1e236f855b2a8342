// The movie decoder over FFmpeg on writer movies: pictures against libavcodec's own decode of
// the encoder's packets, the sound handed over, sources with and without seeking, and
// damaged data.
#include "port/xmv/retained_stream.h"
#include "port/xmv/xmv_decoder.h"
#include "tests/support/memory_movie_source.h"
#include "tests/support/movie_pictures.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xmv_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::MemoryMovieSource;
using testsupport::XmvWriter;

// Sound gathered across every call of the audio callback; calls counts those calls.
struct Submitted {
    std::vector<int16_t> samples;
    int calls = 0;
};

// Appends bytes/2 sixteen-bit samples; an odd last byte is dropped. For example, 4410 bytes gives
// 2205 samples.
void collect(void* stream, const void* data, uint32_t bytes) {
    auto* s = static_cast<Submitted*>(stream);
    ++s->calls;
    const size_t at = s->samples.size();
    s->samples.resize(at + bytes / 2);
    std::memcpy(s->samples.data() + at, data, bytes / 2 * 2);
}
// Stub clock and state callbacks: time always reads 0 and the stream always counts as playing.
float noTime(void*) { return 0.0f; }
int32_t playing(void*) { return 1; }

// A decoder over the bytes, with or without the seek callback; closed at the end.
class Movie {
public:
    // created_ keeps the create status. Without seeking a null seek callback is passed, so the
    // decoder can only read front to back.
    Movie(std::vector<uint8_t> bytes, bool seekable) {
        source_.bytes = std::move(bytes);
        created_ = XMVCreateDecoder(&decoder_, MemoryMovieSource::read,
                                    seekable ? MemoryMovieSource::seek : nullptr, &source_);
    }
    ~Movie() { close(); }
    // Checks that the decoder hands back the source and stream it was given; stream is null when
    // sound was never enabled. Clearing decoder_ makes the destructor do nothing after an explicit
    // close.
    void close() {
        if (!decoder_) return;
        void* source = nullptr;
        void* stream = nullptr;
        XMVCloseDecoder(decoder_, &source, &stream);
        EXPECT_EQ(source, &source_);
        EXPECT_EQ(stream, enabled_ ? &sound : nullptr);
        decoder_ = nullptr;
    }
    bool ok() const { return created_ == 0 && decoder_ != nullptr; }
    int32_t status() const { return created_; }
    XMVDecoder* get() const { return decoder_; }
    void enableSound() {
        // collect receives &sound as its stream pointer, so samples land in the public sound
        // member.
        XMVEnableAudioStream(decoder_, 0, 0, collect, noTime, playing, &sound);
        enabled_ = true;
    }
    // Every frame until the decoder reports the end (at most `limit`).
    std::vector<std::vector<uint8_t>> frames(int limit = 1000) {
        uint32_t w = 0, h = 0;
        XMVGetVideoDescriptor(decoder_, &w, &h, nullptr, nullptr);
        std::vector<std::vector<uint8_t>> out;
        while (int(out.size()) < limit) {
            // Prefilled with 0xCD so bytes the decoder skips are visible. The pitch is 4 bytes per
            // pixel: a 64x48 picture takes 12288 bytes.
            std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xCD);
            if (XMVGetNextFrame(decoder_, pixels.data(), int32_t(w * 4)) != 0) break;
            out.push_back(std::move(pixels));
        }
        return out;
    }

    MemoryMovieSource source_;
    Submitted sound;

private:
    XMVDecoder* decoder_ = nullptr;
    int32_t created_ = -1;
    bool enabled_ = false;
};

const testsupport::EncodedVideo& twelveFrames() {
    // Encoded once and shared by every test: 64x48, 12 frames.
    static const testsupport::EncodedVideo video = testsupport::encodePatternMovie(64, 48, 12);
    return video;
}

std::vector<int16_t> tone(uint32_t rate, int channels) {
    // A 1000 Hz sine at amplitude 12000 with a count of rate*12/30, which is 8820 at 22050.
    return testsupport::sineSamples16(1000.0, rate, rate * 12 / 30, 12000, uint16_t(channels));
}

TEST(XmvDecoder, FileRoundTripGivesTheEncodersPicturesAndEverySample) {
    const auto& video = twelveFrames();
    ASSERT_EQ(video.packets.size(), 12u);
    XmvWriter writer(video);
    // Four pictures per packet, so the 12 frames fill three packets.
    writer.framesPerPacket(4).pcmSound(1, 22050, tone(22050, 1));
    Movie movie(writer.build(), true);
    ASSERT_TRUE(movie.ok());

    uint32_t w = 0, h = 0, channels = 0, rate = 0, bits = 0;
    XMVGetVideoDescriptor(movie.get(), &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    ASSERT_NE(XMVGetAudioDescriptor(movie.get(), &channels, &rate, &bits), 0);
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 16u);
    movie.enableSound();

    const auto reference = testsupport::referencePictures(video);
    ASSERT_EQ(reference.size(), 12u);
    const auto frames = movie.frames();
    ASSERT_EQ(frames.size(), 12u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], reference[i]) << "frame " << i;
    // After the last frame the end is reported again and again.
    std::vector<uint8_t> pixels(64 * 48 * 4);
    EXPECT_NE(XMVGetNextFrame(movie.get(), pixels.data(), 64 * 4), 0);
    EXPECT_NE(XMVGetNextFrame(movie.get(), pixels.data(), 64 * 4), 0);
    // Every sample written comes out in order, and a seeks count above zero shows the seek
    // callback was used.
    EXPECT_EQ(movie.sound.samples, writer.soundWritten(0));
    EXPECT_GT(movie.source_.seeks, 0);
}

TEST(XmvDecoder, AdpcmSoundGives65SamplesPerBlock) {
    XmvWriter writer(twelveFrames());
    writer.adpcmSound(1, 22050, tone(22050, 1));
    Movie movie(writer.build(), true);
    ASSERT_TRUE(movie.ok());
    movie.enableSound();
    EXPECT_EQ(movie.frames().size(), 12u);
    ASSERT_EQ(movie.sound.samples.size(), writer.soundFrames(0));
    // Each ADPCM block decodes to 65 samples, so the total is a whole number of blocks.
    EXPECT_EQ(writer.soundFrames(0) % 65, 0u);
    // Close to what was encoded.
    const auto& written = writer.soundWritten(0);
    double error = 0;
    for (size_t i = 0; i < written.size(); ++i)
        error += std::abs(double(movie.sound.samples[i]) - double(written[i]));
    // Mean absolute difference below 400 against an amplitude of 12000 means close, not exact.
    EXPECT_LT(error / double(written.size()), 400.0);
}

TEST(XmvDecoder, MoreThanTwoChannelsAreMixedToStereo) {
    XmvWriter writer(twelveFrames());
    writer.pcmSound(4, 22050, tone(22050, 4));
    Movie movie(writer.build(), true);
    ASSERT_TRUE(movie.ok());
    uint32_t channels = 0;
    ASSERT_NE(XMVGetAudioDescriptor(movie.get(), &channels, nullptr, nullptr), 0);
    EXPECT_EQ(channels, 2u);
    movie.enableSound();
    EXPECT_EQ(movie.frames().size(), 12u);
    // Four written channels arrive as two, so there are twice as many samples as sample frames.
    EXPECT_EQ(movie.sound.samples.size(), writer.soundFrames(0) * 2);
}

TEST(XmvDecoder, SoundBeforeEnablingIsDropped) {
    XmvWriter writer(twelveFrames());
    writer.pcmSound(1, 22050, tone(22050, 1));
    Movie movie(writer.build(), true);
    ASSERT_TRUE(movie.ok());
    std::vector<uint8_t> pixels(64 * 48 * 4);
    // Six of the twelve frames are taken with no sound enabled; their sound is lost, so fewer
    // samples than written arrive, but more than none.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(XMVGetNextFrame(movie.get(), pixels.data(), 64 * 4), 0);
    movie.enableSound();
    EXPECT_EQ(movie.frames().size(), 6u);
    EXPECT_GT(movie.sound.samples.size(), 0u);
    EXPECT_LT(movie.sound.samples.size(), writer.soundFrames(0));
}

// Lump movies are read once, front to back: every frame still comes out, with sound when it
// is enabled, whatever the packing.
class XmvWithoutSeek : public ::testing::TestWithParam<int> {};

// The parameter is pictures per packet. 5 does not divide 12, so the last packet holds only two.
TEST_P(XmvWithoutSeek, GivesEveryFrameAndSample) {
    const auto& video = twelveFrames();
    XmvWriter writer(video);
    writer.framesPerPacket(GetParam()).pcmSound(1, 22050, tone(22050, 1));
    Movie movie(writer.build(), false);
    ASSERT_TRUE(movie.ok());
    movie.enableSound();
    const auto reference = testsupport::referencePictures(video);
    const auto frames = movie.frames();
    ASSERT_EQ(frames.size(), 12u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], reference[i]) << "frame " << i;
    EXPECT_EQ(movie.sound.samples, writer.soundWritten(0));
    // Zero seeks shows the whole movie was read in one pass.
    EXPECT_EQ(movie.source_.seeks, 0);
}

INSTANTIATE_TEST_SUITE_P(FramesPerPacket, XmvWithoutSeek, ::testing::Values(1, 4, 5, 12),
                         ::testing::PrintToStringParamName());

TEST(XmvDecoder, RowsNeverGetMoreThanTheirPitchOrWidth) {
    Movie movie(testsupport::patternXmv(64, 48, 12), true);
    ASSERT_TRUE(movie.ok());
    const auto reference = testsupport::referencePictures(twelveFrames());
    // A wider pitch leaves the bytes after each row alone.
    std::vector<uint8_t> wide(size_t(300) * 48, 0xCD);
    ASSERT_EQ(XMVGetNextFrame(movie.get(), wide.data(), 300), 0);
    for (int y = 0; y < 48; ++y) {
        EXPECT_EQ(0, std::memcmp(wide.data() + y * 300, reference[0].data() + y * 256, 256));
        for (int x = 256; x < 300; ++x) ASSERT_EQ(wide[size_t(y * 300 + x)], 0xCD);
    }
    // A narrower pitch writes only that much of each row (the buffer is exactly that big).
    std::vector<uint8_t> narrow(size_t(100) * 48);
    ASSERT_EQ(XMVGetNextFrame(movie.get(), narrow.data(), 100), 0);
    for (int y = 0; y < 48; ++y)
        EXPECT_EQ(0, std::memcmp(narrow.data() + y * 100, reference[1].data() + y * 256, 100));
    // No pixels: the frame is used up all the same.
    EXPECT_EQ(XMVGetNextFrame(movie.get(), nullptr, 256), 0);
    std::vector<uint8_t> next(64 * 48 * 4);
    ASSERT_EQ(XMVGetNextFrame(movie.get(), next.data(), 256), 0);
    EXPECT_EQ(next, reference[3]);
}

// Damaged data ends the movie early or refuses it; never a crash or a read outside.
struct Damage {
    const char* name;
    bool seekable;
    // Upper bound on the frames played; damaged data may give fewer.
    int createsAndPlaysAtMost; // -1: the decoder is refused
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name << (d.seekable ? " file" : " lump"); }

class XmvDamage : public ::testing::TestWithParam<Damage> {};

// Each name edits its own copy of the writer set up here. A name not listed gives the whole movie.
std::vector<uint8_t> damaged(const std::string& name) {
    XmvWriter w(twelveFrames());
    w.pcmSound(1, 22050, tone(22050, 1));
    const std::vector<uint8_t> whole = XmvWriter(w).build();
    if (name == "empty") return {};
    if (name == "headerOnly") return XmvWriter(w).truncate(36).build();
    if (name == "halfway") return XmvWriter(w).truncate(whole.size() / 2).build();
    if (name == "lastByteCut") return XmvWriter(w).truncate(whole.size() - 1).build();
    if (name == "lengthPastTheEnd") return XmvWriter(w).nextLength(2, 0x7FFFFFF0u).build();
    if (name == "lengthZero") return XmvWriter(w).nextLength(1, 0).build();
    if (name == "lengthTiny") return XmvWriter(w).nextLength(1, 3).build();
    if (name == "noSize") return XmvWriter(w).headerSize(0, 0).build();
    if (name == "hugeSize") return XmvWriter(w).headerSize(0x7FFFFFF, 0x7FFFFFF).build();
    if (name == "notAMovie") return std::vector<uint8_t>(5000, 0x5A);
    return whole;
}

TEST_P(XmvDamage, EndsOrRefusesCleanly) {
    const Damage& d = GetParam();
    Movie movie(damaged(d.name), d.seekable);
    if (d.createsAndPlaysAtMost < 0) {
        EXPECT_FALSE(movie.ok());
        return;
    }
    // Only the -1 cases demand refusal; for the others, refusing also passes.
    if (!movie.ok()) return; // refusing is also clean
    movie.enableSound();
    uint32_t w = 0, h = 0;
    XMVGetVideoDescriptor(movie.get(), &w, &h, nullptr, nullptr);
    if (w == 0 || h == 0 || w > 4096 || h > 4096) {
        // The caller would not make a texture; frames decode without being written.
        int n = 0;
        while (n < 100 && XMVGetNextFrame(movie.get(), nullptr, 0) == 0) ++n;
        EXPECT_LE(n, d.createsAndPlaysAtMost);
        return;
    }
    // The 100-frame cap keeps a decoder that never reports the end from looping forever.
    EXPECT_LE(int(movie.frames(100).size()), d.createsAndPlaysAtMost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmvDamage,
    ::testing::Values(Damage{"empty", true, -1}, Damage{"empty", false, -1},
                      Damage{"headerOnly", true, 0}, Damage{"headerOnly", false, 0},
                      Damage{"halfway", true, 11}, Damage{"halfway", false, 11},
                      Damage{"lastByteCut", true, 12}, Damage{"lastByteCut", false, 12},
                      Damage{"lengthPastTheEnd", true, 12}, Damage{"lengthPastTheEnd", false, 12},
                      Damage{"lengthZero", true, 4}, Damage{"lengthZero", false, 4},
                      Damage{"lengthTiny", true, 4}, Damage{"lengthTiny", false, 4},
                      Damage{"noSize", true, 12}, Damage{"noSize", false, 12},
                      Damage{"hugeSize", true, 12}, Damage{"hugeSize", false, 12},
                      Damage{"notAMovie", true, -1}, Damage{"notAMovie", false, -1}),
    [](const auto& info) {
        // Names such as halfwayFile and halfwayLump tell the two source kinds apart.
        return std::string(info.param.name) + (info.param.seekable ? "File" : "Lump");
    });

// A picture larger than a texture may be is refused with its own answer before any decoder
// is opened (a declared 8192 x 8192 kept FFmpeg busy for seconds per movie); sizes up to the
// limit are taken, whatever the pictures themselves hold.
struct DeclaredSize {
    uint32_t width, height;
    bool taken;
};

class XmvDeclaredSize : public ::testing::TestWithParam<DeclaredSize> {};

TEST_P(XmvDeclaredSize, LargerThanATextureIsRefused) {
    const DeclaredSize& size = GetParam();
    const auto bytes = XmvWriter(twelveFrames()).headerSize(size.width, size.height).build();
    // The same bytes are tried both with and without the seek callback.
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "file" : "lump");
        Movie movie(bytes, seekable);
        if (size.taken) {
            ASSERT_TRUE(movie.ok());
            uint32_t w = 0, h = 0;
            XMVGetVideoDescriptor(movie.get(), &w, &h, nullptr, nullptr);
            EXPECT_EQ(w, size.width);
            EXPECT_EQ(h, size.height);
        } else {
            // The too-large case has its own status, and no decoder is handed out.
            EXPECT_EQ(movie.status(), kXmvPictureTooLarge);
            EXPECT_EQ(movie.get(), nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmvDeclaredSize,
                         ::testing::Values(DeclaredSize{64, 48, true},
                                           DeclaredSize{kXmvLargestPicture, 48, true},
                                           DeclaredSize{48, kXmvLargestPicture, true},
                                           DeclaredSize{kXmvLargestPicture + 1, 48, false},
                                           DeclaredSize{48, kXmvLargestPicture + 1, false},
                                           DeclaredSize{8192, 8192, false},
                                           DeclaredSize{8192, 24064, false},
                                           DeclaredSize{0x7FFFFFF, 0x7FFFFFF, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(XmvDecoder, NullArgumentsAreRefused) {
    // A non-null starting value shows that a failed create writes null back.
    XMVDecoder* d = reinterpret_cast<XMVDecoder*>(1);
    EXPECT_NE(XMVCreateDecoder(&d, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(XMVCreateDecoder(nullptr, MemoryMovieSource::read, nullptr, nullptr), 0);
    EXPECT_NE(XMVGetNextFrame(nullptr, nullptr, 0), 0);
    // Here 0 means no sound; the frame call, by contrast, returns 0 for success.
    EXPECT_EQ(XMVGetAudioDescriptor(nullptr, nullptr, nullptr, nullptr), 0);
    void* source = &d;
    void* stream = &d;
    // Even with no decoder, the out pointers are cleared.
    XMVCloseDecoder(nullptr, &source, &stream);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(stream, nullptr);
}

// The kept bytes of a source read once: seeks back inside the kept range work, older ones
// fail, and the range stays near the header's largest packet plus the read-ahead.
TEST(RetainedStream, KeepsTheLargestPacketPlusTheReadAhead) {
    MemoryMovieSource source;
    source.bytes.resize(3u << 20);
    // A varying pattern, so a read from the wrong offset fails the memcmp.
    for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = uint8_t(i * 7 + (i >> 9));
    const uint32_t largest = 100000;
    // Bytes 8 to 11 hold 100000, least significant byte first, as the largest packet size.
    for (int k = 0; k < 4; ++k) source.bytes[size_t(8 + k)] = uint8_t(largest >> (8 * k));
    xmv::RetainedStream s(MemoryMovieSource::read, &source, 4096);
    std::vector<uint8_t> buffer(4096);
    // 600 reads of 4096 bytes move the position to 2,457,600.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(s.read(buffer.data(), 4096), 4096);
    const int64_t at = s.position();
    // The bound is 3*100000 + 8192 + 65536 = 373,728 bytes.
    EXPECT_LE(s.keptBytes(), size_t(largest) * 3 + 4096 * 2 + (64u << 10));
    ASSERT_TRUE(s.seek(at - largest));
    ASSERT_EQ(s.read(buffer.data(), 16), 16);
    EXPECT_EQ(0, std::memcmp(buffer.data(), source.bytes.data() + (at - largest), 16));
    // Offset 0 has already been dropped from the kept range, so the seek fails and the position
    // stays where the last read left it.
    EXPECT_FALSE(s.seek(0));
    EXPECT_EQ(s.position(), at - largest + 16);
    // Forward seeks read on; past the end they fail.
    EXPECT_TRUE(s.seek(int64_t(source.bytes.size())));
    EXPECT_EQ(s.read(buffer.data(), 16), 0);
    EXPECT_FALSE(s.seek(int64_t(source.bytes.size()) + 1));
}

TEST(RetainedStream, RetentionIsBounded) {
    // With no size, 1 MiB is kept; a size of 10 is raised to 4096; 200000 is kept as it is; the
    // largest value is capped at 64 MiB.
    EXPECT_EQ(xmv::RetainedStream::retentionFor(0), 1u << 20);
    EXPECT_EQ(xmv::RetainedStream::retentionFor(10), 4096u);
    EXPECT_EQ(xmv::RetainedStream::retentionFor(200000), 200000u);
    EXPECT_EQ(xmv::RetainedStream::retentionFor(0xFFFFFFFFu), 64u << 20);
}

} // namespace
