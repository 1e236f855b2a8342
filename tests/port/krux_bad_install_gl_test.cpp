// The krux program on a broken copy of the sample installation, or in a broken environment, as
// a new user meets it: each case ends in the game's own behaviour (the disk error screen, a
// model left undrawn) or one clear line on stderr naming the file, with the exit status the
// case calls for, and never a crash or a sanitizer report.
#include "tests/port/krux_process.h"
#include "tests/support/files.h"
#include "tests/support/lump_builder.h"
#include "tests/support/save_file_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Paths {
    fs::path install, root, local;
};

struct BadInstall {
    const char* name;
    std::function<void(const Paths&)> damage;
    std::map<std::string, std::string> env; // beside LOCALAPPDATA; "{root}", "{local}" the case's folders
    const char* stopAt;                      // stopped with SIGTERM after this; null: ends itself
    int exitCode;
    const char* said; // on stderr exactly once
};

void PrintTo(const BadInstall& c, std::ostream* os) { *os << c.name; }

void removeFile(const fs::path& p) { ASSERT_TRUE(fs::remove_all(p) > 0) << p; }

const BadInstall kCases[] = {
    {"truncated_level_archive",
     [](const Paths& p) {
         std::vector<uint8_t> bytes = testsupport::readFileBytes(p.install / "res" / "tutor.lmp");
         bytes.resize(bytes.size() / 2);
         testsupport::writeFile(p.install / "res" / "tutor.lmp", bytes);
     },
     {{"KRUX_START_LEVEL", "tutor"}}, "krux: disc read error", 1, "krux: disc read error: lump \"tutor.lmp\""},
    {"damaged_model_entry",
     [](const Paths& p) {
         const fs::path lump = p.install / "res" / "bugbear.lmp";
         std::vector<uint8_t> bytes = testsupport::readFileBytes(lump);
         const auto [at, size] = testsupport::LumpBuilder::entrySpan(bytes, "bugbear.vif");
         ASSERT_GE(at, 0);
         ASSERT_GT(size, 32);
         // The vertex block's offset points far past the entry.
         for (int k = 0; k < 4; ++k) bytes[size_t(at) + 24 + size_t(k)] = k == 3 ? 0x7F : 0xFF;
         testsupport::writeFile(lump, bytes);
     },
     {{"KRUX_START_LEVEL", "tutor"}}, "krux: level \"tutor\" ready", 0,
     "krux: model \"bugbear.vif\" of \"res/bugbear.lmp\" refused (not drawn)"},
    {"missing_fonts", [](const Paths& p) { removeFile(p.install / "res" / "font.lmp"); }, {}, "krux: start-up done", 0,
     "krux: needed file \"res/font.lmp\" is missing"},
    {"damaged_fonts",
     [](const Paths& p) { testsupport::writeFile(p.install / "res" / "font.lmp", std::vector<uint8_t>(5000, 0xEE)); },
     {}, "krux: disc read error", 1, "krux: disc read error: lump \"font.lmp\""},
    {"missing_texts", [](const Paths& p) { removeFile(p.install / "res" / "gtext.lmp"); }, {}, "krux: start-up done", 0,
     "krux: needed file \"res/gtext.lmp\" is missing"},
    {"missing_effects", [](const Paths& p) { removeFile(p.install / "res" / "fx.lmp"); }, {}, "krux: start-up done", 0,
     "krux: needed file \"res/fx.lmp\" is missing"},
    {"missing_equipment", [](const Paths& p) { removeFile(p.install / "res" / "equipmnt.lmp"); },
     {{"KRUX_START_LEVEL", "cuttown"}}, "krux: level \"cuttown\" ready", 0,
     "krux: needed file \"res/equipmnt.lmp\" is missing"},
    {"missing_legal_screen", [](const Paths& p) { removeFile(p.install / "res" / "plegal.lmp"); }, {},
     "krux: legal screen done", 0, "krux: needed file \"res/plegal.lmp\" is missing"},
    {"missing_shader_include_folder", [](const Paths& p) { removeFile(p.install / "xdk" / "glsl"); }, {}, nullptr, 1,
     "krux: shader file \"xdk/glsl/gles2/xvs.h\" is missing"},
    {"no_display", [](const Paths&) {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, nullptr,
     1, "krux: no display"},
    {"damaged_save",
     [](const Paths& p) {
         // Whole and listed, but a byte of its level states changed: the load refuses it.
         testsupport::SaveFileImage image = testsupport::sampleSaveImage();
         image.damage = testsupport::SaveDamage::BlockChecksum;
         testsupport::writeFile(p.local / "krux" / "savedata" / "save0000" / "krux.sav",
                                testsupport::buildSaveFile(image));
         // The main menu's "Load saved game", the save.
         testsupport::writeText(p.root / "load.script", "wait menu entered\n140 key Down down\n141 key Down up\n"
                                                         "160 key Return down\n161 key Return up\n"
                                                         "260 key Return down\n261 key Return up\n"
                                                         "360 key Return down\n361 key Return up\n");
     },
     {{"KRUX_INPUT_SCRIPT", "{root}/load.script"}}, "refused (block checksum", 0,
     "krux: save \"{local}/krux/savedata/save0000/krux.sav\" refused (block checksum at byte 20)"},
    {"per_user_folder_not_creatable",
     [](const Paths& p) {
         fs::remove_all(p.local);
         testsupport::writeText(p.local, "a file where the folder would go");
     },
     {},
     "krux: start-up done", 0, "krux: cannot create the per-user folder"},
};

class KruxBadInstall : public ::testing::TestWithParam<BadInstall> {};

TEST_P(KruxBadInstall, EndsInItsBehaviourWithOneClearLine) {
    const BadInstall& c = GetParam();
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true});
    ASSERT_TRUE(setUp.ready());
    const Paths p{setUp.install(), setUp.root(), setUp.local()};
    fs::create_directories(p.local);
    c.damage(p);
    const auto rooted = [&](std::string text) {
        for (const auto& [name, folder] : {std::pair{"{root}", &p.root}, std::pair{"{local}", &p.local}})
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
                text.replace(at, std::strlen(name), folder->string());
        return text;
    };
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : c.env) env[name] = rooted(value);
    KruxProcess krux = setUp.krux(env);
    if (c.stopAt) krux.stopMarker = c.stopAt;
    const Outcome o = krux.run(c.stopAt != nullptr);
    EXPECT_TRUE(kruxtest::endedCleanly(o, c.exitCode));
    EXPECT_EQ(countOf(o.err, rooted(c.said)), 1u) << o.err;
    // A scripted case (a test run logs missing texts) finds every text it shows.
    EXPECT_EQ(o.err.find("krux: text \""), std::string::npos) << o.err;
    if (c.stopAt) {
        EXPECT_NE(o.err.find(c.stopAt), std::string::npos) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KruxBadInstall, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
