// A movie drawn by the player on the started renderer and read back from the frame: a
// fill-width movie covers the 854 x 480 window, its halves meeting at the middle column.
#include "movies/movie_player.h"
#include "render/frame.h"
#include "tests/movies/movie_fixture.h"
#include "tests/support/movie_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rendertest::FramePixels;

class MoviePixels : public movietest::MovieTest {};

TEST_F(MoviePixels, AFillWidthMovieMeetsAtTheMiddleColumn) {
    std::vector<testsupport::RgbPicture> pictures(
        2, testsupport::splitPicture(640, 480, 0xFF0000, 0x0000FF));
    writeMovie("halves.xmv", testsupport::XmvWriter(testsupport::encodeWmv2(pictures)).build());
    currentMovie = MovieDesc{};
    currentMovie.fileName = "halves.xmv";
    currentMovie.fillWidth = 1;
    openMovie();
    ASSERT_NE(movieDecoder, nullptr);

    beginFrame();
    ASSERT_EQ(updateMovie(), 0);
    // Virtual x 320 is window column 427 on the 854-wide window (the 640 screen starts at 107).
    FramePixels f;
    for (int y : {0, 240, 479})
        for (int x = -107; x < 747; ++x) f.points.push_back({x, y});
    rendertest::readBack(f);
    for (size_t row = 0; row < 3; ++row) {
        int crossing = -1000; // the first column where blue outweighs red
        for (int i = 0; i < 854; ++i) {
            const auto& px = f.rgba[row * 854 + size_t(i)];
            const int x = i - 107;
            if (crossing < -999 && px[2] > px[0]) crossing = x;
            if (x > 320 - 8 && x < 320 + 8) continue; // where the halves blend
            // The texture (limited-range red or blue near 253) times the quad's 0.5, which flat
            // drawing doubles: the picture at full intensity.
            const bool left = x < 320;
            const std::string at = "(" + std::to_string(x) + ", " + std::to_string(f.points[row * 854][1]) + ")";
            ASSERT_NEAR(left ? px[0] : px[2], 253, 6) << at;
            ASSERT_LT(left ? px[2] : px[0], 8) << at;
            ASSERT_LT(px[1], 8) << at;
        }
        EXPECT_NEAR(crossing, 320, 2) << "row " << row;
    }
}

} // namespace
