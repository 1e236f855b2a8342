#pragma once
// A movie read once, front to back, from a source that cannot seek (a lump entry walked
// packet by packet), served to the demuxer with seeks. The xmv demuxer jumps between a
// frame's picture and its sound and back inside one container packet, and the I/O layer
// reads ahead of it, so the recent bytes are kept: the largest packet (the header's word at
// byte 8) plus the I/O buffer. Seeks before the kept bytes, or past the end of the data,
// fail.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xmv {

class RetainedStream {
public:
    using Read = int32_t (*)(void* source, void* buffer, uint32_t count);

    // `readAhead`: the most the reader above may have read beyond its own position.
    RetainedStream(Read read, void* source, uint32_t readAhead);

    // Copies up to count bytes from the position; 0 at the end of the data, -1 when the
    // source failed before anything was copied.
    int32_t read(uint8_t* out, uint32_t count);
    // Moves to an absolute position; false (position unchanged) when it is not reachable.
    bool seek(int64_t position);
    int64_t position() const { return pos_; }
    // Bytes kept at present (tests).
    size_t keptBytes() const { return kept_.size(); }

    // The retention for a header's largest-packet word: that word within limits.
    static uint32_t retentionFor(uint32_t largestPacket);

private:
    // Appends at least one byte from the source; false at its end or on a failure.
    bool fetch();
    void trim();

    Read read_;
    void* source_;
    uint32_t readAhead_;
    uint32_t retention_ = 0; // set once the header's first 12 bytes are in
    std::vector<uint8_t> kept_;
    int64_t keptStart_ = 0; // stream position of kept_[0]
    int64_t pos_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace xmv
