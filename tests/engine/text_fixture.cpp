/*
 * Backs the text tests. SetUp gives each test a fresh 1 MiB block heap, a collecting device, the
 * engine's text and play hooks, and an empty draw list with a text batch opened in bucket 0.
 * TearDown puts the saved heap and the global text state back. Fonts are kept in the fixture so
 * their fixed-up pointers stay valid for the whole test. queuedItems reads the draw list back as
 * flat items, bucket by bucket.
 */
#include "tests/engine/text_fixture.h"

#include <algorithm>

namespace texttest {

std::vector<QueuedItem> queuedItems() {
    std::vector<QueuedItem> items;
    for (int32_t b = 0; b < kDrawBuckets; ++b) {
        // The walk starts after each bucket's head node and follows next to the end.
        for (const DrawNode* n = drawBucketHead(b)->next; n; n = n->next) {
            QueuedItem item;
            item.node = n;
            item.bucket = b;
            item.x = n->x;
            item.y = n->y;
            item.colour = n->colour;
            item.texture = n->texture;
            switch (n->type) {
            case kNodeText8:
                item.kind = QueuedItemKind::Text8;
                // A null text pointer becomes an empty string, so the string assignment never
                // reads from null.
                item.text8 = n->text8 ? n->text8 : "";
                break;
            case kNodeText16:
                item.kind = QueuedItemKind::Text16;
                item.text16 = n->text16 ? n->text16 : u"";
                // For wide text nodes, x0 holds the glyph limit.
                item.maxGlyphs = n->x0;
                break;
            case kNodeTextColour: item.kind = QueuedItemKind::TextColour; break;
            case kNodeSprite: item.kind = QueuedItemKind::Sprite; break;
            // The open batch's begin node is skipped entirely rather than reported as Other.
            case kNodeTextBegin: continue;
            default: break;
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

void clearQueuedItems() {
    resetDrawList();
    queueTextBegin(nullptr, 0, 0, 0);
}

void TextTest::SetUp() {
    device = std::make_unique<testsupport::CollectingDevice>();
    // The global heap is saved before it is pointed at the arena, so that TearDown can restore it.
    savedHeap = blockHeap;
    arena.assign(1u << 20, 0);
    initBlockHeap(arena.data(), int32_t(arena.size()));
    resetTextHooks();
    installTextItemHooks();
    installPlayStateHooks();
    clearQueuedItems();
    immediateTextMode = 0;
    textVertexShader = 0;
    playRunning = 0;
    currentLanguage = kLanguageEnglish;
    // Clears any font left current by an earlier test.
    beginTextDraw(nullptr, 0, 0); // no current font
}

void TextTest::TearDown() {
    beginTextDraw(nullptr, 0, 0);
    device.reset();
    resetTextHooks();
    resetDrawList();
    blockHeap = savedHeap;
    playRunning = 0;
    currentLanguage = kLanguageEnglish;
}

const uint8_t* TextTest::addFont(std::vector<uint8_t> bytes) {
    // Each font lives in its own heap vector, so its address stays fixed as fonts grows; fixUpFont
    // works in place on that copy.
    fonts.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    std::vector<uint8_t>& f = *fonts.back();
    fixUpFont(f.data(), int32_t(f.size()));
    return f.data();
}

const uint8_t* TextTest::sampleFont(const testsupport::SampleFontDesc& desc) {
    return addFont(testsupport::buildSampleFont(desc));
}

std::vector<float> TextTest::quadTops() const {
    std::vector<float> tops;
    const std::vector<Vertex> vs = vertices();
    // The bound i + 3 < size keeps only complete four-vertex quads. A top already seen is not
    // added again, so a line of many glyphs gives one entry.
    for (size_t i = 0; i + 3 < vs.size(); i += 4)
        if (std::find(tops.begin(), tops.end(), vs[i].y) == tops.end()) tops.push_back(vs[i].y);
    return tops;
}

} // namespace texttest
