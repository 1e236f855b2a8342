/*
 * Draws fixture pictures pixel by pixel into packed RGB buffers, encodes them with libavcodec's
 * WMV2 encoder, and decodes the packets back through libavcodec and swscale into 32-bit pixels as
 * the reference. The menu scenes and the act opening compute each pixel from coordinates u, v at
 * pixel centres plus the frame number, blending in doubles with mix and rounding once in pack.
 * encodeWmv2 takes its size from the first picture and keeps one encoder context, frame and scaler
 * for the whole list. Wmv2Reference keeps its decoder open across decode calls, so packets must be
 * fed in stream order.
 */
#include "tests/support/movie_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {
namespace {

constexpr uint32_t kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                               0xFF00FF, 0xFF0000, 0x0000FF, 0x202020};

void put(RgbPicture& p, int x, int y, uint32_t colour) {
    // Every caller loops x and y within the picture; the index is formed in size_t.
    uint8_t* px = p.rgb.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
    // 0xRRGGBB is split into bytes red, green, blue.
    px[0] = uint8_t(colour >> 16);
    px[1] = uint8_t(colour >> 8);
    px[2] = uint8_t(colour);
}

RgbPicture blank(int width, int height) {
    RgbPicture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    return p;
}

} // namespace

RgbPicture patternPicture(int width, int height, int frame) {
    RgbPicture p = blank(width, height);
    // At least 1, so pictures narrower than 8 pixels never divide by zero below.
    const int barWidth = std::max(1, width / 8);
    const int square = std::max(4, std::min(width, height) / 4);
    // The square steps 7 pixels right and 5 down per frame, wrapping: at 64 x 64 the square is 16
    // wide, and frame 10 puts it at x = 70 % 48 = 22.
    const int sx = (frame * 7) % std::max(1, width - square);
    const int sy = (frame * 5) % std::max(1, height - square);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Adding 2 per frame to x slides the bars two pixels per frame.
            uint32_t c = kBars[((x + frame * 2) / barWidth) % 8];
            // The bottom quarter is a grey ramp from 0 to 255 across the width; multiplying by
            // 0x010101 copies the level into all three bytes.
            if (y > height * 3 / 4) c = uint32_t(x * 255 / std::max(1, width - 1)) * 0x010101u;
            // Tested last, so the square covers both the bars and the ramp.
            if (x >= sx && x < sx + square && y >= sy && y < sy + square) c = 0xF0F0F0;
            put(p, x, y, c);
        }
    return p;
}

RgbPicture splitPicture(int width, int height, uint32_t left, uint32_t right) {
    RgbPicture p = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(p, x, y, x < width / 2 ? left : right);
    return p;
}

RgbPicture flatPicture(int width, int height, uint32_t colour) {
    return splitPicture(width, height, colour, colour);
}

namespace {

struct Colour {
    double r, g, b;
};

// Linear blend: t = 0 gives a, t = 1 gives b; t is not clamped here.
Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour unpack(uint32_t rgb) { return {double(rgb >> 16 & 0xFF), double(rgb >> 8 & 0xFF), double(rgb & 0xFF)}; }

uint32_t pack(const Colour& c) {
    // Rounds half up, then clamps, so a light factor above 1 saturates: 255.6 becomes 256, then
    // 255.
    const auto byte = [](double v) { return uint32_t(std::clamp(int(v + 0.5), 0, 255)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

constexpr double kTau = 6.283185307179586;

// The hall: slate blue at the top to warm grey at the foot, a little lighter in the middle,
// with a broad band of light that crosses it once in 240 frames.
Colour hallAt(double u, double v, int frame) {
    const Colour c = mix({150, 166, 194}, {178, 174, 168}, v);
    // Twice the squared distance from the centre: 0 there, (0.25 + 0.25) × 2 = 1 at a corner.
    const double corner = 2.0 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)); // 0 .. 1
    // The phase falls by 1 every 240 frames, one full cosine period, so the band crosses once.
    const double sweep = std::cos(kTau * (u * 0.6 + v * 0.4 - frame / 240.0));
    // Corners darken by up to 11 percent; the sweep adds or takes 3 percent.
    const double light = 1.0 - 0.11 * corner + 0.03 * sweep;
    return {c.r * light, c.g * light, c.b * light};
}

// The water: grey teal with slow ripples running down it.
Colour waterAt(double u, double v, int frame) {
    Colour c = mix({132, 160, 172}, {150, 172, 168}, v);
    // Six bands down the picture, bent sideways by the inner sine (period 180 frames) and moving
    // down with a period of 90 frames.
    const double ripple = std::sin(kTau * (v * 6.0 + 0.15 * std::sin(kTau * (u * 1.5 + frame / 180.0)) - frame / 90.0));
    const double light = 1.0 + 0.05 * ripple;
    return {c.r * light, c.g * light, c.b * light};
}

// A portrait: a bronze rim round a parchment panel with the class's bust (head and
// shoulders) in its colour; the bust breathes a little.
bool portraitAt(double u, double v, int frame, Colour& out) {
    // The first portrait whose rectangle holds the point decides it; a point outside all three
    // returns false.
    for (const MenuPortrait& p : kTrioPortraits) {
        if (u < p.x0 || u >= p.x1 || v < p.y0 || v >= p.y1) continue;
        const double w = p.x1 - p.x0, h = p.y1 - p.y0;
        const double x = (u - p.x0) / w, y = (v - p.y0) / h; // 0..1 across the portrait
        // The outer 5 percent on each side is the bronze rim.
        if (x < 0.05 || x > 0.95 || y < 0.05 || y > 0.95) {
            out = {112, 84, 44};
            return true;
        }
        const Colour figure = unpack(p.colour);
        const double rise = 0.01 * std::sin(kTau * frame / 90.0);
        // Head ellipse centred at (0.5, 0.36 − rise), half-width 0.17; the 0.75 factor makes its
        // half-height 0.17 / 0.75 ≈ 0.23. The rise swings by 0.01 with a 90-frame period.
        const double hx = (x - 0.5) / 0.17, hy = (y - 0.36 + rise) / 0.17 * 0.75; // head
        // The shoulder ellipse is centred at y = 0.95, and the y < 0.95 test keeps only its upper
        // half.
        const double sx = (x - 0.5) / 0.36, sy = (y - 0.95 + rise) / 0.34;        // shoulders
        if (hx * hx + hy * hy < 1.0 || (sx * sx + sy * sy < 1.0 && y < 0.95)) {
            // Lit from the upper left.
            const double shade = 1.0 - 0.25 * std::clamp(x + y - 0.8, 0.0, 1.0);
            out = {figure.r * shade, figure.g * shade, figure.b * shade};
            return true;
        }
        // Inside the rim but off the figure: the panel, shading darker downward.
        out = mix({214, 200, 164}, {188, 172, 136}, y);
        return true;
    }
    return false;
}

// Hall falls through to the final hallAt, as would any value the switch does not list.
Colour sceneAt(MenuScene scene, double u, double v, int frame) {
    switch (scene) {
    case MenuScene::Water: return waterAt(u, v, frame);
    case MenuScene::Trio: {
        Colour c;
        if (portraitAt(u, v, frame, c)) return c;
        return hallAt(u, v, frame);
    }
    case MenuScene::Hall: break;
    }
    return hallAt(u, v, frame);
}

} // namespace

RgbPicture menuScenePicture(MenuScene scene, int width, int height, int frame) {
    // frames = 1 makes t zero, and from equal to to skips the mix.
    return menuTransitionPicture(scene, scene, width, height, frame, 1);
}

RgbPicture menuTransitionPicture(MenuScene from, MenuScene to, int width, int height, int frame, int frames) {
    RgbPicture p = blank(width, height);
    // frame 0 is all `from` and frame frames − 1 all `to`: with 45 frames, frame 22 gives t = 0.5.
    // The clamp holds frames outside that range.
    const double t = frames > 1 ? std::clamp(double(frame) / double(frames - 1), 0.0, 1.0) : 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel centres, so u and v lie strictly between 0 and 1.
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            Colour c = sceneAt(from, u, v, frame);
            // Both scenes take the same frame number, so each keeps moving through the fade.
            if (to != from) c = mix(c, sceneAt(to, u, v, frame), t);
            put(p, x, y, pack(c));
        }
    return p;
}

namespace {

// Block letters five cells wide and seven high, a row a byte (bit 4 the leftmost cell): the
// capitals, the digits and a space, enough for an act's title.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
};

// Each letter takes six columns, the sixth a blank gap: column 13 is letter 2, cell 1, read as bit
// 3 of the row. A character absent from kGlyphs, the space included, draws nothing.
bool titleCell(const char* title, int column, int row) {
    const int letter = column / 6, cell = column % 6;
    if (row < 0 || row >= 7 || cell == 5 || letter >= int(std::strlen(title))) return false;
    for (const Glyph& g : kGlyphs)
        if (g.c == title[letter]) return (g.rows[row] >> (4 - cell) & 1) != 0;
    return false;
}

// A star's brightness at a point of the sky (0 none): a sparse hashed field, twinkling.
double starAt(int x, int y, int frame) {
    // Hashes the position only, so a star stays in place from frame to frame.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h = (h ^ (h >> 13)) * 0x5BD1E995u;
    h ^= h >> 15;
    // Only hash values divisible by 211 light up, which keeps the field sparse.
    if (h % 211u != 0) return 0.0;
    // Brightness swings between 0.3 and 0.8 with a 40-frame period; the hash sets each star's
    // phase, so they twinkle out of step.
    return 0.55 + 0.25 * std::sin(kTau * (double(h % 97u) / 97.0 + frame / 40.0));
}

} // namespace

RgbPicture actOpeningPicture(int width, int height, int frame, int frames, const char* title) {
    RgbPicture p = blank(width, height);
    // Runs from 0 at the first frame to 1 at the last, unclamped.
    const double t = frames > 1 ? double(frame) / double(frames - 1) : 0.0;
    const auto ramp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    // The scene fades in over the first fifth and out over the last; the title comes later
    // and goes with the scene.
    const double scene = ramp(t / 0.2) * ramp((1.0 - t) / 0.2);
    // Zero until t = 0.2, whole at 0.4, and fading out alongside the scene.
    const double words = ramp((t - 0.2) / 0.2) * ramp((1.0 - t) / 0.2);
    // One title cell is height / 60 pixels, 4 at a height of 240.
    const int cell = std::max(1, height / 60);
    const int titleLength = int(std::strlen(title));
    // The trailing gap is dropped: "ACT I" is 5 × 6 − 1 = 29 cells, 116 pixels at cell 4, so at
    // 320 x 240 the title's left edge is (320 − 116) / 2 = 102 and its top 96.
    const int titleWidth = (titleLength * 6 - 1) * cell;
    const int titleLeft = (width - titleWidth) / 2, titleTop = height * 2 / 5;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            // Dusk: deep blue-violet overhead, a dull rose glow at the horizon.
            Colour c = mix({14, 16, 38}, {74, 52, 66}, std::pow(v, 1.6));
            // Stars only in the upper 55 percent, above the hills.
            const double star = v < 0.55 ? starAt(x, y, frame) : 0.0;
            c = mix(c, {190, 190, 200}, star);
            // The moon, pale and a little warm, with its halo.
            const double mx = (u - 0.76) * width / height, my = v - 0.22;
            const double moon = std::sqrt(mx * mx + my * my);
            if (moon < 0.055)
                c = {196, 192, 170};
            else
                c = mix(c, {120, 118, 128}, 0.35 * std::exp(-(moon - 0.055) * 18.0));
            // Two ranges of hills, the far one grey-blue, the near one nearly black, drifting
            // apart as the camera would pan.
            const double far = 0.62 + 0.05 * std::sin(kTau * (u * 1.3 + 0.1 + t * 0.05)) +
                               0.02 * std::sin(kTau * (u * 4.1 + 0.3));
            const double near = 0.76 + 0.06 * std::sin(kTau * (u * 0.9 - 0.2 - t * 0.12)) +
                                0.015 * std::sin(kTau * (u * 7.0 + t * 0.3));
            // The near range is tested first, so it covers the far one.
            if (v > near)
                c = mix({16, 16, 22}, {8, 8, 12}, (v - near) / (1.0 - near));
            else if (v > far)
                c = mix({38, 42, 62}, {28, 30, 46}, (v - far) / 0.2);
            // The landscape fades to black by itself; the title uses its own `words` factor
            // afterwards.
            c = {c.r * scene, c.g * scene, c.b * scene};
            // The title in pale gold, a dark shadow under it.
            const int col = (x - titleLeft) / cell, row = (y - titleTop) / cell;
            const bool inTitle = x >= titleLeft && y >= titleTop && titleCell(title, col, row);
            // Sampling the title up and to the left puts the shadow down and to the right, 3
            // pixels at cell 4.
            const int sx = x - cell / 2 - 1, sy = y - cell / 2 - 1;
            const bool inShadow = sx >= titleLeft && sy >= titleTop &&
                                  titleCell(title, (sx - titleLeft) / cell, (sy - titleTop) / cell);
            // The title wins where it overlaps its shadow.
            if (inTitle)
                c = mix(c, {214, 190, 132}, words);
            else if (inShadow)
                c = mix(c, {4, 4, 8}, 0.7 * words);
            put(p, x, y, pack(c));
        }
    return p;
}

EncodedVideo encodeWmv2(const std::vector<RgbPicture>& pictures, int framesPerSecond,
                        int keyInterval) {
    EncodedVideo out;
    // No pictures: zero size and no packets.
    if (pictures.empty()) return out;
    out.width = pictures[0].width;
    out.height = pictures[0].height;
    out.framesPerSecond = framesPerSecond;
    // The log level is global to libav in this process, not just this encoder.
    av_log_set_level(AV_LOG_QUIET); // not the encoder's notes on clipped coefficients
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!codec) return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = out.width;
    ctx->height = out.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, framesPerSecond};
    ctx->framerate = AVRational{framesPerSecond, 1};
    // A key picture every keyInterval pictures; with no B-frames, packets come out in picture
    // order.
    ctx->gop_size = keyInterval;
    ctx->max_b_frames = 0;
    // A fixed quantiser of 3, which FF_QP2LAMBDA turns into the encoder's lambda scale.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 3;
    ctx->bit_rate = 2000000;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    // Copied after avcodec_open2, which is where the encoder fills in its extradata.
    if (ctx->extradata && ctx->extradata_size > 0)
        out.extradata.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = out.width;
    frame->height = out.height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Converts RGB24 to YUV420P at the first picture's size, used for every picture.
    SwsContext* sws = sws_getContext(out.width, out.height, AV_PIX_FMT_RGB24, out.width,
                                     out.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    // Collects every packet ready; the loop ends when the encoder wants more input or has
    // finished.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    int64_t pts = 0;
    for (const RgbPicture& pic : pictures) {
        // The encoder may still hold a reference to the last frame's planes, so writing goes to
        // planes of its own.
        av_frame_make_writable(frame);
        const uint8_t* src[1] = {pic.rgb.data()};
        const int srcPitch[1] = {pic.width * 3};
        sws_scale(sws, src, srcPitch, 0, pic.height, frame->data, frame->linesize);
        // One tick per picture in the 1/framesPerSecond time base.
        frame->pts = pts++;
        // A refused frame ends encoding; the packets gathered so far are kept.
        if (avcodec_send_frame(ctx, frame) < 0) break;
        drain();
    }
    // A null frame flushes the encoder, and the drain after it collects whatever is left.
    avcodec_send_frame(ctx, nullptr);
    drain();
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

EncodedVideo encodePatternMovie(int width, int height, int count, int framesPerSecond) {
    std::vector<RgbPicture> pictures;
    for (int i = 0; i < count; ++i) pictures.push_back(patternPicture(width, height, i));
    return encodeWmv2(pictures, framesPerSecond);
}

Wmv2Reference::Wmv2Reference(const EncodedVideo& video)
    : width_(video.width), height_(video.height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_WMV2);
    if (!codec) return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = video.width;
    ctx->height = video.height;
    if (!video.extradata.empty()) {
        // Allocated with av_mallocz and padding because the codec context frees it and the bit
        // reader may read past its end.
        ctx->extradata = static_cast<uint8_t*>(
            av_mallocz(video.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(ctx->extradata, video.extradata.data(), video.extradata.size());
        ctx->extradata_size = int(video.extradata.size());
    }
    // A failed open leaves decoder_ null, so ok() is false and decode returns false.
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    decoder_ = ctx;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
}

Wmv2Reference::~Wmv2Reference() {
    // The libav free functions take null, so a constructor that returned early leaves nothing to
    // trip on.
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
}

bool Wmv2Reference::decode(const std::vector<uint8_t>& packet, std::vector<uint8_t>& out) {
    if (!decoder_) return false;
    // A fresh packet buffer, zero-padded at the end, that the decoder can read past.
    if (av_new_packet(packet_, int(packet.size())) < 0) return false;
    std::memcpy(packet_->data, packet.data(), packet.size());
    const int sent = avcodec_send_packet(decoder_, packet_);
    av_packet_unref(packet_);
    // One packet in, at most one picture out; a picture the decoder holds back counts as a
    // failure.
    if (sent < 0 || avcodec_receive_frame(decoder_, frame_) < 0) return false;
    // The cached context is kept while the source size and format stay the same.
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                   AVPixelFormat(frame_->format), width_, height_,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // Resized to width × height × 4 and zeroed, rows width × 4 bytes apart.
    out.assign(size_t(width_) * size_t(height_) * 4, 0);
    uint8_t* dst[1] = {out.data()};
    const int dstPitch[1] = {width_ * 4};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstPitch);
    // Unreferenced so the next receive fills a clean frame.
    av_frame_unref(frame_);
    return true;
}

std::vector<std::vector<uint8_t>> referencePictures(const EncodedVideo& video) {
    std::vector<std::vector<uint8_t>> out;
    Wmv2Reference reference(video);
    for (const auto& p : video.packets) {
        std::vector<uint8_t> picture;
        // A packet that gives no picture is skipped, so later pictures no longer line up with
        // their packet indices.
        if (reference.decode(p, picture)) out.push_back(std::move(picture));
    }
    return out;
}

} // namespace testsupport
