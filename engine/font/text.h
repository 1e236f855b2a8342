#pragma once
// Text in bitmap fonts on the 640 x 480 virtual screen (centred on wider windows). Font
// units are thirds of a virtual-screen unit. 8-bit texts map bytes through the font's map;
// 16-bit texts are converted in place into glyph codes first. Text is drawn at once as
// immediate-mode quads between beginTextDraw and endTextDraw, or queued on the draw list.
// Main thread only. A null or refused font draws nothing and measures 0.
#include <cstdint>

// Glyph codes: 0xF800 | glyph index; 0xFFFF is a line break.
inline constexpr char16_t kGlyphCodeBase = 0xF800;
inline constexpr char16_t kGlyphLineBreak = 0xFFFF;
// Local copies of 16-bit texts and the formatting buffer of printText, with the terminator.
inline constexpr int32_t kTextCopyUnits = 1024;
inline constexpr int32_t kPrintTextBytes = 1024;

// Non-zero while the button help bar draws: the centred functions draw at once.
extern int32_t immediateTextMode;
// The renderer's 2D vertex shader (a CmdSetVertexShader value); nothing is selected while it is 0.
extern uint64_t textVertexShader;

// Drawing state.
void beginTextDraw(const uint8_t* font, uint32_t colour, uint32_t depthWrite);
// Red, green, blue, alpha from the low byte up.
void setTextColour(uint32_t colour);
void setTextClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void endTextDraw();
const uint8_t* currentTextFont();
// Makes `font` the one that measuring uses, without drawing anything (for texts queued on the
// draw list); ignored while an immediate draw is open. A null or refused font measures 0.
void selectTextFont(const uint8_t* font);
// Quads drawn since beginTextDraw.
int32_t textQuadCount();

// Measuring, in virtual units (truncated) with the current font.
int32_t textWidth8(const char* text);
// The same with a font of its own (no drawing state changes); 0 for a null or refused font.
int32_t textWidth8(const uint8_t* font, const char* text);
// Converts `text` in place, then measures up to `count` units or the terminator.
int32_t textWidth16(char16_t* text, int32_t count);
// Unless the first unit is a glyph code already: line feed -> 0xFFFF, any other unit ->
// 0xF800 | the first glyph with that character (0xF800 when none). Returns text.
char16_t* toGlyphCodes16(char16_t* text);

// Immediate drawing (between beginTextDraw and endTextDraw); nothing when y lies outside
// -100..800.
void drawText8(int32_t x, int32_t y, const char* text);
void drawText16(int32_t x, int32_t y, const char16_t* text, int32_t count);

// Centred at x; drawn at once in immediate text mode, else queued.
void drawCentredText8(int32_t x, int32_t y, const char* text);
void drawCentredText16(int32_t x, int32_t y, const char16_t* text, int32_t count, uint32_t colour);
void drawCentredText16Immediate(int32_t x, int32_t y, const char16_t* text, int32_t count);
// Formats into 1024 bytes (cut to fit) and queues the text.
void printText(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A sprite item of the draw-list bucket at full intensity.
void* addSprite2D(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket);

// Word-wrapped drawing; each returns the height used (lines formed x line height).
int32_t drawWrappedText16(int32_t x, int32_t y, const char16_t* text, int32_t width,
                          int32_t clipTop, int32_t clipBottom, int32_t lineHeight, uint32_t colour);
int32_t drawWrappedCentredText16(int32_t x, int32_t y, const char16_t* text, int32_t width,
                                 int32_t clipTop, int32_t clipBottom, int32_t lineHeight);
int32_t drawWrappedText16Narrow(int32_t x, int32_t y, const char16_t* text, int32_t clipTop,
                                int32_t clipBottom);
int32_t drawBottomText16(int32_t x, const char16_t* text);
