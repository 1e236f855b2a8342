// The animation viewer: lump choice and lists, the private sound-event copies, the four tasks
// and the sound-event editor.
#include "game/anim_viewer.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "audio/sound_registry.h"
#include "render/view.h"
#include "engine/block_heap.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "kot/system/assert.h"
#include "kot/system/bytes.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/scene_light.h"
#include "render/tex_image.h"
#include "render/vif_model.h"
#include "render/view_frustum.h"
#include "render/world_draw.h"
#include "world/world_block.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// At most this many .vif entries become model rows; buildLists skips any further ones in the lump.
constexpr int32_t kModelRows = 64;
// At most this many .anm entries become animation rows; later ones in the lump are not listed.
constexpr int32_t kAnimationRows = 256;
// Each animation's private sample table has as many rows as its event copy. Rows are only ever
// appended, never removed, so sampleRowOf can still report the table full after many different
// names have been bound.
constexpr int32_t kClipSamples = kViewerEventRows;
// Variant bits live in a 32-bit mask set by `1u << selectedVariant`. The selection is clamped to
// 0..kVariants-1, so the shift stays within 0..31.
constexpr int32_t kVariants = 32;
constexpr uint32_t kSelectedColour = 0x80408080u;
constexpr uint32_t kRowColour = 0x80808080u;
// Used when no command-line name is accepted and no lump was picked from the list on page -1.
constexpr const char* kDefaultLump = "orb.lmp";
// Special sample references: -k-1 names entry k.
constexpr const char* kSpecialNames[] = {"*none*", "*footstep*"};
// By the -k-1 rule, -2 gives k = -(-2) - 1 = 1, which is kSpecialNames[1], "*footstep*".
constexpr int16_t kFootstepReference = -2;

// The list ends with nullptr so it can be handed straight to drawViewerMenu as its items; the menu
// counts rows up to that null.
const char* const kViewerLumps[] = {
    "eldrith.lmp",  "gargoyle.lmp", "kshaman.lmp",  "lizardm.lmp",  "sessth.lmp",   "vavidiv.lmp",  "uhulk.lmp",
    "yeti.lmp",     "zombie.lmp",   "lilvarra.lmp", "bartend.lmp",  "beholder.lmp", "brogan.lmp",   "bugbear.lmp",
    "bulette.lmp",  "cat.lmp",      "cguard.lmp",   "chest.lmp",    "cube.lmp",     "dbeast.lmp",   "dragon.lmp",
    "morva.lmp",    "drow_f.lmp",   "drow_m.lmp",   "drow_r.lmp",   "drunk.lmp",    "dwarf.lmp",    "dwarf_m.lmp",
    "eldrith.lmp",  "elf.lmp",      "ethon.lmp",    "fayed.lmp",    "fgiant.lmp",   "fireele.lmp",  "g_brass.lmp",
    "g_bronze.lmp", "g_bsteel.lmp", "g_onyx.lmp",   "g_steel.lmp",  "davur.lmp",    "gnoll.lmp",    "gtman1.lmp",
    "hoochie.lmp",  "human.lmp",    "karne.lmp",    "kobold.lmp",   "kolgrim.lmp",  "lecher.lmp",   "lizardm.lmp",
    "minotaur.lmp", "ogre.lmp",     "ratgiant.lmp", "ratsmall.lmp", "sessth.lmp",   "skeleton.lmp", "vavidiv.lmp",
    "slime.lmp",    "spider.lmp",   "spore.lmp",    "thief.lmp",    "thief1.lmp",   "thief2.lmp",   "thief3.lmp",
    "tman1.lmp",    "tman2.lmp",    "torrgeir.lmp", "twoman1.lmp",  "twoman2.lmp",  "uhulk.lmp",    "uncle.lmp",
    "watcher.lmp",  "watchmen.lmp", "wolf.lmp",     "yeti.lmp",     nullptr};
// The count leaves out the terminating nullptr and bounds chosenLump before it indexes the list.
constexpr int32_t kViewerLumpCount = int32_t(std::size(kViewerLumps)) - 1;

struct ModelRow {
    char name[kLumpEntryNameSize];
    const uint8_t* model;
    const uint8_t* texture;
    int32_t visible;
};

// nameSlot indexes Viewer::names. sample holds whatever findSoundSample returned for that name
// when the row was created.
struct SampleRow {
    int16_t nameSlot;
    const uint8_t* sample;
};

// clip points into the loaded lump, while events is a private copy. count excludes the end marker.
// A non-negative ViewerEvent::sound indexes samples, not the clip's own name table.
struct AnimationRow {
    char name[kLumpEntryNameSize];
    const uint8_t* clip;
    ViewerEvent* events; // block heap, kViewerEventRows rows with the end marker
    int32_t count;
    SampleRow samples[kClipSamples];
    int32_t sampleCount;
};

// The viewer's whole state lives in one instance reached through viewer().
struct Viewer {
    // The part of the state that viewerState() hands out.
    ViewerState shown;
    // Two spare bytes make room for the "./" prefix added to a command-line name; plainLumpName
    // keeps n + 2 below kLumpNameSize so the prefix and the terminator fit.
    char lumpName[kLumpNameSize + 2];
    // The list index picked on page -1, or -1 for none. It survives the restart that the pick
    // triggers, so startAnimationViewer loads it, and stopAnimationViewer resets it.
    int32_t chosenLump = -1;
    ModelRow models[kModelRows];
    AnimationRow animations[kAnimationRows];
    // A pool of sample names shared by all animations; SampleRow::nameSlot and the chooser's rows
    // index it.
    char (*names)[kViewerNameBytes] = nullptr; // block heap, 1024 slots
    int32_t selectedVariant = 0;
    // A pixel offset for the list pages, moved in steps of 8 by animMenuDraw.
    int32_t listScroll = 0;
    int32_t texturePreview = 0;
    // While non-zero, animFrame takes its step from the pad instead of advancing one unit a frame.
    int32_t manualSpeed = 0;
    // Added to centreHeight to give the camera target's height.
    float heightOffset = 0.0f;
    float centreHeight = 0.0f;
    int32_t triangles = 0;
    bool lightsMade = false;
    PointLight lights[2];
    bool lightOn[2] = {false, false};
    // The editor.
    int32_t editTime = 0;
    // An index into the selected animation's events for editor mode 1; it is checked against count
    // before every use.
    int32_t editEvent = -1;
    // Copied events keep their sample row numbers, which only mean something in the source
    // animation.
    ViewerEvent clipboard[kViewerEventRows];
    int32_t clipboardCount = 0;
    // Names are kept so that paste can bind each event to the row for the same name in the target
    // animation.
    char clipboardNames[kViewerEventRows][kViewerNameBytes]; // the samples' names, by event
    // Set from the clip's group when an animation is pushed with blending, and shown as the
    // editable "group" row of the editor menu.
    int32_t groupValue = 0;
    // While dragging, dragged holds the indices of the events that sat at editTime when the drag
    // began.
    bool dragging = false;
    int32_t dragged[kViewerEventRows];
    int32_t draggedCount = 0;
};

// The instance is created on first use; every function here reaches the same one through this
// call.
Viewer& viewer() {
    static Viewer* v = new Viewer();
    return *v;
}

// The stack that drives the displayed model and the editor's timeline.
AnimChannelStack& viewerStack() {
    static AnimChannelStack stack(8);
    return stack;
}
// In this file this stack is only emptied, on start and stop.
AnimChannelStack& previewStack() {
    static AnimChannelStack stack(8);
    return stack;
}

// Every input read here comes from pad 0.
const PadState& pad() { return padStates[0]; }

// Releases the channels, then zeroes count and flags so the next push starts on an empty stack.
void emptyStack(AnimChannelStack& stack) {
    releaseAnimChannels(stack);
    stack.count = 0;
    stack.flags = 0;
}

// A plain lump name: letters, digits, '_', '-' and '.', no "..", ending ".lmp", short enough
// for "./" and the lump table.
bool plainLumpName(const char* name) {
    // A null name is refused, so no argument at all falls back to the default lump.
    if (!name) return false;
    const size_t n = std::strlen(name);
    // At least 5 characters means something precedes ".lmp". A name of n characters takes n + 2
    // with the "./" prefix, plus a terminator, so n + 2 must stay below kLumpNameSize.
    if (n < 5 || n + 2 >= size_t(kLumpNameSize)) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The cast to unsigned char keeps isalnum defined for bytes above 127. '/' is not allowed,
        // so a name cannot name a directory.
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    }
    // ".." is refused on top of the character set, and the last four characters must be exactly
    // ".lmp".
    return std::strstr(name, "..") == nullptr && std::strcmp(name + n - 4, ".lmp") == 0;
}

bool endsWith(const char* name, const char* ext) {
    const size_t n = std::strlen(name), e = std::strlen(ext);
    // The length check keeps name + n - e from pointing before the string.
    return n >= e && std::strcmp(name + n - e, ext) == 0;
}

// Interns a name in the pool: it returns the existing slot or appends a new one, and gives -1 with
// no pool, a null name or a full pool. Comparing at most kViewerNameBytes - 1 characters matches
// how snprintf truncates on store, so an over-long name still finds its own slot.
int16_t nameSlotOf(const char* name) {
    Viewer& v = viewer();
    if (!v.names || !name) return -1;
    for (int32_t i = 0; i < v.shown.nameCount; ++i)
        if (std::strncmp(v.names[i], name, kViewerNameBytes - 1) == 0) return int16_t(i);
    if (v.shown.nameCount >= kViewerNameSlots) return -1;
    std::snprintf(v.names[v.shown.nameCount], kViewerNameBytes, "%s", name);
    return int16_t(v.shown.nameCount++);
}

// The private sample row of a name in an animation's table (added when new); -1 when full.
int16_t sampleRowOf(AnimationRow& a, const char* name) {
    // A failed slot propagates as -1, which callers store as an empty event.
    const int16_t slot = nameSlotOf(name);
    if (slot < 0) return -1;
    for (int32_t i = 0; i < a.sampleCount; ++i)
        if (a.samples[i].nameSlot == slot) return int16_t(i);
    if (a.sampleCount >= kClipSamples) return -1;
    // The sample is looked up once, when the row is created, and reused by every event bound to
    // the row.
    a.samples[a.sampleCount] = SampleRow{slot, findSoundSample(viewer().names[slot])};
    return int16_t(a.sampleCount++);
}

// Frees every event copy and the name pool and zeroes the counts. The model and animation rows
// themselves stay in memory but lie beyond the counts.
void freeCopies() {
    Viewer& v = viewer();
    for (AnimationRow& a : v.animations)
        if (a.events) {
            heapFree(a.events);
            a.events = nullptr;
        }
    if (v.names) {
        heapFree(v.names);
        v.names = nullptr;
    }
    // buildLists relies on these counts starting at zero.
    v.shown.animationCount = v.shown.modelCount = v.shown.nameCount = 0;
}

// The clip's events copied (at most kViewerEventRows - 1 of them) with their samples rebound
// by name into the animation's private table.
void copyEvents(AnimationRow& a, const uint8_t* clip, int32_t entrySize) {
    // The copy always has kViewerEventRows rows. If allocation fails, events stays null with count
    // 0, and the editor and viewerChooseSample check for that.
    a.events = static_cast<ViewerEvent*>(heapAlloc(kViewerEventRows * int32_t(sizeof(ViewerEvent)), "unnamed_allocation"));
    a.count = 0;
    a.sampleCount = 0;
    if (!a.events) return;
    // The end marker is written before any check, so a clip with no or bad event data still gives
    // an empty, terminated list.
    a.events[0].time = kViewerEventEnd;
    const uint8_t* events = anmSoundEvents(clip);
    // The event table must start inside this lump entry; otherwise the copy stays empty.
    if (!events || events < clip || events >= clip + entrySize) return;
    // The number of whole event records between the table and the entry's end. With 60 bytes left
    // and 12-byte records, fit is 5, so the loop never reads past the entry.
    const int32_t fit = int32_t((clip + entrySize - events) / int64_t(kAnmSoundEventSize));
    const uint8_t* names = anmSoundNames(clip);
    const int32_t nameCount = names ? anmSoundNameCount(clip) : 0;
    // Stops one row short so the end marker always has a row.
    for (int32_t i = 0; i < fit && a.count < kViewerEventRows - 1; ++i) {
        const uint8_t* e = anmEvent(events, i);
        const int32_t time = int32_t(KOT::loadU32LE(e + kAnmEventTime));
        // The clip's own end record stops the copy early.
        if (time == kAnmEventEnd) break;
        ViewerEvent& out = a.events[a.count++];
        out.time = time;
        const int16_t sound = int16_t(KOT::loadU16LE(e + kAnmEventSound));
        // Negative references such as -2 (footstep) are kept as they are. A non-negative index
        // becomes -1, an empty event, unless it resolves below.
        out.sound = sound < 0 ? sound : -1;
        // The index must fall inside the clip's name table; one outside it leaves the event empty.
        if (sound >= 0 && sound < nameCount) {
            const uint8_t* row = anmSoundNameRow(names, sound);
            // Each name row starts with a 32-bit little-endian offset from the row to the name's
            // text.
            const char* name = reinterpret_cast<const char*>(row + int32_t(KOT::loadU32LE(row)));
            // The clip's name index is replaced by a row of this animation's private table, which
            // may be -1 when the pool or table is full.
            out.sound = sampleRowOf(a, name);
        }
        out.randomGroup = int8_t(e[kAnmEventRandomGroup]);
        out.pitch = int8_t(e[kAnmEventPitch]);
        out.randomPitch = int8_t(e[kAnmEventPitchSpread]);
        out.volume = int8_t(e[kAnmEventVolume]);
        out.randomVolume = int8_t(e[kAnmEventVolumeSpread]);
        out.randomDelay = int8_t(e[kAnmEventDelay]);
    }
    // Terminates the copy after however many events were taken.
    a.events[a.count].time = kViewerEventEnd;
}

void buildLists(uint8_t* lump) {
    Viewer& v = viewer();
    v.names = static_cast<char(*)[kViewerNameBytes]>(heapAlloc(kViewerNameSlots * kViewerNameBytes, "unnamed_allocation"));
    if (!lump) return;
    const int32_t entries = lumpEntryCount(lump);
    for (int32_t i = 0; i < entries; ++i) {
        LumpEntry e = lumpEntryAt(lump, i);
        const char* name = e.name();
        if (endsWith(name, ".vif") && v.shown.modelCount < kModelRows) {
            ModelRow& m = v.models[v.shown.modelCount++];
            std::snprintf(m.name, sizeof m.name, "%s", name);
            m.model = e.data();
            m.visible = 0;
            char texture[kLumpEntryNameSize];
            // Strips the last four characters, ".vif", and appends ".tex", so "orb.vif" looks for
            // "orb.tex"; endsWith has already ensured the name is at least four long.
            std::snprintf(texture, sizeof texture, "%.*s.tex", int(std::strlen(name) - 4), name);
            const LumpEntry t = findLumpEntry(lump, texture);
            m.texture = t ? t.data() : nullptr;
        } else if (endsWith(name, ".anm") && v.shown.animationCount < kAnimationRows) {
            AnimationRow& a = v.animations[v.shown.animationCount++];
            std::snprintf(a.name, sizeof a.name, "%s", name);
            a.clip = e.data();
            copyEvents(a, a.clip, e.size());
        }
    }
}

// Builds the two grey point lights only once per start. Each is placed and at once removed, so
// both begin switched off, matching lightOn, until animMenuDraw toggles them.
void makeLights() {
    Viewer& v = viewer();
    if (v.lightsMade) return;
    v.lightsMade = true;
    const struct {
        int16_t grey;
        Vec3 at;
    } rows[2] = {{64, Vec3{-36, 36, 36}}, {128, Vec3{0, 0, -36}}};
    for (int32_t i = 0; i < 2; ++i) {
        PointLight& l = v.lights[i];
        l = PointLight{};
        l.lightSet = 0;
        setPointLight(&l, rows[i].grey, rows[i].grey, rows[i].grey, 0, 120.0f);
        l.position = rows[i].at;
        placeLightInGrid(&l);
        removeLight(&l);
    }
}

// Returns null when the selection is out of range, as it is when the lump has no animations.
AnimationRow* selectedAnimation() {
    Viewer& v = viewer();
    const int32_t a = v.shown.selectedAnimation;
    return a >= 0 && a < v.shown.animationCount ? &v.animations[a] : nullptr;
}

// The top channel's time rounded to a whole number, so 12.5 gives 13. An empty stack gives 0.
int32_t channelTime() {
    const AnimChannelStack& s = viewerStack();
    return s.count ? int32_t(std::lround(s.channels[s.count - 1].time)) : 0;
}

// The viewer's texts of one task, in one batch of the top bucket.
class TextBatch {
public:
    // If the font entry is missing or queueTextBegin returns null, open_ stays false and no batch
    // is closed later; drawText calls are still issued.
    TextBatch() {
        const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
        if (font) open_ = queueTextBegin(font, 8, 1, kRowColour) != nullptr;
        if (open_) selectTextFont(font);
    }
    // Ends the batch only when the constructor opened one.
    ~TextBatch() {
        if (open_) queueTextEnd();
    }
    // Copying is disabled so that each opened batch is ended exactly once.
    TextBatch(const TextBatch&) = delete;
    TextBatch& operator=(const TextBatch&) = delete;

private:
    bool open_ = false;
};

// Triangles of the drawn parts: each part's strip in both passes (pass 0 from boundary 0,
// pass 1 from boundary n + 1), two fewer than its indices.
int32_t countTriangles(const uint8_t* model, uint64_t mask) {
    const VifHeader view = modelView(model);
    if (!view) return 0;
    const int32_t n = vifPartCount(view);
    // Part indices run up to 2n + 1, so the table needs 2n + 2 words. For example, n = 3 needs 8
    // words, 32 bytes, past kVifBoundariesField; a shorter model counts 0.
    if (view.size < kVifBoundariesField + 4 * (2 * n + 2)) return 0;
    auto boundary = [&](int32_t i) { return int32_t(KOT::loadU32LE(view.data + kVifBoundariesField + 4 * i)); };
    int64_t triangles = 0;
    for (int32_t part = 0; part < n; ++part) {
        // Bit `part` of the mask says whether that part is drawn.
        if (!(mask >> part & 1)) continue;
        // Two boundaries 10 and 16 give 16 - 10 - 2 = 4 triangles. max(0, ...) keeps a strip of
        // fewer than three indices, or a decreasing pair, from subtracting.
        for (int32_t k : {0, n + 1}) triangles += std::max(0, boundary(k + part + 1) - boundary(k + part) - 2);
    }
    // The 64-bit sum is clamped so that a huge model cannot wrap the int32 result.
    return int32_t(std::min<int64_t>(triangles, INT32_MAX));
}

void drawText(int32_t x, int32_t y, uint32_t colour, const char* text) {
    queueTextColour(colour);
    queueText(x, y, text);
}

const char* eventName(const AnimationRow& a, int16_t sound) {
    // A non-negative sound indexes the private table. A negative one follows the -k-1 rule: -1
    // gives "*none*", -2 gives "*footstep*", and anything else, or a row past sampleCount, gives
    // "?".
    if (sound >= 0) return sound < a.sampleCount ? viewer().names[a.samples[sound].nameSlot] : "?";
    const int32_t k = -int32_t(sound) - 1;
    return k >= 0 && k < int32_t(std::size(kSpecialNames)) ? kSpecialNames[k] : "?";
}

// Inserts an event at the edit time in time order; false when the copy is full.
bool insertEvent(AnimationRow& a, const ViewerEvent& e) {
    // The copy is full at kViewerEventRows - 1 events, because the last row is kept for the end
    // marker.
    if (!a.events || a.count >= kViewerEventRows - 1) return false;
    int32_t at = a.count;
    while (at > 0 && a.events[at - 1].time > e.time) --at;
    // Moves count - at + 1 rows so the end marker moves too; in that example, 4 - 3 + 1 = 2 rows
    // (the 9 and the marker).
    std::memmove(&a.events[at + 1], &a.events[at], size_t(a.count - at + 1) * sizeof(ViewerEvent));
    a.events[at] = e;
    ++a.count;
    return true;
}

// Compacts the copy in order, dropping every event whose sound is -1, and rewrites the end marker.
// Editor mode 0 runs this each frame, so a deleted event, or a new one left without a sample,
// disappears on return to the list.
void removeEmptyEvents(AnimationRow& a) {
    int32_t out = 0;
    for (int32_t i = 0; i < a.count; ++i)
        if (a.events[i].sound != -1) a.events[out++] = a.events[i];
    a.count = out;
    a.events[a.count].time = kViewerEventEnd;
}

// Runs the editor for the selected animation. Mode 0 is the menu and the events at editTime, mode
// 1 edits one event's fields, and mode 2 chooses its sample; the timeline is drawn below in every
// mode.
void soundEventEditor() {
    Viewer& v = viewer();
    AnimationRow* a = selectedAnimation();
    if (!a || !a->events) return;
    drawText(320 - int32_t(std::strlen(a->name)) * 4, 10, kRowColour, a->name);
    const PadState& p = pad();
    AnimChannelStack& stack = viewerStack();
    // A new instant push only happens while the stack has room.
    if ((p.pressed & 0x400) && stack.count < stack.capacity) pushAnimationInstant(stack, a->clip, 0);
    // Dragging the events at the edit time with the animation.
    if (p.held & 0x4) {
        // The indices are captured once, when the drag starts; the events are only resorted after
        // release.
        if (!v.dragging) {
            v.dragging = true;
            v.draggedCount = 0;
            for (int32_t i = 0; i < a->count; ++i)
                if (a->events[i].time == v.editTime) v.dragged[v.draggedCount++] = i;
        }
        // While held, editTime follows the animation, and every dragged event follows editTime.
        v.editTime = channelTime();
        for (int32_t k = 0; k < v.draggedCount; ++k) a->events[v.dragged[k]].time = v.editTime;
    } else if (v.dragging) {
        v.dragging = false;
        // On release the copy is sorted again, because dragged events may now be out of time
        // order.
        sortSoundEvents(a->events, a->count);
    }
    static const char* const eventItems[] = {"new", "copy", "paste", "save", "group", nullptr};
    switch (v.shown.editMode) {
    case 0: {
        removeEmptyEvents(*a);
        const int32_t now = channelTime();
        for (int32_t i = 0; i < a->count; ++i)
            if (std::abs(a->events[i].time - now) <= 2) {
                v.editTime = a->events[i].time;
                break;
            }
        // A static keeps the menu's selection from one frame to the next.
        static int32_t menuSelected = 0;
        // Only the fifth row, "group", shows an editable value.
        int32_t* values[5] = {nullptr, nullptr, nullptr, nullptr, &v.groupValue};
        ViewerMenu menu{menuSelected, eventItems, values};
        drawViewerMenu(menu);
        menuSelected = std::clamp(menu.selected, 0, 4);
        // Names start at row 5, just below the five menu rows, so the first is drawn at y = 20 +
        // 20 * 5 = 120.
        int32_t row = 5;
        for (int32_t i = 0; i < a->count; ++i) {
            if (a->events[i].time != v.editTime) continue;
            drawText(30, 20 + 20 * row++, kRowColour, eventName(*a, a->events[i].sound));
        }
        // The action is chosen by the item's text, which viewerEditorAction compares by name.
        if (p.pressed & 0x8) viewerEditorAction(eventItems[menuSelected]);
        break;
    }
    case 1: {
        // A stale index, for example after events were removed, drops back to the list.
        if (v.editEvent < 0 || v.editEvent >= a->count) {
            v.shown.editMode = 0;
            break;
        }
        ViewerEvent& e = a->events[v.editEvent];
        // The fields are widened for the menu to edit and then clamped back into int8 range; 127
        // stepped up to 128 is stored as 127.
        int32_t volume = e.volume, randomVolume = e.randomVolume, pitch = e.pitch, randomPitch = e.randomPitch,
                group = e.randomGroup, delay = e.randomDelay;
        static const char* const items[] = {"sound:<choose>", "delete", "volume", "random volume", "pitch",
                                            "random pitch", "random group", "random delay", nullptr};
        int32_t* values[8] = {nullptr, nullptr, &volume, &randomVolume, &pitch, &randomPitch, &group, &delay};
        static int32_t selected = 0;
        ViewerMenu menu{selected, items, values};
        drawViewerMenu(menu);
        selected = std::clamp(menu.selected, 0, 7);
        e.volume = int8_t(std::clamp(volume, -128, 127));
        e.randomVolume = int8_t(std::clamp(randomVolume, -128, 127));
        e.pitch = int8_t(std::clamp(pitch, -128, 127));
        e.randomPitch = int8_t(std::clamp(randomPitch, -128, 127));
        e.randomGroup = int8_t(std::clamp(group, -128, 127));
        e.randomDelay = int8_t(std::clamp(delay, -128, 127));
        // The preview builds a zeroed event record holding only the pitch and volume fields, and
        // plays only for events bound to a row of the table.
        if ((p.pressed & 0x200) && e.sound >= 0 && e.sound < a->sampleCount) {
            uint8_t row[kAnmSoundEventSize] = {};
            row[kAnmEventPitch] = uint8_t(e.pitch);
            row[kAnmEventPitchSpread] = uint8_t(e.randomPitch);
            row[kAnmEventVolume] = uint8_t(e.volume);
            row[kAnmEventVolumeSpread] = uint8_t(e.randomVolume);
            playAnimationSound(a->samples[e.sound].sample, Vec3{0, 0, 0}, row, anmClipGroup(a->clip));
        }
        if (p.pressed & 0x8) {
            // Row 0 opens the chooser. Row 1, "delete", empties the event, and mode 0 then removes
            // it on its next frame.
            if (selected == 0) v.shown.editMode = 2;
            if (selected == 1) {
                e.sound = -1;
                v.shown.editMode = 0;
            }
        } else if (p.pressed & 0x2) {
            v.shown.editMode = 0;
        }
        break;
    }
    case 2: {
        // "*footstep*" and the collected names.
        static int32_t selected = 0;
        // Row 0 is "*footstep*"; rows 1..nameCount map to pool slots 0..nameCount-1.
        const int32_t rows = 1 + v.shown.nameCount;
        if (p.repeat & 0x200) selected = std::min(selected + 1, rows - 1);
        if (p.repeat & 0x100) selected = std::max(selected - 1, 0);
        auto nameAt = [&](int32_t r) { return r == 0 ? kSpecialNames[1] : v.names[r - 1]; };
        // Jumps to the first row whose first letter differs. With rows *footstep*, arrow, axe, bow
        // and "arrow" selected, it moves to "bow".
        if ((p.repeat & 0x80) && selected < rows - 1) {
            const char first = nameAt(selected)[0];
            while (selected < rows - 1 && nameAt(selected)[0] == first) ++selected;
        }
        // Jumps back to the start of the previous letter group; from "bow" in that list, it stops
        // at "arrow" because "*footstep*" starts with '*'.
        if ((p.repeat & 0x40) && selected > 0) {
            const char first = nameAt(selected - 1)[0];
            while (selected > 0 && nameAt(selected - 1)[0] == first) --selected;
        }
        // Draws from 8 rows above to 9 rows below the selection, with the selected row fixed at y
        // = 200.
        for (int32_t r = std::max(0, selected - 8); r < rows && r < selected + 10; ++r)
            drawText(30, 200 + 20 * (r - selected), r == selected ? kSelectedColour : kRowColour, nameAt(r));
        if (p.pressed & 0x8) {
            if (v.editEvent >= 0 && v.editEvent < a->count) {
                // The footstep row stores the special reference directly; a named row is bound
                // through the private table. Either way, control returns to mode 1.
                if (selected == 0)
                    a->events[v.editEvent].sound = kFootstepReference;
                else
                    viewerChooseSample(v.shown.selectedAnimation, v.editEvent, v.names[selected - 1]);
            }
            v.shown.editMode = 1;
        }
        break;
    }
    // Any other mode value is reset to the list.
    default: v.shown.editMode = 0; break;
    }
    // The timeline.
    const int32_t length = std::max(1, anmClipLength(a->clip));
    // Maps times 0..length to x 50..590, clamping outside it; with length 100, time 50 gives 50 +
    // 270 = 320.
    auto xOf = [&](int32_t t) { return 50 + int32_t(int64_t(540) * std::clamp(t, 0, length) / length); };
    drawText(xOf(channelTime()), 380, kRowColour, "v");
    drawText(xOf(v.editTime), 380, 0x80000080u, "v");
    char frame[16];
    std::snprintf(frame, sizeof frame, "%d", v.editTime);
    drawText(xOf(v.editTime), 363, 0x80000080u, frame);
    for (int32_t i = 0; i < a->count; ++i) drawText(xOf(a->events[i].time), 400, 0x80505050u, "x");
}

} // namespace

// An insertion sort over the events before the end marker, or the first count of them. It is
// stable, so events with equal times keep their order.
void sortSoundEvents(ViewerEvent* events, int32_t count) {
    if (!events) return;
    int32_t n = 0;
    while (n < count && events[n].time != kViewerEventEnd) ++n;
    for (int32_t i = 1; i < n; ++i) {
        const ViewerEvent e = events[i];
        int32_t j = i;
        while (j > 0 && events[j - 1].time > e.time) {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = e;
    }
}

// Resets the view, picks the lump, loads it synchronously, rebuilds the lists and registers the
// four tasks. Mode 2 with argv[1] takes a lump name from the command line.
void startAnimationViewer(int32_t mode, char** argv) {
    Viewer& v = viewer();
    freeCopies();
    initSceneLight();
    makeLights();
    v.shown.page = 0;
    v.shown.selectedAnimation = v.shown.selectedPart = 0;
    v.selectedVariant = 0;
    v.shown.variantMask = 0;
    v.shown.reloadCountdown = 0;
    v.shown.editMode = 0;
    // Zoom survives a restart unless it is not positive; stopAnimationViewer resets it through
    // ViewerState{}.
    if (v.shown.zoom <= 0.0f) v.shown.zoom = 1.0f;
    std::snprintf(v.lumpName, sizeof v.lumpName, "%s", kDefaultLump);
    if (mode == 2 && argv && argv[1]) {
        // An accepted name is read relative to the working directory; a refused one is echoed cut
        // to 60 characters.
        if (plainLumpName(argv[1]))
            std::snprintf(v.lumpName, sizeof v.lumpName, "./%s", argv[1]);
        else
            std::fprintf(stderr, "krux: the viewer takes a plain lump name; \"%.60s\" refused, showing %s\n",
                         argv[1], kDefaultLump);
    }
    // A pick from the page -1 list overrides both the default and the command-line name.
    if (v.chosenLump >= 0 && v.chosenLump < kViewerLumpCount)
        std::snprintf(v.lumpName, sizeof v.lumpName, "%s", kViewerLumps[v.chosenLump]);
    // A lump not already loaded is loaded by polling the disc until it is idle, then looked up
    // again; it may still be null, and buildLists copes with that.
    uint8_t* lump = findLoadedLump(v.lumpName);
    if (!lump) {
        loadLumpFile(v.lumpName);
        while (discBusy()) pollDisc(0);
        lump = findLoadedLump(v.lumpName);
    }
    // The title field holds 47 characters, so longer names are cut.
    std::snprintf(v.shown.title, sizeof v.shown.title, "%.47s", v.lumpName); // the title holds 47
    emptyStack(viewerStack());
    emptyStack(previewStack());
    // freeCopies above has already zeroed the counts that buildLists appends to.
    buildLists(lump);
    addDemon(animInput, 1, "animInput");
    addDemon(animCamera, 2, "animCamera");
    addDemon(animFrame, 10, "animFrame");
    addDemon(animMenuDraw, 100, "animMenuDraw");
}

// Undoes the start: it frees the copies, empties both stacks, removes the lights if they were
// made, clears the shown state including zoom, forgets the list pick and removes the four tasks.
void stopAnimationViewer() {
    Viewer& v = viewer();
    freeCopies();
    emptyStack(viewerStack());
    emptyStack(previewStack());
    for (int32_t i = 0; i < 2; ++i)
        if (v.lightsMade) removeLight(&v.lights[i]);
    v.lightsMade = false;
    v.lightOn[0] = v.lightOn[1] = false;
    v.chosenLump = -1;
    v.shown = ViewerState{};
    removeDemon(animInput);
    removeDemon(animCamera);
    removeDemon(animFrame);
    removeDemon(animMenuDraw);
}

// Counts the rows up to the null item, moves the selection on the repeat bits, steps the selected
// row's value when it has one, and draws the rows scrolled so the selection stays on screen.
void drawViewerMenu(ViewerMenu& menu) {
    int32_t rows = 0;
    while (menu.items && menu.items[rows]) ++rows;
    if (rows == 0) return;
    const PadState& p = pad();
    if (p.repeat & 0x100) menu.selected = std::max(menu.selected - 1, 0);
    if (p.repeat & 0x200) menu.selected = std::min(menu.selected + 1, rows - 1);
    menu.selected = std::clamp(menu.selected, 0, rows - 1);
    if (menu.values && menu.values[menu.selected]) {
        if (p.repeat & 0x40) --*menu.values[menu.selected];
        if (p.repeat & 0x80) ++*menu.values[menu.selected];
    }
    // The list scrolls once the selected row would fall below y = 400. shift is 20 * (selected -
    // 19), already whole rows, so up equals shift; row 25 gives up = 120 and is drawn at y = 400.
    const int32_t shift = std::max(0, 20 + 20 * menu.selected - 400);
    const int32_t up = (shift + 19) / 20 * 20;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = 20 + 20 * i - up;
        // Rows far off screen are not queued.
        if (y < -40 || y > 500) continue;
        // The buffer holds an item plus ":" and a value.
        char text[kViewerNameBytes + 16];
        if (menu.values && menu.values[i])
            std::snprintf(text, sizeof text, "%s:%d", menu.items[i], *menu.values[i]);
        else
            std::snprintf(text, sizeof text, "%s", menu.items[i]);
        drawText(30, y, i == menu.selected ? kSelectedColour : kRowColour, text);
    }
}

// Reads pad 0 once a frame: it handles a pending reload, the texture toggle, page changes, the
// current page's selection and the camera sticks.
void animInput() {
    Viewer& v = viewer();
    ViewerState& s = v.shown;
    if (s.reloadCountdown > 0) {
        // The lump list sets a count of 3. When it reaches zero, every lump is freed and the
        // viewer restarts with mode 0, so chosenLump decides what loads. The early return keeps
        // input idle meanwhile, and animFrame also returns.
        if (--s.reloadCountdown == 0) {
            freeLumpsDownTo(0);
            startAnimationViewer(0, nullptr);
        }
        return;
    }
    TextBatch batch;
    const PadState& p = pad();
    if (p.pressed & 0x8) v.texturePreview ^= 1;
    // In editor modes 1 and 2 the same bits step values or jump between letter groups, so they
    // must not also turn the page.
    const bool pageLocked = s.page == 3 && s.editMode != 0;
    if (!pageLocked) {
        // Pages run from -1 (the lump list) to 4.
        if (p.pressed & 0x40) s.page = std::max(s.page - 1, -1);
        if (p.pressed & 0x80) s.page = std::min(s.page + 1, 4);
    }
    if (p.pressed & (0x1 | 0x10 | 0x400))
        v.manualSpeed = 1;
    else if (p.pressed & 0x2000)
        v.manualSpeed = 0;
    switch (s.page) {
    case -1: {
        static int32_t selected = 0;
        // The list itself is the menu, so the selected index is the index into kViewerLumps.
        ViewerMenu menu{selected, kViewerLumps, nullptr};
        drawViewerMenu(menu);
        selected = menu.selected;
        if (p.pressed & 0x8) {
            v.chosenLump = selected;
            s.reloadCountdown = 3;
        }
        break;
    }
    case 0: {
        // With no animations there is nothing to select or push.
        if (s.animationCount == 0) break;
        if (p.repeat & 0x100) s.selectedAnimation = std::max(s.selectedAnimation - 1, 0);
        if (p.repeat & 0x200) s.selectedAnimation = std::min(s.selectedAnimation + 1, s.animationCount - 1);
        AnimationRow* a = selectedAnimation();
        if (!a) break;
        if (p.pressed & 0x4) {
            pushAnimation(viewerStack(), a->clip, 0.2f, 0.2f, 0);
            v.manualSpeed = 0;
            s.startFlash = 10;
        } else if (p.pressed & 0x2) {
            pushAnimationBlendIn(viewerStack(), a->clip, 0.3f, 3);
            v.groupValue = anmClipGroup(a->clip);
            v.manualSpeed = 0;
            s.startFlash = 10;
        }
        break;
    }
    case 1:
        if (s.modelCount > 1) {
            // Part selection starts at 1, because row 0 is the main model and is always drawn.
            if (p.repeat & 0x100) s.selectedPart = std::max(s.selectedPart - 1, 1);
            if (p.repeat & 0x200) s.selectedPart = std::min(s.selectedPart + 1, s.modelCount - 1);
            s.selectedPart = std::clamp(s.selectedPart, 1, s.modelCount - 1);
            if (p.pressed & 0x2) v.models[s.selectedPart].visible ^= 1;
        }
        break;
    case 2:
        if (p.repeat & 0x100) v.selectedVariant = std::max(v.selectedVariant - 1, 0);
        if (p.repeat & 0x200) v.selectedVariant = std::min(v.selectedVariant + 1, kVariants - 1);
        // Toggles the selected variant's bit in the mask used by viewerPartMask.
        if (p.pressed & 0x2) s.variantMask ^= 1u << v.selectedVariant;
        break;
    default: break;
    }
    // While 0x400 is held, the left stick's Y moves the camera height instead of rotating.
    if (p.held & 0x400) {
        v.heightOffset -= p.leftStickY;
    } else {
        // Yaw wraps through int16. Pitch is clamped to ±10000 units, where 32768 units are pi, so
        // about ±55 degrees.
        s.yaw = int16_t(s.yaw + int32_t(p.leftStickX * 900.0f));
        s.pitch = int16_t(std::clamp(int32_t(s.pitch) + int32_t(p.leftStickY * 900.0f), -10000, 10000));
        // Zoom stays within 0.1..2.0.
        s.zoom = std::clamp(s.zoom + p.rightStickY * 0.02f, 0.1f, 2.0f);
    }
}

// Orbits the camera around the model's centre. Distance is 100 / zoom, so zoom 1 gives 100 and
// zoom 2 gives 50; angles convert at pi radians per 32768 units.
void animCamera() {
    Viewer& v = viewer();
    const ViewerState& s = v.shown;
    const Vec3 target{0.0f, 0.0f, v.centreHeight + v.heightOffset};
    const float distance = 100.0f / std::max(s.zoom, 0.1f);
    const float pitch = float(s.pitch) * float(M_PI / 32768.0);
    const float yaw = float(s.yaw) * float(M_PI / 32768.0);
    const Vec3 eye{target.x - distance * std::cos(pitch) * std::cos(yaw),
                   target.y - distance * std::cos(pitch) * std::sin(yaw), target.z + distance * std::sin(pitch)};
    setCamera(eye, Angle16(uint16_t(s.yaw)), Angle16(uint16_t(s.pitch)), nullptr);
    updateViewFrustum();
}

void animFrame() {
    Viewer& v = viewer();
    ViewerState& s = v.shown;
    if (s.reloadCountdown > 0) return;
    AnimChannelStack& stack = viewerStack();
    const PadState& p = pad();
    float step = 1.0f;
    if (v.manualSpeed) {
        // The step is three times the difference of two analog inputs; the repeat bits 0x20 and
        // 0x800 force a single step of +1 or -1.
        step = (p.analog[5] - p.analog[4]) * 3.0f;
        if (p.repeat & 0x20) step = 1.0f;
        if (p.repeat & 0x800) step = -1.0f;
    }
    // A zero or negative step is applied by hand with each channel clamped at 0, and then a step
    // of 0 is advanced, so stepping backwards never goes below time 0.
    if (step <= 0.0f) {
        for (int32_t i = 0; i < stack.count; ++i) stack.channels[i].time = std::max(0.0f, stack.channels[i].time + step);
        step = 0.0f;
    }
    advanceAnimations(stack, step, Vec3{0, 0, 0});
    if (currentWorld) renderWorldTree();
    // Row 0 is drawn with the variant part mask; the visible extra rows are drawn with every part.
    const ModelRow* main = s.modelCount > 0 ? &v.models[0] : nullptr;
    v.triangles = 0;
    if (main) {
        Matrix43 at{};
        buildTransform(at, Vec3{0, 0, 0}, Angle16(0), Angle16(0), Angle16(0), 1.0f);
        drawModelShadow(main->model, &at, &stack);
        drawModel(main->model, main->texture, nullptr, &at, &stack, viewerPartMask());
        // The count covers only the main model's drawn parts and is shown on pages 0 to 2.
        v.triangles = countTriangles(main->model, viewerPartMask());
        for (int32_t i = 1; i < s.modelCount; ++i)
            if (v.models[i].visible) drawModel(v.models[i].model, v.models[i].texture, nullptr, &at, &stack, ~0ull);
    }
    // Marks the start of an animation while the top channel's time is below 2.
    if (stack.count && stack.channels[stack.count - 1].time < 2.0f) {
        // A filled rectangle goes to the head of its bucket, so the black inside is queued
        // first to be drawn over the white square.
        queueFilledRect(545, 353, 585, 393, 8, 0x80000000u);
        queueFilledRect(540, 348, 590, 398, 8, 0x80FFFFFFu);
        if (s.startFlash > 0) --s.startFlash;
    }
    // The title is drawn only on pages -1 to 2.
    if (s.page <= 2) {
        TextBatch batch;
        drawText(320 - int32_t(std::strlen(s.title)) * 4, 420, kRowColour, s.title);
    }
}

// Toggles the two lights and draws the current page's list, the texture preview and the overlays.
// Page 3 hands over to the sound-event editor.
void animMenuDraw() {
    TextBatch batch;
    Viewer& v = viewer();
    ViewerState& s = v.shown;
    const PadState& p = pad();
    for (int32_t i = 0; i < 2; ++i) {
        // Bit 0x10 toggles the first light and bit 0x20 the second, and only once makeLights has
        // built them.
        if (!(p.pressed & (i == 0 ? 0x10u : 0x20u)) || !v.lightsMade) continue;
        v.lightOn[i] = !v.lightOn[i];
        if (v.lightOn[i])
            placeLightInGrid(&v.lights[i]);
        else
            removeLight(&v.lights[i]);
    }
    // The list follows its selection in steps of 8 so that the selected row stays on screen.
    const int32_t selectedRow = s.page == 0 ? s.selectedAnimation : s.page == 1 ? s.selectedPart : v.selectedVariant;
    // The scroll moves 8 pixels a frame until the selected row's offset lies between -200 and 180.
    const int32_t rowY = 20 * selectedRow - v.listScroll;
    if (rowY > 180) v.listScroll += 8;
    if (rowY < -200) v.listScroll -= 8;
    // The texture preview: the main model's or the selected part's, its bottom-right corner at
    // (630, 438).
    if (v.texturePreview && (s.page == 0 || s.page == 1) && s.modelCount > 0) {
        // Page 0 shows the main model's texture and page 1 the selected part's, with the row
        // clamped into range.
        const int32_t row = s.page == 0 ? 0 : std::clamp(s.selectedPart, 0, s.modelCount - 1);
        if (const uint8_t* t = v.models[row].texture) queueSprite(t, 630 - texWidth(t), 438 - texHeight(t), 8, 1, kRowColour);
    }
    if (s.page <= 2) {
        // The label is shown only for a zoom just around 0.26.
        if (s.zoom > 0.25f && s.zoom < 0.27f) drawText(320 - 44, 400, kRowColour, "Actual Size");
        char tri[24];
        std::snprintf(tri, sizeof tri, "%d tri", v.triangles);
        drawText(500, 20, kRowColour, tri);
    }
    switch (s.page) {
    case 0:
        for (int32_t i = 0; i < s.animationCount; ++i)
            drawText(30, 20 + 20 * i - v.listScroll, i == s.selectedAnimation ? kSelectedColour : kRowColour,
                     v.animations[i].name);
        break;
    case 1:
        for (int32_t i = 1; i < s.modelCount; ++i) {
            char row[kLumpEntryNameSize + 2];
            std::snprintf(row, sizeof row, "%c%s", v.models[i].visible ? '+' : '-', v.models[i].name);
            drawText(30, 20 * i - v.listScroll, i == s.selectedPart ? kSelectedColour : kRowColour, row);
        }
        break;
    case 2:
        // Rows stop before their y reaches 476, so not all 32 variants need to fit.
        for (int32_t i = 0; i < kVariants && 20 + 20 * i < 540 - 64; ++i) {
            char row[24];
            std::snprintf(row, sizeof row, "%cchange%d", (s.variantMask >> i) & 1 ? '+' : '-', i);
            drawText(30, 20 + 20 * i, i == v.selectedVariant ? kSelectedColour : kRowColour, row);
        }
        break;
    case 3: soundEventEditor(); break;
    default: break;
    }
}

const ViewerState& viewerState() { return viewer().shown; }

bool viewerPartVisible(int32_t row) {
    const Viewer& v = viewer();
    return row >= 0 && row < v.shown.modelCount && v.models[row].visible != 0;
}

uint64_t viewerPartMask() {
    const Viewer& v = viewer();
    if (v.shown.modelCount == 0) return 0;
    // The drawn parts come from the main model and the chosen variant bits; there is no mask
    // without a model.
    return modelDrawPartMask(modelView(v.models[0].model), v.shown.variantMask);
}

ViewerEvent* viewerEvents(int32_t animation, int32_t* count) {
    Viewer& v = viewer();
    if (animation < 0 || animation >= v.shown.animationCount) return nullptr;
    // count is only written when a pointer is given, and excludes the end marker.
    if (count) *count = v.animations[animation].count;
    return v.animations[animation].events;
}

const char* viewerSampleName(int32_t animation, int32_t row) {
    Viewer& v = viewer();
    if (animation < 0 || animation >= v.shown.animationCount) return nullptr;
    const AnimationRow& a = v.animations[animation];
    // Returns null for an animation or row out of range.
    return row >= 0 && row < a.sampleCount ? v.names[a.samples[row].nameSlot] : nullptr;
}

void setViewerZoom(float zoom) { viewer().shown.zoom = zoom; }

void viewerEditorAction(const char* item) {
    Viewer& v = viewer();
    AnimationRow* a = selectedAnimation();
    if (!a || !a->events || !item) return;
    // "new" inserts an empty event at editTime and opens it in mode 1, but does nothing when the
    // copy is full.
    if (std::strcmp(item, "new") == 0) {
        ViewerEvent e{};
        e.time = v.editTime;
        e.sound = -1;
        if (!insertEvent(*a, e)) return;
        // insertEvent puts the new event after the others with the same time, and mode 0 has
        // already removed the empty ones, so the last match is the new event.
        for (int32_t i = 0; i < a->count; ++i)
            if (a->events[i].time == v.editTime && a->events[i].sound == -1) v.editEvent = i;
        v.shown.editMode = 1;
    } else if (std::strcmp(item, "copy") == 0) {
        v.clipboardCount = 0;
        // Takes every event at editTime, up to one fewer than the number of rows.
        for (int32_t i = 0; i < a->count && v.clipboardCount < kViewerEventRows - 1; ++i)
            if (a->events[i].time == v.editTime) {
                const ViewerEvent& e = a->events[i];
                // An event bound to a row keeps its sample's name; a special or empty one keeps an
                // empty name and its reference unchanged.
                std::snprintf(v.clipboardNames[v.clipboardCount], kViewerNameBytes, "%s",
                              e.sound >= 0 ? eventName(*a, e.sound) : "");
                v.clipboard[v.clipboardCount++] = e;
            }
    } else if (std::strcmp(item, "paste") == 0) {
        for (int32_t i = 0; i < v.clipboardCount; ++i) {
            ViewerEvent e = v.clipboard[i];
            e.time = v.editTime;
            // The clipboard's samples are bound again by name in this animation's table.
            if (e.sound >= 0) e.sound = sampleRowOf(*a, v.clipboardNames[i]);
            if (!insertEvent(*a, e)) break;
        }
        sortSoundEvents(a->events, a->count);
    }
}

// Binds an event to the row for a name, adding the row if needed; when the name cannot be bound,
// the event's sound stays as it was.
void viewerChooseSample(int32_t animation, int32_t event, const char* name) {
    Viewer& v = viewer();
    if (animation < 0 || animation >= v.shown.animationCount) return;
    AnimationRow& a = v.animations[animation];
    if (!a.events || event < 0 || event >= a.count) return;
    const int16_t row = sampleRowOf(a, name);
    if (row >= 0) a.events[event].sound = row;
}
