#pragma once
// Input scripts: per-frame key, mouse and pad actions, played as real SDL events (pushed into
// SDL's queue, virtual game controllers driven), and pad words written directly for code that
// reads only those. One action a line, frames counted from 0 by whoever plays the script:
//
//   # a comment; blank lines are ignored
//   0 key Return down          SDL scancode name (SDL_GetScancodeFromName, "Left Shift" of
//                              two words too), down or up
//   3 mouse 120 200            motion to window pixels
//   3 button left down         left, right or middle; down or up
//   4 wheel 0 1                wheel x, y
//   5 pad 1 button a down      pad n: the n-th SDL virtual controller (device index n when
//                              no other joystick is attached, so port n); SDL button name
//   6 pad 1 axis leftx -20000  SDL axis name, value
//   7 padword 0 held 0x1008 pressed 0x1008 repeat 0x1008   words written after the pad build
//   8 say shot chest           the program reports the text as a milestone ("krux: shot
//                              chest") when it plays the frame: a test's cue
//   wait menu entered          the lines after it count their frames from the moment the
//                              program reports that milestone ("krux: menu entered")
//
// The parser and player need SDL only: the krux program reads the same lines from the file
// that KRUX_INPUT_SCRIPT names (a test seam, see input_script_seam.h).
#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputscript {

struct InputAction {
    enum class Kind { Key, MouseMove, MouseButton, Wheel, PadButton, PadAxis, PadWord, Say };
    int32_t frame = 0;
    Kind kind = Kind::Key;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    uint8_t mouseButton = 0;
    bool down = false;
    int32_t x = 0, y = 0; // motion target or wheel steps
    int32_t pad = 0;
    SDL_GameControllerButton padButton = SDL_CONTROLLER_BUTTON_INVALID;
    SDL_GameControllerAxis padAxis = SDL_CONTROLLER_AXIS_INVALID;
    int32_t axisValue = 0;
    uint32_t held = 0, pressed = 0, repeat = 0; // PadWord
    int32_t part = 0; // the number of "wait" lines before it
};

struct InputScript {
    std::vector<InputAction> actions; // in part and frame order, lines of one frame in file order
    std::vector<std::string> waits;   // the milestone each "wait" line waits for, in order
    std::vector<std::string> says;    // the text of each "say" line (its action's x)

    // The script, or nothing with the line number and what is wrong in `error`.
    static std::optional<InputScript> parse(std::string_view text, std::string* error);
    int32_t lastFrame() const;
};

// Plays a script frame by frame: before the frame's pad build, the frame's SDL events;
// after it, its pad words through the caller's writer. Virtual controllers are attached the
// first time a pad line names their slot, and detached when the player goes.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script) : script_(std::move(script)) {}
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    // Pushes the events of `frame` of the first part (and attaches controllers). The mouse
    // position carries over, so relative motion is the difference from the last move.
    void pushEvents(int32_t frame) { pushEvents(0, frame); }
    void pushEvents(int32_t part, int32_t frame);
    // Lets go at once of what a part's lines from `frame` on let go (keys, mouse buttons, pad
    // buttons): its part was cut short by the milestone the next part waits for.
    void releaseFrom(int32_t part, int32_t frame);
    // The pad words of `frame`.
    std::vector<const InputAction*> padWords(int32_t frame) const;
    // The texts of the "say" lines of a part's frame, in file order.
    std::vector<std::string> says(int32_t part, int32_t frame) const;
    // The player's handle of the controller attached for a pad slot (null before its first
    // line).
    SDL_GameController* controller(int32_t pad) const;
    // Device indexes attached, by slot (-1 none).
    int32_t deviceOf(int32_t pad) const { return pad > 0 && pad < 4 ? devices_[pad] : -1; }
    const InputScript& script() const { return script_; }

private:
    InputScript script_;
    int32_t devices_[4] = {-1, -1, -1, -1};
    SDL_GameController* controllers_[4] = {};
    int32_t mouseX_ = 0, mouseY_ = 0;
};

} // namespace inputscript
