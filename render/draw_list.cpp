#include "render/draw_list.h"

#include "engine/block_heap.h"
#include "engine/lumps/lump_format.h"
#include "play/play_state.h"
#include "kot/system/assert.h"
#include "kot/system/bytes.h"
#include "render/draw2d.h"

#include "engine/font/text.h"
#include "engine/font/text_hooks.h"

#include <cstring>

DrawNode* currentTextNode = nullptr;

namespace {

// Set to 1 around items that must write depth.
uint8_t drawNodeDepthWrite = 0;

// Grouping state of a key image, kept beside the image: the lump keeps only the image's
// first 56 bytes, so the nine node references cannot live in the record itself.
struct KeyState {
    const uint8_t* key;
    uint32_t generation; // the list's generation when written; older entries are empty
    int32_t stamp;
    DrawNode* nodes[kDrawBuckets];
};

// A frame's keys in a flat open-addressed table kept for the run: a reset empties it by
// raising the generation, so grouping allocates nothing and finds a key in constant time.
// Every keyed node takes a pool node, so a frame holds fewer keys than half the slots.
inline constexpr int kKeySlots = 2048;
static_assert(kKeySlots >= 2 * kDrawNodePool && (kKeySlots & (kKeySlots - 1)) == 0);

struct DrawList {
    DrawNode pool[kDrawNodePool];
    int32_t count = kDrawBuckets;
    uint32_t generation = 1;
    KeyState keys[kKeySlots];
};

DrawList& state() {
    // Built on first use and kept for the run: draw lists are drawn until the very end.
    static DrawList* s = [] {
        auto* p = new DrawList();
        std::memset(p->pool, 0, sizeof p->pool);
        std::memset(p->keys, 0, sizeof p->keys);
        return p;
    }();
    return *s;
}

// The key's entry of this generation, made empty (stamp 0) when the key is new to it.
KeyState& keyState(DrawList& s, const uint8_t* key) {
    // Images are at least 8-byte aligned: the low bits carry nothing.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) >> 3;
    h *= 0x9E3779B97F4A7C15ull;
    for (uint32_t i = uint32_t(h >> 53);; i = (i + 1) & (kKeySlots - 1)) {
        KeyState& k = s.keys[i];
        if (k.generation != s.generation) {
            k = KeyState{key, s.generation, 0, {}};
            return k;
        }
        if (k.key == key) return k;
    }
}

void insertAfter(DrawNode* at, DrawNode* node) {
    node->next = at->next;
    at->next = node;
}

DrawNode* takeNode() {
    DrawList& s = state();
    const int32_t n = s.count;
    if (s.count < 0x40000000) ++s.count; // every try counts, also failed ones
    if (n >= kDrawNodePool) return nullptr; // 1014 items: the pool less the heads
    DrawNode* node = &s.pool[n];
    std::memset(node, 0, sizeof *node);
    return node;
}

void freeTexts(DrawNode* node) {
    if (node->text8) heapFree(node->text8);
    if (node->text16) heapFree(node->text16);
    node->text8 = nullptr;
    node->text16 = nullptr;
}

// A node chained after the text chain being built, or null when there is none.
DrawNode* chainedTextNode(int32_t type) {
    if (!currentTextNode) return nullptr;
    DrawNode* node = addDrawNode(0, nullptr, currentTextNode, 0);
    if (!node) return nullptr;
    node->type = type;
    currentTextNode = node;
    return node;
}

void executeNode(DrawNode* node) {
    switch (node->type) {
    case kNodeSprite:
        drawTexture2D(node->texture, node->x, node->y, node->colour, node->depthWrite);
        break;
    case kNodeClippedSprite:
        drawClippedSprite(node->texture, node->x, node->y, node->colour, node->x0, node->y0,
                          node->x1, node->y1, node->flipX, node->flipY, node->depthWrite);
        break;
    case kNodeTextBegin: beginTextDraw(node->font, node->colour, node->depthWrite); break;
    case kNodeTextColour: setTextColour(node->colour); break;
    case kNodeTextClip: setTextClipRect(node->x0, node->y0, node->x1, node->y1); break;
    case kNodeTextEnd: endTextDraw(); break;
    case kNodeText8:
        if (node->text8) drawText8(node->x, node->y, node->text8);
        break;
    case kNodeText16:
        if (node->text16) drawText16(node->x, node->y, node->text16, node->x0);
        break;
    case kNodeFilledRect:
        drawRect2D(node->x0, node->y0, node->x1, node->y1, node->colour, node->depthWrite);
        break;
    default: break; // unknown types are skipped
    }
    freeTexts(node);
}

} // namespace

DrawNode* addDrawNode(int32_t bucket, const uint8_t* key, DrawNode* chainAfter, int32_t flags) {
    if (bucket < 0 || bucket >= kDrawBuckets) return nullptr;
    DrawNode* node = takeNode();
    if (!node) return nullptr;
    node->flags = flags;
    DrawNode* previous = nullptr;
    if (key) {
        KeyState& k = keyState(state(), key);
        if (k.stamp == frameCounter) {
            previous = k.nodes[bucket];
        } else {
            std::memset(k.nodes, 0, sizeof k.nodes);
            k.stamp = frameCounter;
        }
        // Also for ungrouped nodes: the newest node of a key is the one recorded.
        k.nodes[bucket] = node;
    }
    if (chainAfter) {
        if (chainAfter->flags & kNodeChained)
            node->flags |= kNodeChained;
        else
            chainAfter->flags |= kNodeChained;
        insertAfter(chainAfter, node);
    } else if (previous && !(flags & kNodeNoGroup)) {
        DrawNode* at = previous;
        while ((at->flags & kNodeChained) && at->next) at = at->next;
        insertAfter(at, node);
    } else {
        insertAfter(&state().pool[bucket], node);
    }
    return node;
}

DrawNode* queueSprite(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket,
                      int32_t group, uint32_t colour) {
    DrawNode* n = addDrawNode(bucket, texture, nullptr, group == 0 ? kNodeNoGroup : 0);
    if (!n) return nullptr;
    n->type = kNodeSprite;
    n->x = x;
    n->y = y;
    n->texture = texture;
    n->colour = colour;
    n->depthWrite = drawNodeDepthWrite;
    return n;
}

DrawNode* queueSpriteClipped(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket,
                             int32_t group, uint32_t colour, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, uint8_t flipX, uint8_t flipY) {
    DrawNode* n = queueSprite(texture, x, y, bucket, group, colour);
    if (!n) return nullptr;
    n->type = kNodeClippedSprite;
    n->x0 = x0;
    n->y0 = y0;
    n->x1 = x1;
    n->y1 = y1;
    n->flipX = flipX;
    n->flipY = flipY;
    return n;
}

DrawNode* queueTextBegin(const uint8_t* font, int32_t bucket, int32_t group, uint32_t colour) {
    DrawNode* n =
        addDrawNode(bucket, fontTexImage(font), nullptr, group == 0 ? kNodeNoGroup : 0);
    currentTextNode = n; // a dropped begin drops the rest of its batch
    if (!n) return nullptr;
    n->type = kNodeTextBegin;
    n->font = font;
    n->colour = colour;
    n->depthWrite = drawNodeDepthWrite;
    return n;
}

void queueTextColour(uint32_t colour) {
    if (DrawNode* n = chainedTextNode(kNodeTextColour)) n->colour = colour;
}

void queueTextClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (DrawNode* n = chainedTextNode(kNodeTextClip)) {
        n->x0 = x0;
        n->y0 = y0;
        n->x1 = x1;
        n->y1 = y1;
    }
}

void queueTextEnd() { chainedTextNode(kNodeTextEnd); }

namespace {

// The virtual controls are made before anything draws; a text queued without them is still
// queued. Each call site reports as the singleton accessor does, with its own report word.
void checkVirtualControls(int& reportWord) {
    if (reportWord != 0 || textHooks.virtualControlsExist()) return;
    reportWord = KOT::assertFailed("s_pInstance", "include/common/kot/patterns/singleton", 138, nullptr);
}

// Button glyphs become "[key name]" while key prompts show as text; everything else is
// copied as it stands. Cut at the buffer's end. Gives the length.
int32_t expandKeyPrompts8(const char* text, char* buffer) {
    int32_t n = 0;
    for (const char* p = text; *p && n < kDrawTextUnits - 1; ++p) {
        const int32_t action = textHooks.glyphToAction(int32_t(uint8_t(*p)));
        if (action == -1) {
            buffer[n++] = *p;
            continue;
        }
        const char* name = textHooks.actionKeyName(action);
        buffer[n++] = '[';
        for (const char* k = name ? name : ""; *k && n < kDrawTextUnits - 1; ++k) buffer[n++] = *k;
        if (n < kDrawTextUnits - 1) buffer[n++] = ']';
    }
    return n;
}

// Data texts may hold '%': only "%%" is special, nothing is ever read as an argument.
int32_t copyCollapsingPercents(const char* text, char* buffer) {
    int32_t n = 0;
    for (const char* p = text; *p && n < kDrawTextUnits - 1; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        buffer[n++] = *p;
    }
    return n;
}

} // namespace

void queueText(int32_t x, int32_t y, const char* text) {
    static int reportWord = 0;
    checkVirtualControls(reportWord);
    char buffer[kDrawTextUnits];
    const char* source = text ? text : "";
    const int32_t n = textHooks.keyPromptsAsText() ? expandKeyPrompts8(source, buffer)
                                                   : copyCollapsingPercents(source, buffer);
    buffer[n] = 0;
    DrawNode* node = chainedTextNode(kNodeText8);
    if (!node) return;
    node->x = x;
    node->y = y;
    node->text8 = static_cast<char*>(heapAlloc(n + 1, ""));
    if (node->text8) std::memcpy(node->text8, buffer, size_t(n) + 1);
}

void queueWideText(int32_t x, int32_t y, const char16_t* text, int32_t maxGlyphs) {
    static int reportWord = 0;
    checkVirtualControls(reportWord);
    char16_t buffer[kDrawTextUnits];
    const char16_t* source = text ? text : u"";
    textHooks.expandKeyPrompts(source, buffer, kDrawTextUnits);
    buffer[kDrawTextUnits - 1] = 0;
    int32_t n = 0;
    while (buffer[n]) ++n;
    DrawNode* node = chainedTextNode(kNodeText16);
    if (!node) return;
    node->x = x;
    node->y = y;
    node->x0 = maxGlyphs;
    node->depthWrite = drawNodeDepthWrite;
    node->text16 = static_cast<char16_t*>(heapAlloc((n + 1) * 2, ""));
    if (node->text16) std::memcpy(node->text16, buffer, size_t(n + 1) * 2);
}

DrawNode* queueFilledRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t bucket,
                          uint32_t colour) {
    if (bucket < 0 || bucket >= kDrawBuckets) return nullptr;
    DrawNode* n = takeNode();
    if (!n) return nullptr;
    insertAfter(&state().pool[bucket], n);
    n->type = kNodeFilledRect;
    n->x0 = x0;
    n->y0 = y0;
    n->x1 = x1;
    n->y1 = y1;
    n->colour = colour;
    n->depthWrite = drawNodeDepthWrite;
    return n;
}

void drawBuckets(int32_t first, int32_t last) {
    DrawList& s = state();
    if (first < 0) first = 0;
    if (last >= kDrawBuckets) last = kDrawBuckets - 1;
    for (int32_t b = first; b <= last; ++b)
        for (DrawNode* n = s.pool[b].next; n; n = n->next) executeNode(n);
}

void resetDrawList() {
    DrawList& s = state();
    const int32_t used = s.count < kDrawNodePool ? s.count : kDrawNodePool;
    for (int32_t i = kDrawBuckets; i < used; ++i) freeTexts(&s.pool[i]);
    s.count = kDrawBuckets;
    for (int b = 0; b < kDrawBuckets; ++b) s.pool[b].next = nullptr;
    // Every node is gone: no key may lead to one of them any more.
    if (++s.generation == 0) { // after 2^32 resets: no entry may look current by chance
        std::memset(s.keys, 0, sizeof s.keys);
        s.generation = 1;
    }
    currentTextNode = nullptr;
}

const DrawNode* drawBucketHead(int32_t bucket) {
    if (bucket < 0 || bucket >= kDrawBuckets) return nullptr;
    return &state().pool[bucket];
}

int32_t drawNodeCount() { return state().count; }

const uint8_t* fontTexImage(const uint8_t* font) {
    if (!font) return nullptr;
    const int32_t offset = int32_t(KOT::loadU32LE(font + kFontTextureField));
    return offset ? font + kFontTextureField + offset : nullptr;
}

namespace {

void* queueSpriteHook(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket, int32_t group,
                      uint32_t colour) {
    return queueSprite(texture, x, y, bucket, group, colour);
}

} // namespace

void installTextItemHooks() {
    textHooks.queueText = &queueText;
    textHooks.queueWideText = &queueWideText;
    textHooks.queueTextColour = &queueTextColour;
    textHooks.queueSprite = &queueSpriteHook;
    textHooks.resetClipRect = &resetClipRect;
}
