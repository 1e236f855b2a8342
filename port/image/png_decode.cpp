// Classic libpng reader (row pointers, explicit transforms). The simplified png_image API is
// avoided on purpose: it treats 16-bit samples as linear light and re-encodes them.
#include "port/image/png_decode.h"

#include "port/mem/heap.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KOT {
namespace {

constexpr size_t kSignatureSize = 8;
// Largest buffer libpng may take for one ancillary chunk or its inflated text: the stock
// libpng limit. The system's libpng only warns past it for some chunks (an iTXt chunk that
// declared 1.4 GB in a file of a few hundred bytes had that much taken and cleared), so its
// allocations are refused past it as well; rows and zlib's window are far smaller.
constexpr png_alloc_size_t kChunkBytesMax = 8000000;

png_voidp limitedMalloc(png_structp, png_alloc_size_t size) {
    return size <= kChunkBytesMax + 4096 ? std::malloc(size) : nullptr;
}
void limitedFree(png_structp, png_voidp p) { std::free(p); }

// Everything the decode touches after setjmp lives here, outside the function that calls
// setjmp, so its values survive the longjmp of an error.
struct DecodeState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t cursor = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    PngImage* image = nullptr;
    PngResult failure = kPngCorrupt;
};

void setMessage(PngImage& image, const char* text) {
    std::snprintf(image.message, sizeof image.message, "%s", text ? text : "");
}

[[noreturn]] void onError(png_structp png, png_const_charp text) {
    auto* st = static_cast<DecodeState*>(png_get_error_ptr(png));
    if (st->image->message[0] == '\0') setMessage(*st->image, text);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {} // ancillary-chunk trouble is not worth a word

// The memory reader: never copies past the end of the buffer; asking for more is an error.
void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* st = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (count > st->size - st->cursor) {
        std::memset(out, 0, count);
        png_error(png, "unexpected end of image data");
    }
    std::memcpy(out, st->data + st->cursor, count);
    st->cursor += count;
}

[[noreturn]] void fail(DecodeState* st, PngResult result, const char* text) {
    st->failure = result;
    setMessage(*st->image, text);
    png_longjmp(st->png, 1);
}

// Runs the whole decode; returns false after any libpng error or refusal.
bool decodeInto(DecodeState* st) {
    if (setjmp(png_jmpbuf(st->png))) return false;

    png_set_read_fn(st->png, st, readBytes);
    png_set_sig_bytes(st->png, static_cast<int>(kSignatureSize));
    png_read_info(st->png, st->info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(st->png, st->info, &width, &height, &depth, &colourType, &interlace, nullptr,
                 nullptr);
    if (width == 0 || height == 0 || width > kPngMaxSide || height > kPngMaxSide)
        fail(st, kPngTooLarge, "image larger than 8192 x 8192");

    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(st->png);
        if (png_get_valid(st->png, st->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st->png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st->png);
    if (depth == 16) png_set_strip_16(st->png);
    png_set_interlace_handling(st->png);
    png_read_update_info(st->png, st->info);

    int layout = png_get_color_type(st->png, st->info);
    uint32_t bpp = 0;
    switch (layout) {
    case PNG_COLOR_TYPE_GRAY: bpp = 1; break;
    case PNG_COLOR_TYPE_RGB: bpp = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: bpp = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: bpp = 4; break;
    default: fail(st, kPngCorrupt, "unexpected colour type after expansion");
    }
    size_t rowBytes = size_t(width) * bpp;
    if (png_get_bit_depth(st->png, st->info) != 8 || png_get_rowbytes(st->png, st->info) != rowBytes)
        fail(st, kPngCorrupt, "unexpected row layout after expansion");

    st->pixels = static_cast<uint8_t*>(memAlloc(rowBytes * height));
    st->rows = static_cast<png_bytep*>(memAlloc(sizeof(png_bytep) * height));
    if (!st->pixels || !st->rows) fail(st, kPngNoMemory, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) st->rows[y] = st->pixels + rowBytes * y;
    png_read_image(st->png, st->rows);

    st->image->width = width;
    st->image->height = height;
    st->image->layout = layout;
    st->image->bytesPerPixel = bpp;
    return true;
}

} // namespace

PngResult decodePng(const uint8_t* data, size_t size, PngImage& image) {
    freePngImage(image);
    image = PngImage{};
    if (!data || size < kSignatureSize || png_sig_cmp(data, 0, kSignatureSize) != 0) {
        setMessage(image, "not a PNG image");
        return kPngBadSignature;
    }
    DecodeState st;
    st.data = data;
    st.size = size;
    st.cursor = kSignatureSize;
    st.image = &image;
    st.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &st, onError, onWarning, nullptr,
                                      limitedMalloc, limitedFree);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (!st.png || !st.info) {
        png_destroy_read_struct(st.png ? &st.png : nullptr, nullptr, nullptr);
        setMessage(image, "out of memory");
        return kPngNoMemory;
    }
    png_set_chunk_malloc_max(st.png, kChunkBytesMax);
    bool ok = decodeInto(&st);
    png_destroy_read_struct(&st.png, &st.info, nullptr);
    memFree(st.rows);
    if (!ok) {
        memFree(st.pixels);
        image.width = image.height = 0;
        image.bytesPerPixel = 0;
        return st.failure;
    }
    image.pixels = st.pixels;
    image.message[0] = '\0';
    return kPngOk;
}

void freePngImage(PngImage& image) {
    memFree(image.pixels);
    image.pixels = nullptr;
}

} // namespace KOT
