// The desktop rewrite of shader texts (no OpenGL needed).
#include "port/gl/glsl_compile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the rewrite on the whole text when length is negative, checks that the result ends in a NUL
// just past its length, and frees it.
std::string rewrite(const std::string& text, int32_t length = -1) {
    DesktopText out = rewriteForDesktop(text.data(), length < 0 ? int32_t(text.size()) : length);
    EXPECT_NE(out.text, nullptr);
    std::string s(out.text, size_t(out.length));
    EXPECT_EQ(out.text[out.length], '\0');
    freeDesktopText(out);
    return s;
}

// #version 120 is prepended unless the text starts with #version; a leading space or a cut-off
// #vers counts as missing, and empty text gets only that line.
TEST(DesktopRewrite, AddsTheVersionLineOnlyWhenMissing) {
    EXPECT_EQ(rewrite("void main(){}"), "#version 120\nvoid main(){}");
    EXPECT_EQ(rewrite("#version 130\nvoid main(){}"), "#version 130\nvoid main(){}");
    EXPECT_EQ(rewrite(""), "#version 120\n");
    EXPECT_EQ(rewrite("#vers"), "#version 120\n#vers"); // too short to be the line
    EXPECT_EQ(rewrite(" #version 120\n"), "#version 120\n #version 120\n");
}

// Each lowp, mediump or highp becomes as many spaces, even inside a longer word such as slowpath,
// so the length never changes.
TEST(DesktopRewrite, BlanksPrecisionWordsKeepingTheLength) {
    struct { const char* in; const char* out; } cases[] = {
        {"#version 120\nmediump vec4 a;", "#version 120\n        vec4 a;"},
        {"#version 120\nhighp float b; lowp int c;", "#version 120\n      float b;      int c;"},
        {"#version 120\nbool slowpath;", "#version 120\nbool s    ath;"},
        {"#version 120\nhighpmediumplowp", "#version 120\n                "},
    };
    for (auto c : cases) {
        std::string got = rewrite(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_EQ(got.size(), std::strlen(c.in));
    }
}

// Only the first length bytes are read, the source string stays unchanged, and a null text comes
// back as the version line alone.
TEST(DesktopRewrite, ReadsOnlyTheGivenLengthAndLeavesTheSourceAlone) {
    std::string text = "#version 120\nlowp x;GARBAGE mediump";
    std::string copy = text;
    int32_t length = int32_t(text.find("GARBAGE"));
    EXPECT_EQ(rewrite(text, length), "#version 120\n     x;");
    EXPECT_EQ(text, copy);
    DesktopText none = rewriteForDesktop(nullptr, 5);
    ASSERT_NE(none.text, nullptr);
    EXPECT_EQ(std::string(none.text), "#version 120\n");
    freeDesktopText(none);
}

} // namespace
