#pragma once
// Fonts fixed up from the builder, a device ring that collects the text commands (no render
// thread), and the draw list with a text batch open in bucket 0, read back as items.
#include "engine/block_heap.h"
#include "engine/engine_state.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "play/play_state.h"
#include "gfx/command_opcode.h"
#include "gfx/gl_device.h"
#include "render/draw_list.h"
#include "tests/support/collecting_device.h"
#include "tests/support/font_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace texttest {

enum class QueuedItemKind { Text8, Text16, TextColour, Sprite, Other };

// A draw-list node as the text code queued it.
struct QueuedItem {
    QueuedItemKind kind = QueuedItemKind::Other;
    const DrawNode* node = nullptr;
    int32_t x = 0, y = 0;
    std::string text8;
    std::u16string text16;
    int32_t maxGlyphs = 0;
    uint32_t colour = 0;
    const uint8_t* texture = nullptr;
    int32_t bucket = 0;
};

// The draw list's nodes in execution order, the open text batch's begin left out.
std::vector<QueuedItem> queuedItems();
// Empties the draw list and opens a new text batch in bucket 0.
void clearQueuedItems();

using Vertex = testsupport::ImmediateVertex;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fixed-up copy of a built font, kept for the test.
    const uint8_t* addFont(std::vector<uint8_t> bytes);
    const uint8_t* sampleFont(const testsupport::SampleFontDesc& desc = {});

    std::vector<testsupport::DecodedCommand> commands() const { return device->commands(); }
    std::vector<uint32_t> opcodes() const { return device->opcodes(); }
    // The vertices of the immediate commands: texture coordinates (register 1), then the
    // position (register 0) that completes each vertex.
    std::vector<Vertex> vertices() const { return device->vertices(); }
    // The distinct top edges (y of each quad's first vertex) in drawing order.
    std::vector<float> quadTops() const;
    void clearCommands() { device->clear(); }

    std::unique_ptr<testsupport::CollectingDevice> device;
    std::vector<uint8_t> arena;
    BlockHeap savedHeap{};
    std::vector<std::unique_ptr<std::vector<uint8_t>>> fonts;
};

} // namespace texttest
