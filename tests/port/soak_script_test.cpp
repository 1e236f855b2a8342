// The soak's script generator: scripts the input script reader takes, the same for a seed,
// milestones that name their own lines, and nothing left held.
#include "tests/support/input_script.h"
#include "tests/support/soak_script.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::InputAction;
using testsupport::InputScript;
using testsupport::SoakScript;

// Copies the seed, frame count and optional start milestone into generator options, moving the
// milestone string in.
testsupport::SoakScriptOptions options(uint32_t seed, int32_t frames, std::string start = {}) {
    testsupport::SoakScriptOptions o;
    o.seed = seed;
    o.frames = frames;
    o.startMilestone = std::move(start);
    return o;
}

// Splits on '\n' with getline, so a final newline adds no empty entry, and a last line without one
// still counts.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// For each seed, the script must parse, wait only for the start milestone, run at least the
// requested frames, and come out byte for byte the same when generated again; two different seeds
// must differ.
TEST(SoakScriptTest, ScriptsParseAndRepeatForTheirSeed) {
    for (uint32_t seed : {1u, 2u, 7011u, 123456789u}) {
        const SoakScript s = testsupport::soakScript(options(seed, 6000, "level ready"));
        std::string error;
        const std::optional<InputScript> script = InputScript::parse(s.text, &error);
        ASSERT_TRUE(script.has_value()) << "seed " << seed << ": " << error;
        EXPECT_EQ(script->waits, std::vector<std::string>{"level ready"});
        EXPECT_GE(script->lastFrame(), 6000);
        EXPECT_EQ(testsupport::soakScript(options(seed, 6000, "level ready")).text, s.text);
    }
    EXPECT_NE(testsupport::soakScript(options(1, 3600)).text, testsupport::soakScript(options(2, 3600)).text);
}

TEST(SoakScriptTest, EachSoakLineNamesItsOwnLineAndComesOnTime) {
    const SoakScript s = testsupport::soakScript(options(5, 3000));
    const std::vector<std::string> lines = linesOf(s.text);
    EXPECT_EQ(int32_t(lines.size()), s.lines);
    // Starting at -15 makes the first say expected at frame 0, then one every 15 frames.
    int32_t says = 0, lastFrame = -15;
    for (size_t i = 0; i < lines.size(); ++i) {
        // " say soak line " is 15 characters long, so the text after it is the number, which must
        // equal the line's own 1-based position in the script.
        const size_t at = lines[i].find(" say soak line ");
        if (at == std::string::npos) continue;
        EXPECT_EQ(std::stoi(lines[i].substr(at + 15)), int32_t(i + 1)) << lines[i];
        // stoi reads the leading frame number and stops at the first non-digit.
        const int32_t frame = std::stoi(lines[i]);
        EXPECT_EQ(frame, lastFrame + 15) << lines[i];
        lastFrame = frame;
        ++says;
    }
    EXPECT_GE(s.frames, 3000);
    // Says fall on frames 0, 15, 30 and so on below s.frames; for 3000 frames that is 2999 / 15 +
    // 1 = 200 says, the last at frame 2985.
    EXPECT_EQ(says, (s.frames - 1) / 15 + 1);
    // The reached line is 40, the later and larger of the two soak lines in the log, and there are
    // 2 says; a log with no soak line gives 0.
    const std::string err = "krux: level ready\nkrux: soak line 12\nkrux: hero\nkrux: soak line 40\n";
    EXPECT_EQ(testsupport::soakLineReached(err), 40);
    EXPECT_EQ(testsupport::soakSaysIn(err), 2);
    EXPECT_EQ(testsupport::soakLineReached("krux: menu entered\n"), 0);
}

// Each press counts +1 and each release -1 per key, mouse button or pad button, and an axis keeps
// its last value; any non-zero entry at the end means something was left held.
TEST(SoakScriptTest, EverythingPressedIsLetGo) {
    for (uint32_t seed : {3u, 4u, 7023u}) {
        const SoakScript s = testsupport::soakScript(options(seed, 20000));
        std::string error;
        const std::optional<InputScript> script = InputScript::parse(s.text, &error);
        ASSERT_TRUE(script.has_value()) << error;
        std::map<int, int> keys, buttons, padButtons, axes;
        for (const InputAction& a : script->actions) {
            switch (a.kind) {
            case InputAction::Kind::Key: keys[a.scancode] += a.down ? 1 : -1; break;
            case InputAction::Kind::MouseButton: buttons[a.mouseButton] += a.down ? 1 : -1; break;
            case InputAction::Kind::PadButton: padButtons[a.padButton] += a.down ? 1 : -1; break;
            case InputAction::Kind::PadAxis: axes[a.padAxis] = a.axisValue; break;
            default: break;
            }
        }
        for (const auto* held : {&keys, &buttons, &padButtons, &axes})
            for (const auto& [what, count] : *held) EXPECT_EQ(count, 0) << "seed " << seed << ": " << what << " left held";
    }
}

} // namespace
