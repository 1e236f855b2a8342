// The movies: the main menu's backgrounds and transitions in "mainmenu.lmp" (silent, as lump
// movies play) and the first act movie as a file with a tone, each a second or two of
// moving colour bars.
#include "tests/support/files.h"
#include "tests/support/movie_pictures.h"
#include "tests/support/registry.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xmv_writer.h"

#include <vector>

namespace {

std::vector<uint8_t> barsMovie(int frames, int start) {
    std::vector<testsupport::RgbPicture> pictures;
    for (int i = 0; i < frames; ++i) pictures.push_back(testsupport::patternPicture(320, 240, start + i));
    return testsupport::XmvWriter(testsupport::encodeWmv2(pictures)).build();
}

} // namespace

KRUX_SAMPLE_LUMP(menu_movies, "mainmenu.lmp") {
    // The menu backgrounds loop; the transitions lead from one to the next.
    const char* names[] = {"empty.xmv",   "water.xmv",   "trio.xmv",      "transdown.xmv",
                           "transout.xmv", "transin.xmv", "transpick1.xmv", "transup.xmv"};
    int start = 0;
    for (const char* name : names) {
        lump.add(name, barsMovie(45, start));
        start += 45;
    }
}

KRUX_SAMPLE_DATA(movies) {
    const int frames = 60;
    std::vector<testsupport::RgbPicture> pictures;
    for (int i = 0; i < frames; ++i) pictures.push_back(testsupport::patternPicture(320, 240, 1000 + i));
    testsupport::XmvWriter movie(testsupport::encodeWmv2(pictures));
    movie.pcmSound(1, 22050, testsupport::sineSamples16(440.0, 22050, 22050 * frames / 30, 6000, 1));
    testsupport::writeFile(installFolder / "res" / "acttrans1.xmv", movie.build());
}
