#include "tests/support/ffmpeg_adpcm_reference.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

namespace testsupport {

FfmpegAdpcmDecoder::FfmpegAdpcmDecoder(int channels, int rate) : channels_(channels) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    if (!codec) return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_rate = rate;
    ctx->block_align = 36 * channels;
    ctx->bits_per_coded_sample = 4;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    ctx_ = ctx;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
}

FfmpegAdpcmDecoder::~FfmpegAdpcmDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&ctx_);
}

bool FfmpegAdpcmDecoder::decode(const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
    out.clear();
    if (!ctx_) return false;
    const size_t block = size_t(36 * channels_);
    const size_t blocks = bytes / block;
    out.reserve(blocks * 65 * size_t(channels_));
    for (size_t b = 0; b < blocks; ++b) {
        if (av_new_packet(pkt_, int(block)) < 0) return false;
        std::memcpy(pkt_->data, data + b * block, block);
        int sent = avcodec_send_packet(ctx_, pkt_);
        av_packet_unref(pkt_);
        if (sent < 0) return false;
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            const int n = frame_->nb_samples;
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame_->format));
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels_; ++c) {
                    const int16_t* plane =
                        reinterpret_cast<const int16_t*>(frame_->extended_data[planar ? c : 0]);
                    out.push_back(planar ? plane[i] : plane[i * channels_ + c]);
                }
            av_frame_unref(frame_);
        }
    }
    return true;
}

} // namespace testsupport
