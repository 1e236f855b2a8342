// The sample installation's menu movies played by the movie player on the started renderer
// (an 854 x 480 window: the movie fills the width and overhangs the layout above and below)
// and read back from the frame. The front end writes its texts straight onto them (the
// credits, the prompt line, the controller screens' labels) in the sample's fonts, each glyph
// ringed by a black outline: every point of every scene, through the frame's gamma ramp at the
// default brightness, stands out from black by WCAG's 4.5:1, so each text's outline reads at
// that at least whatever its fill. Only the class scene's portraits are dark and saturated,
// and there the class screen writes nothing: each stands round the point where the class
// screen sets its pick icon for that class, in that class's colour. The class scene's portraits
// are whole, frame and all, in a 16:9 window and a 4:3 one. The first act's opening, as the
// sample installs it, is a scene of the game's own, not a test card.
#include "movies/movie_player.h"
#include "render/frame.h"
#include "save/config_file.h"
#include "tests/movies/movie_fixture.h"
#include "tests/support/files.h"
#include "tests/support/menu_movies.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

namespace {

using rendertest::FramePixels;

// The 640 x 480 layout on the 854 x 480 window: the movie (4:3) spans the window's width,
// 640 units high, centred.
constexpr int kWindowUnits = 854, kLeft = 107, kMovieTop = -80, kMovieHeight = 640;

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The relative luminance of a pixel as the window shows it through the gamma ramp.
double shownLuminance(const std::array<uint8_t, 4>& p) {
    const double exponent = (1.0 - 0.8 * double(std::bit_cast<float>(kDefaultBrightnessBits))) * 2.4;
    double l[3];
    for (int k = 0; k < 3; ++k) l[k] = linear(std::pow(p[size_t(k)] / 255.0, exponent));
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

bool inPortrait(double u, double v) {
    for (const testsupport::MenuPortrait& p : testsupport::kTrioPortraits)
        if (u > p.x0 - 0.02 && u < p.x1 + 0.02 && v > p.y0 - 0.02 && v < p.y1 + 0.02) return true;
    return false;
}

// Which class's colour a pixel shows, shaded or not; -1 for none.
int classColourOf(const std::array<uint8_t, 4>& p) {
    for (int row = 0; row < 3; ++row) {
        const uint32_t c = testsupport::kTrioPortraits[row].colour;
        const double ref[3] = {double(c >> 16 & 0xFF), double(c >> 8 & 0xFF), double(c & 0xFF)};
        double dot = 0, norm = 0;
        for (int k = 0; k < 3; ++k) dot += ref[k] * p[size_t(k)], norm += ref[k] * ref[k];
        const double s = std::clamp(dot / norm, 0.6, 1.05);
        double d = 0;
        for (int k = 0; k < 3; ++k) d += (p[size_t(k)] - s * ref[k]) * (p[size_t(k)] - s * ref[k]);
        if (std::sqrt(d) < 40.0) return row;
    }
    return -1;
}

class MenuBackdropPixels : public movietest::MovieTest {
protected:
    // The picture `frame` of the open movie (the player decodes one every second call).
    FramePixels frameAt(int frame) {
        for (int call = 0; call < 2 * frame; ++call) {
            updateMovie();
            if (call % 8 == 7) finish();
        }
        beginFrame();
        EXPECT_EQ(updateMovie(), 0);
        FramePixels f;
        for (int y = 0; y < 480; y += 6)
            for (int x = -kLeft; x < kWindowUnits - kLeft; x += 6) f.points.push_back({x, y});
        rendertest::readBack(f);
        return f;
    }
    void open(const testsupport::MenuMovie& m) {
        writeMovie(m.name, testsupport::menuMovie(m));
        currentMovie = MovieDesc{};
        currentMovie.fileName = m.name;
        currentMovie.fillWidth = 1;
        openMovie();
    }
};

TEST_F(MenuBackdropPixels, EveryTextsOutlineReadsOnEveryScene) {
    for (const testsupport::MenuMovie& m : testsupport::kMenuMovies) {
        open(m);
        ASSERT_NE(movieDecoder, nullptr) << m.name;
        const bool portraits = m.from == testsupport::MenuScene::Trio || m.to == testsupport::MenuScene::Trio;
        int frame = 0;
        for (int next : {0, testsupport::kMenuMovieFrames / 2, testsupport::kMenuMovieFrames - 2}) {
            const FramePixels f = frameAt(next - frame);
            frame = next + 1;
            int checked = 0, dark = 0;
            double darkest = 1.0;
            for (size_t i = 0; i < f.points.size(); ++i) {
                const double u = double(f.points[i][0] + kLeft) / kWindowUnits;
                const double v = double(f.points[i][1] - kMovieTop) / kMovieHeight;
                if (portraits && inPortrait(u, v)) continue;
                const double l = shownLuminance(f.rgba[i]);
                ++checked;
                darkest = std::min(darkest, l);
                if ((l + 0.05) / 0.05 < 4.5) ++dark;
            }
            EXPECT_GT(checked, 5000) << m.name;
            EXPECT_EQ(dark, 0) << m.name << " frame " << next << ": " << dark << " of " << checked
                               << " points too dark for an outline, the darkest reading at "
                               << (darkest + 0.05) / 0.05 << ":1";
        }
        closeMovieDecoder();
    }
}

// The class screen's icon points, by class row (the icon is 40 units square).
constexpr int kIconPoints[3][2] = {{136, 10}, {272, 105}, {506, 48}};

TEST_F(MenuBackdropPixels, TheClassScenesPortraitsStandAtTheClassIcons) {
    open(testsupport::kMenuMovies[2]);
    ASSERT_STREQ(testsupport::kMenuMovies[2].name, "trio.xmv");
    ASSERT_NE(movieDecoder, nullptr);
    beginFrame();
    ASSERT_EQ(updateMovie(), 0);
    // Around each icon: the square of 80 units centred on it, read in one frame.
    FramePixels f;
    size_t first[4] = {};
    for (int row = 0; row < 3; ++row) {
        first[row] = f.points.size();
        const int cx = kIconPoints[row][0] + 20, cy = kIconPoints[row][1] + 20;
        for (int y = std::max(0, cy - 40); y < cy + 40; y += 2)
            for (int x = cx - 40; x < cx + 40; x += 2) f.points.push_back({x, y});
    }
    first[3] = f.points.size();
    rendertest::readBack(f);
    for (int row = 0; row < 3; ++row) {
        int counts[3] = {0, 0, 0};
        for (size_t i = first[row]; i < first[row + 1]; ++i)
            if (const int c = classColourOf(f.rgba[i]); c >= 0) ++counts[c];
        const int n = int(first[row + 1] - first[row]);
        const int others = std::max(counts[(row + 1) % 3], counts[(row + 2) % 3]);
        EXPECT_GT(counts[row], n / 10) << "class row " << row << ": its portrait does not stand at its icon ("
                                       << counts[0] << ", " << counts[1] << ", " << counts[2] << " of " << n << ")";
        // (Edges blended with the panel may pass for another class's shade.)
        EXPECT_GT(counts[row], 4 * others) << "class row " << row << ": another class's colour at its icon ("
                                           << counts[0] << ", " << counts[1] << ", " << counts[2] << ")";
    }
}

// A bright, fully saturated colour, as a test card's bars are: the strongest channel lit,
// the weakest all but dark beside it.
bool testCardColour(const std::array<uint8_t, 4>& p) {
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    return hi >= 128 && hi - lo >= hi * 8 / 10;
}

// The act-transition movie as the sample installs it, played with the fill flag as the level
// change plays it: from the first frame to the last, no test-card colours, and a scene (not a
// black screen) in its middle.
TEST_F(MenuBackdropPixels, TheFirstActOpensOnASceneNotATestCard) {
    const std::filesystem::path sample = testsupport::sharedSampleInstallation();
    ASSERT_FALSE(sample.empty());
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(sample / "res" / "acttrans1.xmv");
    ASSERT_FALSE(bytes.empty());
    writeMovie("acttrans1.xmv", bytes);
    currentMovie = MovieDesc{};
    currentMovie.fileName = "acttrans1.xmv";
    currentMovie.fillWidth = 1;
    openMovie();
    ASSERT_NE(movieDecoder, nullptr);
    int frame = 0;
    for (int next : {0, 15, 30, 45, 58}) {
        const FramePixels f = frameAt(next - frame);
        frame = next + 1;
        int saturated = 0, lit = 0;
        for (const auto& p : f.rgba) {
            saturated += testCardColour(p);
            lit += std::max({p[0], p[1], p[2]}) >= 24;
        }
        const int n = int(f.rgba.size());
        EXPECT_LE(saturated, n / 200) << "frame " << next << ": " << saturated << " of " << n
                                      << " points in a test card's bright saturated colours";
        if (next == 30) {
            EXPECT_GT(lit, n / 2) << "frame 30 shows no scene: " << lit << " of " << n << " points lit";
        }
    }
}

// The class scene in a window of each shape, read down the middle column and along the middle
// row of each portrait: the window's edges show the hall, and the first and last points of the
// portrait met from either side are its bronze frame, so no edge cuts the frame.
class ClassScenePortraits : public MenuBackdropPixels, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        windowSize[0] = GetParam().first;
        windowSize[1] = GetParam().second;
        MenuBackdropPixels::SetUp();
    }
};

bool bronze(const std::array<uint8_t, 4>& p) {
    const int d = std::abs(p[0] - 112) + std::abs(p[1] - 84) + std::abs(p[2] - 44);
    return d < 70;
}
// The hall around the portraits: a light grey-blue, neither the parchment's warm yellow nor a
// figure's colour.
bool hall(const std::array<uint8_t, 4>& p) {
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    return hi - lo < 55 && lo > 100 && p[2] + 30 >= p[0];
}

// Each run of `c` in `points` of at most `longest` points for which `keep` (given the run's
// neighbours, '\0' past an end) is false becomes `into`.
template <typename Keep>
void absorbShortRuns(std::string& points, char c, size_t longest, char into, Keep keep) {
    for (size_t i = 0; i < points.size();) {
        if (points[i] != c) {
            ++i;
            continue;
        }
        const size_t end = std::min(points.find_first_not_of(c, i), points.size());
        const char before = i > 0 ? points[i - 1] : '\0', after = end < points.size() ? points[end] : '\0';
        if (end - i <= longest && !keep(before, after))
            std::fill(points.begin() + long(i), points.begin() + long(end), into);
        i = end;
    }
}

// The points of a line, each read as hall (h), frame (f) or anything else (x), and whether
// they make hall, frame, anything, frame, hall: the portrait whole between the ends, and no
// hall inside its frame (a portrait cut in two, or one whose picture is cut away, shows the
// hall between its frame's edges). The codec's blends are no such hall: a few points of the
// hall's colour where a figure meets the parchment count as the picture, and a few where the
// frame blends into its neighbours count as frame.
bool wholeBetween(const std::vector<std::array<uint8_t, 4>>& line, std::string& shape) {
    std::string points;
    for (const auto& p : line) points += bronze(p) ? 'f' : hall(p) ? 'h' : 'x';
    absorbShortRuns(points, 'h', 6, 'x', [](char before, char after) { return before == '\0' || after == '\0'; });
    absorbShortRuns(points, 'x', 3, 'f', [](char before, char after) { return before != 'f' && after != 'f'; });
    shape.clear();
    for (char c : points)
        if (shape.empty() || shape.back() != c) shape += c;
    const size_t first = shape.find_first_not_of('h'), last = shape.find_last_not_of('h');
    return first != std::string::npos && first > 0 && last + 1 < shape.size() && shape[first] == 'f' &&
           shape[last] == 'f' && first < last && shape.find('h', first) > last;
}

TEST_P(ClassScenePortraits, EachPortraitsFrameIsWholeInTheWindow) {
    open(testsupport::kMenuMovies[2]);
    ASSERT_STREQ(testsupport::kMenuMovies[2].name, "trio.xmv");
    ASSERT_NE(movieDecoder, nullptr);
    beginFrame();
    ASSERT_EQ(updateMovie(), 0);
    // The layout's units: the movie spans the virtual screen's width, centred on the layout.
    const double aspect = double(GetParam().first) / GetParam().second;
    const int width = int(std::ceil(aspect * 480.0));
    const double left = -(width - 640) / 2.0, movieHeight = width * 0.75, top = 240.0 - movieHeight / 2;
    FramePixels f;
    struct Line {
        size_t from, to;
    };
    std::vector<Line> columns, rows;
    for (const testsupport::MenuPortrait& p : testsupport::kTrioPortraits) {
        const int x = int(left + (p.x0 + p.x1) / 2 * width);
        columns.push_back({f.points.size(), 0});
        for (int y = 0; y < 480; ++y) f.points.push_back({x, y});
        columns.back().to = f.points.size();
        const int y = int(top + (p.y0 + p.y1) / 2 * movieHeight);
        rows.push_back({f.points.size(), 0});
        for (int x = int(left + (p.x0 - 0.015) * width); x < int(left + (p.x1 + 0.015) * width); ++x)
            f.points.push_back({x, y});
        rows.back().to = f.points.size();
    }
    rendertest::readBack(f);
    for (int row = 0; row < 3; ++row)
        for (const auto& [what, line] : {std::pair{"down the middle", columns[size_t(row)]},
                                         std::pair{"across the middle", rows[size_t(row)]}}) {
            std::string shape;
            const bool whole = wholeBetween({f.rgba.begin() + long(line.from), f.rgba.begin() + long(line.to)}, shape);
            EXPECT_TRUE(whole) << GetParam().first << " x " << GetParam().second << ", class row " << row << ", "
                               << what << ": hall (h), frame (f), other (x) read " << shape;
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, ClassScenePortraits,
                         ::testing::Values(std::pair{1280, 720}, std::pair{640, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
