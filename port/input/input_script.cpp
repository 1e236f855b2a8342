/*
 * Reads a text script of timed input actions and replays it as SDL events and virtual controller
 * changes. Each "wait <milestone>" line starts a new part, and every action records how many waits
 * came before it. parse keeps the say texts in a side table and stable-sorts the actions by part
 * and frame, which the binary search in actionsAt relies on. The player pushes one frame's events
 * with pushEvents, pushes a part's remaining releases with releaseFrom, and hands back texts and
 * pad words that make no events; virtual controllers are attached on first pad use and detached by
 * the destructor.
 */
#include "port/input/input_script.h"

#include "port/input/sdl_input.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <span>
#include <sstream>

namespace inputscript {

namespace {

// Splits on any run of whitespace, so tabs and repeated spaces give no empty words.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool number(const std::string& text, int32_t& out) {
    char* end = nullptr;
    // Base 0 also reads a leading 0 as octal: "010" gives 8.
    const long v = std::strtol(text.c_str(), &end, 0); // decimal or 0x hex
    // Rejects empty text, trailing characters such as "12x", and values outside int32_t.
    if (text.empty() || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

bool upDown(const std::string& text, bool& down) {
    if (text == "down" || text == "up") {
        down = text == "down";
        return true;
    }
    return false;
}

uint8_t mouseButtonOf(const std::string& name) {
    if (name == "left") return SDL_BUTTON_LEFT;
    if (name == "right") return SDL_BUTTON_RIGHT;
    if (name == "middle") return SDL_BUTTON_MIDDLE;
    return 0;
}

// One line into an action; the reason when it is not one.
std::string parseLine(const std::vector<std::string>& w, InputAction& a) {
    if (w.size() < 2 || !number(w[0], a.frame) || a.frame < 0) return "a frame number comes first";
    const std::string& verb = w[1];
    using Kind = InputAction::Kind;
    if (verb == "key") {
        a.kind = Kind::Key;
        // At least four words: frame, verb, a name, then down or up as the last word.
        if (w.size() < 4 || !upDown(w.back(), a.down)) return "key <scancode name> down|up";
        // Some names are two words ("Left Shift").
        std::string name = w[2];
        // Words between the verb and the last one join with single spaces: "10 key Left Shift
        // down" looks up "Left Shift".
        for (size_t i = 3; i + 1 < w.size(); ++i) name += " " + w[i];
        a.scancode = SDL_GetScancodeFromName(name.c_str());
        if (a.scancode == SDL_SCANCODE_UNKNOWN) return "no key named \"" + name + "\"";
        return {};
    }
    if (verb == "mouse") {
        a.kind = Kind::MouseMove;
        if (w.size() != 4 || !number(w[2], a.x) || !number(w[3], a.y)) return "mouse <x> <y>";
        return {};
    }
    if (verb == "button") {
        a.kind = Kind::MouseButton;
        if (w.size() != 4 || !upDown(w[3], a.down)) return "button left|right|middle down|up";
        a.mouseButton = mouseButtonOf(w[2]);
        // Names other than left, right and middle give 0 and fail the line.
        return a.mouseButton ? std::string() : "no mouse button \"" + w[2] + "\"";
    }
    if (verb == "wheel") {
        a.kind = Kind::Wheel;
        if (w.size() != 4 || !number(w[2], a.x) || !number(w[3], a.y)) return "wheel <x> <y>";
        return {};
    }
    if (verb == "pad") {
        // Exactly six words: frame, verb, pad number, button or axis, a name, then a state or a
        // value.
        if (w.size() != 6 || !number(w[2], a.pad) || a.pad < 0 || a.pad > 3)
            return "pad <0-3> button <name> down|up, or pad <0-3> axis <name> <value>";
        if (w[3] == "button") {
            a.kind = Kind::PadButton;
            a.padButton = SDL_GameControllerGetButtonFromString(w[4].c_str());
            if (a.padButton == SDL_CONTROLLER_BUTTON_INVALID) return "no pad button \"" + w[4] + "\"";
            return upDown(w[5], a.down) ? std::string() : "pad button <name> down|up";
        }
        if (w[3] == "axis") {
            a.kind = Kind::PadAxis;
            a.padAxis = SDL_GameControllerGetAxisFromString(w[4].c_str());
            if (a.padAxis == SDL_CONTROLLER_AXIS_INVALID) return "no pad axis \"" + w[4] + "\"";
            if (!number(w[5], a.axisValue) || a.axisValue < -32768 || a.axisValue > 32767)
                return "an axis value is -32768 to 32767";
            return {};
        }
        return "pad lines drive a button or an axis";
    }
    if (verb == "say") {
        a.kind = Kind::Say;
        return w.size() >= 3 ? std::string() : "say <text>";
    }
    if (verb == "padword") {
        a.kind = Kind::PadWord;
        // Frame, verb and pad make three words and each name-value pair adds two, so a valid line
        // has an odd count: "5 padword 1 held 0x10 pressed 0x10" has seven.
        if (w.size() < 3 || !number(w[2], a.pad) || a.pad < 0 || a.pad > 3 || w.size() % 2 != 1)
            return "padword <0-3> followed by held|pressed|repeat <value> pairs";
        for (size_t i = 3; i + 1 < w.size(); i += 2) {
            int32_t v = 0;
            if (!number(w[i + 1], v)) return "a pad word is a number";
            // A repeated name overwrites the earlier value; negatives wrap, so held -1 stores
            // 0xFFFFFFFF.
            if (w[i] == "held") a.held = uint32_t(v);
            else if (w[i] == "pressed") a.pressed = uint32_t(v);
            else if (w[i] == "repeat") a.repeat = uint32_t(v);
            else return "pad words are held, pressed and repeat";
        }
        return {};
    }
    return "unknown action \"" + verb + "\"";
}

// The actions of one part's frame: the actions are sorted by part and frame, so a long script
// (an hour's soak) costs a search a frame, not a walk through every line.
std::span<const InputAction> actionsAt(const InputScript& script, int32_t part, int32_t frame) {
    // Key holds only part and frame; the generic comparator takes an action or a Key on either
    // side, as equal_range calls it both ways.
    struct Key {
        int32_t part, frame;
    };
    const auto less = [](const auto& a, const auto& b) {
        return a.part != b.part ? a.part < b.part : a.frame < b.frame;
    };
    // Correct only on actions sorted by this same order, which parse's stable_sort gives.
    const auto [first, last] = std::equal_range(script.actions.begin(), script.actions.end(), Key{part, frame},
                                                [&](const auto& a, const auto& b) { return less(a, b); });
    return {first, last};
}

} // namespace

std::optional<InputScript> InputScript::parse(std::string_view text, std::string* error) {
    InputScript script;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; after it text becomes empty and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // A "#" anywhere starts a comment, so blank and comment-only lines yield no words and are
        // skipped.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "wait") {
            std::string milestone;
            // The milestone is the remaining words joined by single spaces; actions before the
            // first wait are part 0.
            for (size_t i = 1; i < w.size(); ++i) milestone += (i > 1 ? " " : "") + w[i];
            if (milestone.empty()) {
                if (error) *error = "line " + std::to_string(lineNumber) + ": wait <milestone>";
                return std::nullopt;
            }
            script.waits.push_back(milestone);
            continue;
        }
        InputAction action;
        action.part = int32_t(script.waits.size());
        const std::string reason = parseLine(w, action);
        if (!reason.empty()) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
            return std::nullopt;
        }
        if (action.kind == InputAction::Kind::Say) {
            std::string text;
            for (size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + w[i];
            // x doubles as the index of this action's text in says.
            action.x = int32_t(script.says.size());
            script.says.push_back(text);
        }
        script.actions.push_back(action);
    }
    // Stable, so actions on one frame keep file order: a key down and up written on the same frame
    // are pushed down first.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const InputAction& a, const InputAction& b) {
                         return a.part != b.part ? a.part < b.part : a.frame < b.frame;
                     });
    return script;
}

// The frame of the last sorted action, which is the highest frame of the last part that has
// actions, not of the whole script; -1 when there are none.
int32_t InputScript::lastFrame() const { return actions.empty() ? -1 : actions.back().frame; }

InputScriptPlayer::~InputScriptPlayer() {
    for (int32_t pad = 3; pad >= 0; --pad) {
        if (controllers_[pad]) SDL_GameControllerClose(controllers_[pad]);
        if (devices_[pad] >= 0) detachVirtualController(devices_[pad]);
    }
}

SDL_GameController* InputScriptPlayer::controller(int32_t pad) const {
    return pad >= 0 && pad < 4 ? controllers_[pad] : nullptr;
}

void InputScriptPlayer::pushEvents(int32_t part, int32_t frame) {
    using Kind = InputAction::Kind;
    for (const InputAction& a : actionsAt(script_, part, frame)) {
        switch (a.kind) {
        case Kind::Key: pushKey(a.scancode, a.down); break;
        case Kind::MouseMove:
            // Relative motion is taken from the last scripted position: moving from (100, 50) to
            // (120, 40) sends (20, -10).
            pushMotion(a.x, a.y, a.x - mouseX_, a.y - mouseY_);
            mouseX_ = a.x;
            mouseY_ = a.y;
            break;
        case Kind::MouseButton: pushMouseButton(a.mouseButton, a.down); break;
        case Kind::Wheel: pushWheel(a.x, a.y); break;
        case Kind::PadButton:
        case Kind::PadAxis: {
            // Controllers are attached in slot order, so that device index n lands in slot n.
            for (int32_t pad = 0; pad <= a.pad; ++pad)
                if (devices_[pad] < 0) devices_[pad] = attachVirtualController();
            // A handle of our own: SDL counts the opens, the port's stays valid.
            if (!controllers_[a.pad] && devices_[a.pad] >= 0)
                controllers_[a.pad] = SDL_GameControllerOpen(devices_[a.pad]);
            SDL_GameController* c = controllers_[a.pad];
            // Axis values were checked to -32768..32767 at parse time, so the int16_t cast keeps
            // them.
            if (a.kind == Kind::PadButton)
                setControllerButton(c, a.padButton, a.down);
            else
                setControllerAxis(c, a.padAxis, int16_t(a.axisValue));
            break;
        }
        case Kind::PadWord:
        // These make no events; says and padWords read them back.
        case Kind::Say: break;
        }
    }
}

void InputScriptPlayer::releaseFrom(int32_t part, int32_t frame) {
    using Kind = InputAction::Kind;
    // Walks every action, not the sorted range: each release of this part at or after frame is
    // pushed now, so keys and buttons the part would later let go end up released; presses are
    // skipped and axes stay as set.
    for (const InputAction& a : script_.actions) {
        if (a.part != part || a.frame < frame || a.down) continue;
        if (a.kind == Kind::Key)
            pushKey(a.scancode, false);
        else if (a.kind == Kind::MouseButton)
            pushMouseButton(a.mouseButton, false);
        else if (a.kind == Kind::PadButton && a.pad >= 0 && a.pad < 4 && controllers_[a.pad])
            setControllerButton(controllers_[a.pad], a.padButton, false);
    }
}

std::vector<std::string> InputScriptPlayer::says(int32_t part, int32_t frame) const {
    std::vector<std::string> out;
    for (const InputAction& a : actionsAt(script_, part, frame))
        if (a.kind == InputAction::Kind::Say &&
            a.x >= 0 && size_t(a.x) < script_.says.size())
            out.push_back(script_.says[size_t(a.x)]);
    return out;
}

std::vector<const InputAction*> InputScriptPlayer::padWords(int32_t frame) const {
    std::vector<const InputAction*> out;
    // Searches part 0 only, so padword lines after the first wait are not returned; the pointers
    // stay valid while the script's actions are not changed.
    for (const InputAction& a : actionsAt(script_, 0, frame))
        if (a.kind == InputAction::Kind::PadWord) out.push_back(&a);
    return out;
}

} // namespace inputscript
