// PNG decoding of arbitrary bytes: any result but a crash or an out-of-bounds read. Each input
// is decoded as it is and once more with its chunk CRCs made right, so mutations inside chunks
// reach the decoder instead of stopping at libpng's CRC check.
//
// With libFuzzer, a custom mutator keeps most inputs well formed past the checks: it mutates
// one chunk's contents, the image header's fields, or the inflated image rows (deflated again,
// so the zlib stream and its checksum stay right), then fixes every chunk CRC.
#include "port/image/png_decode.h"
#include "tests/support/png_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// libFuzzer's own mutator; absent (null) in the replay build.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

void decode(const uint8_t* data, size_t size) {
    KOT::PngImage image;
    if (KOT::decodePng(data, size, image) == KOT::kPngOk) {
        // Touch the last byte so a short row buffer shows up.
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * image.bytesPerPixel - 1];
        (void)last;
    }
    KOT::freePngImage(image);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t loadBE(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void appendBE(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The chunks of a file with the signature, whole chunks only; false when it has none.
bool splitChunks(const uint8_t* data, size_t size, std::vector<Chunk>& chunks) {
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    size_t at = 8;
    while (at + 12 <= size) {
        const size_t length = loadBE(data + at);
        if (length > size - at - 12) break;
        chunks.push_back({std::string(reinterpret_cast<const char*>(data + at + 4), 4),
                          std::vector<uint8_t>(data + at + 8, data + at + 8 + length)});
        at += 12 + length;
    }
    return !chunks.empty();
}

std::vector<uint8_t> joinChunks(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    for (const Chunk& c : chunks) {
        appendBE(out, uint32_t(c.data.size()));
        const size_t typeAt = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        appendBE(out, uint32_t(crc32(0, out.data() + typeAt, uInt(4 + c.data.size()))));
    }
    return out;
}

// Mutates `bytes` in place with libFuzzer's mutator, allowing it to grow to maxSize.
void mutateBytes(std::vector<uint8_t>& bytes, size_t maxSize) {
    const size_t size = bytes.size();
    bytes.resize(std::max(maxSize, size));
    bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

bool inflateAll(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    int status = Z_OK;
    uint8_t buffer[16384];
    while (status == Z_OK && out.size() < (4u << 20)) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

std::vector<uint8_t> deflateAll(const std::vector<uint8_t>& in) {
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), 1) != Z_OK) return {};
    out.resize(size);
    return out;
}

// Mutates the rows: every IDAT chunk's data is inflated as one stream, mutated, deflated and
// stored as a single IDAT where the first one was.
bool mutateRows(std::vector<Chunk>& chunks, size_t maxRows) {
    std::vector<uint8_t> packed, rows;
    size_t first = chunks.size();
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT") {
            if (first == chunks.size()) first = i;
            packed.insert(packed.end(), chunks[i].data.begin(), chunks[i].data.end());
        }
    if (first == chunks.size() || !inflateAll(packed, rows)) return false;
    mutateBytes(rows, std::max(maxRows, rows.size()));
    std::vector<Chunk> kept;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i == first) kept.push_back({"IDAT", deflateAll(rows)});
        else if (chunks[i].type != "IDAT") kept.push_back(std::move(chunks[i]));
    }
    chunks = std::move(kept);
    return true;
}

// Gives the image header a valid colour type and depth pair, interlaced or not, and a small
// size, most of the time keeping the rest.
void mutateHeader(Chunk& ihdr, std::minstd_rand& random) {
    if (ihdr.data.size() != 13) return;
    static const uint8_t kinds[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                       {3, 2},  {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    switch (random() % 3) {
    case 0: {
        const auto& k = kinds[random() % (sizeof kinds / sizeof kinds[0])];
        ihdr.data[8] = k[1];
        ihdr.data[9] = k[0];
        break;
    }
    case 1:
        ihdr.data[12] ^= 1; // interlace
        break;
    default:
        for (int side = 0; side < 2; ++side) {
            const uint32_t v = 1 + random() % 64;
            for (int b = 0; b < 4; ++b) ihdr.data[size_t(side * 4 + b)] = uint8_t(v >> (24 - 8 * b));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(data, size);
    const std::vector<uint8_t> fixed =
        testsupport::pngWithChunkCrcsFixed(std::vector<uint8_t>(data, data + size));
    decode(fixed.data(), fixed.size());
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    std::vector<Chunk> chunks;
    // Inputs that are not PNG files, and one mutation in eight, get libFuzzer's own mutations.
    if (!LLVMFuzzerMutate || !splitChunks(data, size, chunks) || random() % 8 == 0)
        return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
    const size_t budget = maxSize > size ? maxSize - size : 0;
    switch (random() % 4) {
    case 0:
    case 1:
        if (mutateRows(chunks, budget + 1024)) break;
        [[fallthrough]];
    case 2: {
        Chunk& c = chunks[random() % chunks.size()];
        mutateBytes(c.data, c.data.size() + std::min<size_t>(budget, 256));
        break;
    }
    default:
        if (chunks[0].type == "IHDR") mutateHeader(chunks[0], random);
    }
    const std::vector<uint8_t> out = joinChunks(chunks);
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
