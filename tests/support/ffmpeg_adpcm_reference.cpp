/*
 * Wraps FFmpeg's IMA ADPCM WAV decoder as a reference. The constructor opens a codec context with
 * blocks of 36 bytes per channel and 4 bits per sample. It allocates the packet and frame only
 * when the open succeeds, and ok() tells which case happened. decode copies every whole block into
 * one packet and sends it. It then drains all frames and interleaves their samples into the
 * caller's vector. The destructor frees the frame, packet and context.
 */
#include "tests/support/ffmpeg_adpcm_reference.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

namespace testsupport {

FfmpegAdpcmDecoder::FfmpegAdpcmDecoder(int channels, int rate) : channels_(channels) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    // Without the decoder ctx_ stays null, so ok() is false and decode fails.
    if (!codec) return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_rate = rate;
    ctx->block_align = 36 * channels;
    ctx->bits_per_coded_sample = 4;
    // On a failed open the context is freed here and every member stays null.
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    ctx_ = ctx;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
}

FfmpegAdpcmDecoder::~FfmpegAdpcmDecoder() {
    // These free functions take the pointer's address and do nothing when it is null, so the
    // destructor also works after a failed constructor.
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&ctx_);
}

bool FfmpegAdpcmDecoder::decode(const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
    if (!ctx_) {
        out.clear();
        return false;
    }
    const size_t channels = size_t(channels_);
    const size_t block = 36 * channels;
    // Trailing bytes short of a block are ignored: with 2 channels and 100 bytes, block is 72,
    // blocks is 1 and out gets 130 samples.
    const size_t blocks = bytes / block;
    // Every sample is written below: an output of this size already is taken as it is (no
    // clearing), so a caller that keeps it pays no fill.
    out.resize(blocks * 65 * channels);
    if (blocks == 0) return true;
    if (av_new_packet(pkt_, int(blocks * block)) < 0) return false;
    // The packet is filled with the whole blocks only.
    std::memcpy(pkt_->data, data, blocks * block);
    const int sent = avcodec_send_packet(ctx_, pkt_);
    // The decoder keeps its own reference to the data, so the packet is emptied for reuse straight
    // away.
    av_packet_unref(pkt_);
    if (sent < 0) return false;
    size_t written = 0; // samples per channel
    // Frames are drained until receive stops answering 0.
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
        const size_t n = size_t(frame_->nb_samples);
        // Grows the output if FFmpeg yields more samples than the block count predicted.
        if ((written + n) * channels > out.size()) out.resize((written + n) * channels);
        int16_t* to = out.data() + written * channels;
        // Planar frames hold one plane per channel and are interleaved sample by sample; packed
        // frames are already interleaved and copied in one go.
        if (av_sample_fmt_is_planar(AVSampleFormat(frame_->format))) {
            for (size_t c = 0; c < channels; ++c) {
                const auto* plane = reinterpret_cast<const int16_t*>(frame_->extended_data[c]);
                for (size_t i = 0; i < n; ++i) to[i * channels + c] = plane[i];
            }
        } else {
            std::memcpy(to, frame_->extended_data[0], n * channels * sizeof(int16_t));
        }
        written += n;
        av_frame_unref(frame_);
    }
    // Trims the output to the samples actually written.
    out.resize(written * channels);
    return true;
}

} // namespace testsupport
