// The game's start-up, run whole in a child process on the test window: the tweak overrides
// come from the built-in table and the installation's "tweekvalues.h", every game variable
// gets its row, every hook the folders below the game call up through is installed, and the
// legal screen starts from black.
#include "anim/anim_channels.h"
#include "audio/anim_sounds.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "camera/camera_hooks.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/font/text_hooks.h"
#include "engine/text_table.h"
#include "frontend/hud.h"
#include "frontend/main_menu.h"
#include "frontend/pause_menu.h"
#include "game/loading_screen.h"
#include "input/pad_state.h"
#include "level/loaded_level.h"
#include "movies/movie_loop.h"
#include "play/pause.h"
#include "play/story_flags.h"
#include "player/hero_screen_hooks.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_world.h"
#include "player/player_hooks.h"
#include "props/prop_hooks.h"
#include "props/trigger.h"
#include "render/frame.h"
#include "render/render_hooks.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "world/world_device.h"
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

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The number of members of a hook table: the longest brace list that initialises it.
struct AnyMember {
    template <class T> operator T() const;
};
template <class Table, class... Given> constexpr size_t memberCount() {
    if constexpr (requires { Table{Given{}..., AnyMember{}}; })
        return memberCount<Table, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

// The members of a hook table left unset, walked word by word so that a member added later is
// checked too: null, or still its default where the table has defaults (apart from the
// members whose default is the real call, given by offset).
template <class Table>
void findUnset(std::vector<std::string>& unset, const char* name, const Table& table,
               const Table* defaults = nullptr, std::initializer_list<size_t> keptDefaults = {}) {
    constexpr size_t kMembers = memberCount<Table>();
    static_assert(kMembers * sizeof(void (*)()) == sizeof(Table),
                  "a hook table holds function pointers only");
    uintptr_t words[kMembers], defaultWords[kMembers] = {};
    std::memcpy(words, &table, sizeof(Table));
    if (defaults) std::memcpy(defaultWords, defaults, sizeof(Table));
    for (size_t i = 0; i < kMembers; ++i) {
        bool kept = false;
        for (size_t offset : keptDefaults) kept = kept || offset == i * sizeof(uintptr_t);
        if (words[i] == 0 || (defaults && !kept && words[i] == defaultWords[i]))
            unset.push_back(std::string(name) + " member " + std::to_string(i + 1) + " of " +
                            std::to_string(kMembers));
    }
}

// The tables kept behind a setter: read by setting them back at once.
template <class Table> Table installedTable(Table (*set)(const Table&)) {
    const Table installed = set(Table{});
    set(installed);
    return installed;
}

// Every hook back to nothing (or its default), so that only start-up can install it: the
// test main and static initialisers of this program may have set some.
void clearEveryHook() {
    resetEngineHooks();
    resetTextHooks();
    setPlayerFrontEndHooks({});
    setPadInputHooks({});
    setHeroWorldHooks({});
    setHeroScreenHooks({});
    setHeroSpellHooks({});
    objectFactoryHooks = {};
    objectViewHooks = {};
    worldDeviceHooks = {};
    saveGameHooks = {};
    saveScreenHooks = {};
    for (int32_t state : {kLoadSaveDeathMenu, kLoadSaveContinue, kLoadSaveExport, kLoadSaveImport})
        loadSaveHandlers[state] = nullptr;
    cameraHooks = {};
    propHooks = {};
    scriptGameHooks = {};
    setSceneLightHook = nullptr;
    setCutSceneStartHook(nullptr);
    setStoryRunningTest(nullptr);
    abandonCutSceneHook = nullptr;
    levelTeardownHook = nullptr;
    textureCacheReadyHook = nullptr;
    conversationRunningHook = nullptr;
    playRandomEffectAnim = nullptr;
    animSoundEvents = nullptr;
    missingTextHook = nullptr;
    gamePausedHook = nullptr;
    recallEffectHook = nullptr;
    newGameResetHook = nullptr;
    levelWeatherMaker = nullptr;
    hudViewTransform = nullptr;
    loadingModelVertices = nullptr;
    movieAcceptButtons = nullptr;
    mapIconHook = nullptr;
}

// What start-up left unset of every hook table and single hook.
std::vector<std::string> unsetHooks(const EngineHooks& engineDefaults, const TextHooks& textDefaults) {
    std::vector<std::string> unset;
    // The drawing thread's record is the graphics device's own, below the engine.
    findUnset(unset, "engineHooks", engineHooks, &engineDefaults,
              {offsetof(EngineHooks, recordDrawingThread)});
    findUnset(unset, "textHooks", textHooks, &textDefaults);
    findUnset(unset, "PlayerFrontEndHooks", installedTable(setPlayerFrontEndHooks));
    findUnset(unset, "PadInputHooks", installedTable(setPadInputHooks));
    findUnset(unset, "HeroWorldHooks", heroWorld());
    findUnset(unset, "HeroScreenHooks", heroScreens());
    findUnset(unset, "HeroSpellHooks", heroSpellHooks());
    findUnset(unset, "objectFactoryHooks", objectFactoryHooks);
    findUnset(unset, "objectViewHooks", objectViewHooks);
    findUnset(unset, "worldDeviceHooks", worldDeviceHooks);
    findUnset(unset, "saveGameHooks", saveGameHooks);
    findUnset(unset, "saveScreenHooks", saveScreenHooks);
    findUnset(unset, "cameraHooks", cameraHooks);
    findUnset(unset, "propHooks", propHooks);
    findUnset(unset, "scriptGameHooks", scriptGameHooks);
    const CutSceneStartHook cutStart = setCutSceneStartHook(nullptr);
    setCutSceneStartHook(cutStart);
    const StoryRunningTest storyTest = setStoryRunningTest(nullptr);
    setStoryRunningTest(storyTest);
    const std::pair<const char*, bool> singles[] = {
        {"loadSaveHandlers[death menu]", loadSaveHandlers[kLoadSaveDeathMenu] != nullptr},
        {"loadSaveHandlers[continue]", loadSaveHandlers[kLoadSaveContinue] != nullptr},
        {"loadSaveHandlers[export]", loadSaveHandlers[kLoadSaveExport] != nullptr},
        {"loadSaveHandlers[import]", loadSaveHandlers[kLoadSaveImport] != nullptr},
        {"setSceneLightHook", setSceneLightHook != nullptr},
        {"cut scene start hook", cutStart != nullptr},
        {"story running test", storyTest != nullptr},
        {"abandonCutSceneHook", abandonCutSceneHook != nullptr},
        {"levelTeardownHook", levelTeardownHook != nullptr},
        {"textureCacheReadyHook", textureCacheReadyHook != nullptr},
        {"conversationRunningHook", conversationRunningHook != nullptr},
        {"playRandomEffectAnim", playRandomEffectAnim != nullptr},
        {"animSoundEvents", animSoundEvents != nullptr},
        {"missingTextHook", missingTextHook != nullptr},
        {"gamePausedHook", gamePausedHook != nullptr},
        {"recallEffectHook", recallEffectHook != nullptr},
        {"newGameResetHook", newGameResetHook != nullptr},
        {"levelWeatherMaker", levelWeatherMaker != nullptr},
        {"hudViewTransform", hudViewTransform != nullptr},
        {"loadingModelVertices", loadingModelVertices != nullptr},
        {"movieAcceptButtons", movieAcceptButtons != nullptr},
        {"mapIconHook", mapIconHook != nullptr},
    };
    for (const auto& [name, set] : singles)
        if (!set) unset.push_back(name);
    return unset;
}

// Runs in the child: start-up, then each check in turn; the exit code names the first that
// failed (0: all held), and every hook left unset is named on stderr.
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
    clearEveryHook();
    const EngineHooks engineDefaults = engineHooks;
    const TextHooks textDefaults = textHooks;
    screenFade = 128;

    gameStartUp();

    const std::vector<std::string> unset = unsetHooks(engineDefaults, textDefaults);
    for (const std::string& name : unset) std::fprintf(stderr, "not installed: %s\n", name.c_str());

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
        unset.empty(),
        objectFactoryHooks.registerRows == registerLevelObjectRows,
        levelTeardownHook == &resetLevelState,
        scriptGameHooks.livingPlayers == &countLivingPlayers,
        // Start-up ends on black frames with the fade at black: what follows fades in.
        screenFade == 0 && blackFrames == 4,
    };
    int code = 0;
    for (size_t i = 0; i < std::size(checks) && !code; ++i)
        if (!checks[i]) code = int(10 + i);
    std::error_code ignored;
    std::filesystem::remove_all(install.root(), ignored); // no destructor runs after _exit
    _exit(code);
}

// The legal screen fades in from black after its black frames, with the movie key skip on.
TEST(GameStartUp, TheLegalScreenStartsFromBlack) {
    screenFade = 128;
    blackFrames = 0;
    cutSceneInput = 0;
    prepareLegalScreen();
    EXPECT_EQ(screenFade, 0);
    EXPECT_EQ(blackFrames, 4);
    EXPECT_EQ(cutSceneInput, 1);
    screenFade = 128;
    blackFrames = 0;
    cutSceneInput = 0;
}

TEST(GameStartUpDeathTest, InstallsEveryHookAndAppliesTheTweakOverrides) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUpAndCheck(), testing::ExitedWithCode(0), "");
}

} // namespace
