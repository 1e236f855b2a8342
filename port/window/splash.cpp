// The splash image "Default.png", letterboxed on its first pixel's colour.
#include "port/file/file.h"
#include "port/image/png_decode.h"
#include "port/mem/heap.h"
#include "port/window/platform_window.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr char kSplashName[] = "Default.png";

struct UploadFormat {
    GLenum format;
    GLenum type;
};

// Maps a decoded PNG layout to the glTexImage2D format and type. The RGB case expects the 5-6-5
// buffer from packRgb565 rather than the decoder's bytes, and every other layout is uploaded as
// four-byte RGBA.
UploadFormat uploadFormatOf(int32_t layout) {
    switch (layout) {
    case KOT::kPngGrey: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case KOT::kPngRgb: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case KOT::kPngGreyAlpha: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    default: return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

// RGB rows become 5-6-5 pixels, red in the top five bits. Null when out of memory.
uint16_t* packRgb565(const KOT::PngImage& image) {
    // Reads three bytes per pixel with no row padding, so it is called only for the RGB layout.
    size_t count = size_t(image.width) * image.height;
    auto* out = static_cast<uint16_t*>(memAlloc(count * sizeof(uint16_t)));
    if (!out) return nullptr;
    const uint8_t* p = image.pixels;
    // Keeps the top 5, 6 and 5 bits: (255, 128, 7) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    for (size_t i = 0; i < count; ++i, p += 3)
        out[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
    return out;
}

// Whether name is a plain file (not a folder) of the working directory.
bool isPlainFile(const char* name) {
    struct stat st{};
    // A failed stat, as for a missing name, counts as not a plain file.
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

Viewport splashViewport(int32_t imageWidth, int32_t imageHeight, int32_t renderWidth,
                        int32_t renderHeight, int32_t windowWidth, int32_t windowHeight) {
    // Starts as the whole window, which is also the result for any non-positive size and for equal
    // aspects. The aspects compare render sizes, but the rectangle is in window pixels.
    Viewport v{0, 0, windowWidth, windowHeight};
    if (imageWidth <= 0 || imageHeight <= 0 || renderWidth <= 0 || renderHeight <= 0) return v;
    float imageAspect = float(imageWidth) / float(imageHeight);
    float renderAspect = float(renderWidth) / float(renderHeight);
    // The window is wider than the image, so the image takes the full height and is centred
    // across. With a 1920x1080 window and a 1024x768 image, the width is 1080 * 1.333 = 1440 and x
    // = (1920 - 1440) / 2 = 240.
    if (renderAspect > imageAspect) {
        v.width = int32_t(float(windowHeight) * imageAspect);
        v.x = (windowWidth - v.width) / 2;
    } else if (renderAspect < imageAspect) {
        v.height = int32_t(float(windowWidth) / imageAspect);
        v.y = (windowHeight - v.height) / 2;
    }
    return v;
}

bool loadSplashImageFromMemory(PlatformWindow& window, const uint8_t* data, size_t size,
                               SplashImage& splash) {
    // Reset first, so that any failure leaves texture 0, which releaseSplashImage treats as
    // nothing to release.
    splash = SplashImage{};
    KOT::PngImage image;
    if (KOT::decodePng(data, size, image) != KOT::kPngOk) {
        std::fprintf(stderr, "krux: %s: %s; no splash\n", kSplashName, image.message);
        return false;
    }
    const uint8_t* first = image.pixels;
    // In grey layouts the first byte is the luminance, so it is copied into all three channels.
    // Otherwise the first three bytes are red, green and blue.
    bool grey = image.layout == KOT::kPngGrey || image.layout == KOT::kPngGreyAlpha;
    splash.letterbox[0] = first[0];
    splash.letterbox[1] = grey ? first[0] : first[1];
    splash.letterbox[2] = grey ? first[0] : first[2];
    splash.width = int32_t(image.width);
    splash.height = int32_t(image.height);

    uint16_t* packed = nullptr;
    // The 5-6-5 buffer is made only for RGB. If it cannot be allocated, the decoded image is freed
    // before any texture exists.
    if (image.layout == KOT::kPngRgb && !(packed = packRgb565(image))) {
        KOT::freePngImage(image);
        return false;
    }
    UploadFormat fmt = uploadFormatOf(image.layout);
    glGenTextures(1, &splash.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, splash.texture);
    // Rows are packed tight (1, 2 or 3 bytes per pixel): without alignment 1 an odd row
    // length is sheared and the driver reads past the buffer.
    GLint alignment = 4;
    // The current alignment is saved so that it can be restored after the upload.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt.format), splash.width, splash.height, 0, fmt.format,
                 fmt.type, packed ? static_cast<const void*>(packed) : image.pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    memFree(packed);
    KOT::freePngImage(image);

    // Pushed only on success, so a false return leaves the clear-colour stack as it was. Applying
    // it makes each clear paint the letterbox colour, and releaseSplashImage pops it.
    pushClearColour(window.clearColours, splash.letterbox[0], splash.letterbox[1],
                    splash.letterbox[2], 255);
    applyClearColour(window.clearColours);
    return true;
}

bool loadSplashImage(PlatformWindow& window, SplashImage& splash) {
    splash = SplashImage{};
    uint32_t packedSize = 0;
    if (KOT::findInPacks(kSplashName, &packedSize) == nullptr && !isPlainFile(kSplashName))
        return false;
    KOT::File file;
    if (!file.open(kSplashName, KOT::kFileRead)) return false;
    // The decoder bounds every read, so a size the file does not live up to is harmless.
    auto size = uint32_t(file.size);
    bool ok = size == file.size;
    // At least one byte is allocated, so an empty file still gets a buffer.
    auto* data = static_cast<uint8_t*>(ok ? memAlloc(size ? size : 1) : nullptr);
    uint32_t got = data ? file.read(data, size) : 0;
    // An all-ones count from read is taken as a failure. Otherwise the decoder gets only the bytes
    // actually read.
    ok = data && got != 0xFFFFFFFFu;
    if (ok) ok = loadSplashImageFromMemory(window, data, got, splash);
    memFree(data);
    file.close();
    return ok;
}

void drawSplashFrame(PlatformWindow& window, const SplashImage& splash) {
    Viewport v = splashViewport(splash.width, splash.height, window.renderWidth,
                                window.renderHeight, window.windowWidth, window.windowHeight);
    // Depth writes must be on for glClear to reset the depth buffer, and GL_ALWAYS lets the quad
    // pass whatever depth is left over.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, splash.texture);
    blitQuad(v.x, v.y, v.width, v.height, &window.blitProgram);
}

void releaseSplashImage(PlatformWindow& window, SplashImage& splash) {
    // Without a texture nothing was pushed, so skipping the pop keeps the clear-colour stack
    // balanced.
    if (!splash.texture) return;
    popClearColour(window.clearColours);
    glDeleteTextures(1, &splash.texture);
    splash = SplashImage{};
}

int32_t showSplash(PlatformWindow& window, int32_t frames) {
    SplashImage splash;
    // Returns 0 with nothing drawn when the image cannot be loaded.
    if (!loadSplashImage(window, splash)) return 0;
    int32_t shown = 0;
    // Each frame is drawn, swapped and then held for the rest of the frame period.
    for (; shown < frames; ++shown) {
        drawSplashFrame(window, splash);
        swapWindow(window);
        waitFramePeriod(window);
    }
    releaseSplashImage(window, splash);
    return shown;
}
