// The save's progress box, "MemcardProgress1" of the sample installation's texts in its
// 200 x 70 box, drawn by the started renderer with the sample's lettered font and parchment
// frame and read back: its lines sit in the middle of the box, clear of its rim, with the
// mouse usable and without (the box's texts are not moved for the mouse: its prompts are kept).
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "gfx/device.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/renderer.h"
#include "save/save_hooks.h"
#include "save/storage_message.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/sample_text_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::WholeFrame;

// The box as the save asks for it: 200 x 70, its frame from 220 - 35.
constexpr int32_t kLeft = 220, kTop = 185, kRight = 420, kBottom = 255;

class StorageMessagePixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        testsupport::LumpBuilder inventory, fonts;
        testsupport::addInventoryTextures(inventory, true);
        testsupport::addLetteredSampleFonts(fonts);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        savedHooks = saveScreenHooks;
        frontEndActive = 0;
    }
    void TearDown() override {
        saveScreenHooks = savedHooks;
        resetDrawList();
        unloadAllLumps(); // from the renderer's block heap, before it goes
        rendererWindow.close();
        install.reset();
    }
    WholeFrame drawBox(const char16_t* body) {
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        resetDrawList();
        showStorageMessage(nullptr, body, nullptr, 200, 70);
        bucketDrawing = 1;
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        bucketDrawing = 0;
        resetClipRect();
        return rendertest::readWholeFrame();
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
    SaveScreenHooks savedHooks;
};

// The frame as the 640 x 480 virtual screen, kept in this test's folder of pictures.
void keepPicture(const WholeFrame& f, const std::string& name) {
    rendertest::keepVirtualPicture(f, std::filesystem::path(KRUX_TEST_ARTEFACTS) / "storage-message" / (name + ".png"));
}

int difference(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST_F(StorageMessagePixels, TheSavesProgressLinesSitInTheMiddleOfTheirBoxClearOfItsRim) {
    const testsupport::SampleTextTable texts;
    const char16_t* body = lookupText("MemcardProgress1");
    ASSERT_TRUE(texts.missing().empty()) << testsupport::keyLines(texts.missing());
    for (const bool mouse : {false, true}) {
        const std::string name = mouse ? "mouse-usable" : "pad";
        SCOPED_TRACE(name);
        saveScreenHooks.mouseUsable = mouse ? +[] { return true; } : +[] { return false; };
        const WholeFrame box = drawBox(body);
        keepPicture(box, "progress-" + name);
        // The parchment as it shows in the middle of the box's left margin, where no text goes.
        const std::array<int, 3> parchment = box.at(kLeft + 12, (kTop + kBottom) / 2);
        // The rows of the box (inside its rim's outer edge) where letters show.
        int first = -1, last = -1;
        for (int32_t y = kTop - 3; y < kBottom + 3; ++y)
            for (int32_t x = kLeft + 20; x < kRight - 20; ++x)
                if (difference(box.at(x, y), parchment) > 90) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        ASSERT_GE(first, 0) << "no text in the box";
        // The rim: 3 units outside the frame and 3 inside (the sample's 6-texel tile rim).
        EXPECT_GE(first, kTop + 3 + 6) << "the text reaches the box's top rim";
        EXPECT_LE(last, kBottom - 3 - 6) << "the text reaches the box's bottom rim";
        const int middle = (first + last) / 2;
        EXPECT_NEAR(middle, (kTop + kBottom) / 2, 6) << "lines from " << first << " to " << last;
    }
}

} // namespace
