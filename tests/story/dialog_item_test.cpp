// Dialog items read as level data: nodes and choices within the item, damaged counts and
// fields, autolinks with their conditions and actions, and chains bounded by length and cycles.
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "story/dialog_item.h"
#include "tests/support/dialog_item_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::autolink;
using testsupport::buildDialogItem;
using testsupport::DialogNodeDesc;

// Every test runs between two resets of the game variables, so values set by conditions and
// actions here, such as SLEY_Toggle or SLEY_MetOnce, neither come from nor carry into another
// test.
class DialogItems : public ::testing::Test {
protected:
    void SetUp() override { resetGameVarsForNewGame(); }
    void TearDown() override { resetGameVarsForNewGame(); }
    // Wraps a built byte vector in a DialogItem of exactly its length; that length decides how
    // many whole nodes the item reports.
    DialogItem item(const std::vector<uint8_t>& bytes) { return DialogItem(bytes.data(), bytes.size()); }
};

// The first choice carries a key, a condition, an action and next node 1; the second has empty
// condition and action and next -1. Neither key is "autolink", so neither choice is an autolink.
TEST_F(DialogItems, NodesAndChoicesReadTheirFields) {
    DialogNodeDesc n;
    n.voice = "greet01.vag";
    n.talk = "talk_greet.anm";
    n.textKey = "greetText";
    n.choices = {{"askJob", "@SLEY_Toggle", "#SLEY_MetOnce", 1}, {"bye", "", "", -1}};
    const std::vector<uint8_t> bytes = buildDialogItem({n, DialogNodeDesc{}});
    // Two nodes must fill exactly two node records, or the nodeCount of 2 below would not hold.
    ASSERT_EQ(bytes.size(), 2 * kDialogNodeBytes);
    const DialogItem d = item(bytes);
    EXPECT_EQ(d.nodeCount(), 2);
    DialogNodeView v;
    ASSERT_TRUE(d.node(0, &v));
    EXPECT_STREQ(v.voice, "greet01.vag");
    EXPECT_STREQ(v.talk, "talk_greet.anm");
    EXPECT_STREQ(v.textKey, "greetText");
    ASSERT_EQ(v.choiceCount, 2);
    EXPECT_STREQ(v.choices[0].key, "askJob");
    EXPECT_STREQ(v.choices[0].condition, "@SLEY_Toggle");
    EXPECT_STREQ(v.choices[0].action, "#SLEY_MetOnce");
    EXPECT_EQ(v.choices[0].next, 1);
    EXPECT_EQ(v.choices[1].next, -1);
    EXPECT_FALSE(v.choices[0].isAutolink());
}

// The builder writes twelve real choices, then c.count overrides the stored count. 12 reads as 12,
// while 13, -1 and 0x7fffffff each read as 0 choices rather than a clamped count, so a damaged
// count never reaches past the node.
TEST_F(DialogItems, DamagedNodesStayWithinTheItem) {
    struct Case {
        const char* what;
        std::optional<int32_t> count;
        int32_t expected;
    };
    for (const Case& c : {Case{"13 choices", 13, 0}, Case{"-1 choices", -1, 0},
                          Case{"huge", 0x7fffffff, 0}, Case{"12 choices", 12, 12}}) {
        DialogNodeDesc n;
        n.choices.assign(12, {"opt", "", "", -1});
        n.choiceCount = c.count;
        const std::vector<uint8_t> bytes = buildDialogItem({n});
        DialogNodeView v;
        ASSERT_TRUE(item(bytes).node(0, &v)) << c.what;
        EXPECT_EQ(v.choiceCount, c.expected) << c.what;
    }
    // Fields without a NUL are cut at their size.
    DialogNodeDesc full;
    full.voice = "v";
    full.textKey = "k";
    full.choices = {{"autolink", "", "", 0}};
    // Unterminated fields are padded to their whole size, so the reader stops at the field width:
    // 32 characters for voice and talk, 16 for the text key and for each choice key.
    full.unterminated = true;
    const std::vector<uint8_t> bytes = buildDialogItem({full});
    DialogNodeView v;
    ASSERT_TRUE(item(bytes).node(0, &v));
    EXPECT_EQ(std::string(v.voice).size(), 32u);
    EXPECT_EQ(std::string(v.talk).size(), 32u);
    EXPECT_EQ(std::string(v.textKey).size(), 16u);
    EXPECT_EQ(std::string(v.choices[0].key).size(), 16u);
    EXPECT_FALSE(v.choices[0].isAutolink()) << "\"autolink\" padded with 'x' is another key";
    // Node indexes outside the item, a partial node at the end, no item.
    std::vector<uint8_t> cut = buildDialogItem({DialogNodeDesc{}, DialogNodeDesc{}});
    // One whole node plus 100 bytes of the second: nodeCount rounds down to 1, and index 1, the
    // partial node, is refused like -1, 2 and 1 << 30.
    cut.resize(kDialogNodeBytes + 100);
    const DialogItem partial = item(cut);
    EXPECT_EQ(partial.nodeCount(), 1);
    for (int32_t bad : {-1, 1, 2, 1 << 30}) EXPECT_FALSE(partial.node(bad, &v)) << bad;
    // A null buffer gives no nodes whatever size comes with it.
    EXPECT_EQ(DialogItem(nullptr, 5000).nodeCount(), 0);
}

// Node 0 lists a guarded autolink to 1, an ordinary choice to 3 and an unguarded autolink to 2.
// Choices are tried in order: with SLEY_Toggle 0 the first fails, "ask" is no autolink, and the
// third gives 2; with SLEY_Toggle 1 the first wins and gives 1. Only the taken autolink's action
// runs, and only when runActions is true.
TEST_F(DialogItems, FirstPassingAutolinkLeadsOnAndRunsItsAction) {
    DialogNodeDesc a;
    a.choices = {autolink(1, "@SLEY_Toggle", "#SLEY_KingDeadTalk"),
                 {"ask", "", "", 3},
                 autolink(2, "", "#SLEY_MetOnce")};
    const std::vector<uint8_t> bytes = buildDialogItem({a, DialogNodeDesc{}, DialogNodeDesc{}});
    const DialogItem d = item(bytes);
    setGameVar("SLEY_Toggle", 0);
    EXPECT_EQ(runAutolinks(d, 0, false), 2) << "the failing condition is passed over";
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 0) << "no action without runActions";
    EXPECT_EQ(runAutolinks(d, 0, true), 2);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1);
    EXPECT_EQ(getGameVar("SLEY_KingDeadTalk"), 0);
    setGameVar("SLEY_Toggle", 1);
    EXPECT_EQ(runAutolinks(d, 0, true), 1);
    EXPECT_EQ(getGameVar("SLEY_KingDeadTalk"), 1);
    // Node 1 has no choices and node 7 lies past a three-node item; both end the dialog.
    EXPECT_EQ(runAutolinks(d, 1, true), kDialogEnd) << "no autolink";
    EXPECT_EQ(runAutolinks(d, 7, true), kDialogEnd) << "outside the item";
}

// The condition is evaluated while currentThreadIndex is 3, which must read the same afterwards;
// the test leaves -1 so later tests see no current thread.
TEST_F(DialogItems, ConditionsRunOutsideTheRunningThread) {
    DialogNodeDesc a;
    a.choices = {autolink(1, "@SLEY_Toggle")};
    const std::vector<uint8_t> bytes = buildDialogItem({a, DialogNodeDesc{}});
    setGameVar("SLEY_Toggle", 1);
    currentThreadIndex = 3;
    EXPECT_EQ(runAutolinks(item(bytes), 0, false), 1);
    EXPECT_EQ(currentThreadIndex, 3) << "the thread is put back";
    currentThreadIndex = -1;
}

TEST_F(DialogItems, ChainsStopAtSixteenNodesCyclesAndTheItemsEnd) {
    // The buffer holds kDialogChainMax entries, so a walk must never report or write more.
    int32_t chain[kDialogChainMax];
    const std::vector<uint8_t> twenty = buildDialogItem(testsupport::dialogChain(20));
    // In the twenty-node chain a walk from 0 stops at kDialogChainMax entries, entry 15 holding
    // node 15; a walk from 18 finds only two entries.
    EXPECT_EQ(walkDialogChain(item(twenty), 0, chain), kDialogChainMax);
    EXPECT_EQ(chain[15], 15);
    EXPECT_EQ(walkDialogChain(item(twenty), 18, chain), 2);

    DialogNodeDesc a, b;
    a.choices = {autolink(1)};
    b.choices = {autolink(0)};
    // A links to B and B back to A: the walk records 0 then 1 and stops before repeating 0.
    const std::vector<uint8_t> cycle = buildDialogItem({a, b});
    ASSERT_EQ(walkDialogChain(item(cycle), 0, chain), 2) << "A -> B -> A";
    EXPECT_EQ(chain[0], 0);
    EXPECT_EQ(chain[1], 1);

    DialogNodeDesc past;
    past.choices = {autolink(9)};
    // An autolink to 9 in a one-node item records only the start node; a start of 5 or -1 records
    // nothing.
    const std::vector<uint8_t> beyond = buildDialogItem({past});
    EXPECT_EQ(walkDialogChain(item(beyond), 0, chain), 1);
    EXPECT_EQ(walkDialogChain(item(beyond), 5, chain), 0) << "a start outside the item";
    EXPECT_EQ(walkDialogChain(item(beyond), -1, chain), 0);
}

} // namespace
