#pragma once
// The front end's screens in process: the port's input singleton fed by real SDL events, a
// window record of the test's size (no device: drawing is read from the draw list), the
// front end's lumps and texts in a temporary installation, the configuration's default
// bindings and the virtual controls with their prompt hooks.
#include "port/window/platform_window.h"
#include "tests/support/input_script.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/input_fixture.h"
#include "tests/support/testing/lump_install.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct DrawNode;

namespace frontendtest {

class FrontEndTest : public testsupport::InputTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window record's size (virtual screen width = ceil(width / height x 480)).
    void setWindowSize(int width, int height);
    // Mouse positions are given in the virtual screen; the window is as many pixels wide.
    void moveMouse(int x, int y);
    void click(bool down) { pushMouseButton(SDL_BUTTON_LEFT, down); }
    void key(SDL_Scancode scancode, bool down) { pushKey(scancode, down); }

    // One frame of the game's input: the event pump, then the pad build.
    void gameFrame();
    // Starts a new frame of drawing: the draw list and the screen zone list emptied.
    void newDrawFrame();

    // The nodes of a bucket in drawing order.
    static std::vector<const DrawNode*> bucketNodes(int bucket);
    // The 16-bit texts of a bucket's text nodes in order.
    static std::vector<std::u16string> bucketTexts(int bucket);

    // Effect slots playing the clip of "fx.lmp" (effects are never advanced here).
    static int effectsPlaying(const char* clipName);

    // Texts as a ".uni" table loaded into the text table ("test.lmp").
    void loadTexts(const std::vector<std::pair<std::string, std::u16string>>& texts);
    // The sample installation's English texts ("gtext"), loaded as loadTexts does.
    void loadSampleTexts();

    std::unique_ptr<testsupport::LumpInstall> install;
    std::unique_ptr<PlatformWindow> window;
};

// 16-bit text from UTF-8.
std::u16string u16(const std::string& utf8);

} // namespace frontendtest
