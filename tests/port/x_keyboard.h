#pragma once
// Key presses sent through the X server (the XTest extension) to whatever window has the
// keyboard on a display, as a person's keyboard sends them. Apart from the tests that use it:
// Xlib's macros do not mix with gtest's headers.
#include <string>

class XKeyboard {
public:
    explicit XKeyboard(const std::string& display);
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // The display is open and has the XTest extension.
    bool ready() const;
    // Presses or lets go of a key named as X names it ("Down", "Return", "w"); false for a
    // name the display's keyboard has no key for.
    bool key(const char* name, bool down);
    // Down, then up `holdMs` milliseconds later (0: both sent at once).
    bool tap(const char* name, int holdMs);
    // Moves the pointer to a point of the screen, as a person moves the mouse out of the way.
    bool movePointer(int x, int y);
    // Leaves the display's keyboard with no window, as a program that had it and ended leaves
    // a display without a window manager: keys reach no one until a window takes them.
    bool dropFocus();

private:
    void* display_ = nullptr;
    bool xtest_ = false;
};
