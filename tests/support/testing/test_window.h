#pragma once
// The shared test window wrapped in a PlatformWindow the way the window code leaves it:
// context current and window lock held by this thread, made PlatformWindow::s_pInstance (the
// event pump applies size changes to it). The destructor lets the lock go and puts the
// previous instance back.
class PlatformWindow;

namespace testsupport {

// Makes sure the test thread has a thread record (the device compares records).
void ensureMainThreadRecord();

class TestPlatformWindow {
public:
    // Takes the shared window's current size.
    TestPlatformWindow();
    ~TestPlatformWindow();
    TestPlatformWindow(const TestPlatformWindow&) = delete;
    TestPlatformWindow& operator=(const TestPlatformWindow&) = delete;

    PlatformWindow* get() const { return window_; }
    PlatformWindow* operator->() const { return window_; }
    PlatformWindow& operator*() const { return *window_; }

private:
    PlatformWindow* window_ = nullptr;
    PlatformWindow* previous_ = nullptr;
};

} // namespace testsupport
