#pragma once
// Pictures for movie fixtures: generated RGB pictures, their encoding by libavcodec's WMV2
// encoder, and libavcodec's own decode of the encoded packets scaled to 32-bit pixels (bytes
// blue, green, red, alpha) as the outside reference for the movie decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace testsupport {

// Three bytes a pixel (red, green, blue), rows packed.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Colour bars that move one step per frame, with a bright square whose place follows the
// frame number: every frame differs from the one before.
RgbPicture patternPicture(int width, int height, int frame);
// The left half one colour, the right half another (0xRRGGBB).
RgbPicture splitPicture(int width, int height, uint32_t left, uint32_t right);
// The same colour all over.
RgbPicture flatPicture(int width, int height, uint32_t colour);

// The sample installation's menu movies: calm mid-tone scenes that drift slowly, light enough
// that the front end's outlined texts read on them (a black outline stands out at 4.5:1 on
// every point of them), dark and saturated only inside the class scene's portraits.
enum class MenuScene {
    Hall,  // the main menu's backdrop: a slate gradient with a slow light sweep
    Water, // the options' and credits' backdrop: slow grey-teal ripples
    Trio,  // the class screen: the hall with the three classes' portraits
};
// A portrait of the trio scene: its rectangle as fractions of the picture, its class's colour
// (0xRRGGBB, the stage figure's) and the class row of the class screen it stands for.
struct MenuPortrait {
    float x0, y0, x1, y1;
    uint32_t colour;
    int classRow;
};
// The archer (row 0), the fighter (row 1) and the sorceress (row 2). The movie fills the
// width: in a 16:9 window an eighth of it at the top and at the bottom lies outside, so each
// portrait, frame and all, keeps below that eighth, and above the class list (its top at 250
// of the layout). Each stands round the point where the class screen puts its pick icon at
// 16:9; at 4:3 the archer's and the sorceress's icons stand on their frames' top edges.
inline constexpr MenuPortrait kTrioPortraits[3] = {{0.18f, 0.14f, 0.40f, 0.46f, 0x40A0D0, 0},
                                                   {0.42f, 0.19f, 0.62f, 0.50f, 0x2040D0, 1},
                                                   {0.65f, 0.15f, 0.90f, 0.47f, 0x60C040, 2}};
RgbPicture menuScenePicture(MenuScene scene, int width, int height, int frame);
// A cross-fade from one scene to another, `frame` of `frames` (frame 0 the first whole).
RgbPicture menuTransitionPicture(MenuScene from, MenuScene to, int width, int height, int frame, int frames);

// The sample's act opening, `frame` of `frames`: a night landscape (a dusk sky with stars and
// a pale moon over two ranges of dark hills that drift apart) that fades in from black, the
// act's title in pale gold block letters fading in over it, and the whole fading out to black
// at the end. Muted colours only: no bright, fully saturated point.
RgbPicture actOpeningPicture(int width, int height, int frame, int frames, const char* title);

// Encoder output: one packet per picture, in order, and the 4 bytes of WMV2 flags the
// encoder puts in its extradata (big-endian: mspel, loop filter, ABT, J-type, top-left
// motion vector and per-macroblock run-length flags at bits 15-10, slice code at 9-7).
struct EncodedVideo {
    int width = 0;
    int height = 0;
    int framesPerSecond = 30;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> extradata;
};

// Sizes must be multiples of 16. Empty packets when the encoder is missing or refuses.
EncodedVideo encodeWmv2(const std::vector<RgbPicture>& pictures, int framesPerSecond = 30,
                        int keyInterval = 12);
// `count` pattern pictures of the size, encoded.
EncodedVideo encodePatternMovie(int width, int height, int count, int framesPerSecond = 30);

// libavcodec's WMV2 decoder and swscale to 32-bit pixels at the picture size, rows width x 4
// bytes apart: what the movie decoder must give for the same packets.
class Wmv2Reference {
public:
    explicit Wmv2Reference(const EncodedVideo& video);
    ~Wmv2Reference();
    Wmv2Reference(const Wmv2Reference&) = delete;
    Wmv2Reference& operator=(const Wmv2Reference&) = delete;

    bool ok() const { return decoder_ != nullptr; }
    // Decodes one packet into `out` (resized); false when no picture came out.
    bool decode(const std::vector<uint8_t>& packet, std::vector<uint8_t>& out);

private:
    int width_, height_;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
};

// Every packet of the video through a Wmv2Reference.
std::vector<std::vector<uint8_t>> referencePictures(const EncodedVideo& video);

} // namespace testsupport
