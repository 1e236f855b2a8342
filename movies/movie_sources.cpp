/*
 * Feeds the XMV decoder its input: reads and seeks on a file behind an emulated handle, or reads
 * over a lump entry split into packets. The packet walk keeps its position in the global
 * moviePacketWalker, so startMoviePackets has to run before newMemoryMovieSource, and only one
 * memory movie is walked at a time. The first word of each packet gives the length of the packet
 * after it. When no length is pending, the word at offset 4 of the current packet is used instead.
 */
#include "movies/movie_sources.h"

#include "kot/system/bytes.h"
#include "port/file/windows_file.h"
#include "port/xmv/xmv_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

MoviePacketWalker moviePacketWalker;

namespace {

// Nothing is freed here, because the packets point into the entry's own data.
int32_t releasePacket(int32_t) { return 0; }

KOT::File* fileOf(void* source) {
    auto* s = static_cast<XMVFile*>(source);
    // A null source, or one whose handle is not valid (the file did not open), counts as no file.
    if (!s || !WINEMU::isHandle(s->file)) return nullptr;
    return &static_cast<WINEMU::WindowsFile*>(s->file)->file;
}

} // namespace

XMVFile::~XMVFile() {
    if (!WINEMU::isHandle(file)) return;
    static_cast<WINEMU::WindowsFile*>(file)->file.close();
    WINEMU::closeHandle(file);
}

void startMoviePackets(const uint8_t* data, int32_t size) {
    moviePacketWalker.next = data;
    // A negative size is treated as empty. Null data leaves nothing to walk, so readMovieChunk
    // returns 0 at once.
    moviePacketWalker.end = data ? data + std::max(size, 0) : nullptr;
    moviePacketWalker.nextSize = 0;
}

int32_t readMovieChunk(int32_t, const uint8_t** packet) {
    MoviePacketWalker& w = moviePacketWalker;
    *packet = nullptr;
    if (!w.next || w.next >= w.end) return 0;
    const int64_t available = w.end - w.next;
    int64_t step = w.nextSize;
    // The offset-4 length is read only when at least 8 bytes remain. For example, a 6-byte tail
    // gives step 0, which ends the walk below.
    if (step == 0) step = available >= 8 ? int64_t(KOT::loadU32LE(w.next + 4)) : 0;
    if (step < 4) { // not even its own next length: nothing more to read
        w.next = w.end;
        return 0;
    }
    *packet = w.next;
    // The leading word becomes the pending length of the next packet, capped at INT32_MAX so it
    // stays a positive int32.
    w.nextSize = available >= 4 ? int32_t(std::min<uint32_t>(KOT::loadU32LE(w.next), INT32_MAX)) : 0;
    if (step > available) { // runs past the entry: the walk ends with what is there
        w.next = w.end;
        return int32_t(available);
    }
    w.next += step;
    return int32_t(step);
}

XMVMem* newMemoryMovieSource() {
    auto* m = new (std::nothrow) XMVMem;
    if (!m) return nullptr;
    m->nextChunk = readMovieChunk;
    m->release = releasePacket;
    const uint8_t* first = nullptr;
    // The first packet is fetched at once so that the decoder's first read finds bytes waiting;
    // with no packet, bytesLeft starts at 0.
    const int32_t length = readMovieChunk(m->context, &first);
    m->packet = first;
    m->packetLength = m->bytesLeft = first ? length : 0;
    return m;
}

int32_t xmvFileRead(void* source, void* buffer, uint32_t count) {
    WINEMU::emulatedLastError = 0;
    KOT::File* f = fileOf(source);
    if (!f) return 0;
    const uint32_t got = f->read(buffer, count);
    if (got == 0xFFFFFFFFu) return -1;
    // A short read that stopped at the end of the file sets the emulated end-of-file error, and
    // the bytes that were read are still returned.
    if (got < count && f->tell() == int64_t(f->size)) WINEMU::emulatedLastError = WINEMU::kErrorHandleEof;
    return int32_t(std::min<uint32_t>(got, INT32_MAX));
}

int32_t xmvFileSeek(void* source, int32_t offset, int32_t origin) {
    KOT::File* f = fileOf(source);
    if (!f) return -1;
    // kXmvSeekSize asks for the file's size instead of a move, and the result is capped at
    // INT32_MAX.
    if (origin == kXmvSeekSize) return int32_t(std::min<uint64_t>(f->size, INT32_MAX));
    origin &= ~kXmvSeekForce;
    const int64_t here = f->tell();
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = here + offset; break;
    case 2: target = int64_t(f->size) + offset; break;
    default: return -1;
    }
    // The target is checked before seeking, so a seek out of range leaves the position alone.
    // Success is judged by where the file ends up: for example, origin 1 with offset 16 from
    // position 100 must land at 116.
    if (here < 0 || target < 0 || target > INT32_MAX) return -1;
    f->seek(offset, origin);
    const int64_t at = f->tell();
    return at == target ? int32_t(at) : -1;
}

int32_t xmvMemRead(void* source, void* buffer, uint32_t count) {
    auto* m = static_cast<XMVMem*>(source);
    if (!m) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t copied = 0;
    while (copied < count) {
        // When a packet is used up, its first word names the next packet's length, and the new
        // chunk is trimmed to the smaller of that word and what the walker returned. For example,
        // a word of 4096 with 3000 bytes returned gives 3000.
        if (m->bytesLeft <= 0) {
            // A packet too short to hold the next length ends the data.
            if (!m->packet || m->packetLength < 4) break;
            if (m->release) m->release(m->context);
            const uint32_t next = KOT::loadU32LE(m->packet);
            if (next == 0 || !m->nextChunk) break;
            const uint8_t* packet = nullptr;
            const int32_t inside = m->nextChunk(m->context, &packet);
            m->packet = packet;
            if (!packet) break;
            m->packetLength = m->bytesLeft = int32_t(std::min<uint32_t>(next, uint32_t(inside)));
            continue;
        }
        const uint32_t n = std::min<uint32_t>(uint32_t(m->bytesLeft), count - copied);
        // The read position inside the packet is its length minus the bytes still left.
        std::memcpy(out + copied, m->packet + (m->packetLength - m->bytesLeft), n);
        copied += n;
        m->bytesLeft -= int32_t(n);
    }
    // Fewer bytes than requested come back once the packets run out.
    return int32_t(copied);
}
