#include "tests/support/soak_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace testsupport {

namespace {

// Keys a burst of play presses: movement, jump, use, block, potions, spells, weapons, camera,
// the automap, the magic modifier and keys the game leaves unbound. Escape, Return and the
// inventory key open or choose in menus and are pressed by the episodes only.
constexpr const char* kPlayKeys[] = {
    "W", "A", "S", "D", "W", "A", "S", "D", "Z", "X", "Space", "1", "2", "R", "T", "Tab",
    "Left Shift", "Up", "Down", "Left", "Right", "Q", "E", "F", "C", "V", "B", "G", "H", "J", "K",
    "L", "M", "N", "O", "P", "U", "Y", "3", "4", "5", "6", "7", "8", "9", "0", "Backspace",
    "Left Ctrl", "F1", "F2", "F3", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "-",
    "=", ",", ".", "/", ";", "Delete", "Home", "End", "PageUp", "PageDown"};
// Pad buttons of a burst: start (the pause menu) and back (the inventory) are the episodes'.
constexpr const char* kPadButtons[] = {"a", "b", "x", "y", "leftshoulder", "rightshoulder", "leftstick",
                                       "rightstick", "dpup", "dpdown", "dpleft", "dpright"};
constexpr const char* kPadAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr const char* kMouseButtons[] = {"left", "right", "middle"};

// The pause menu's top rows above "menu_exittomenu", and the options' rows that stay in the
// options menu when chosen (the on/off rows; the sliders move with left and right).
constexpr int32_t kPauseLastSafeRow = 4;
constexpr int32_t kPauseOptionsRow = 3;
constexpr int32_t kOptionsRows = 8; // "menu_bright" .. "menu_damagedisplay"; "menu_back" is the ninth
constexpr int32_t kOptionsControlsRow = 3;

struct Line {
    int32_t frame;
    int32_t order; // order of writing, kept within a frame
    std::string text;
};

class Generator {
public:
    explicit Generator(const SoakScriptOptions& o) : o_(o), random_(o.seed) {}

    SoakScript run() {
        int32_t t = 10;
        while (t < o_.frames) {
            const int32_t kind = pick(0, 9);
            if (kind < 5)
                t = burst(t);
            else if (kind < 7)
                t = pauseEpisode(t, pick(0, 2) == 0);
            else if (kind < 9)
                t = inventoryEpisode(t);
            else
                t = automapEpisode(t);
            t = resync(t);
        }
        return write();
    }

private:
    // A number from lo to hi, the same on every library.
    int32_t pick(int32_t lo, int32_t hi) { return lo + int32_t(random_() % uint32_t(hi - lo + 1)); }
    template <size_t N> const char* any(const char* const (&list)[N]) { return list[pick(0, int32_t(N) - 1)]; }

    void add(int32_t frame, std::string text) { lines_.push_back({frame, int32_t(lines_.size()), std::move(text)}); }
    void key(int32_t frame, std::string_view name, bool down) {
        add(frame, "key " + std::string(name) + (down ? " down" : " up"));
    }
    // Down on `frame`, up `hold` frames later: the program sees it held for `hold` frames.
    void tapKey(int32_t frame, std::string_view name, int32_t hold = 1) {
        key(frame, name, true);
        key(frame + hold, name, false);
    }
    void padButton(int32_t frame, std::string_view name, bool down) {
        add(frame, "pad 0 button " + std::string(name) + (down ? " down" : " up"));
    }
    void tapPad(int32_t frame, std::string_view name, int32_t hold = 1) {
        padButton(frame, name, true);
        padButton(frame + hold, name, false);
    }
    void mouseTo(int32_t frame) {
        add(frame, "mouse " + std::to_string(pick(0, o_.width - 1)) + " " + std::to_string(pick(0, o_.height - 1)));
    }
    // A hold length in one of the rhythms a player's hands have.
    int32_t rhythm() {
        switch (pick(0, 5)) {
        case 0:
        case 1: return pick(1, 3);    // taps
        case 2:
        case 3: return pick(4, 30);   // presses
        case 4: return pick(30, 120); // holds
        default: return pick(120, 400);
        }
    }

    // Random play for a while; everything pressed is let go by its end.
    int32_t burst(int32_t t) {
        const int32_t length = pick(60, 600);
        const int32_t end = t + length;
        // Actions a second: a calm walk to frantic mashing.
        const int32_t perSecond = pick(1, 20);
        const int32_t count = std::max(1, length * perSecond / 60);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t at = pick(t, end - 1);
            const int32_t hold = std::min(rhythm(), end - at);
            switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2: tapKey(at, any(kPlayKeys), hold); break;
            case 3: {
                // A chord: keys going down on the same frame.
                const int32_t n = pick(2, 3);
                for (int32_t k = 0; k < n; ++k) tapKey(at, any(kPlayKeys), std::min(hold + k, end - at));
                break;
            }
            case 4: mouseTo(at); break;
            case 5: {
                const char* button = any(kMouseButtons);
                add(at, std::string("button ") + button + " down");
                add(at + hold, std::string("button ") + button + " up");
                break;
            }
            case 6: add(at, "wheel 0 " + std::to_string(pick(0, 1) ? 1 : -1)); break;
            case 7: tapPad(at, any(kPadButtons), hold); break;
            default: {
                const char* axis = any(kPadAxes);
                const bool trigger = std::string_view(axis).find("trigger") != std::string_view::npos;
                add(at, std::string("pad 0 axis ") + axis + " " +
                            std::to_string(trigger ? pick(0, 32767) : pick(-32768, 32767)));
                add(at + hold, std::string("pad 0 axis ") + axis + " 0");
                break;
            }
            }
        }
        return end + 1;
    }

    // A gap between menu presses: a hurried or a slow hand.
    int32_t gap() { return pick(0, 3) == 0 ? pick(30, 120) : pick(3, 25); }

    // One row move in a list menu: a tap shorter than the menu key repeat, so one row.
    int32_t menuMove(int32_t t, bool pad, bool down) {
        if (pad)
            tapPad(t, down ? "dpdown" : "dpup", pick(1, 12));
        else
            tapKey(t, down ? "Down" : "Up", pick(1, 12));
        return t + 13 + gap();
    }
    // Accept and back as a hand taps them: held a few frames, acting once.
    int32_t accept(int32_t t, bool pad) {
        const int32_t hold = pick(1, 8);
        pad ? tapPad(t, "a", hold) : tapKey(t, "Return", hold);
        return t + hold + gap();
    }
    int32_t back(int32_t t, bool pad) {
        const int32_t hold = pick(1, 8);
        pad ? tapPad(t, "b", hold) : tapKey(t, "Escape", hold);
        return t + hold + 16 + gap(); // past the pad clearing after a close
    }

    // The pause menu, by Escape or the pad's start: rows browsed above the exit row, left by
    // back, by "menu_returntogame", or through the options (sliders moved, switches toggled).
    int32_t pauseEpisode(int32_t t, bool pad) {
        const int32_t hold = pick(1, 8);
        pad ? tapPad(t, "start", hold) : tapKey(t, "Escape", hold);
        t += hold + pick(2, 40);
        int32_t row = 0; // the menu opens on its first row
        for (int32_t moves = pick(0, 8); moves > 0; --moves) {
            const bool down = row == 0 || (row < kPauseLastSafeRow && pick(0, 1));
            t = menuMove(t, pad, down);
            row += down ? 1 : -1;
        }
        const int32_t choice = pick(0, 2);
        if (choice == 1 && row == 0) return accept(t, pad) + 16;
        if (choice == 2 && row == kPauseOptionsRow) {
            t = accept(t, pad);
            for (int32_t moves = pick(0, 12); moves > 0; --moves) {
                switch (pick(0, 3)) {
                case 0:
                    if (optionsRow_ + 1 < kOptionsRows) {
                        t = menuMove(t, pad, true);
                        ++optionsRow_;
                    }
                    break;
                case 1:
                    if (optionsRow_ > 0) {
                        t = menuMove(t, pad, false);
                        --optionsRow_;
                    }
                    break;
                case 2:
                    if (optionsRow_ != kOptionsControlsRow) t = accept(t, pad);
                    break;
                default: {
                    const bool left = pick(0, 1);
                    const int32_t hold = pick(1, 40); // a slider moves while held
                    pad ? tapPad(t, left ? "dpleft" : "dpright", hold) : tapKey(t, left ? "Left" : "Right", hold);
                    t += hold + gap();
                    break;
                }
                }
            }
            t = back(t, pad); // to the top level
        }
        return back(t, pad); // and out
    }

    // The inventory: bags and items browsed by keys and the mouse, equipment chosen, left by back.
    int32_t inventoryEpisode(int32_t t) {
        const bool pad = pick(0, 2) == 0;
        pad ? tapPad(t, "back") : tapKey(t, "I");
        t += pick(10, 60);
        for (int32_t moves = pick(0, 15); moves > 0; --moves) {
            switch (pick(0, 5)) {
            case 0: tapKey(t, any({"Up", "Down", "Left", "Right"}), pick(1, 30)); break;
            case 1: tapPad(t, any({"dpup", "dpdown", "dpleft", "dpright", "leftshoulder", "rightshoulder"}), pick(1, 30)); break;
            case 2: tapKey(t, "Return"); break;
            case 3: tapPad(t, any({"a", "x", "y"})); break;
            default:
                mouseTo(t);
                add(t + 2, "button left down");
                add(t + 2 + pick(1, 6), "button left up");
                break;
            }
            t += 10 + gap();
        }
        return back(t, pad);
    }

    // The automap's modes cycled while the hero walks.
    int32_t automapEpisode(int32_t t) {
        for (int32_t n = pick(1, 4); n > 0; --n) {
            tapKey(t, "Tab", pick(1, 5));
            const int32_t walk = pick(10, 120);
            const char* direction = any({"W", "A", "S", "D"});
            tapKey(t + 6, direction, walk);
            t += walk + 10;
        }
        return t;
    }

    // Taps of the pad's B far enough apart to close whatever menu level is still open.
    int32_t resync(int32_t t) {
        for (int32_t i = 0; i < 3; ++i) {
            tapPad(t, "b");
            t += 20;
        }
        return t + pick(0, 30);
    }

    SoakScript write() {
        std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) {
            return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
        });
        SoakScript s;
        char head[160];
        std::snprintf(head, sizeof head, "# krux soak, seed %u, %d frames\n", o_.seed, o_.frames);
        s.text = head;
        int32_t lineNumber = 2; // the next line's number
        if (!o_.startMilestone.empty()) {
            s.text += "wait " + o_.startMilestone + "\n";
            ++lineNumber;
        }
        size_t next = 0;
        const int32_t last = lines_.empty() ? 0 : std::max(lines_.back().frame, o_.frames);
        for (int32_t frame = 0; frame <= last; ++frame) {
            for (; next < lines_.size() && lines_[next].frame == frame; ++next) {
                s.text += std::to_string(frame) + " " + lines_[next].text + "\n";
                ++lineNumber;
            }
            if (frame % o_.sayEvery == 0) {
                s.text += std::to_string(frame) + " say soak line " + std::to_string(lineNumber) + "\n";
                ++lineNumber;
            }
        }
        s.frames = last + 1;
        s.lines = lineNumber - 1;
        return s;
    }

    SoakScriptOptions o_;
    std::mt19937 random_;
    std::vector<Line> lines_;
    int32_t optionsRow_ = 0; // the options menu keeps its selection between openings
};

constexpr std::string_view kSoakSay = "krux: soak line ";

} // namespace

SoakScript soakScript(const SoakScriptOptions& options) { return Generator(options).run(); }

int32_t soakLineReached(const std::string& err) {
    const size_t at = err.rfind(kSoakSay);
    if (at == std::string::npos) return 0;
    return std::atoi(err.c_str() + at + kSoakSay.size());
}

int32_t soakSaysIn(const std::string& err) {
    int32_t n = 0;
    for (size_t at = err.find(kSoakSay); at != std::string::npos; at = err.find(kSoakSay, at + 1)) ++n;
    return n;
}

} // namespace testsupport
