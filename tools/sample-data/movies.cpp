// The movies: the main menu's backgrounds and transitions in "mainmenu.lmp" (silent, as lump
// movies play): calm scenes the front end's texts read on, the class screen's with the
// classes' portraits where it marks the picks, and cross-fades between them; and the first
// act movie as a file with a tone, a second or two of moving colour bars.
#include "tests/support/files.h"
#include "tests/support/menu_movies.h"
#include "tests/support/movie_pictures.h"
#include "tests/support/registry.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xmv_writer.h"

#include <vector>

KRUX_SAMPLE_LUMP(menu_movies, "mainmenu.lmp") {
    for (const testsupport::MenuMovie& m : testsupport::kMenuMovies)
        lump.add(m.name, testsupport::menuMovie(m));
}

KRUX_SAMPLE_DATA(movies) {
    const int frames = 60;
    std::vector<testsupport::RgbPicture> pictures;
    for (int i = 0; i < frames; ++i) pictures.push_back(testsupport::patternPicture(320, 240, 1000 + i));
    testsupport::XmvWriter movie(testsupport::encodeWmv2(pictures));
    movie.pcmSound(1, 22050, testsupport::sineSamples16(440.0, 22050, 22050 * frames / 30, 6000, 1));
    testsupport::writeFile(installFolder / "res" / "acttrans1.xmv", movie.build());
}
