// Reading an object block: every count, length and offset is checked against the block.
#include "objects/object_block.h"

#include "kot/system/assert.h"
#include "kot/system/bytes.h"
#include "engine/math/finite.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"

#include <cstring>

// Each loaded object's parameter list is carved from `slots` at `nextFree`: n string pointers plus
// a null end, so `nextFree` grows by n + 1 per object and is not reset here.
ObjectParamPool objectParamPool = {};
CharacterLightSettings characterLight = {};
void (*setSceneLightHook)(Vec3*, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) = nullptr;
const char* blockStringBase = nullptr;
int32_t blockStringSize = 0;

void resetCharacterLight() {
    // loadObjectBlock resets this first and hands it to the light hook last, so the hook sees
    // whatever the created objects set in between.
    characterLight = {{32, 32, 32}, {68, 68, 68}, {0.0f, -1.0f, 1.0f}};
}

// Returns text only when the offset lies inside the string area and a 0 byte follows before its
// end; with a 10-byte area, offset 7 searches bytes 7 to 9 only.
const char* blockString(int32_t offset) {
    if (!blockStringBase || offset < 0 || offset >= blockStringSize) return nullptr;
    const char* text = blockStringBase + offset;
    if (!std::memchr(text, 0, size_t(blockStringSize - offset))) return nullptr;
    return text;
}

namespace {

void report(const char* what) { KOT::assertFailed(what, __FILE__, __LINE__, nullptr); }

void applyCharacterLight() {
    if (!setSceneLightHook) return;
    const CharacterLightSettings& s = characterLight;
    Vec3 direction = s.direction;
    // Clamps each colour channel to a byte: 300 becomes 255 and -5 becomes 0.
    auto byte = [](int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    setSceneLightHook(&direction, byte(s.directional[0]), byte(s.directional[1]),
                      byte(s.directional[2]), byte(s.ambient[0]), byte(s.ambient[1]),
                      byte(s.ambient[2]));
}

// Rounds v up to a multiple of a; alignUp(13, 8) is 16, alignUp(16, 8) stays 16.
size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

} // namespace

int loadObjectBlock(uint8_t* block, size_t size) {
    return loadObjectBlock(levelObjectClasses(), block, size);
}

// Returns -1 for a bad header or string area, otherwise the number of records stepped over. A bad
// record stops the walk but keeps the count so far. Records skipped for a position or a full pool
// still count.
int loadObjectBlock(const ObjectClassRegistry& registry, uint8_t* block, size_t size) {
    resetCharacterLight();
    blockStringBase = nullptr;
    blockStringSize = 0;
    int read = 0;
    // The upper limit keeps the string area size, taken from this size, within int32_t.
    if (!block || size < size_t(kObjectBlockHeaderSize) || size > size_t(INT32_MAX)) {
        report("object block: header cut short");
        read = -1;
    } else {
        // The count is signed, so a value of 0x8000 or more gives no records.
        const int count = int16_t(KOT::loadU16LE(block));
        const uint16_t flags = KOT::loadU16LE(block + 2);
        const int32_t stringOffset = int32_t(KOT::loadU32LE(block + 4));
        const bool hasState = flags & kBlockHasState;
        if (count > 0 && (stringOffset < kObjectBlockHeaderSize || size_t(stringOffset) > size)) {
            report("object block: string area outside the block");
            read = -1;
        } else {
            // The read mark is stored into the caller's block before any record is checked, so it
            // is set even when a later record fails.
            KOT::storeU16LE(block + 2, uint16_t(flags | kBlockRead));
            if (count > 0) {
                blockStringBase = reinterpret_cast<const char*>(block + stringOffset);
                blockStringSize = int32_t(size - size_t(stringOffset));
            }
            bool poolReported = false;
            size_t at = kObjectBlockHeaderSize;
            for (int i = 0; i < count; ++i) {
                if (at + kRecordFixedSize > size) {
                    report("object block: more records than data");
                    break;
                }
                const uint8_t* r = block + at;
                const int length = int16_t(KOT::loadU16LE(r + 4));
                if (length < kRecordFixedSize || at + size_t(length) > size) {
                    report("object block: record length outside the block");
                    break;
                }
                // The offset list ends with a 0 inside the record.
                int n = 0;
                bool ended = false;
                // Parameter offsets start at byte 20, and n counts the entries before the first 0.
                // A 32-byte record looks at bytes 20, 24 and 28.
                for (size_t p = 20; p + 4 <= size_t(length); p += 4, ++n) {
                    if (KOT::loadU32LE(r + p) == 0) {
                        ended = true;
                        break;
                    }
                }
                if (!ended) {
                    report("object block: parameter list runs past its record");
                    break;
                }
                const int32_t nameOffset = int32_t(KOT::loadU32LE(r));
                const char* name = nameOffset < 0 ? nullptr : blockString(nameOffset);
                // A negative offset means "no string" and is accepted; any other offset must
                // resolve to terminated text.
                bool stringsOk = nameOffset < 0 || name;
                for (int k = 0; k < n && stringsOk; ++k) {
                    const int32_t off = int32_t(KOT::loadU32LE(r + 20 + 4 * k));
                    stringsOk = off < 0 || blockString(off);
                }
                // The saved state follows the fixed part and 8 bytes per parameter, rounded up to
                // 8 from the block start.
                const size_t stateAt = alignUp(at + kRecordFixedSize + 8 * size_t(n), 8);
                if (!stringsOk) {
                    report("object block: string offset outside the string area");
                    break;
                }
                if (hasState && stateAt > at + size_t(length)) {
                    report("object block: saved state outside its record");
                    break;
                }
                const Vec3 position = {KOT::loadF32LE(r + 8), KOT::loadF32LE(r + 12),
                                       KOT::loadF32LE(r + 16)};
                if (!isFinite(position)) {
                    // Only this object is lost: the layout around it is sound, so the block
                    // reads on.
                    report("object block: position not finite");
                } else if (objectParamPool.nextFree < 0 ||
                           objectParamPool.nextFree + n + 1 > kParamPoolSlots) {
                    if (!poolReported) report("object block: parameter pool full");
                    poolReported = true;
                } else {
                    const char** list = objectParamPool.slots + objectParamPool.nextFree;
                    for (int k = 0; k < n; ++k)
                        list[k] = blockString(int32_t(KOT::loadU32LE(r + 20 + 4 * k)));
                    list[n] = nullptr;
                    objectParamPool.nextFree += n + 1;
                    const int16_t heading = int16_t(KOT::loadU16LE(r + 6));
                    GameObject* object =
                        name ? createObjectByClass(registry, name, position, heading, list)
                             : nullptr;
                    if (object && hasState)
                        object->restoreState(block + stateAt, at + size_t(length) - stateAt);
                }
                // The walk advances by the record's own length even when no object was made, so
                // later records stay in step.
                at += size_t(length);
                ++read;
            }
        }
    }
    // Both steps run on every path, failed headers included.
    flushKillList();
    applyCharacterLight();
    return read;
}
