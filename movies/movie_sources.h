#pragma once
// Where the movie decoder reads a movie from: a file under "d:\res\" (read and seek
// callbacks over the port's file) or a lump entry in memory walked packet by packet (read
// callback only). Lump movie data is a sequence of packets: each packet's first little-endian
// word is the next packet's length (0 ends the movie) and the first packet's own length is
// its second word; the packets, headers included, are the decoder's byte stream.
#include <cstdint>

namespace WINEMU {
struct HANDLE;
}

// A data source handed to the decoder; deleting it releases what it holds.
class XMVOpaque {
public:
    virtual ~XMVOpaque() = default;
};

// Owns one open file (or null / the invalid handle when the open failed: reads then give
// nothing). Deleting the source closes the file and deletes its handle.
class XMVFile final : public XMVOpaque {
public:
    explicit XMVFile(WINEMU::HANDLE* file) : file(file) {}
    ~XMVFile() override;
    WINEMU::HANDLE* file;
};

using MovieChunkCallback = int32_t (*)(int32_t context, const uint8_t** packet);
using MovieReleaseCallback = int32_t (*)(int32_t context);

// A lump movie: the packet being read and the callbacks that move to the next one.
class XMVMem final : public XMVOpaque {
public:
    int32_t bytesLeft = 0;   // in the current packet
    int32_t packetLength = 0;
    const uint8_t* packet = nullptr;
    int32_t context = 0;
    MovieChunkCallback nextChunk = nullptr;
    MovieReleaseCallback release = nullptr;
};

// The packet walker of lump movies: the next packet and the size of the packet after the
// current one (0 until the first packet has been taken), within the lump entry's bytes.
struct MoviePacketWalker {
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    int32_t nextSize = 0;
};
extern MoviePacketWalker moviePacketWalker;

// Starts the walker at a lump entry of `size` bytes.
void startMoviePackets(const uint8_t* data, int32_t size);
// Gives the walker's next packet and moves the walker on by the stored size (the packet's
// own second word for the first packet); the stored size becomes the packet's first word.
// Returns the bytes of the packet that lie inside the entry (at most its length), or 0 with
// a null packet when none is left. A length that runs past the entry ends the walk after
// that packet; one below 4 (it could not hold its own next length) ends it there.
int32_t readMovieChunk(int32_t context, const uint8_t** packet);
// Makes the source of a lump movie at the walker's first packet and moves the walker to the
// second; null when the allocation fails.
XMVMem* newMemoryMovieSource();

// The decoder's callbacks. Sources may be null: reads then give nothing.
int32_t xmvFileRead(void* source, void* buffer, uint32_t count);
int32_t xmvFileSeek(void* source, int32_t offset, int32_t origin);
int32_t xmvMemRead(void* source, void* buffer, uint32_t count);
