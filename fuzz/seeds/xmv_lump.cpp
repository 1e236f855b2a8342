/*
 * Registers movie seeds from one encoded six-frame 32 by 32 pattern video. They are silent, with
 * PCM sound or with ADPCM sound of one tone, or copies of the silent writer with one changed
 * packet length, a truncation or a changed header size.
 */
#include "tests/support/movie_pictures.h"
#include "tests/support/registry.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xmv_writer.h"

KRUX_FUZZ_SEEDS(xmv_lump) {
    using namespace testsupport;
    const EncodedVideo video = encodePatternMovie(32, 32, 6);
    // 22050 * 6 / 30 = 4410 mono samples, 0.2 seconds of tone at 22050 Hz.
    const std::vector<int16_t> tone = sineSamples16(1000.0, 22050, 22050 * 6 / 30, 9000, 1);
    XmvWriter silent(video);
    silent.framesPerPacket(2);
    sink.add("silent", silent.build());
    sink.add("pcm", XmvWriter(video).framesPerPacket(3).pcmSound(1, 22050, tone).build());
    sink.add("adpcm", XmvWriter(video).adpcmSound(1, 22050, tone).build());
    // Each damaged seed copies the silent writer, so it keeps two frames per packet.
    sink.add("length_past_the_end", XmvWriter(silent).nextLength(2, 0x7FFFFFF0u).build());
    sink.add("length_zero", XmvWriter(silent).nextLength(1, 0).build());
    sink.add("truncated", XmvWriter(silent).truncate(300).build());
    // The cut falls two bytes past the first packet length's value.
    sink.add("cut_before_a_length", XmvWriter(silent).truncate(silent.packetLengths()[0] + 2).build());
    sink.add("no_size", XmvWriter(silent).headerSize(0, 0).build());
    sink.add("picture_larger_than_a_texture", XmvWriter(silent).headerSize(8192, 8192).build());
}
