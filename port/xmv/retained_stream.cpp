/*
 * Lets the demuxer seek within recently read bytes of a one-way source. read copies from kept_
 * and, at its end, calls trim and then fetch; fetch appends up to 64 KiB and, on the first chunk,
 * sets the retention from the header word; trim drops the front once it lies far enough behind.
 */
#include "port/xmv/retained_stream.h"

#include "kot/system/bytes.h"

#include <algorithm>
#include <cstring>

namespace xmv {
namespace {

constexpr uint32_t kFetchBytes = 64 * 1024;
constexpr uint32_t kLargestPacketField = 8;
constexpr uint32_t kDefaultRetention = 1u << 20;
constexpr uint32_t kMinRetention = 4096;
constexpr uint32_t kMaxRetention = 64u << 20;

} // namespace

RetainedStream::RetainedStream(Read read, void* source, uint32_t readAhead)
    : read_(read), source_(source), readAhead_(readAhead) {}

uint32_t RetainedStream::retentionFor(uint32_t largestPacket) {
    if (largestPacket == 0) return kDefaultRetention;
    return std::clamp(largestPacket, kMinRetention, kMaxRetention);
}

bool RetainedStream::fetch() {
    if (ended_ || failed_ || !read_) return false;
    const size_t before = kept_.size();
    kept_.resize(before + kFetchBytes);
    const int32_t got = read_(source_, kept_.data() + before, kFetchBytes);
    // A count above the request counts as a failure and zero as the end. Either way the growth is
    // undone, and later fetches return false at once.
    if (got <= 0 || uint32_t(got) > kFetchBytes) {
        kept_.resize(before);
        if (got < 0 || uint32_t(got) > kFetchBytes) failed_ = true;
        else ended_ = true;
        return false;
    }
    kept_.resize(before + size_t(got));
    // Read only while nothing has been trimmed: the little-endian word at byte 8 of the stream.
    if (retention_ == 0 && keptStart_ == 0 && kept_.size() >= kLargestPacketField + 4)
        retention_ = retentionFor(KOT::loadU32LE(kept_.data() + kLargestPacketField));
    return true;
}

void RetainedStream::trim() {
    if (retention_ == 0) return; // the header has not been read yet: keep everything
    // With position 3,000,000, read-ahead 4096 and retention 1,048,576, keepFrom is 1,947,328;
    // with keptStart_ 0 that excess passes the 1 MiB step and is erased.
    const int64_t keepFrom = pos_ - int64_t(readAhead_) - int64_t(retention_);
    const int64_t excess = keepFrom - keptStart_;
    // Dropped in large steps so that the moves stay rare.
    if (excess < int64_t(std::max(retention_, kFetchBytes))) return;
    kept_.erase(kept_.begin(), kept_.begin() + excess);
    keptStart_ = keepFrom;
}

int32_t RetainedStream::read(uint8_t* out, uint32_t count) {
    uint32_t copied = 0;
    while (copied < count) {
        const int64_t keptEnd = keptStart_ + int64_t(kept_.size());
        if (pos_ >= keptEnd) {
            trim();
            if (!fetch()) break;
            continue;
        }
        const uint32_t n = uint32_t(std::min<int64_t>(keptEnd - pos_, count - copied));
        std::memcpy(out + copied, kept_.data() + (pos_ - keptStart_), n);
        copied += n;
        pos_ += n;
    }
    if (copied == 0 && failed_) return -1;
    return int32_t(copied);
}

bool RetainedStream::seek(int64_t position) {
    // A target past the kept bytes fetches until reached. If that fails, pos_ is unchanged, though
    // the fetched bytes stay kept.
    if (position < keptStart_) return false;
    while (position > keptStart_ + int64_t(kept_.size()))
        if (!fetch()) return false;
    pos_ = position;
    return true;
}

} // namespace xmv
