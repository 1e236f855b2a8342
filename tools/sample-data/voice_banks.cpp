// Streamed sound of the sample installation, all our own tones: the menu ambience
// "mainmenu.va1"; the shared bank "mouth.vat" with its index in "mouth.lmp" (the menu music
// and the credits music); and for the level "tutor" its ambience loop "tutor.va1", its bank
// "tutor.vat" with the entry music, the environment music, three ambient sounds and the music
// a bugbear chief's death queues, named by the "dialog.bin" and "ambient.bin" of its lump.
#include "tests/support/dialog_index_builder.h"
#include "tests/support/files.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <string>

using testsupport::adpcmTone;
using testsupport::DialogIndexBuilder;

namespace {

// Two tones a fifth apart, one after the other: music that can be told from a plain tone.
std::vector<uint8_t> tune(double root, double seconds) {
    auto a = adpcmTone(root, 24000, seconds / 2, 2, 9000);
    const auto b = adpcmTone(root * 1.5, 24000, seconds / 2, 2, 9000);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DialogIndexBuilder mouthIndex() {
    DialogIndexBuilder b;
    b.add("mx_main_l.vag", tune(220, 2.0)).add("mx_endcredits_l.vag", tune(196, 2.0));
    return b;
}

DialogIndexBuilder tutorIndex() {
    DialogIndexBuilder b;
    b.add("mx_tutor_enttag_l.vag", tune(262, 2.0))
        .add("mx_tutor_env_1_l.vag", tune(294, 2.0))
        .add("amb_wind.vag", adpcmTone(180, 24000, 0.5, 2, 6000))
        .add("amb_owl.vag", adpcmTone(520, 24000, 0.4, 2, 5000))
        .add("amb_creak.vag", adpcmTone(90, 24000, 0.5, 2, 7000))
        .add("mx_objcomp_sewers_l.vag", tune(330, 2.0));
    return b;
}

const char kTutorAmbient[] =
    "; the sample level's ambient sounds: one of three every 8 to 15 seconds\r\n"
    "8-15\r\n"
    "0\r\n"
    "2\r\n"
    "amb_wind.vag\r\n"
    "amb_owl.vag\r\n"
    "amb_creak.vag\r\n";

} // namespace

KRUX_SAMPLE_LUMP(voice_bank_mouth, "mouth.lmp") { lump.add("dialog.bin", mouthIndex().index()); }

KRUX_SAMPLE_LUMP(voice_bank_tutor, testsupport::kSampleLevelLump) {
    lump.add("dialog.bin", tutorIndex().index());
    lump.add("ambient.bin", std::vector<uint8_t>(kTutorAmbient, kTutorAmbient + sizeof kTutorAmbient));
}

KRUX_SAMPLE_DATA(voice_banks) {
    const auto res = installFolder / "res";
    testsupport::writeFile(res / "mainmenu.va1", adpcmTone(140, 48000, 3.0, 2, 7000));
    testsupport::writeFile(res / "mouth.vat", mouthIndex().bank());
    testsupport::writeFile(res / "tutor.va1", adpcmTone(110, 48000, 3.0, 2, 8000));
    testsupport::writeFile(res / "tutor.vat", tutorIndex().bank());
}
