/*
 * Assembles a console movie from encoded WMV2 frames and optional sound tracks. addTrack pads each
 * track to whole blocks and divides its bytes among frames; packets() groups frames and packs each
 * packet's video words and matching track slices, leaving the next-length word 0; build() patches
 * those words from the computed lengths and overrides and prefixes the header and track records.
 * addTrack sizes tracks from the frame count and deltaMs_, so frameDeltaMs must come before any
 * sound call.
 */
#include "tests/support/xmv_writer.h"

#include "tests/support/byte_writer.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace testsupport {
namespace {

constexpr size_t kHeaderBytes = 36;
constexpr size_t kTrackBytes = 12;
constexpr size_t kBlockBytes = 36;

// Extradata shorter than four bytes gives 0, and so a flags word of 0.
uint32_t be32(const std::vector<uint8_t>& b) {
    if (b.size() < 4) return 0;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The container's flags word from libavcodec's WMV2 extradata: flags at bits 15-10 go to
// bits 0-5 in reverse order, the slice code at bits 9-7 to bits 6-8.
uint32_t flagsWord(const std::vector<uint8_t>& extradata) {
    const uint32_t e = be32(extradata);
    uint32_t w = 0;
    // Example: e = 0x8000 (bit 15) gives w = 1; bit 10 would give bit 5.
    for (int k = 0; k < 6; ++k) w |= ((e >> (15 - k)) & 1u) << k;
    return w | ((e >> 7) & 7u) << 6;
}

// The bitstream as little-endian words: every 4 bytes reversed, padded to 4.
std::vector<uint8_t> swappedBitstream(const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> b = packet;
    while (b.size() % 4) b.push_back(0);
    // Example: bytes 01 02 03 04 05 become 04 03 02 01 00 00 00 05.
    for (size_t i = 0; i < b.size(); i += 4) std::swap(b[i], b[i + 3]), std::swap(b[i + 1], b[i + 2]);
    return b;
}

} // namespace

XmvWriter::XmvWriter(EncodedVideo video) : video_(std::move(video)) {}

XmvWriter& XmvWriter::framesPerPacket(int n) {
    // Eight bits from bit 23 hold the frame count in the video word, so a packet holds at most 255
    // frames.
    framesPerPacket_ = std::clamp(n, 1, 255);
    return *this;
}

XmvWriter& XmvWriter::frameDeltaMs(uint32_t ms) {
    deltaMs_ = ms;
    return *this;
}

void XmvWriter::addTrack(uint16_t tag, int channels, uint32_t rate,
                         const std::vector<int16_t>& samples) {
    Track t{tag, uint16_t(channels), rate, {}, {}, {}};
    // Sample frames per 36-byte block per channel: 65 for ADPCM (header frame plus 64 codes), 18
    // for 16-bit PCM.
    const size_t perBlock = tag == kXmvSoundAdpcm ? 65 : kBlockBytes / 2;
    const double perFrame = double(rate) * double(deltaMs_) / 1000.0;
    size_t blocksBefore = 0;
    for (int i = 0; i < frameCount(); ++i) {
        // Cumulative blocks due by the end of frame i, rounded up. Example: 22050 Hz, 33 ms, PCM
        // gives 727.65 samples a frame; frame 0 needs ceil(40.43) = 41 blocks, frame 1 ceil(80.85)
        // = 81, so 40 more.
        const size_t blocks = size_t(std::ceil(double(i + 1) * perFrame / double(perBlock)));
        t.frameBytes.push_back(uint32_t((blocks - blocksBefore) * kBlockBytes * size_t(channels)));
        blocksBefore = blocks;
    }
    t.pcm = samples;
    // Exactly the blocks handed to frames, so the ADPCM encoder yields exactly that many blocks.
    t.pcm.resize(blocksBefore * perBlock * size_t(channels), 0);
    if (tag == kXmvSoundAdpcm) {
        t.bytes = encodeXboxAdpcm(t.pcm, channels);
    } else {
        t.bytes.resize(t.pcm.size() * 2);
        for (size_t i = 0; i < t.pcm.size(); ++i) {
            t.bytes[2 * i] = uint8_t(uint16_t(t.pcm[i]));
            t.bytes[2 * i + 1] = uint8_t(uint16_t(t.pcm[i]) >> 8);
        }
    }
    tracks_.push_back(std::move(t));
}

XmvWriter& XmvWriter::pcmSound(int channels, uint32_t rate, const std::vector<int16_t>& samples) {
    addTrack(kXmvSoundPcm, channels, rate, samples);
    return *this;
}

XmvWriter& XmvWriter::adpcmSound(int channels, uint32_t rate,
                                 const std::vector<int16_t>& samples) {
    addTrack(kXmvSoundAdpcm, channels, rate, samples);
    return *this;
}

XmvWriter& XmvWriter::nextLength(int index, uint32_t value) {
    lengthOverrides_.emplace_back(index, value);
    return *this;
}

XmvWriter& XmvWriter::headerSize(uint32_t width, uint32_t height) {
    headerSize_ = std::make_pair(width, height);
    return *this;
}

size_t XmvWriter::soundFrames(int track) const {
    const Track& t = tracks_[size_t(track)];
    // A channel count of 0 gives 0 frames instead of dividing by zero.
    return t.channels ? t.pcm.size() / t.channels : 0;
}

// Every packet's bytes with its next-length word still 0.
std::vector<std::vector<uint8_t>> XmvWriter::packets() const {
    std::vector<std::vector<uint8_t>> out;
    // Read offset into each track's bytes, advanced packet by packet so slices follow on.
    std::vector<size_t> soundAt(tracks_.size(), 0);
    const int frames = frameCount();
    for (int first = 0; first < frames; first += framesPerPacket_) {
        const int last = std::min(frames, first + framesPerPacket_);
        ByteWriter video;
        // Only the first packet, and only when extradata exists, leads with a flags word.
        const bool flags = first == 0 && !video_.extradata.empty();
        if (flags) video.u32(flagsWord(video_.extradata));
        for (int f = first; f < last; ++f) {
            const std::vector<uint8_t> bits = swappedBitstream(video_.packets[size_t(f)]);
            // The first frame has delta 0.
            const uint32_t delta = f == 0 ? 0 : deltaMs_;
            video.u32(uint32_t(bits.size() / 4 - 1) | delta << 17);
            video.bytes(bits);
        }
        ByteWriter p;
        // Placeholder for the next-length word, filled in by build().
        p.u32(0);
        p.u32((uint32_t(video.size() + 4 * tracks_.size()) & 0x7FFFFF) |
              uint32_t(last - first) << 23 | (flags ? 0x80000000u : 0));
        p.u32(0);
        std::vector<std::pair<size_t, size_t>> sound;
        for (size_t t = 0; t < tracks_.size(); ++t) {
            size_t bytes = 0;
            for (int f = first; f < last; ++f) bytes += tracks_[t].frameBytes[size_t(f)];
            p.u32(uint32_t(bytes) & 0x7FFFFF);
            sound.emplace_back(soundAt[t], bytes);
            soundAt[t] += bytes;
        }
        p.bytes(video.data());
        for (size_t t = 0; t < tracks_.size(); ++t)
            p.bytes(tracks_[t].bytes.data() + sound[t].first, sound[t].second);
        out.push_back(p.take());
    }
    return out;
}

std::vector<uint32_t> XmvWriter::packetLengths() const {
    std::vector<uint32_t> lengths;
    for (const auto& p : packets()) lengths.push_back(uint32_t(p.size()));
    // The walker counts the header with the first packet: 36 bytes plus 12 per track record.
    if (!lengths.empty()) lengths[0] += uint32_t(kHeaderBytes + kTrackBytes * tracks_.size());
    return lengths;
}

std::vector<uint8_t> XmvWriter::build() const {
    std::vector<std::vector<uint8_t>> body = packets();
    const std::vector<uint32_t> lengths = packetLengths();
    std::vector<uint32_t> next(body.size(), 0); // next[i]: the length naming packet i + 1
    // The last packet keeps 0, which ends the movie.
    for (size_t i = 0; i + 1 < body.size(); ++i) next[i] = lengths[i + 1];
    // Index counts the packet named, from 1; values outside 1 to the packet count are ignored and
    // a later override of the same index wins.
    for (auto [index, value] : lengthOverrides_)
        if (index >= 1 && size_t(index) <= next.size()) next[size_t(index) - 1] = value;
    // Stores each next-length little-endian over the first word packets() left 0.
    for (size_t i = 0; i < body.size(); ++i)
        for (int k = 0; k < 4; ++k) body[i][size_t(k)] = uint8_t(next[i] >> (8 * k));

    ByteWriter w;
    // The header repeats the length naming packet 1, as the first packet's own first word does.
    w.u32(next.empty() ? 0 : next[0]);
    // With no frames the header alone forms the first entry and the largest length is 0.
    w.u32(lengths.empty() ? uint32_t(kHeaderBytes) : lengths[0]);
    w.u32(lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end()));
    w.text("xobX");
    w.u32(4);
    w.u32(headerSize_ ? headerSize_->first : uint32_t(video_.width));
    w.u32(headerSize_ ? headerSize_->second : uint32_t(video_.height));
    w.u32(uint32_t(frameCount()) * deltaMs_);
    w.u16(uint16_t(tracks_.size()));
    w.u16(0);
    for (const Track& t : tracks_) {
        w.u16(t.tag);
        w.u16(t.channels);
        w.u32(t.rate);
        w.u16(t.tag == kXmvSoundAdpcm ? 4 : 16);
        w.u16(0);
    }
    for (const auto& p : body) w.bytes(p);
    std::vector<uint8_t> out = w.take();
    // Only ever shortens; a limit at or past the size leaves the bytes whole.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

std::vector<uint8_t> patternXmv(int width, int height, int count) {
    return XmvWriter(encodePatternMovie(width, height, count)).build();
}

} // namespace testsupport
