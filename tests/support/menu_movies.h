#pragma once
// The sample installation's movies: the menu movies ("mainmenu.lmp"), the three looping
// scenes of the main menu and the transitions that cross-fade from one to the next, as the
// front end plays them (silent, 320 x 240); and the first act's opening ("acttrans1.xmv").
#include "tests/support/movie_pictures.h"

#include <cstdint>
#include <vector>

namespace testsupport {

struct MenuMovie {
    const char* name;
    MenuScene from, to; // the same for a looping scene
};

inline constexpr MenuMovie kMenuMovies[] = {
    {"empty.xmv", MenuScene::Hall, MenuScene::Hall},       {"water.xmv", MenuScene::Water, MenuScene::Water},
    {"trio.xmv", MenuScene::Trio, MenuScene::Trio},        {"transdown.xmv", MenuScene::Hall, MenuScene::Water},
    {"transout.xmv", MenuScene::Trio, MenuScene::Hall},    {"transin.xmv", MenuScene::Hall, MenuScene::Trio},
    {"transpick1.xmv", MenuScene::Trio, MenuScene::Trio},  {"transup.xmv", MenuScene::Water, MenuScene::Hall}};

inline constexpr int kMenuMovieFrames = 45;

// The movie's pictures and the movie file.
std::vector<RgbPicture> menuMoviePictures(const MenuMovie& movie);
std::vector<uint8_t> menuMovie(const MenuMovie& movie);

// The first act's opening: a night landscape with the act's title, faded in and out, over a
// soft low chord (320 x 240, two seconds).
inline constexpr int kActOpeningFrames = 60;
inline constexpr const char* kActOpeningTitle = "ACT I";
std::vector<RgbPicture> actOpeningPictures();
std::vector<uint8_t> actOpeningMovie();

} // namespace testsupport
