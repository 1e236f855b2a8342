// The animation viewer on "orb.lmp" without a device: its start and lump choice, the page
// bounds, the reload three frames after a choice, the zoom's "Actual Size", part and variant
// toggles, the start flash, the private event copies (bounded, rebound by name, sorted,
// edited without touching the lump) and reloads that give back every block they took.
#include "audio/anim_sounds.h"
#include "engine/block_heap.h"
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/virtual_controls.h"
#include "game/anim_viewer.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "render/vif_model.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/viewer_lumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh lump install holding orb.lmp and font.lmp, zeroed pad states, newly
// created virtual controls and an empty draw list, so no viewer state carries over from an earlier
// test.
class AnimViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        installAnimationClipHooks();
        installModelHooks();
        // The static counter gives each SetUp a number one higher than the last (20001 for the
        // first test run), so no two installs in one run share it.
        static int32_t generation = 20000;
        install = std::make_unique<testsupport::LumpInstall>(24 << 20, ++generation);
        install->writeLump("orb.lmp", testsupport::orbLump());
        testsupport::LumpBuilder fonts;
        testsupport::addSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        std::memset(padStates, 0, sizeof padStates);
        // The instance pointer is cleared before creating the controls, and the ASSERT stops SetUp
        // if creation returns null.
        VirtualControls::s_pInstance = nullptr;
        ASSERT_NE(createVirtualControls(), nullptr);
        resetDrawList();
    }
    void TearDown() override {
        stopAnimationViewer();
        resetDrawList();
        destroyVirtualControls();
        install.reset();
    }
    // One frame of the four tasks with these buttons newly pressed on the first pad.
    void frame(uint32_t pressed = 0) {
        // Pressed and repeat are set together, so the buttons count both as new presses and as
        // repeats in this frame; clearing both afterwards means a later frame() with no argument
        // presses nothing.
        padStates[0].pressed = padStates[0].repeat = pressed;
        resetDrawList();
        // The tasks run in this order, so the menu draw of the same frame already shows what the
        // input changed.
        animInput();
        animCamera();
        animFrame();
        animMenuDraw();
        padStates[0].pressed = padStates[0].repeat = 0;
    }
    // Collects the text of the 8-bit text nodes in draw bucket 8, starting after the bucket's head
    // node and skipping nodes with no text pointer.
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const DrawNode* n = drawBucketHead(8)->next; n; n = n->next)
            if (n->type == kNodeText8 && n->text8) out.push_back(n->text8);
        return out;
    }
    static bool shows(const std::string& text) {
        for (const std::string& t : texts())
            if (t == text) return true;
        return false;
    }
    // Returns the entry's position in the hard-coded name-sorted list, for example 3 for
    // "orb_spin.anm", and -1 for any name not in the list.
    static int animationIndex(const char* name) {
        // Entries are in name order.
        const char* order[] = {"orb_many.anm", "orb_more.anm", "orb_rest.anm", "orb_spin.anm"};
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(order[i], name) == 0) return i;
        return -1;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
};

TEST_F(AnimViewerTest, StartsOnOrbAndTakesOnlyAPlainLumpNameFromTheCommandLine) {
    startAnimationViewer(0, nullptr);
    EXPECT_STREQ(viewerState().title, "orb.lmp");
    EXPECT_EQ(viewerState().modelCount, 2);
    EXPECT_EQ(viewerState().animationCount, 4);
    // Counts the table rows whose routine is one of the viewer's four tasks; 4 matches are
    // expected in total.
    int tasks = 0;
    for (int i = 0; i < demonTable.count; ++i)
        for (DemonRoutine r : {animInput, animCamera, animFrame, animMenuDraw}) tasks += demonTable.rows[i].routine == r;
    EXPECT_EQ(tasks, 4);
    // Only the bare name "orb.lmp" is taken, and its title becomes "./orb.lmp". Directories,
    // another extension, a space, an empty argument and a null argument all fall back to the
    // default "orb.lmp".
    const struct {
        const char* argument;
        const char* title;
    } cases[] = {{"orb.lmp", "./orb.lmp"},      {"../orb.lmp", "orb.lmp"}, {"a/orb.lmp", "orb.lmp"},
                 {"/etc/orb.lmp", "orb.lmp"},   {"orb.gob", "orb.lmp"},    {"o rb.lmp", "orb.lmp"},
                 {"", "orb.lmp"},               {nullptr, "orb.lmp"}};
    // 60 'x' characters plus ".lmp" make a 64-character name, which also falls back to the
    // default.
    const std::string longName = std::string(60, 'x') + ".lmp";
    for (const auto& c : cases) {
        char program[] = "krux";
        char* argv[] = {program, const_cast<char*>(c.argument), nullptr};
        // Lumps are freed before each start, so every case loads orb.lmp from nothing.
        freeLumpsDownTo(0);
        startAnimationViewer(2, argv);
        EXPECT_STREQ(viewerState().title, c.title) << (c.argument ? c.argument : "(none)");
    }
    char program[] = "krux";
    char* argv[] = {program, const_cast<char*>(longName.c_str()), nullptr};
    startAnimationViewer(2, argv);
    EXPECT_STREQ(viewerState().title, "orb.lmp");
}

TEST_F(AnimViewerTest, PagesStopAtTheirEndsAndAChosenLumpReloadsAfterExactlyThreeFrames) {
    startAnimationViewer(0, nullptr);
    // Button 0x40 moves down the pages and 0x80 moves up. Pages run from -1 to 4, and presses past
    // either end leave the page where it is.
    for (int i = 0; i < 3; ++i) frame(0x40);
    EXPECT_EQ(viewerState().page, -1);
    for (int i = 0; i < 7; ++i) frame(0x80);
    EXPECT_EQ(viewerState().page, 4);
    for (int i = 0; i < 5; ++i) frame(0x40);
    ASSERT_EQ(viewerState().page, -1);
    frame(0x200); // the second lump of the list
    // Button 0x8 picks the selected lump and starts the countdown at 3. The title changes only on
    // the third frame after that.
    frame(0x8);
    EXPECT_EQ(viewerState().reloadCountdown, 3);
    frame();
    frame();
    EXPECT_STREQ(viewerState().title, "orb.lmp") << "not yet";
    frame();
    EXPECT_STREQ(viewerState().title, "gargoyle.lmp");
    // SetUp never writes gargoyle.lmp, so the reload finds no lump.
    EXPECT_EQ(viewerState().animationCount, 0) << "a lump that is missing lists nothing";
}

TEST_F(AnimViewerTest, ZoomNearAQuarterShowsActualSizeAndTogglesChangeWhatIsDrawn) {
    startAnimationViewer(0, nullptr);
    setViewerZoom(0.26f);
    frame();
    EXPECT_TRUE(shows("Actual Size"));
    setViewerZoom(0.5f);
    frame();
    EXPECT_FALSE(shows("Actual Size"));
    bool triangles = false;
    for (const std::string& t : texts())
        triangles = triangles || (t.size() > 4 && t.compare(t.size() - 4, 4, " tri") == 0 && t != "0 tri");
    EXPECT_TRUE(triangles) << "the main model's triangle count";
    // Page 1: the second model shows and hides.
    frame(0x80);
    EXPECT_FALSE(viewerPartVisible(1));
    frame(0x2);
    EXPECT_TRUE(viewerPartVisible(1));
    frame();
    EXPECT_TRUE(shows("+orbshell.vif"));
    frame(0x2);
    EXPECT_FALSE(viewerPartVisible(1));
    // Page 2: variant bits.
    frame(0x80);
    // Button 0x200 moves to the second variant and 0x2 toggles it, which sets bit 1, so the mask
    // is 2.
    frame(0x200);
    frame(0x2);
    EXPECT_EQ(viewerState().variantMask, 2u);
    frame();
    EXPECT_TRUE(shows("+change1"));
}

TEST_F(AnimViewerTest, PushingAnAnimationFlashesWhiteAtTheBorderAndBlackInside) {
    startAnimationViewer(0, nullptr);
    frame(0x4);
    // Button 0x4 pushes an animation and sets the flash to 9.
    EXPECT_EQ(viewerState().startFlash, 9);
    bool white = false, black = false;
    for (const DrawNode* n = drawBucketHead(8)->next; n; n = n->next) {
        if (n->type != kNodeFilledRect) continue;
        // The white square spans 540..590 by 348..398 (50 pixels a side). The black square inside
        // it is inset 5 pixels on every side.
        white = white || (n->x0 == 540 && n->y0 == 348 && n->x1 == 590 && n->y1 == 398 && n->colour == 0x80FFFFFFu);
        black = black || (n->x0 == 545 && n->y0 == 353 && n->x1 == 585 && n->y1 == 393 && n->colour == 0x80000000u);
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
}

TEST_F(AnimViewerTest, PrivateCopiesAreBoundedRenamedAndEditedWithoutTouchingTheLump) {
    startAnimationViewer(0, nullptr);
    int32_t count = 0;
    ViewerEvent* many = viewerEvents(animationIndex("orb_many.anm"), &count);
    ASSERT_NE(many, nullptr);
    // orb_many's copy is full: kViewerEventRows - 1 events, with the end marker in the last row at
    // many[count].
    EXPECT_EQ(count, kViewerEventRows - 1) << "14,000 bytes with the end marker";
    EXPECT_EQ(many[count].time, kViewerEventEnd);
    // The name count stops at the number of slots even though more names are used.
    EXPECT_EQ(viewerState().nameCount, kViewerNameSlots) << "1,100 names used, 1,024 slots";
    EXPECT_STREQ(viewerSampleName(animationIndex("orb_many.anm"), 3), "many3.vag");
    // orb_rest's names past the slots stay unbound: 499 + 499 names before it.
    ViewerEvent* rest = viewerEvents(animationIndex("orb_rest.anm"), &count);
    int unbound = 0;
    for (int i = 0; i < count; ++i) unbound += rest[i].sound == -1;
    // Events whose names arrive after all slots are taken keep sound -1. The expected count is the
    // names used before and within orb_rest, minus the slots.
    EXPECT_EQ(unbound, 2 * (kViewerEventRows - 1) + testsupport::kOrbRestNames - kViewerNameSlots);

    const int spin = animationIndex("orb_spin.anm");
    uint8_t* lump = findLoadedLump("orb.lmp");
    ASSERT_NE(lump, nullptr);
    const LumpEntry entry = findLumpEntry(lump, "orb_spin.anm");
    // The lump entry's bytes are copied here, so the comparison below shows that edits to the
    // private copy never reach the lump.
    const std::vector<uint8_t> before(entry.data(), entry.data() + entry.size());
    ViewerEvent* events = viewerEvents(spin, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(events[2].sound, -2) << "the footstep reference stays";
    EXPECT_EQ(events[0].sound, -1) << "no name slot was left for its sample";
    // The sort works in place, so the same pointer now lists times 10 through 30.
    sortSoundEvents(events, count);
    EXPECT_EQ(events[0].time, 10);
    EXPECT_EQ(events[2].time, 30);
    // The editor on orb_spin: new, a sample chosen from another clip's names, copy and paste.
    for (int i = 0; i < 3; ++i) frame(0x200); // select orb_spin
    ASSERT_EQ(viewerState().selectedAnimation, spin);
    viewerEditorAction("new");
    events = viewerEvents(spin, &count);
    ASSERT_EQ(count, 4);
    // orb_spin's event 0 is bound to a name that came from orb_many.
    viewerChooseSample(spin, 0, "many7.vag");
    EXPECT_STREQ(viewerSampleName(spin, events[0].sound), "many7.vag");
    viewerEditorAction("copy");
    viewerEditorAction("paste");
    events = viewerEvents(spin, &count);
    EXPECT_EQ(count, 5);
    const std::vector<uint8_t> after(entry.data(), entry.data() + entry.size());
    EXPECT_EQ(before, after);

    // A full copy refuses "new" and "paste".
    for (int i = 0; i < 3; ++i) frame(0x100);
    ASSERT_EQ(viewerState().selectedAnimation, 0);
    // This pointer is taken before the actions and read after them, so the end-marker check
    // expects the full copy to stay where it was.
    many = viewerEvents(0, &count);
    viewerEditorAction("new");
    viewerEditorAction("copy");
    viewerEditorAction("paste");
    viewerEvents(0, &count);
    EXPECT_EQ(count, kViewerEventRows - 1);
    EXPECT_EQ(many[count].time, kViewerEventEnd);
}

TEST_F(AnimViewerTest, TenReloadsGiveBackEveryBlock) {
    // font.lmp is loaded before the baseline and again at the end, so its blocks count the same
    // both times. Any difference must come from the ten viewer starts.
    requireLump("font.lmp");
    const int32_t freeBefore = blockHeap.freeTotal;
    for (int i = 0; i < 10; ++i) {
        freeLumpsDownTo(0);
        startAnimationViewer(0, nullptr);
    }
    stopAnimationViewer();
    freeLumpsDownTo(0);
    requireLump("font.lmp");
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
}

TEST(SortSoundEvents, InsertionSortKeepsEqualTimesInOrderAndStopsAtTheEnd) {
    ViewerEvent e[6] = {};
    // Each event's volume is its original index, so the result shows which element went where.
    const int32_t times[] = {5, 1, 5, 0, kViewerEventEnd, -3};
    for (int i = 0; i < 6; ++i) {
        e[i].time = times[i];
        e[i].volume = int8_t(i);
    }
    sortSoundEvents(e, 6);
    // The equal times keep their order (volume 0 before volume 2). Sorting stops at
    // kViewerEventEnd, so the -3 after it stays last.
    const int32_t sorted[] = {0, 1, 5, 5, kViewerEventEnd, -3};
    const int8_t volumes[] = {3, 1, 0, 2, 4, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].time, sorted[i]) << i;
        EXPECT_EQ(e[i].volume, volumes[i]) << i;
    }
    // A null array with a nonzero count must return without touching memory.
    sortSoundEvents(nullptr, 3);
}

} // namespace
