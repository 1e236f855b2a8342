// The clip index view: where the list ends and which clips have a playable range, for every
// way the builder can break an index.
#include "audio/clip_index.h"

#include "tests/support/dialog_index_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::DialogIndexBuilder;

namespace {

// Three clips of 144, 72 and 216 bytes.
DialogIndexBuilder threeClips() {
    DialogIndexBuilder b;
    b.add("one.vag", std::vector<uint8_t>(144, 1))
        .add("two.vag", std::vector<uint8_t>(72, 2))
        .add("three.vag", std::vector<uint8_t>(216, 3));
    return b;
}

// The view over a heap copy of exactly the index's bytes, so a read past it is caught.
struct HeapIndex {
    explicit HeapIndex(const std::vector<uint8_t>& bytes)
        : size(bytes.size()), data(new uint8_t[bytes.size() ? bytes.size() : 1]) {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    ClipIndexView view() const { return makeClipIndexView(data.get(), size); }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
};

} // namespace

TEST(ClipIndexView, EachKnobEndsTheListOrRefusesTheRangeItBreaks) {
    struct Case {
        const char* what;
        DialogIndexBuilder index;
        int32_t count, offsetCount;
        bool playable[3];
    };
    Case cases[] = {
        {"whole", threeClips(), 3, 4, {true, true, true}},
        {"no terminator", threeClips().noTerminator(), 3, 3, {true, true, false}},
        {"second name without NUL", threeClips().unterminatedName(1), 1, 1, {false, false, false}},
        {"last name without NUL", threeClips().unterminatedName(2), 2, 2, {true, false, false}},
        {"decreasing offset", threeClips().decreasingOffset(1), 3, 4, {true, false, true}},
        {"negative first offset", threeClips().offset(0, -72), 3, 4, {false, true, true}},
        {"past the bank", threeClips().pastBank(), 3, 4, {true, true, true}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapIndex index(c.index.index());
        const ClipIndexView view = index.view();
        EXPECT_EQ(view.count, c.count);
        EXPECT_EQ(view.offsetCount, c.offsetCount);
        for (int32_t i = 0; i < 3; ++i) {
            // Both outputs start at -5 so a call that writes nothing is visible; they are compared
            // only for the whole index.
            int32_t start = -5, length = -5;
            EXPECT_EQ(view.range(i, &start, &length), c.playable[i]) << "clip " << i;
            if (c.playable[i] && std::string(c.what) == "whole") {
                EXPECT_EQ(start, c.index.clipOffset(size_t(i)));
                EXPECT_EQ(length, c.index.clipSize(size_t(i)));
            }
        }
        // Indices outside 0 to count - 1 are refused even with null outputs.
        EXPECT_FALSE(view.range(-1, nullptr, nullptr));
        EXPECT_FALSE(view.range(3, nullptr, nullptr)) << "clip i = count is the end record";
        EXPECT_EQ(view.name(view.count), nullptr);
    }
}

TEST(ClipIndexView, SearchesMatchExactlyIgnoringCaseOrByPart) {
    DialogIndexBuilder b;
    // Empty clip data: only names and offsets matter here.
    b.add("mx_enttag_l.vag", {}).add("Amb_Wind.vag", {}).add("mx_env_1.vag", {});
    HeapIndex index(b.index());
    const ClipIndexView view = index.view();
    // The exact search is case-sensitive; the no-case search finds the same record in capitals;
    // the substring search returns the first record containing the text.
    EXPECT_EQ(findClipExact(view, "Amb_Wind.vag"), 1);
    EXPECT_EQ(findClipExact(view, "amb_wind.vag"), -1);
    EXPECT_EQ(findClipNoCase(view, "AMB_WIND.VAG"), 1);
    EXPECT_EQ(findClipContaining(view, "enttag"), 0);
    EXPECT_EQ(findClipContaining(view, "_env_"), 2);
    EXPECT_EQ(findClipContaining(view, "boss"), -1);
    // A null name or an empty view gives -1.
    EXPECT_EQ(findClipExact(view, nullptr), -1);
    EXPECT_EQ(findClipExact(ClipIndexView{}, "mx_enttag_l.vag"), -1);
}

TEST(ClipIndexView, TheEntrySizeBoundsTheList) {
    const std::vector<uint8_t> whole = threeClips().index();
    // Cut inside the third record: two clips, the second without an end offset.
    HeapIndex cut(std::vector<uint8_t>(whole.begin(), whole.begin() + 2 * 68 + 40));
    EXPECT_EQ(cut.view().count, 2);
    EXPECT_EQ(cut.view().offsetCount, 2);
    EXPECT_TRUE(cut.view().range(0, nullptr, nullptr));
    EXPECT_FALSE(cut.view().range(1, nullptr, nullptr));
    // Less than one record: the view is false and holds no clips; a null pointer with any size is
    // false too.
    HeapIndex tiny(std::vector<uint8_t>(whole.begin(), whole.begin() + 67));
    EXPECT_FALSE(tiny.view());
    EXPECT_EQ(tiny.view().count, 0);
    EXPECT_FALSE(makeClipIndexView(nullptr, 680));
    // An empty index: the end record alone.
    HeapIndex empty(DialogIndexBuilder().index());
    EXPECT_TRUE(empty.view());
    EXPECT_EQ(empty.view().count, 0);
    EXPECT_EQ(empty.view().offsetCount, 1);
}
