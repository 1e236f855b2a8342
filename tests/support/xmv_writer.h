#pragma once
// Console movies (".xmv"): a header, then packets of several frames each, every frame a
// WMV2 picture with a slice of each sound track.
//
// Header (little-endian): next packet's length; header + first packet length; largest
// packet length; "xobX"; version 4; width; height; duration in ms; u16 track count, u16 0;
// per track {u16 format tag, u16 channels, u32 rate, u16 bits, u16 flags}. The first packet
// follows at once. Packet: next packet's length (0 ends the movie); video word = video bytes
// + 4 per track (bits 0-22) | frame count << 23 | 1 << 31 when a flags word leads the video
// data (first packet); a 0 word; per track its sound byte count; then [flags word] and the
// frames, each a word (size / 4 - 1) | (ms since the previous frame << 17) followed by the
// bitstream as little-endian 32-bit words (every 4 encoder bytes reversed, padded to 4);
// then each track's sound, whole 36 x channels byte blocks per frame.
//
// Walked as a lump entry, the header belongs to the first packet: each packet's first word
// is the next packet's length and the first packet's length is its second word.
#include "tests/support/movie_pictures.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

inline constexpr uint16_t kXmvSoundPcm = 1;
inline constexpr uint16_t kXmvSoundAdpcm = 0x69;

class XmvWriter {
public:
    explicit XmvWriter(EncodedVideo video);

    XmvWriter& framesPerPacket(int n);
    // Milliseconds from one frame to the next (33 by default).
    XmvWriter& frameDeltaMs(uint32_t ms);
    // A sound track from interleaved 16-bit samples, cut or padded with silence to the
    // movie's length in whole blocks (PCM: 18 frames of samples a 36-byte block per channel;
    // Xbox ADPCM: 65). Tracks are written in the order added.
    XmvWriter& pcmSound(int channels, uint32_t rate, const std::vector<int16_t>& samples);
    XmvWriter& adpcmSound(int channels, uint32_t rate, const std::vector<int16_t>& samples);

    // Knobs for the damage tests.
    // The length word that names packet `index` (1 the second; the header and the first
    // packet carry the one naming packet 1): a length past the end, or 0 to end early.
    XmvWriter& nextLength(int index, uint32_t value);
    // The header's picture size (0 x 0).
    XmvWriter& headerSize(uint32_t width, uint32_t height);
    // Cuts the built bytes to n.
    XmvWriter& truncate(size_t n) { truncate_ = n; return *this; }

    std::vector<uint8_t> build() const;

    // Per track: the interleaved samples written (padding included), as the decoder must
    // give them back (for ADPCM the encoder's input, which decodes close to it).
    const std::vector<int16_t>& soundWritten(int track) const { return tracks_[size_t(track)].pcm; }
    // Frames of samples written per channel of a track.
    size_t soundFrames(int track) const;
    int frameCount() const { return int(video_.packets.size()); }
    // Packet lengths as a lump walker sees them (the first including the header).
    std::vector<uint32_t> packetLengths() const;

private:
    struct Track {
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
        std::vector<int16_t> pcm;        // padded to whole blocks
        std::vector<uint8_t> bytes;      // what the file holds
        std::vector<uint32_t> frameBytes; // per frame
    };
    void addTrack(uint16_t tag, int channels, uint32_t rate, const std::vector<int16_t>& samples);
    std::vector<std::vector<uint8_t>> packets() const;

    EncodedVideo video_;
    int framesPerPacket_ = 4;
    uint32_t deltaMs_ = 33;
    std::vector<Track> tracks_;
    std::vector<std::pair<int, uint32_t>> lengthOverrides_;
    std::optional<std::pair<uint32_t, uint32_t>> headerSize_;
    std::optional<size_t> truncate_;
};

// A writer movie of `count` pattern pictures, 4 frames a packet.
std::vector<uint8_t> patternXmv(int width, int height, int count);

} // namespace testsupport
