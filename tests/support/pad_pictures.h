#pragma once
// Pictures of the pad for the sample installation: the button pictures that its lettered fonts
// draw for the glyph codes texts carry (a disc in the button's colour with its letter for each
// face button, the shoulder buttons and triggers, back and start, the four d-pad directions,
// the two stick presses), and the controller picture of the controller screen.
#include <cstdint>
#include <vector>

namespace testsupport {

// The glyph codes of pad buttons, in the order of the game's glyph table, then the two codes
// that stand for the buttons of 0x7E and 0x7D in some texts.
inline constexpr uint16_t kButtonGlyphCodes[] = {0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83,
                                                 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0xDB, 0xF85E};

// The face buttons' colours (red in the low byte).
inline constexpr uint32_t kButtonAColour = 0xFF3CC83Cu; // green
inline constexpr uint32_t kButtonBColour = 0xFF323CE6u; // red
inline constexpr uint32_t kButtonXColour = 0xFFFF823Cu; // blue
inline constexpr uint32_t kButtonYColour = 0xFF28D2F5u; // yellow

// A button picture as 32-bit texels (red first). Its shape is laid out in steps of the font's
// dot (a letter is 5 x 7 dots of `dot` texels, and the letters on the buttons are drawn so),
// ringed by `outline` black texels and one transparent texel; centreY is the texel row of the
// shape's middle, for lining it up with the letters' middle.
struct ButtonPicture {
    int width = 0, height = 0;
    int centreY = 0;
    std::vector<uint8_t> rgba;
};
// Empty for a code outside kButtonGlyphCodes.
ButtonPicture buttonGlyphPicture(uint16_t code, int dot, int outline);
// The code whose picture a code shares (0xDB that of 0x7E, 0xF85E that of 0x7D); itself
// otherwise.
uint16_t buttonPictureCode(uint16_t code);

// "dualshock2B.tex": the controller screen's pad on an opaque backdrop, 8-bit, drawn centred on
// the screen's x 320 at the top: the whole screen at 4:3 and 16:9, so that the screen's texts
// read on the backdrop rather than on the menu's movie. Its buttons lie beside the points where
// the screen writes their glyphs.
inline constexpr int16_t kPadPictureWidth = 860, kPadPictureHeight = 480;
std::vector<uint8_t> padPicture();

} // namespace testsupport
