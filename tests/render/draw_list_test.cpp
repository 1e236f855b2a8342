/*
 * Tests the bucketed draw list, reading each bucket back through drawBucketHead in execution
 * order. The cases cover texture grouping, where an item queued with grouping (fifth argument 1)
 * goes behind the newest node of the same image in the same bucket and frame, and otherwise goes
 * to the front. They also cover text batches that stay contiguous and chained, the item limit that
 * holds until beginFrame, literal and key-prompt copying of text, the freeing of text copies by
 * drawing or reset, and the ascending bucket order of drawBuckets.
 */
#include "engine/font/text_hooks.h"
#include "play/play_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/tex_image.h"
#include "tests/render/render_fixture.h"
#include "tests/support/byte_writer.h"
#include "tests/support/testing/assert_recorder.h"

#include <cstring>
#include <string>

namespace {

using rendertest::RingTest;

// A bare image record: only its address matters to the grouping.
struct Image {
    // The width, height and flags are stored little-endian at the kTex offsets, and the remaining
    // bytes are zero. Two default Images have identical bytes, so only their addresses tell them
    // apart.
    uint8_t bytes[64] = {};
    Image(int16_t w = 16, int16_t h = 16, uint16_t flags = 0) {
        KOT::storeU16LE(bytes + kTexWidth, uint16_t(w));
        KOT::storeU16LE(bytes + kTexHeight, uint16_t(h));
        KOT::storeU16LE(bytes + kTexFlags, flags);
    }
};

class DrawListTest : public RingTest {
protected:
    // The nodes of a bucket in execution order.
    static std::vector<const DrawNode*> bucket(int b) {
        std::vector<const DrawNode*> out;
        // The head itself is skipped, so only queued nodes are returned, and the walk ends at a
        // null next.
        for (const DrawNode* n = drawBucketHead(b)->next; n; n = n->next) out.push_back(n);
        return out;
    }
};

TEST_F(DrawListTest, SameTextureGroupsBehindTheEarlierItem) {
    Image a, b;
    DrawNode* a1 = queueSprite(a.bytes, 1, 0, 4, 1, 0);
    DrawNode* b1 = queueSprite(b.bytes, 2, 0, 4, 1, 0);
    DrawNode* a2 = queueSprite(a.bytes, 3, 0, 4, 1, 0);
    // Trace: a1 alone gives [a1], b1 has no earlier b and goes to the front giving [b1, a1], and
    // a2 joins behind a1 giving [b1, a1, a2].
    EXPECT_EQ(bucket(4), (std::vector<const DrawNode*>{b1, a1, a2}));
}

TEST_F(DrawListTest, UngroupedItemsAreNewestFirst) {
    Image a, b;
    DrawNode* a1 = queueSprite(a.bytes, 1, 0, 4, 0, 0);
    DrawNode* b1 = queueSprite(b.bytes, 2, 0, 4, 0, 0);
    DrawNode* a2 = queueSprite(a.bytes, 3, 0, 4, 0, 0);
    // With grouping off each item goes to the front, so the order is the reverse of queueing.
    EXPECT_EQ(bucket(4), (std::vector<const DrawNode*>{a2, b1, a1}));
    // The newest node of a key is recorded even when it was not grouped.
    DrawNode* a3 = queueSprite(a.bytes, 4, 0, 4, 1, 0);
    // a3 goes behind a2, not a1, because a2 became the recorded node for image a when it was
    // queued.
    EXPECT_EQ(bucket(4), (std::vector<const DrawNode*>{a2, a3, b1, a1}));
}

TEST_F(DrawListTest, GroupingIsPerBucket) {
    Image a;
    DrawNode* a1 = queueSprite(a.bytes, 1, 0, 2, 1, 0);
    DrawNode* a2 = queueSprite(a.bytes, 2, 0, 5, 1, 0);
    // The same image in buckets 2 and 5 does not group across them, so each bucket holds one node.
    EXPECT_EQ(bucket(2), (std::vector<const DrawNode*>{a1}));
    EXPECT_EQ(bucket(5), (std::vector<const DrawNode*>{a2}));
}

TEST_F(DrawListTest, TextBatchesStayContiguousAndInQueueOrder) {
    // A font whose texture record follows its 20-byte header.
    uint8_t font[96] = {};
    KOT::storeU32LE(font + 16, 4); // self-relative: record at byte 20
    // The sprite queued between the two batches ends up ahead of both, and the second batch lands
    // after the whole first one rather than inside it.
    DrawNode* begin1 = queueTextBegin(font, 3, 1, 0xFF);
    queueText(0, 0, "one");
    queueTextColour(0x80);
    queueText(0, 10, "two");
    queueTextEnd();
    Image other;
    DrawNode* sprite = queueSprite(other.bytes, 0, 0, 3, 1, 0);
    DrawNode* begin2 = queueTextBegin(font, 3, 1, 0xFF);
    queueWideText(0, 20, u"three", 5);
    queueTextEnd();

    const auto nodes = bucket(3);
    std::vector<int32_t> types;
    for (auto* n : nodes) types.push_back(n->type);
    EXPECT_EQ(types, (std::vector<int32_t>{kNodeSprite, kNodeTextBegin, kNodeText8,
                                           kNodeTextColour, kNodeText8, kNodeTextEnd,
                                           kNodeTextBegin, kNodeText16, kNodeTextEnd}));
    EXPECT_EQ(nodes[0], sprite);
    EXPECT_EQ(nodes[1], begin1);
    EXPECT_EQ(nodes[6], begin2);
    EXPECT_STREQ(nodes[2]->text8, "one");
    EXPECT_STREQ(nodes[4]->text8, "two");
    EXPECT_EQ(std::u16string(nodes[7]->text16), u"three");
    // The wide node's x0 holds the length argument 5, not the x of 0 that was passed.
    EXPECT_EQ(nodes[7]->x0, 5);
    // Every node of a chain but the last says the next one belongs to it.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(nodes[i]->flags & kNodeChained) << i;
    EXPECT_FALSE(nodes[8]->flags & kNodeChained);
}

TEST_F(DrawListTest, TextItemsWithoutABatchAreDropped) {
    // With no open queueTextBegin, both the text and the end are ignored, and every bucket stays
    // empty.
    queueText(0, 0, "orphan");
    queueTextEnd();
    for (int b = 0; b < kDrawBuckets; ++b) EXPECT_TRUE(bucket(b).empty());
}

TEST_F(DrawListTest, The1015thItemIsDroppedUntilTheNextFrameBegin) {
    // 1014 rectangles spread over buckets 0 to 8 by i % 9 all succeed, and the next item of any
    // kind returns null.
    for (int i = 0; i < 1014; ++i) ASSERT_NE(queueFilledRect(0, 0, 1, 1, i % 9, 0), nullptr) << i;
    Image a;
    EXPECT_EQ(queueFilledRect(0, 0, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(queueSprite(a.bytes, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(queueFilledRect(0, 0, 1, 1, 0, 0), nullptr); // the count stays raised
    beginFrame();
    // beginFrame brings the node count back to kDrawBuckets, after which queueing works again.
    EXPECT_EQ(drawNodeCount(), kDrawBuckets);
    EXPECT_NE(queueFilledRect(0, 0, 1, 1, 0, 0), nullptr);
}

TEST_F(DrawListTest, StaleStampsFindNoEarlierNode) {
    Image a, b;
    DrawNode* a1 = queueSprite(a.bytes, 1, 0, 4, 1, 0);
    DrawNode* b1 = queueSprite(b.bytes, 2, 0, 4, 1, 0);
    ++frameCounter; // the stamp of a is now a frame old
    DrawNode* a2 = queueSprite(a.bytes, 3, 0, 4, 1, 0);
    --frameCounter;
    // a2 went to the front rather than behind a1, because a stamp from another frame does not
    // count. Restoring frameCounter leaves the fixture's frame as it was.
    EXPECT_EQ(bucket(4), (std::vector<const DrawNode*>{a2, b1, a1}));
}

TEST_F(DrawListTest, DataTextsAreCopiedLiterally) {
    uint8_t font[64] = {};
    queueTextBegin(font, 0, 0, 0);
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {{"%s%d", "%s%d"}, {"100%%", "100%"}, {"%n%x%%%", "%n%x%%"}, {"", ""}};
    for (const Case& c : cases) {
        queueText(0, 0, c.in);
        ASSERT_NE(currentTextNode, nullptr);
        EXPECT_EQ(std::string(currentTextNode->text8), c.out) << c.in;
    }
    const std::string longText(3000, 'x');
    queueText(0, 0, longText.c_str());
    // Both the 8-bit and the 16-bit copies are cut to 1023 characters.
    EXPECT_EQ(std::strlen(currentTextNode->text8), 1023u);
    const std::u16string longWide(3000, u'y');
    queueWideText(0, 0, longWide.c_str(), 3000);
    EXPECT_EQ(std::u16string(currentTextNode->text16).size(), 1023u);
}

// While key prompts show as text, an 8-bit text's button glyphs become "[key name]" and
// everything else, '%' included, is copied as it stands; otherwise only "%%" changes.
struct PromptRule {
    // asText and controls are read through the lambdas installed in textHooks, so each case can
    // switch them before calling queueText.
    static inline bool asText = false;
    static inline bool controls = true;
    // Four glyph codes map to actions and every other code maps to -1. Action 6 has no name in
    // keyName, so its prompt comes out as empty brackets.
    static int32_t action(int32_t glyph) {
        switch (glyph) {
        case 0x7E: return 3;
        case 0x7B: return 1;
        case 0x85: return 5;
        case 0x86: return 6;
        default: return -1;
        }
    }
    static const char* keyName(int32_t action) {
        switch (action) {
        case 3: return "Enter";
        case 1: return "Esc";
        case 5: return "Tab";
        default: return nullptr; // an action bound to no key
        }
    }
};

TEST_F(DrawListTest, KeyPromptsOfEightBitTexts) {
    // textHooks is global, so it is saved here and assigned back at the end to leave later tests
    // on their own hooks.
    const TextHooks saved = textHooks;
    textHooks.keyPromptsAsText = [] { return PromptRule::asText; };
    textHooks.glyphToAction = &PromptRule::action;
    textHooks.actionKeyName = &PromptRule::keyName;
    textHooks.virtualControlsExist = [] { return PromptRule::controls; };
    uint8_t font[64] = {};
    queueTextBegin(font, 0, 0, 0);
    struct Case {
        bool asText;
        const char* in;
        std::string out;
    } cases[] = {
        {true, "Press \x7E to go", "Press [Enter] to go"},
        {true, "\x7B\x7E", "[Esc][Enter]"},
        {true, "\x85 and \x86", "[Tab] and []"},
        {true, "100%% %s", "100%% %s"},
        {false, "Press \x7E, 100%%", "Press \x7E, 100%"},
    };
    // In prompt mode "%%" stays doubled, as the fourth case shows. With prompts off, a glyph is
    // copied as its byte and "%%" collapses.
    for (const Case& c : cases) {
        PromptRule::asText = c.asText;
        queueText(0, 0, c.in);
        ASSERT_NE(currentTextNode, nullptr);
        EXPECT_EQ(std::string(currentTextNode->text8), c.out) << c.in;
    }
    // Expansion is cut at 1023 characters, inside a key name too.
    PromptRule::asText = true;
    const std::string glyphs(200, '\x7E');
    queueText(0, 0, glyphs.c_str());
    const std::string got = currentTextNode->text8;
    EXPECT_EQ(got.size(), 1023u);
    EXPECT_EQ(got.substr(0, 14), "[Enter][Enter]");
    // Each "[Enter]" is 7 characters, so 146 of them fill 1022 characters. The 147th is cut after
    // its "[" at index 1022, which makes substr(1015) the last whole prompt plus that bracket.
    EXPECT_EQ(got.substr(1015), "[Enter]["); // 146 whole prompts, then "[" at 1022

    // Without the virtual controls every call reports the singleton and still queues.
    PromptRule::controls = false;
    {
        // The recorder counts the assertion reports raised inside this block, and both the 8-bit
        // and the wide call raise one.
        testsupport::AssertRecorder recorder;
        queueText(0, 0, "a");
        EXPECT_EQ(std::string(currentTextNode->text8), "a");
        queueWideText(0, 0, u"b", 1);
        EXPECT_EQ(std::u16string(currentTextNode->text16), u"b");
        ASSERT_EQ(recorder.count(), 2u);
        for (const auto& r : recorder.reports()) {
            EXPECT_EQ(r.expression, "s_pInstance");
            EXPECT_EQ(r.file, "include/common/kot/patterns/singleton");
            EXPECT_EQ(r.line, 138);
        }
    }
    PromptRule::controls = true;
    PromptRule::asText = false;
    // The batch is closed before the hooks are restored, so no open batch carries into a later
    // test.
    queueTextEnd();
    textHooks = saved;
}

TEST_F(DrawListTest, DrawingFreesTheTextCopies) {
    uint8_t font[64] = {};
    // freeTotal drops while the copies are held and must come back to this value.
    const int32_t freeBefore = blockHeap.freeTotal;
    queueTextBegin(font, 0, 0, 0);
    queueText(0, 0, "abc");
    queueWideText(0, 0, u"abc", 3);
    queueTextEnd();
    EXPECT_LT(blockHeap.freeTotal, freeBefore);
    // Drawing buckets 0 up to 8 runs the batch in bucket 0, which returns the memory of both
    // copies to blockHeap.
    drawBuckets(0, 8);
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
    resetDrawList(); // nothing left to free twice
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
}

TEST_F(DrawListTest, ResetFreesTextsThatWereNeverDrawn) {
    uint8_t font[64] = {};
    const int32_t freeBefore = blockHeap.freeTotal;
    // This batch in bucket 6 is left open and never drawn, so resetDrawList alone must return its
    // copies.
    queueTextBegin(font, 6, 0, 0);
    queueText(0, 0, "left behind");
    resetDrawList();
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
}

TEST_F(DrawListTest, BucketsExecuteInAscendingOrder) {
    // The bucket-7 rectangle is queued first, yet bucket 1 is drawn first. Each rectangle gives 4
    // vertices, and x comes out shifted by 320, so 100 becomes -220.
    queueFilledRect(0, 0, 10, 10, 7, 0x80000000);
    queueFilledRect(100, 0, 110, 10, 1, 0x80000000);
    clearCommands();
    drawBuckets(0, 8);
    const auto v = vertices();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[0].x, 100 - 320);
    EXPECT_FLOAT_EQ(v[4].x, 0 - 320);
    clearCommands();
    // Starting at bucket 2 skips the bucket-1 rectangle, which leaves 4 vertices.
    drawBuckets(2, 8);
    EXPECT_EQ(vertices().size(), 4u);
}

} // namespace
