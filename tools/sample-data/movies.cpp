// The movies: the main menu's backgrounds and transitions in "mainmenu.lmp" (silent, as lump
// movies play): calm scenes the front end's texts read on, the class screen's with the
// classes' portraits where it marks the picks, and cross-fades between them; and the first
// act's opening as a file with its sound.
#include "tests/support/files.h"
#include "tests/support/menu_movies.h"
#include "tests/support/registry.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(menu_movies, "mainmenu.lmp") {
    for (const testsupport::MenuMovie& m : testsupport::kMenuMovies)
        lump.add(m.name, testsupport::menuMovie(m));
}

KRUX_SAMPLE_DATA(movies) {
    testsupport::writeFile(installFolder / "res" / "acttrans1.xmv", testsupport::actOpeningMovie());
}
