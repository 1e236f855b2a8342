// The game's start-up, run whole in a child process on the test window: the tweak overrides
// come from the built-in table and the installation's "tweekvalues.h", every game variable
// gets its row, and the object model's hooks are installed.
#include "engine/engine_state.h"
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "game/game_main.h"
#include "game/object_hooks.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "game/level_loader.h"
#include "player/player_record.h"
#include "port/store/language.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <unistd.h>

namespace {

// The store's language names through the port's codes to the game language and its ending.
TEST(GameLanguage, StoreLanguagesChooseTheGameLanguageAndItsEnding) {
    struct Case {
        const char* store;
        int8_t language;
        const char* ending;
        uint8_t fill;
    };
    const Case cases[] = {
        {"german", kLanguageGerman, "endingg.xmv", 1},   {"french", kLanguageFrench, "endingf.xmv", 0},
        {"spanish", kLanguageSpanish, "endings.xmv", 1}, {"latam", kLanguageSpanish, "endings.xmv", 1},
        {"italian", kLanguageItalian, "endingi.xmv", 1}, {"japanese", kLanguageEnglish, "ending.xmv", 1},
        {"english", kLanguageEnglish, "ending.xmv", 1},  {"polish", kLanguageEnglish, "ending.xmv", 1},
        {nullptr, kLanguageEnglish, "ending.xmv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store ? c.store : "(no store)");
        const int8_t language = languageOfStoreCode(storeLanguageCode(c.store));
        EXPECT_EQ(language, c.language);
        const EndingMovie ending = endingMovieOf(language);
        EXPECT_STREQ(ending.file, c.ending);
        EXPECT_EQ(ending.fillWidth, c.fill);
    }
    // Japanese has its texts but no ending of its own.
    EXPECT_STREQ(endingMovieOf(kLanguageJapanese).file, "ending.xmv");
}

// Runs in the child: start-up, then each check in turn; the exit code names the first that
// failed (0: all held).
[[noreturn]] void startUpAndCheck() {
    testsupport::TempInstall install;
    for (auto& [path, text] : testsupport::dataIncludeFiles()) install.writeInstallText(path, text);
    for (auto& [path, text] : testsupport::dataShaderFiles()) install.writeInstallText(path, text);
    for (auto& [name, text] : testsupport::gameShaderFiles()) install.writeInstallText(name, text);
    const std::string firstVar = std::string("gamestate_") + GameVarTable[0].name;
    // A line naming a game-variable row changes nothing (such rows have no float to store to).
    install.writeInstallText("tweekvalues.h",
                             "#define weather_rain_count 77\n#define " + firstVar + " 5\n");
    if (!MainThread::s_pInstance) createMainThread();
    testsupport::GlTestContext& ctx = testsupport::acquireGlTestContext();
    auto* window = new PlatformWindow();
    window->window = ctx.window;
    window->context = ctx.context;
    window->renderWidth = window->windowWidth = ctx.width;
    window->renderHeight = window->windowHeight = ctx.height;
    window->windowLock.enter();
    PlatformWindow::s_pInstance = window;
    const int32_t firstValue = GameVarTable[0].value;
    const int32_t staticRows = tweakCount;
    // The test main installed the object hooks as the game does: start-up must do it itself.
    objectFactoryHooks = {};
    objectViewHooks = {};
    setSceneLightHook = nullptr;

    gameStartUp();

    const TweakValue* rain = findTweak("weather_rain_count");
    const TweakValue* area = findTweak("weather_rain_area");
    const TweakValue& firstRow = tweakRegistry[staticRows];
    const bool checks[] = {
        staticRows == kTweakCatalogueRows,
        rain && tweak::weather_rain_count == 77.0f, // the file
        rain && rain->defaultValue == 50.0f,         // the built-in table, not the file
        area && tweak::weather_rain_area == 280.0f,
        tweakCount == kTweakCatalogueRows + kGameVarCount,
        firstRow.name && firstVar == firstRow.name,
        firstRow.gameVar == &GameVarTable[0].value && !firstRow.value && firstRow.kind == kTweakWhole,
        GameVarTable[0].value == firstValue,
        findTweak((std::string("gamestate_") + GameVarTable[kGameVarCount - 1].name).c_str()) ==
            &tweakRegistry[kTweakCatalogueRows + kGameVarCount - 1],
        objectFactoryHooks.registerRows == registerLevelObjectRows,
        objectFactoryHooks.addZapPoint && setSceneLightHook,
        objectViewHooks.cullBox && objectViewHooks.eyeHeight,
        // The folders below the game reach the level teardown and the heroes' records through
        // what the start-up installs.
        levelTeardownHook == &resetLevelState,
        scriptGameHooks.livingPlayers == &countLivingPlayers,
        scriptGameHooks.showHudMessage && scriptGameHooks.keyboardMouseActive,
    };
    int code = 0;
    for (size_t i = 0; i < std::size(checks) && !code; ++i)
        if (!checks[i]) code = int(10 + i);
    std::error_code ignored;
    std::filesystem::remove_all(install.root(), ignored); // no destructor runs after _exit
    _exit(code);
}

TEST(GameStartUpDeathTest, AppliesTheTweakOverridesAndAddsTheGameVariableRows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUpAndCheck(), testing::ExitedWithCode(0), "");
}

} // namespace
