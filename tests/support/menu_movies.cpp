#include "tests/support/menu_movies.h"

#include "tests/support/xmv_writer.h"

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

} // namespace testsupport
