/*
 * Builds the sample movie files: each menu movie is kMenuMovieFrames pictures of a scene or
 * cross-fade, encoded to WMV2 and wrapped by XmvWriter with no sound, while the act opening adds a
 * 22050 Hz PCM track of 16-bit samples under its pictures.
 */
#include "tests/support/menu_movies.h"

#include "tests/support/wave_item_builder.h"
#include "tests/support/xmv_writer.h"

#include <algorithm>
#include <cstddef>

namespace testsupport {

std::vector<RgbPicture> menuMoviePictures(const MenuMovie& movie) {
    std::vector<RgbPicture> pictures;
    for (int i = 0; i < kMenuMovieFrames; ++i)
        pictures.push_back(menuTransitionPicture(movie.from, movie.to, 320, 240, i, kMenuMovieFrames));
    return pictures;
}

std::vector<uint8_t> menuMovie(const MenuMovie& movie) {
    return XmvWriter(encodeWmv2(menuMoviePictures(movie))).build();
}

std::vector<RgbPicture> actOpeningPictures() {
    std::vector<RgbPicture> pictures;
    for (int i = 0; i < kActOpeningFrames; ++i)
        pictures.push_back(actOpeningPicture(320, 240, i, kActOpeningFrames, kActOpeningTitle));
    return pictures;
}

std::vector<uint8_t> actOpeningMovie() {
    constexpr uint32_t kRate = 22050;
    // 22050 × 60 / 30 = 44100 samples, the two seconds the 60 pictures last at encodeWmv2's
    // default 30 per second.
    const uint32_t samples = kRate * kActOpeningFrames / 30;
    // A low open fifth that swells in and dies away with the pictures.
    const std::vector<int16_t> root = sineSamples16(110.0, kRate, samples, 3000);
    const std::vector<int16_t> fifth = sineSamples16(165.0, kRate, samples, 2000);
    std::vector<int16_t> chord(samples);
    for (size_t i = 0; i < chord.size(); ++i) {
        const double t = double(i) / double(samples);
        // The smallest of the three ramps up over the first quarter, holds at 1, and ramps down
        // over the last quarter: at t = 0.1 the swell is 0.4.
        const double swell = std::min({1.0, t / 0.25, (1.0 - t) / 0.25});
        // The peaks add to at most 3000 + 2000 = 5000 and the swell never exceeds 1, so the sum
        // fits in int16_t.
        chord[i] = int16_t(swell * (root[i] + fifth[i]));
    }
    XmvWriter movie(encodeWmv2(actOpeningPictures()));
    movie.pcmSound(1, kRate, chord);
    return movie.build();
}

} // namespace testsupport
