// The krux program played with the keyboard alone, its keys sent through the X server (XTest)
// on a display of its own with no window manager and no window holding the keyboard as the
// program starts, at a person's pace: in the main menu each tap
// of an arrow key moves the selection one row, whether it is held for a frame, 30 ms or 80 ms,
// and also when it goes down and up between two frames; held for 400 ms or 1.5 s the key moves
// again 12 frames after the press and every 12 frames after that. Then a one-player game is started
// from the menu with Return and the hero walks with W and A from the yard into the steps down
// to the cellar, which takes it to the next level. And in the tavern's shop the Buy list is
// scrolled to its end with the Down Arrow held: the selection bar on the last row shows whole,
// above the help bar.
#include "tests/port/krux_process.h"
#include "tests/port/krux_tour.h"
#include "tests/port/window_shots.h"
#include "tests/port/x_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kruxtest::KruxProcess;
using kruxtest::Outcome;

// One change of the main menu's selection, as the menu report prints it.
struct RowChange {
    int row = -1;
    int frame = -1;
};

// What the program printed so far, shared between the watcher and the keyboard.
class Log {
public:
    void update(const std::string& err) {
        std::lock_guard lock(mutex_);
        text_ = err;
        changed_.notify_all();
    }
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Waits until the log holds `marker` after `from`; false when the program ended first or
    // the guard ran out.
    bool waitFor(const std::string& marker, size_t from = 0, std::chrono::seconds guard = 120s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] {
            return finished_ || (text_.size() > from && text_.find(marker, from) != std::string::npos);
        }) && !finished_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool finished_ = false;
};

// The "krux: menu row R ... at menu frame F" lines of the log after `from`.
std::vector<RowChange> rowChanges(const std::string& log, size_t from) {
    std::vector<RowChange> changes;
    for (size_t at = log.find("krux: menu row ", from); at != std::string::npos;
         at = log.find("krux: menu row ", at + 1)) {
        const size_t end = log.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = log.substr(at, end - at);
        RowChange c;
        const size_t frameAt = line.rfind(" at menu frame ");
        if (std::sscanf(line.c_str(), "krux: menu row %d", &c.row) == 1 && frameAt != std::string::npos &&
            std::sscanf(line.c_str() + frameAt, " at menu frame %d", &c.frame) == 1)
            changes.push_back(c);
    }
    return changes;
}

TEST(KruxKeys, MenuTapsMoveOneRowAndAGameIsStartedAndWalkedWithKeysThroughTheXServer) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "played by the AddressSanitizer and optimised builds";
#endif
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    XKeyboard keyboard(setUp.displayName());
    ASSERT_TRUE(keyboard.ready()) << "no XTest on " << setUp.displayName();
    // Nothing has the keyboard when the program starts.
    ASSERT_TRUE(keyboard.dropFocus());

    KruxProcess krux = setUp.krux({{"KRUX_MENU_REPORT", "1"}});
    krux.stopMarker = "krux: level \"cellar1\" ready";
    Log log;
    krux.progress = [&](pid_t, const std::string& err) { log.update(err); };

    struct Tap {
        const char* key;
        int holdMs;
    };
    struct TapSeen {
        Tap tap;
        int rowBefore;
        std::vector<RowChange> moves;
    };
    std::vector<TapSeen> seen;
    bool menuTookKeys = false, gameStarted = false, levelReady = false;
    std::thread person;
    krux.started = [&](pid_t pid) {
        person = std::thread([&, pid] {
            // Every way out ends the program, so that a step that fails never hangs the test.
            struct Ender {
                pid_t pid;
                ~Ender() { kill(pid, SIGTERM); }
            } ender{pid};
            if (!log.waitFor("krux: menu entered")) return;
            // The menu takes keys once its first frames are drawn: a short tap of Down every
            // 0.7 s until the first one moves it.
            size_t from = log.text().size();
            for (int i = 0; i < 60 && !menuTookKeys; ++i) {
                keyboard.tap("Down", 50);
                menuTookKeys = log.waitFor("krux: menu row ", from, 1s);
                std::this_thread::sleep_for(menuTookKeys ? 1s : 0s);
            }
            if (!menuTookKeys) return;
            int row = rowChanges(log.text(), from).back().row;
            auto tap = [&](const Tap& t) {
                const size_t before = log.text().size();
                keyboard.tap(t.key, t.holdMs);
                std::this_thread::sleep_for(1s); // a person's pause between keys
                seen.push_back({t, row, rowChanges(log.text(), before)});
                if (!seen.back().moves.empty()) row = seen.back().moves.back().row;
            };
            // A tap that goes down and up between two frames, then a frame's tap, 30 and 80 ms.
            for (const Tap& t : {Tap{"Up", 0}, Tap{"Down", 16}, Tap{"Down", 30}, Tap{"Down", 80}, Tap{"Up", 30}})
                tap(t);
            // From the last row held upward for 400 ms, and for 1.5 s (12 frames take longer
            // than 400 ms in a slow build).
            for (int hold : {400, 1500}) {
                for (int i = 0; i < 4 && row < 4; ++i) tap({"Down", 80});
                tap({"Up", hold});
            }
            // Back to "Start new game" one tap at a time, then Return through the players,
            // the difficulty and the class screens.
            for (int i = 0; i < 4; ++i) {
                keyboard.tap("Up", 80);
                std::this_thread::sleep_for(400ms);
            }
            from = log.text().size();
            for (int i = 0; i < 4; ++i) {
                keyboard.tap("Return", 80);
                std::this_thread::sleep_for(1s);
            }
            gameStarted = log.waitFor("krux: new game: players 1", from, 10s);
            if (!gameStarted || !log.waitFor("krux: level \"cuttown\" ready", from)) return;
            levelReady = true;
            // Ahead until the chest stops the hero, then west along the yard into the steps by
            // its west wall. Pushed on against the chest for long the hero slides along its
            // side and the westward road misses the steps: 2 s is 30 frames or more at any
            // rate seen here (the chest is 32 frames ahead at full speed) and at most 120 at 60.
            std::this_thread::sleep_for(2s);
            keyboard.key("w", true);
            std::this_thread::sleep_for(2s);
            keyboard.key("a", true);
            log.waitFor("krux: level \"cellar1\" ready", from, 60s);
            keyboard.key("a", false);
            keyboard.key("w", false);
        });
    };
    krux.stop = [](pid_t pid) { kill(pid, SIGTERM); };
    const Outcome o = krux.run(true);
    log.finish();
    if (person.joinable()) person.join();

    EXPECT_TRUE(kruxtest::endedCleanly(o));
    ASSERT_TRUE(menuTookKeys) << "the main menu never moved\n" << o.err;
    ASSERT_FALSE(seen.empty());
    for (const TapSeen& s : seen) {
        const std::string what = std::string(s.tap.key) + " held " + std::to_string(s.tap.holdMs) + " ms from row " +
                                 std::to_string(s.rowBefore);
        const int step = s.tap.key == std::string("Up") ? -1 : 1;
        if (s.moves.empty()) {
            ADD_FAILURE() << what << " was lost\n" << o.err;
            continue;
        }
        EXPECT_EQ(s.moves[0].row, s.rowBefore + step) << what;
        if (s.tap.holdMs <= 80) {
            EXPECT_EQ(s.moves.size(), 1u) << what << " moved more than one row\n" << o.err;
            continue;
        }
        // Held on: a move 12 frames after the press and every 12 frames after that.
        for (size_t i = 1; i < s.moves.size(); ++i) {
            EXPECT_EQ(s.moves[i].row, s.moves[i - 1].row + step) << what;
            EXPECT_EQ(s.moves[i].frame - s.moves[i - 1].frame, 12) << what << "\n" << o.err;
        }
        if (s.tap.holdMs > 1000) {
            EXPECT_GE(s.moves.size(), 2u) << what << " did not repeat\n" << o.err;
        }
    }
    EXPECT_EQ(seen.back().tap.holdMs, 1500);
    EXPECT_EQ(seen.back().rowBefore, 4) << "the long hold starts from the last row";
    EXPECT_TRUE(gameStarted) << o.err;
    EXPECT_TRUE(levelReady) << o.err;
    EXPECT_NE(o.err.find("krux: level \"cellar1\" ready"), std::string::npos)
        << "the hero did not walk into the steps to the cellar\n" << o.err;
}

// The last "krux: list row R of N" line of the log after `from`: {R, N}, {-1, 0} when none.
std::pair<int, int> lastListRow(const std::string& log, size_t from) {
    const size_t at = log.rfind("krux: list row ");
    std::pair<int, int> row{-1, 0};
    if (at == std::string::npos || at < from ||
        std::sscanf(log.c_str() + at, "krux: list row %d of %d", &row.first, &row.second) != 2)
        return {-1, 0};
    return row;
}

// The selection bar's horizontal strips in a window picture, as virtual rows (first and last):
// runs of pixel rows where most of the bar's 304 units across show its bright green.
std::vector<std::pair<int, int>> selectionBarStrips(const WindowPicture& w) {
    const kruxtest::PixelArea screen = kruxtest::pixelsOf(w, 0, 0, 640, 480);
    const int across = 200 * (screen.x1 - screen.x0) / 640;
    std::vector<std::pair<int, int>> strips;
    int last = -2;
    for (int y = screen.y0; y < screen.y1; ++y) {
        int n = 0;
        for (int x = screen.x0; x < screen.x1; ++x) {
            const uint8_t* p = w.at(x, y);
            n += p[1] > 150 && p[1] > p[0] + 100 && p[1] > p[2] + 100 ? 1 : 0; // over any backdrop
        }
        if (n < across) continue;
        const int virtualY = (y - screen.y0) * 480 / (screen.y1 - screen.y0);
        if (y == last + 1) strips.back().second = virtualY;
        else strips.push_back({virtualY, virtualY});
        last = y;
    }
    return strips;
}

TEST(KruxKeys, TheShopsListScrolledToItsEndByTheDownArrowShowsItsLastRowWholeAboveTheHelpBar) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "played by the AddressSanitizer and optimised builds";
#endif
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    XKeyboard keyboard(setUp.displayName());
    ASSERT_TRUE(keyboard.ready()) << "no XTest on " << setUp.displayName();

    // The tavern's script opens Raroriv's shop as the level starts.
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "tavern"}, {"KRUX_MENU_REPORT", "1"}});
    Log log;
    krux.progress = [&](pid_t, const std::string& err) { log.update(err); };
    std::pair<int, int> reached{-1, 0};
    WindowPicture picture;
    std::thread person;
    krux.started = [&](pid_t pid) {
        person = std::thread([&, pid] {
            struct Ender {
                pid_t pid;
                ~Ender() { kill(pid, SIGTERM); }
            } ender{pid};
            if (!log.waitFor("krux: level \"tavern\" ready")) return;
            // The mouse out of the way, at the window's top right, and a look at the shop.
            keyboard.movePointer(1270, 10);
            std::this_thread::sleep_for(3s);
            // Return takes the menu's first row, Buy; then Down held until the cursor reaches
            // the list's last row (the shop's menu has two rows).
            keyboard.tap("Return", 80);
            std::this_thread::sleep_for(1s);
            const size_t from = log.text().size();
            keyboard.key("Down", true);
            for (int i = 0; i < 120; ++i) {
                reached = lastListRow(log.text(), from);
                if (reached.second > 2 && reached.first == reached.second - 1) break;
                std::this_thread::sleep_for(500ms);
            }
            keyboard.key("Down", false);
            std::this_thread::sleep_for(1s);
            windowPictureOf(setUp.displayName(), pid, picture);
        });
    };
    krux.stop = [](pid_t pid) { kill(pid, SIGTERM); };
    const Outcome o = krux.run(false);
    log.finish();
    if (person.joinable()) person.join();

    EXPECT_TRUE(kruxtest::endedCleanly(o));
    ASSERT_GT(reached.second, 2) << "the Buy list was never scrolled\n" << o.err;
    ASSERT_EQ(reached.first, reached.second - 1) << "the Down Arrow did not reach the list's end\n" << o.err;
    ASSERT_GT(picture.width, 0) << "no picture of the window";
    kruxtest::keepWindowPicture(std::filesystem::path(KRUX_TEST_ARTEFACTS) / "keys" / "shop-buy-end.png", picture);
    // The bar's top and bottom strips both show, the bottom one above the help bar.
    const std::vector<std::pair<int, int>> strips = selectionBarStrips(picture);
    ASSERT_EQ(strips.size(), 2u) << "the selection bar's strips are not both shown (picture kept as keys/shop-buy-end.png)";
    EXPECT_LT(strips[1].second, 429) << "the selection bar reaches into the help bar";
}

} // namespace
