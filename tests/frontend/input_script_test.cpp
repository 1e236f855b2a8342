// The input script of the tests: its lines, its refusals with line numbers, and a played
// script reaching the port's snapshots and the pad words as real SDL events would.
#include "tests/frontend/front_end_fixture.h"

#include "frontend/virtual_controls.h"
#include "input/pad_state.h"
#include "port/input/input_devices.h"
#include "port/input/input_script_seam.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using frontendtest::FrontEndTest;
using testsupport::InputScript;

TEST(InputScriptTest, BadLinesAreRefusedWithTheirLineNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"0 key Return sideways", "line 1: key <scancode name> down|up"},
        {"# fine\n\n2 key NoSuchKey down", "line 3: no key named \"NoSuchKey\""},
        {"x mouse 1 2", "line 1: a frame number comes first"},
        {"-1 mouse 1 2", "line 1: a frame number comes first"},
        {"1 mouse 1", "line 1: mouse <x> <y>"},
        {"1 button thumb down", "line 1: no mouse button \"thumb\""},
        {"1 pad 4 button a down", "line 1: pad <0-3> button <name> down|up, or pad <0-3> axis <name> <value>"},
        {"1 pad 0 axis leftx 40000", "line 1: an axis value is -32768 to 32767"},
        {"1 pad 0 button zz down", "line 1: no pad button \"zz\""},
        {"1 padword 0 held", "line 1: padword <0-3> followed by held|pressed|repeat <value> pairs"},
        {"1 padword 0 hold 3", "line 1: pad words are held, pressed and repeat"},
        {"1 jump", "line 1: unknown action \"jump\""},
        {"0 key a down\nwait", "line 2: wait <milestone>"},
        {"4 say", "line 1: say <text>"},
        {"0 key Left Banana down", "line 1: no key named \"Left Banana\""},
    };
    for (auto [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, &error).has_value()) << text;
        EXPECT_EQ(error, expected) << text;
    }
    std::string error;
    auto script = InputScript::parse("5 key a down # comment\n1 mouse 3 4\n1 wheel 0 -1\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_EQ(script->actions.size(), 3u);
    EXPECT_EQ(script->actions[0].frame, 1) << "in frame order";
    EXPECT_EQ(script->actions[1].kind, testsupport::InputAction::Kind::Wheel) << "file order within a frame";
    EXPECT_EQ(script->lastFrame(), 5);

    // A key name of two words.
    script = InputScript::parse("0 key Left Shift down\n2 key Left Shift up\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_EQ(script->actions.size(), 2u);
    EXPECT_EQ(script->actions[0].scancode, SDL_SCANCODE_LSHIFT);
    EXPECT_TRUE(script->actions[0].down);
    EXPECT_FALSE(script->actions[1].down);

    // Each "wait" line starts a part whose frames count from the milestone.
    script = InputScript::parse("9 key a down\nwait menu entered\n2 key a up\nwait level \"x\" ready\n1 key b down\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_EQ(script->waits.size(), 2u);
    EXPECT_EQ(script->waits[0], "menu entered");
    EXPECT_EQ(script->waits[1], "level \"x\" ready");
    ASSERT_EQ(script->actions.size(), 3u);
    EXPECT_EQ(script->actions[0].part, 0);
    EXPECT_EQ(script->actions[1].part, 1);
    EXPECT_EQ(script->actions[1].frame, 2);
    EXPECT_EQ(script->actions[2].part, 2);

    // "say" lines keep their text for the player to report, by part and frame.
    script = InputScript::parse("3 say shot  menu\nwait menu entered\n3 say shot level\n3 say again\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    testsupport::InputScriptPlayer player(*script);
    EXPECT_EQ(player.says(0, 3), std::vector<std::string>{"shot menu"});
    EXPECT_EQ(player.says(1, 3), (std::vector<std::string>{"shot level", "again"}));
    EXPECT_TRUE(player.says(1, 2).empty());
}

// What a child playing a script has written to its stderr pipe so far.
std::string drain(int fd, std::string& seen) {
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
    return seen;
}

// A program whose script says a text beginning with KRUX_INPUT_SCRIPT_STOP_AT stops right after
// reporting it, its later frames unplayed, until it is continued; other texts do not stop it.
TEST(InputScriptTest, AMarkedSayLineStopsTheProgramUntilItIsContinued) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("krux_stop_script_" + std::to_string(getpid()) + ".txt");
    testsupport::writeText(file, "0 say note\n1 say shot one\n2 say shot two\n3 say after\n");
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], 2);
        setenv("KRUX_INPUT_SCRIPT", file.c_str(), 1);
        setenv("KRUX_INPUT_SCRIPT_STOP_AT", "shot ", 1);
        if (!loadInputScriptFromEnvironment()) _exit(2);
        for (int frame = 0; frame < 4; ++frame) playInputScriptFrame();
        _exit(0);
    }
    close(err[1]);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    std::string seen;
    for (const char* stop : {"krux: shot one\n", "krux: shot two\n"}) {
        siginfo_t state{};
        ASSERT_EQ(waitid(P_PID, id_t(pid), &state, WSTOPPED | WEXITED), 0);
        ASSERT_EQ(state.si_code, CLD_STOPPED) << stop;
        const std::string text = drain(err[0], seen);
        EXPECT_EQ(text.substr(text.size() - std::string(stop).size()), stop) << "the last line, nothing later";
        kill(pid, SIGCONT);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fcntl(err[0], F_SETFL, 0);
    EXPECT_EQ(drain(err[0], seen), "krux: note\nkrux: shot one\nkrux: shot two\nkrux: after\n");
    close(err[0]);
    std::filesystem::remove(file);
}

class InputScriptPlayTest : public FrontEndTest {};

TEST_F(InputScriptPlayTest, AScriptDrivesKeysMouseAndPadsFrameByFrame) {
    std::string error;
    auto script = InputScript::parse(R"(
        0 key Down down
        1 mouse 120 200
        2 button left down
        3 button left up
        3 key Down up
        4 pad 0 button a down
        5 pad 0 button a up
        6 padword 1 held 0x1008 pressed 0x8 repeat 0x8
    )", &error);
    ASSERT_TRUE(script.has_value()) << error;
    testsupport::InputScriptPlayer player(*script);
    struct Seen {
        bool down, mouse, click, padA;
        uint32_t pad1Pressed;
    };
    std::vector<Seen> seen;
    for (int frame = 0; frame <= 6; ++frame) {
        player.pushEvents(frame);
        gameFrame();
        for (const testsupport::InputAction* w : player.padWords(frame)) {
            padStates[w->pad].held = w->held;
            padStates[w->pad].pressed = w->pressed;
            padStates[w->pad].repeat = w->repeat;
        }
        seen.push_back({menuDownPressed(), mouseVirtualX(1) == 120 && mouseVirtualY() == 200,
                        mouseLeftPressed(), (padStates[0].pressed & 0x8) != 0, padStates[1].pressed});
    }
    EXPECT_TRUE(seen[0].down);
    EXPECT_FALSE(seen[1].down);
    EXPECT_FALSE(seen[0].mouse);
    EXPECT_TRUE(seen[1].mouse);
    EXPECT_TRUE(seen[2].click);
    EXPECT_FALSE(seen[3].click);
    EXPECT_NE(player.controller(0), nullptr);
    EXPECT_TRUE(seen[4].padA) << "the virtual controller's A through the pad build (bit 0x8)";
    EXPECT_FALSE(seen[5].padA);
    EXPECT_EQ(seen[6].pad1Pressed, 0x8u);
}

} // namespace

namespace {

// A milestone that comes before its part's last lines cuts the part short, but a key it would
// have let go is let go at once (a talk's answer that releases the boss the script waits for
// at once); the next part counts its frames from the milestone, and the part's other lines are
// dropped.
TEST_F(InputScriptPlayTest, AMilestoneBeforeAPartsEndLetsGoOfWhatItsLinesWouldHave) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("krux_wait_script_" + std::to_string(getpid()) + ".txt");
    testsupport::writeText(file, "0 key Return down\n3 key s down\n4 key Return up\n5 key s up\nwait released\n"
                                 "1 key a down\n2 key a up\n");
    setenv("KRUX_INPUT_SCRIPT", file.c_str(), 1);
    ASSERT_TRUE(loadInputScriptFromEnvironment());
    unsetenv("KRUX_INPUT_SCRIPT");
    constexpr int kReturn = 36, kA = 0, kS = 1;
    std::string returnDown, aDown, sDown;
    for (int frame = 0; frame < 7; ++frame) {
        if (frame == 1) reportMilestone("boss \"Sessth\" released");
        gameFrame();
        returnDown += isKeyDown(kReturn) ? '1' : '0';
        aDown += isKeyDown(kA) ? '1' : '0';
        sDown += isKeyDown(kS) ? '1' : '0';
    }
    endInputScript();
    std::filesystem::remove(file);
    EXPECT_EQ(returnDown, "1000000");
    EXPECT_EQ(aDown, "0010000");
    EXPECT_EQ(sDown, "0000000") << "a dropped line pressed a key";
}

} // namespace
