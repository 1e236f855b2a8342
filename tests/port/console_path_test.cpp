/*
 * Tests the path helpers that turn console-style names into relative data paths. mapConsolePath
 * drops a drive prefix and leading separators, turns each run of backslashes into one slash and
 * keeps case. It refuses ".." components and results that do not fit the buffer. isSafeDataPath
 * accepts only relative names with no parent component. matchNamePattern and matchWildcard test
 * names against star patterns: the first is case-sensitive and unanchored at the start, the second
 * anchored at both ends and blind to case.
 */
#include "port/file/console_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One console name and the mapped path it must give.
struct MapCase {
    const char* console;
    const char* mapped;
};

TEST(ConsolePath, MapsDriveSeparatorsAndKeepsCase) {
    const MapCase cases[] = {
        {"d:\\data\\x.gob", "data/x.gob"},
        {"\\data/x.gob", "data/x.gob"},
        {"data\\x.gob", "data/x.gob"},
        {"d:\\data\\\\x.gob", "data/x.gob"},
        {"x:/a//b", "a//b"},     // slashes are never merged
        {"d:\\a\\\\\\b", "a/b"}, // a run of backslashes is one separator
        {"d:a/\\b", "a//b"},     // a backslash after a slash is not merged
        {"U:\\krux.cfg", "krux.cfg"},
        {"d:\\res\\Level1\\Map.GOB", "res/Level1/Map.GOB"},
        {"d:\\/\\x", "x"},
        {"d:\\...\\a..b\\.x", ".../a..b/.x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[KOT::kMappedPathSize];
        EXPECT_TRUE(KOT::mapConsolePath(c.console, out, sizeof out)) << c.console;
        EXPECT_STREQ(out, c.mapped) << c.console;
    }
}

TEST(ConsolePath, RefusesParentComponentsAndOverlongPathsWithoutCutting) {
    const std::string longName = "d:\\" + std::string(300, 'a');
    // Counting its terminating zero, a name of kMappedPathSize - 1 characters fills the buffer
    // exactly; one more character must be refused rather than cut.
    const std::string justFits = std::string(KOT::kMappedPathSize - 1, 'b');
    const std::string oneTooMany = std::string(KOT::kMappedPathSize, 'b');
    const std::string refused[] = {
        "d:\\..\\x", "d:\\res\\..\\..\\etc\\passwd",
        "..",        "a/..",
        "a\\..\\b",  "d:/a/../b",
        longName,    oneTooMany,
    };
    for (const auto& c : refused) {
        // The buffer starts as "stale" so the test can see that a refused path still leaves it
        // empty.
        char out[KOT::kMappedPathSize] = "stale";
        EXPECT_FALSE(KOT::mapConsolePath(c.c_str(), out, sizeof out)) << c;
        EXPECT_STREQ(out, "") << c;
    }
    char out[KOT::kMappedPathSize];
    EXPECT_TRUE(KOT::mapConsolePath(justFits.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), justFits);
}

TEST(ConsolePath, SafeDataPathRejectsAbsoluteAndParentNames) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Names that merely start or end with dots, such as "..a/b..", are not parent components. Only
    // a whole ".." component behind either separator, a leading slash or backslash, or null is
    // refused; "" counts as safe.
    const Case cases[] = {
        {"res/x.gob", true},    {"", true},       {"a/.../b", true}, {"..a/b..", true},
        {"/etc/passwd", false}, {"\\x", false},   {"..", false},     {"a/../b", false},
        {"a\\..", false},       {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KOT::isSafeDataPath(c.path), c.safe) << (c.path ? c.path : "(null)");
}

TEST(ConsolePath, NamePatternRuns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // With no leading star, "b*" still finds "b" inside "abc", so the match is not anchored at the
    // start. A run before the pattern's end must end the name, as "a*c" against "abcd" shows.
    const Case cases[] = {
        {"*.sav", "a.sav", true},
        {"*.sav", "a.sav.bak", false},
        {"*.sav", "a.sav.sav", false}, // the first ".sav" must end the name
        {"b*", "abc", true},           // the first run need not start the name
        {"*", "anything", true},
        {"***", "x", true},
        {"", "x", true},
        {"a*c", "abc", true},
        {"a*c", "abcd", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"*.SAV", "a.sav", false}, // case counts
        {"krux.sav", "krux.sav", true},
        {"krux.sav", "krux.sa", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KOT::matchNamePattern(c.name, c.pattern), c.match)
            << c.pattern << " vs " << c.name;
}

} // namespace

namespace {

// Unlike matchNamePattern, "t*" rejects "one.txt" here and "?ne.*" rejects "ne.txt". The match
// begins at the name's first character, "?" takes exactly one character, and "*.TXT" against
// "a.txt" shows that case is ignored.
TEST(ConsolePath, DirectoryWildcardIsAnchoredAndIgnoresCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"t*", "two.txt", true},    {"t*", "one.txt", false},   {"*.TXT", "a.txt", true},
        {"?ne.*", "one.txt", true}, {"?ne.*", "ne.txt", false}, {"*", "", true},
        {"a*b*c", "aXbYc", true},   {"a*b*c", "aXbYcd", false}, {"**a", "ba", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KOT::matchWildcard(c.name, c.pattern), c.match) << c.pattern << " vs " << c.name;
}

} // namespace
