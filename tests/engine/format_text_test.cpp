/*
 * Drives `formatText` and `formatTextNarrow` with format strings and argument lists, and checks
 * the UTF-16 output: directives, wrong argument types, missing arguments, bounded output and
 * widening of narrow bytes.
 */
#include "engine/format_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pre-filling with '#' and reading up to the terminator shows exactly what `formatText` wrote. It
// must also return 0.
std::u16string fmt(const char16_t* format, std::initializer_list<TextArg> args = {}) {
    char16_t out[128];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(formatText(out, 128, format, args), 0);
    return out;
}

TEST(FormatText, Directives) {
    struct Case {
        const char16_t* format;
        std::initializer_list<TextArg> args;
        const char16_t* expected;
    };
    // Worked results from the table: doubles under %d are truncated toward zero (42.9 gives 42,
    // -7.9 gives -7). Eight %d with eight arguments print only seven. 1e20 prints as INT32_MIN. A
    // %s byte of 0xE9 comes out as 0xFFE9.
    const Case cases[] = {
        {u"%d%%", {42.9}, u"42%"},
        {u"%d", {-7.9}, u"-7"},
        {u"gold: %d", {1234}, u"gold: 1234"},
        {u"%c!", {65}, u"A!"},
        {u"%s and %s", {"one", "two"}, u"one and two"},
        {u"%f", {3.14159}, u"3.14"},
        {u"%.2f", {1.5}, u"2f"}, // '%' with '.' vanish
        {u"a%qb", {}, u"ab"},
        {u"ends %d", {5}, u"ends 5"},
        {u"dangling %", {}, u"dangling "},
        {u"%d %d %d %d %d %d %d %d", {1, 2, 3, 4, 5, 6, 7, 8}, u"1 2 3 4 5 6 7 "},
        {u"%d %d", {1}, u"1 "},
        {u"%d", {1e20}, u"-2147483648"},
        // A translated format with the wrong directive writes nothing for it.
        {u"[%s]", {42}, u"[]"},
        {u"[%d|%f|%c]", {"text", "text", "text"}, u"[||]"},
        {u"%s", {"\xE9"}, u"\xFFE9"},
        {u"%s", {static_cast<const char*>(nullptr)}, u""},
        {u"ü%d", {0}, u"ü0"},
    };
    // The row index is printed with each failure to show which case failed.
    for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.args), c.expected) << (int)(&c - cases);
}

// With capacity n, at most n - 1 characters are written plus a terminator. Nothing at or past n is
// touched, and capacity 0 writes nothing at all.
TEST(FormatText, OutputIsBounded) {
    char16_t out[6];
    std::fill(std::begin(out), std::end(out), u'#');
    formatText(out, 4, u"%s", {"abcdefgh"});
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(out[4], u'#');
    formatText(out, 1, u"xyz");
    EXPECT_EQ(out[0], 0);
    out[0] = u'#';
    formatText(out, 0, u"xyz");
    EXPECT_EQ(out[0], u'#');
}

TEST(FormatText, Narrow) {
    char16_t out[64];
    // Unlike a %s argument, bytes of a narrow format are widened unsigned, so 0xFC becomes U+00FC.
    formatTextNarrow(out, 64, "%d of %d \xFC", {3, 10});
    EXPECT_EQ(std::u16string(out), u"3 of 10 \u00FC"); // bytes widened as unsigned
    std::string longFormat(400, 'x');
    char16_t big[512];
    formatTextNarrow(big, 512, longFormat.c_str());
    // A 400-character narrow format yields 255 characters.
    EXPECT_EQ(std::u16string(big).size(), 255u);
}

} // namespace
