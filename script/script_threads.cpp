#include "script/script_threads.h"

#include "script/action_string.h"
#include "script/native_table.h"
#include "script/script_image.h"

#include "engine/lumps/lump_manager.h"
#include "kot/system/assert.h"

#include <cstdint>
#include <cstring>
#include <vector>

ScriptRuntime* currentScript = nullptr;
ScriptThread scriptThreads[kScriptThreadCapacity];
int32_t scriptThreadCount = 0;
int32_t currentThreadIndex = -1;

namespace {

// A field the bound record registered, with its handle and kind.
struct BoundField {
    const uint8_t* field;
    PointerHandle handle;
    HandleKind kind;
};

// The fields the bound record registered, kept aside: the record's memory may be gone (its
// lump unloaded) by the time the next binding drops them, so they are dropped by field and
// handle without reading it.
struct BoundScript {
    ScriptRuntime* record = nullptr;
    std::vector<BoundField> fields;
};
BoundScript bound;

// Empties every slot of the thread: their references let go of their objects.
void clearSlots(ScriptThread& t) {
    for (int i = 0; i < kScriptThreadSlots; ++i) {
        t.slots[i].clear();
        t.filled[i] = 0;
    }
}

// Moves the thread record from src to dst (dst's slots are released first). The references
// move by re-linking their nodes: a byte copy would leave the target's list pointing at src.
void moveThread(ScriptThread& dst, ScriptThread& src) {
    std::memcpy(dst.name, src.name, sizeof dst.name);
    dst.state = src.state;
    dst.changed = src.changed;
    dst.timer = src.timer;
    for (int i = 0; i < kScriptThreadSlots; ++i) {
        dst.slots[i].clear();
        if (MembershipLink* node = *src.slots[i].head()) {
            detachListNode(node);
            pushListNode(dst.slots[i].head(), node);
        }
        dst.filled[i] = src.filled[i];
        src.filled[i] = 0;
        dst.targets[i] = src.targets[i];
    }
}

// Keeps a field's registration in the list once: a level reloaded at the same address
// registers the same fields again.
void keepBound(const uint8_t* field, PointerHandle handle, HandleKind kind) {
    for (BoundField& f : bound.fields)
        if (f.field == field) {
            f = BoundField{field, handle, kind};
            return;
        }
    bound.fields.push_back(BoundField{field, handle, kind});
}

void releaseBound() {
    for (const BoundField& f : bound.fields)
        pointerHandleMap().eraseKeptHandle(f.field, f.handle, f.kind);
    bound.fields.clear();
    bound.record = nullptr;
}

void bindNatives(ScriptRuntime* record) {
    ScriptImage img;
    if (!scriptImageOf(record, &img)) return;
    for (int32_t i = 0; i < img.numNatives; ++i) {
        if (scriptStubAddress(img, img.natives, i) != 0) continue;
        ScriptNativeHandler handler = findScriptNative(scriptStubName(img, img.natives, i));
        if (!handler) continue;
        uint8_t* field = scriptStubField(img, img.natives, i);
        const PointerHandle h =
            registerField(field, reinterpret_cast<const void*>(handler), HandleKind::ScriptNative);
        keepBound(field, h, HandleKind::ScriptNative);
    }
}

} // namespace

void bindLevelScript(ScriptRuntime* record, size_t entrySize) {
    if (record != bound.record) releaseBound();
    currentScript = record;
    for (int i = 0; i < scriptThreadCount; ++i) clearSlots(scriptThreads[i]);
    scriptThreadCount = 0;
    scriptOwnsCamera = 0;
    if (!record) return;
    if (entrySize < kScriptRecordSize) {
        currentScript = nullptr;
        return;
    }
    if (scriptInit(record, reinterpret_cast<uint8_t*>(record) + kScriptRecordSize,
                   entrySize - kScriptRecordSize) != ScriptOk)
        return;
    bound.record = record;
    keepBound(scriptField(record->base), record->base, HandleKind::ScriptImage);
    keepBound(scriptField(record->callback), record->callback, HandleKind::ScriptCallback);
    keepBound(scriptField(record->debug), record->debug, HandleKind::ScriptCallback);
    bindNatives(record);
}

size_t boundLevelScriptFields() { return bound.fields.size(); }

void bindLevelScriptFromLump(uint8_t* lump) {
    const LumpEntry entry = lump ? findLumpEntry(lump, "script.scr") : LumpEntry();
    if (!entry || entry.size() <= 0) {
        bindLevelScript(nullptr, 0);
        return;
    }
    uint8_t* data = entry.data();
    // The record is the machine's working memory and is used in place.
    const bool aligned = reinterpret_cast<uintptr_t>(data) % alignof(ScriptRuntime) == 0;
    KOT_ASSERT_TEXT(aligned, "script.scr entry is not cell-aligned");
    if (!aligned) {
        bindLevelScript(nullptr, 0);
        return;
    }
    bindLevelScript(reinterpret_cast<ScriptRuntime*>(data), size_t(entry.size()));
}

bool startScriptThread(const char* action) {
    if (!action || scriptThreadCount >= kScriptThreadCapacity) return false;
    const size_t len = std::strlen(action);
    if (len >= kScriptThreadNameBytes) return false;
    ScriptThread& t = scriptThreads[scriptThreadCount];
    std::memcpy(t.name, action, len + 1);
    t.state = -1;
    t.changed = 1;
    t.timer = 0;
    clearSlots(t);
    ++scriptThreadCount;
    return true;
}

void scriptDemon() {
    int32_t i = 0;
    while (i < scriptThreadCount) {
        currentThreadIndex = i;
        // The name is copied: the run may start threads or end this one's neighbours.
        char action[kScriptThreadNameBytes];
        std::memcpy(action, scriptThreads[i].name, sizeof action);
        const int32_t r = runActionString(currentScript, action, 0, nullptr);
        if (i >= scriptThreadCount) break;  // a binding emptied the table meanwhile
        if (r == -1) {
            for (int32_t k = i; k + 1 < scriptThreadCount; ++k)
                moveThread(scriptThreads[k], scriptThreads[k + 1]);
            --scriptThreadCount;
            clearSlots(scriptThreads[scriptThreadCount]);
            // The thread that moved into place i runs in the next pass.
        } else {
            ScriptThread& t = scriptThreads[i];
            t.changed = r != t.state ? 1 : 0;
            t.state = r;
            ++t.timer;
        }
        ++i;
    }
}

int32_t runActionNow(const char* action) {
    currentThreadIndex = -1;
    return runActionString(currentScript, action, 0, nullptr);
}

ScriptThread* currentScriptThread() {
    if (currentThreadIndex < 0 || currentThreadIndex >= scriptThreadCount) return nullptr;
    return &scriptThreads[currentThreadIndex];
}

void fillScriptSlot(ScriptThread& thread, int slot, GameObject* object) {
    if (slot < 0 || slot >= kScriptThreadSlots || !object) return;
    thread.slots[slot].set(object);
    thread.filled[slot] = 1;
}
