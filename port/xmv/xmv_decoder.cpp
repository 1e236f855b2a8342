/*
 * Decodes a movie through the FFmpeg libraries behind the XMV calls. XMVCreateDecoder connects the
 * caller's read and seek callbacks to a custom AVIO context, going through a RetainedStream when
 * there is no seek callback. It then opens the container, refuses oversized pictures and opens the
 * first video decoder and the first usable audio decoder. XMVGetNextFrame pulls packets, feeding
 * pictures to the video decoder and sound through decodeSound, until one picture is scaled to BGRA
 * and copied out. XMVCloseDecoder returns the caller's pointers and the destructor frees the
 * FFmpeg objects.
 */
#include "port/xmv/xmv_decoder.h"

#include "port/xmv/retained_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The I/O layer's buffer: also how far it may read ahead of the demuxer.
constexpr int kIoBufferBytes = 4096;
constexpr AVPixelFormat kPixelFormat = AV_PIX_FMT_BGRA; // bytes blue, green, red, alpha

} // namespace

struct XMVDecoder {
    XMVReadCallback read = nullptr;
    XMVSeekCallback seek = nullptr;
    void* source = nullptr;
    // Set exactly when seek is null; readPacket and seekStream then use it in place of the
    // callbacks.
    std::unique_ptr<xmv::RetainedStream> retained; // sources without a seek callback

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* heldPacket = nullptr; // read before probing; the first one decoded
    AVFrame* frame = nullptr;
    AVFrame* audioFrame = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // Set once av_read_frame fails. The video decoder has then been flushed with a null packet,
    // and no more packets are read.
    bool inputEnded = false;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t durationMs = 0;
    uint32_t framesPerSecond = 0;

    // The scaled picture, copied row by row into the caller's pixels.
    uint8_t* picture[4] = {};
    // Strides set by av_image_alloc on the first written picture; only plane 0 is copied out,
    // since BGRA is packed.
    int picturePitch[4] = {};

    // Sound goes out as interleaved signed 16-bit samples at the source rate, with at most two
    // channels.
    uint32_t outChannels = 0;
    uint32_t outRate = 0;
    XMVAudioSubmitCallback submit = nullptr;
    XMVAudioTimeCallback time = nullptr;
    XMVAudioStatusCallback status = nullptr;
    void* stream = nullptr;
    // Reused for each frame's resampled sound, resized to that frame's capacity.
    std::vector<uint8_t> samples;

    ~XMVDecoder();
};

namespace {

// Silences FFmpeg's log once per process, even when decoders are created on several threads.
void quietLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// AVIO read callback: a count of 0 becomes AVERROR_EOF, and a negative count or one above the
// request becomes EIO.
int readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* d = static_cast<XMVDecoder*>(opaque);
    if (size <= 0) return 0;
    int32_t n;
    if (d->retained)
        n = d->retained->read(buffer, uint32_t(size));
    else
        n = d->read ? d->read(d->source, buffer, uint32_t(size)) : -1;
    if (n == 0) return AVERROR_EOF;
    if (n < 0 || n > size) return AVERROR(EIO);
    return n;
}

int64_t seekStream(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<XMVDecoder*>(opaque);
    if (d->retained) {
        // The retained stream serves only absolute and relative seeks. Size queries and SEEK_END
        // get ENOSYS, and AVSEEK_FORCE is ignored.
        if (whence & AVSEEK_SIZE) return AVERROR(ENOSYS);
        int64_t target;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = d->retained->position() + offset; break;
        default: return AVERROR(ENOSYS);
        }
        return d->retained->seek(target) ? target : AVERROR(EIO);
    }
    // d->seek is not null here, since a null one would have set retained. Offsets outside 32 bits
    // are refused because the callback takes int32_t.
    if (whence & AVSEEK_SIZE) {
        const int32_t size = d->seek(d->source, 0, kXmvSeekSize);
        return size < 0 ? AVERROR(ENOSYS) : size;
    }
    if (offset < INT32_MIN || offset > INT32_MAX) return AVERROR(EINVAL);
    const int32_t at = d->seek(d->source, int32_t(offset), whence);
    return at < 0 ? AVERROR(EIO) : at;
}

// Null when no decoder exists for the codec id, or when copying the parameters or opening fails
// (avcodec_free_context nulls ctx).
AVCodecContext* openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

// The first picture stream, whose size the movie's texture takes; -1 when there is none yet.
int firstVideoStream(const AVFormatContext* f) {
    for (unsigned i = 0; i < f->nb_streams; ++i)
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return int(i);
    return -1;
}

// A picture no texture could hold: refused, since decoding it costs memory and time by its
// size alone (a header may declare 8192 x 24064 in a few bytes).
bool pictureTooLarge(const AVFormatContext* f) {
    // Checks only the first video stream's declared size; no video stream yet means not too large.
    const int i = firstVideoStream(f);
    if (i < 0) return false;
    const AVCodecParameters* p = f->streams[i]->codecpar;
    return int64_t(p->width) > int64_t(kXmvLargestPicture) ||
           int64_t(p->height) > int64_t(kXmvLargestPicture);
}

// Negative values become 0, and values above UINT32_MAX saturate.
uint32_t clampToU32(int64_t v) {
    return v <= 0 ? 0 : uint32_t(std::min<int64_t>(v, UINT32_MAX));
}

bool openStreams(XMVDecoder* d) {
    AVFormatContext* f = d->format;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* s = f->streams[i];
        // Only the first stream of each kind is taken; a failed video decoder fails the whole
        // open.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && d->videoIndex < 0) {
            d->video = openDecoder(s);
            if (!d->video) return false;
            d->videoIndex = int(i);
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && d->audioIndex < 0) {
            // The first sound track only; one that cannot be decoded leaves the movie silent.
            d->audio = openDecoder(s);
            // The channel count and sample rate are required because the resampler and the audio
            // descriptor are built from them.
            if (d->audio && d->audio->ch_layout.nb_channels > 0 && d->audio->sample_rate > 0)
                d->audioIndex = int(i);
            else
                avcodec_free_context(&d->audio);
        }
    }
    if (d->videoIndex < 0) return false;
    const AVStream* v = f->streams[d->videoIndex];
    d->width = clampToU32(v->codecpar->width);
    d->height = clampToU32(v->codecpar->height);
    // AV_TIME_BASE counts microseconds, so 12,345,678 becomes 12,345 ms.
    if (f->duration > 0) d->durationMs = clampToU32(f->duration / (AV_TIME_BASE / 1000));
    const AVRational rate = v->avg_frame_rate.num > 0 ? v->avg_frame_rate : v->r_frame_rate;
    // avg_frame_rate is used when it is known, falling back to r_frame_rate, then rounded:
    // 30000/1001 = 29.97 gives 30.
    if (rate.num > 0 && rate.den > 0) d->framesPerSecond = clampToU32(int64_t(av_q2d(rate) + 0.5));
    if (d->audio) {
        // Capped at two channels, so a six-channel track comes out as stereo.
        d->outChannels = uint32_t(std::min(d->audio->ch_layout.nb_channels, 2));
        d->outRate = uint32_t(d->audio->sample_rate);
    }
    return true;
}

// Converts from the frame's layout, format and rate to interleaved S16 at outRate, with the
// default layout for outChannels.
bool makeResampler(XMVDecoder* d, AVFrame* in) {
    swr_free(&d->resampler);
    AVChannelLayout out{};
    av_channel_layout_default(&out, int(d->outChannels));
    const int r = swr_alloc_set_opts2(&d->resampler, &out, AV_SAMPLE_FMT_S16, int(d->outRate),
                                      &in->ch_layout, AVSampleFormat(in->format),
                                      in->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (r < 0 || swr_init(d->resampler) < 0) {
        swr_free(&d->resampler);
        return false;
    }
    return true;
}

void submitFrame(XMVDecoder* d, AVFrame* in) {
    if (in->nb_samples <= 0) return;
    // Made lazily from the first sound frame; later frames reuse it without rechecking their
    // format.
    if (!d->resampler && !makeResampler(d, in)) return;
    // An upper bound on output samples, including any buffered in the resampler. The buffer takes
    // capacity x channels x 2 bytes, so 1024 in stereo takes 4096.
    const int capacity = swr_get_out_samples(d->resampler, in->nb_samples);
    if (capacity <= 0) return;
    d->samples.resize(size_t(capacity) * d->outChannels * 2);
    uint8_t* out = d->samples.data();
    const int n = swr_convert(d->resampler, &out, capacity,
                              const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
    // Only converted samples are handed on; decodeSound is called only when submit is set.
    if (n > 0) d->submit(d->stream, out, uint32_t(n) * d->outChannels * 2);
}

void decodeSound(XMVDecoder* d, const AVPacket* packet) {
    // Every frame the packet yields is drained and submitted before returning.
    if (avcodec_send_packet(d->audio, packet) < 0) return; // a damaged block is skipped
    while (avcodec_receive_frame(d->audio, d->audioFrame) == 0) {
        submitFrame(d, d->audioFrame);
        av_frame_unref(d->audioFrame);
    }
}

// True for a usable frame even without pixels or a pitch, so a caller can skip a picture by
// passing null. False for an empty frame or a failed allocation or scaler.
bool writePicture(XMVDecoder* d, const AVFrame* f, uint8_t* pixels, int32_t pitch) {
    if (f->width <= 0 || f->height <= 0 || d->width == 0 || d->height == 0) return false;
    if (pixels && pitch > 0) {
        if (!d->picture[0] && av_image_alloc(d->picture, d->picturePitch, int(d->width),
                                             int(d->height), kPixelFormat, 64) < 0)
            return false;
        // The cached context is rebuilt only when the source size or format changes, and it scales
        // to the movie's declared size.
        d->scaler = sws_getCachedContext(d->scaler, f->width, f->height,
                                         AVPixelFormat(f->format), int(d->width),
                                         int(d->height), kPixelFormat, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
        if (!d->scaler) return false;
        sws_scale(d->scaler, f->data, f->linesize, 0, f->height, d->picture, d->picturePitch);
        // Copies at most width x 4 bytes per row (2560 for 640 wide), or fewer when the caller's
        // pitch is smaller.
        const size_t row = std::min<size_t>(size_t(pitch), size_t(d->width) * 4);
        for (uint32_t y = 0; y < d->height; ++y)
            std::memcpy(pixels + size_t(y) * size_t(pitch),
                        d->picture[0] + size_t(y) * size_t(d->picturePitch[0]), row);
    }
    return true;
}

} // namespace

// The format is closed before io is freed because its pb points at io. With AVFMT_FLAG_CUSTOM_IO
// set, avformat_close_input leaves io alone, so io's current buffer is freed here.
XMVDecoder::~XMVDecoder() {
    av_freep(&picture[0]);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&audioFrame);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_packet_free(&heldPacket);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    avformat_close_input(&format);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// After allocation, each failure returns through the unique_ptr, which destroys the partial
// decoder, so *out stays null.
int32_t XMVCreateDecoder(XMVDecoder** out, XMVReadCallback read, XMVSeekCallback seek,
                         void* source) {
    if (!out) return -1;
    *out = nullptr;
    if (!read) return -1;
    quietLogging();
    std::unique_ptr<XMVDecoder> d(new (std::nothrow) XMVDecoder);
    if (!d) return -1;
    d->read = read;
    d->seek = seek;
    d->source = source;
    // The retained stream keeps enough behind the position to cover the I/O buffer's read-ahead.
    if (!seek) d->retained = std::make_unique<xmv::RetainedStream>(read, source, kIoBufferBytes);

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return -1;
    // Read-only context (write flag 0) whose callbacks get the decoder itself as opaque.
    d->io = avio_alloc_context(buffer, kIoBufferBytes, 0, d.get(), readPacket, nullptr, seekStream);
    if (!d->io) {
        av_free(buffer);
        return -1;
    }
    d->format = avformat_alloc_context();
    if (!d->format) return -1;
    d->format->pb = d->io;
    // Marks pb as the caller's, so the destructor frees io itself.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The xmv demuxer claims its header at full score; the content decides for other files.
    if (avformat_open_input(&d->format, nullptr, nullptr, nullptr) < 0) return -1;
    // The xmv demuxer makes its streams when it meets the first packet, and probing the
    // streams opens the picture decoder at the size they state, which costs by that size
    // alone: the first packet is read here, so that a picture too large is refused before any
    // decoder is opened, and kept for the first frame.
    if (d->format->nb_streams == 0) {
        d->heldPacket = av_packet_alloc();
        if (!d->heldPacket) return -1;
        // A failed first read drops the held packet; the size check then sees no stream and lets
        // probing decide.
        if (av_read_frame(d->format, d->heldPacket) < 0) av_packet_free(&d->heldPacket);
    }
    // Checked before probing, since probing opens the decoder at the declared size.
    if (pictureTooLarge(d->format)) return kXmvPictureTooLarge;
    if (avformat_find_stream_info(d->format, nullptr) < 0) return -1;
    if (pictureTooLarge(d->format)) return kXmvPictureTooLarge; // a size found by probing
    if (!openStreams(d.get())) return -1;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->audioFrame = av_frame_alloc();
    // Allocated last, so a null one here fails the open like any other step.
    if (!d->packet || !d->frame || !d->audioFrame) return -1;
    *out = d.release();
    return 0;
}

// A null decoder reports zeros for every requested field.
void XMVGetVideoDescriptor(XMVDecoder* d, uint32_t* width, uint32_t* height, uint32_t* durationMs,
                           uint32_t* framesPerSecond) {
    if (width) *width = d ? d->width : 0;
    if (height) *height = d ? d->height : 0;
    if (durationMs) *durationMs = d ? d->durationMs : 0;
    if (framesPerSecond) *framesPerSecond = d ? d->framesPerSecond : 0;
}

int32_t XMVGetAudioDescriptor(XMVDecoder* d, uint32_t* channels, uint32_t* samplesPerSecond,
                              uint32_t* bitsPerSample) {
    // Sound is reported only when an audio decoder was kept; the result is 1 then and 0 otherwise.
    const bool has = d && d->audioIndex >= 0;
    if (channels) *channels = has ? d->outChannels : 0;
    if (samplesPerSecond) *samplesPerSecond = has ? d->outRate : 0;
    if (bitsPerSample) *bitsPerSample = has ? 16 : 0;
    return has ? 1 : 0;
}

// The two unnamed values are ignored. Until submit is set, sound packets are dropped in
// XMVGetNextFrame.
void XMVEnableAudioStream(XMVDecoder* d, uint32_t, uint32_t, XMVAudioSubmitCallback submit,
                          XMVAudioTimeCallback time, XMVAudioStatusCallback status, void* stream) {
    if (!d) return;
    d->submit = submit;
    d->time = time;
    d->status = status;
    d->stream = stream;
}

// Returns 0 with one picture written, and 1 at the end of the data, on a decoder error or for a
// null decoder.
int32_t XMVGetNextFrame(XMVDecoder* d, void* pixels, int32_t pitch) {
    if (!d) return 1;
    for (;;) {
        const int received = avcodec_receive_frame(d->video, d->frame);
        if (received == 0) {
            const bool written = writePicture(d, d->frame, static_cast<uint8_t*>(pixels), pitch);
            av_frame_unref(d->frame);
            if (written) return 0;
            continue; // an empty picture counts as none
        }
        // Any error other than EAGAIN, or EAGAIN after the flush, ends the movie.
        if (received != AVERROR(EAGAIN) || d->inputEnded) return 1;
        // The packet read before probing is decoded first, so the opening of the movie is not
        // lost.
        if (d->heldPacket) {
            av_packet_move_ref(d->packet, d->heldPacket);
            av_packet_free(&d->heldPacket);
        } else if (av_read_frame(d->format, d->packet) < 0) {
            // The end of the data, or a read failure: the decoder gives what it holds.
            d->inputEnded = true;
            avcodec_send_packet(d->video, nullptr);
            continue;
        }
        // Packets of any other stream are dropped, and packets are released after each use.
        if (d->packet->stream_index == d->videoIndex)
            avcodec_send_packet(d->video, d->packet); // a damaged picture is skipped
        else if (d->packet->stream_index == d->audioIndex && d->submit)
            decodeSound(d, d->packet);
        av_packet_unref(d->packet);
    }
}

// Hands back source and stream for the caller to free; a null decoder gives nulls.
void XMVCloseDecoder(XMVDecoder* d, void** source, void** stream) {
    if (source) *source = d ? d->source : nullptr;
    if (stream) *stream = d ? d->stream : nullptr;
    delete d;
}
