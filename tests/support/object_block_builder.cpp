/*
 * Assembles object blocks as raw bytes for tests. Records are queued through the chained setters,
 * and build lays out an 8-byte header, then each record, then a trailing area of NUL-terminated
 * strings, and finally corrupts one field if a fault is set. Every string is interned before any
 * record is written, so each name, parameter and state-embedded offset is known in advance;
 * offsets count from the start of the string area. The free helpers produce the saved-state
 * layouts of single object kinds, and records whose state names strings through stateStrings for
 * build to patch in. build refills starts_ on each call, so recordStarts reflects only the latest
 * build.
 */
#include "tests/support/object_block_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

ObjectBlockBuilder& ObjectBlockBuilder::record(ObjectBlockRecord r) {
    records_.push_back(std::move(r));
    return *this;
}
ObjectBlockBuilder& ObjectBlockBuilder::withState(bool on) {
    state_ = on;
    return *this;
}
ObjectBlockBuilder& ObjectBlockBuilder::shareStrings(bool on) {
    share_ = on;
    return *this;
}
// recordIndex counts records in the order record was called. CountBeyondData, StringAreaOutside
// and UnterminatedString ignore it.
ObjectBlockBuilder& ObjectBlockBuilder::fault(ObjectBlockFault f, int recordIndex) {
    fault_ = f;
    faultRecord_ = recordIndex;
    return *this;
}

std::vector<uint8_t> ObjectBlockBuilder::build() const {
    // The string area first, so the records know their offsets.
    std::string area;
    std::vector<std::pair<std::string, int32_t>> stored;
    // Returns -1 for a missing string. With sharing on, an equal string already stored reuses its
    // offset; otherwise each use appends a fresh copy.
    auto intern = [&](const std::optional<std::string>& s) -> int32_t {
        if (!s) return -1;
        if (share_)
            for (auto& [text, at] : stored)
                if (text == *s) return at;
        // The offset is the area length before appending. For example, "NPC" stored at 0 takes
        // four bytes with its NUL, so the next new string lands at 4.
        const int32_t at = int32_t(area.size());
        area += *s;
        area.push_back('\0');
        stored.emplace_back(*s, at);
        return at;
    };
    struct Laid {
        int32_t name;
        std::vector<int32_t> params;
        std::vector<uint8_t> state;
    };
    std::vector<Laid> laid;
    for (const ObjectBlockRecord& r : records_) {
        Laid l{intern(r.className), {}, r.state};
        for (const auto& p : r.params) l.params.push_back(intern(p));
        for (const auto& s : r.stateStrings) {
            const uint32_t at = uint32_t(intern(s.text));
            // The string is still interned when its slot does not fit. For example, a 10-byte
            // state with at 8 keeps its original bytes there.
            if (s.at + 4 > l.state.size()) continue;
            // Writes the offset little-endian, low byte first.
            for (int k = 0; k < 4; ++k) l.state[s.at + size_t(k)] = uint8_t(at >> (8 * k));
        }
        laid.push_back(std::move(l));
    }

    ByteWriter w;
    // Header: int16 record count, uint16 flags with bit 0 for state, and the string area offset.
    // That offset is written as 0 here and patched at byte 4 once the records' total size is
    // known.
    w.i16(int16_t(records_.size())).u16(state_ ? 1 : 0).i32(0);
    starts_.clear();
    std::vector<size_t> lengthAt;
    for (size_t i = 0; i < records_.size(); ++i) {
        const ObjectBlockRecord& r = records_[i];
        const size_t start = w.size();
        starts_.push_back(start);
        w.i32(laid[i].name);
        // Each length field sits at start + 4, after the int32 name offset; it is remembered so it
        // can be patched once the record's end is known.
        lengthAt.push_back(w.size());
        w.i16(0).i16(r.heading).f32(r.x).f32(r.y).f32(r.z);
        for (int32_t off : laid[i].params) w.i32(off);
        // The zero entry closes the parameter list, so a record's fixed part is 24 + 4n bytes,
        // with the first parameter at start + 20.
        w.i32(0);
        // Example: a record starting at 8 with one parameter ends its list at 36. The state goes
        // at (8 + 24 + 8 + 7) / 8 * 8 = 40, after four zero bytes of padding.
        if (state_) {
            // State at the first multiple of 8 at or after start + 24 + 8n.
            const size_t stateAt = (start + 24 + 8 * r.params.size() + 7) / 8 * 8;
            while (w.size() < stateAt) w.u8(0);
            w.bytes(laid[i].state);
        }
        w.alignTo(4);
        // The length runs from the name offset through the state and the alignment padding, so the
        // next record starts right after it.
        w.patchU16(lengthAt.back(), uint16_t(w.size() - start));
    }
    const size_t areaAt = w.size();
    w.patchU32(4, uint32_t(areaAt));
    std::string text = area;
    // Only the final NUL is dropped, so every offset stays valid. An empty area is written
    // unchanged.
    if (fault_ == ObjectBlockFault::UnterminatedString && !text.empty()) text.pop_back();
    w.text(text);

    // A negative faultRecord_ converts to a huge size_t, so haveRecord is false and the per-record
    // faults are skipped.
    const size_t k = size_t(faultRecord_);
    const bool haveRecord = k < records_.size();
    switch (fault_) {
    case ObjectBlockFault::RecordLengthZero:
        if (haveRecord) w.patchU16(lengthAt[k], 0);
        break;
    case ObjectBlockFault::RecordLengthNegative:
        // -8 is stored as the bit pattern 0xFFF8 in the unsigned field.
        if (haveRecord) w.patchU16(lengthAt[k], uint16_t(int16_t(-8)));
        break;
    case ObjectBlockFault::RecordLengthPastEnd:
        // The length then ends four bytes past the whole block, string area included.
        if (haveRecord) w.patchU16(lengthAt[k], uint16_t(w.size() - starts_[k] + 4));
        break;
    case ObjectBlockFault::CountBeyondData:
        w.patchU16(0, uint16_t(records_.size() + 3));
        break;
    case ObjectBlockFault::StringAreaOutside:
        w.patchU32(4, uint32_t(w.size() + 16));
        break;
    case ObjectBlockFault::NameOffsetOutside:
        // Measured from the string area, ten bytes beyond its length.
        if (haveRecord) w.patchU32(starts_[k], uint32_t(area.size() + 10));
        break;
    case ObjectBlockFault::ParamOffsetOutside:
        // Needs at least one parameter, since start + 20 is the first parameter slot.
        if (haveRecord && !records_[k].params.empty())
            w.patchU32(starts_[k] + 20, uint32_t(area.size() + 1));
        break;
    case ObjectBlockFault::ListPastRecord:
        // Example: with two parameters the length becomes 28, so the record ends where its closing
        // zero entry begins.
        if (haveRecord) w.patchU16(lengthAt[k], uint16_t(24 + 4 * records_[k].params.size() - 4));
        break;
    default:
        break;
    }
    return w.take();
}

std::vector<uint8_t> creatureStateBytes(uint32_t variantBits, uint8_t mode, int16_t hitPoints,
                                        int32_t rawOffset) {
    ByteWriter w;
    w.u32(variantBits).u8(mode).u8(0).i16(hitPoints);
    // The corpse's death-animation offset occupies bytes 8 to 11; creatureRecord patches that
    // slot.
    if (hitPoints <= 0) w.i32(rawOffset);
    return w.take();
}

ObjectBlockRecord creatureRecord(const std::string& className, float x, float y,
                                 uint32_t variantBits, uint8_t mode, int16_t hitPoints,
                                 std::optional<std::string> deathClip) {
    ObjectBlockRecord r;
    r.className = className;
    r.x = x;
    r.y = y;
    r.state = creatureStateBytes(variantBits, mode, hitPoints);
    // The clip is kept only for a corpse, because living creatures' state has no byte 8 to hold
    // its offset.
    if (deathClip && hitPoints <= 0) r.stateStrings.push_back({8, *deathClip});
    return r;
}

std::vector<uint8_t> npcStateBytes(const int32_t (&offsets)[4], int32_t kind, float speed) {
    ByteWriter w;
    for (int32_t offset : offsets) w.i32(offset);
    w.i32(kind).f32(speed);
    return w.take();
}

ObjectBlockRecord npcRecord(float x, float y, const std::vector<std::optional<std::string>>& names,
                            int32_t kind, float speed, std::vector<std::optional<std::string>> params) {
    ObjectBlockRecord r;
    r.className = "NPC";
    r.x = x;
    r.y = y;
    r.params = std::move(params);
    r.state = npcStateBytes({-1, -1, -1, -1}, kind, speed);
    // At most four names are used; name i goes to the offset slot at byte 4 * i.
    for (size_t i = 0; i < names.size() && i < 4; ++i)
        if (names[i]) r.stateStrings.push_back({4 * i, *names[i]});
    return r;
}

std::vector<uint8_t> triggerStateBytes(int32_t countdown, uint8_t inside) {
    ByteWriter w;
    w.i32(countdown).u8(inside);
    return w.take();
}

std::vector<uint8_t> chestStateBytes(uint32_t partMask, int16_t gold, uint8_t trapped,
                                     uint8_t kind, int32_t opened) {
    ByteWriter w;
    w.u32(partMask).i16(gold).u8(trapped).u8(kind).i32(opened);
    return w.take();
}

std::vector<uint8_t> doorSwingStateBytes(int16_t angle, int16_t direction, float speed) {
    ByteWriter w;
    w.i16(angle).i16(direction).f32(speed);
    return w.take();
}

std::vector<uint8_t> oneByteStateBytes(uint8_t value) {
    ByteWriter w;
    w.u8(value);
    return w.take();
}

std::vector<uint8_t> rollDoorStateBytes(int32_t opened, int32_t partIndex, float speed,
                                        int32_t counter) {
    ByteWriter w;
    w.i32(opened).i32(partIndex).f32(speed).i32(counter);
    return w.take();
}

std::vector<uint8_t> leverStateBytes(float travel, uint32_t flags, int8_t direction,
                                     uint8_t scheduled) {
    ByteWriter w;
    w.f32(travel).u32(flags).u8(uint8_t(direction)).u8(scheduled);
    return w.take();
}

std::vector<uint8_t> int32StateBytes(int32_t value) {
    ByteWriter w;
    w.i32(value);
    return w.take();
}

std::vector<uint8_t> propStateBytes(int bitNumber, uint32_t lowMask, int8_t qx, int8_t qy,
                                    int8_t qz, int16_t qw, int16_t x, int16_t y, int16_t z) {
    ByteWriter w;
    w.i32(-1).i32(-1).i32(-1);
    // The single-part form is 24 bytes, with bitNumber truncated to one byte. The multi-part form
    // writes the -1 marker, the mask and a zero byte, and is 32 bytes.
    if (bitNumber >= 0)
        w.u8(uint8_t(bitNumber));
    else
        w.i32(-1).u32(lowMask).u8(0);
    w.i8(qx).i8(qy).i8(qz).i16(qw).i16(x).i16(y).i16(z);
    return w.take();
}

std::vector<uint8_t> itemPropStateBytes(int32_t type, int16_t count, uint64_t modifiers,
                                        const std::vector<uint8_t>& propRecord) {
    ByteWriter w;
    // The item part is 16 bytes: type 4, count 2, two zero bytes, modifiers 8; the prop record
    // follows it.
    w.i32(type).i16(count).u8(0).u8(0).u64(modifiers).bytes(propRecord);
    return w.take();
}

namespace {

ObjectBlockRecord placed(const char* className, float x, float y) {
    ObjectBlockRecord r;
    r.className = className;
    r.x = x;
    r.y = y;
    return r;
}

} // namespace

ObjectBlockRecord containerRecord(float x, float y, const std::string& lump,
                                  const std::string& model, const std::string& texture,
                                  std::optional<std::string> brokenModel,
                                  std::optional<std::string> brokenTexture, int16_t radius,
                                  int16_t height, uint32_t kind) {
    ObjectBlockRecord r = placed("Container", x, y);
    ByteWriter w;
    // Five -1 name slots at bytes 0 to 16 come before radius, height and kind.
    w.i32(-1).i32(-1).i32(-1).i32(-1).i32(-1).i16(radius).i16(height).u32(kind);
    r.state = w.take();
    r.stateStrings = {{0, lump}, {4, model}, {8, texture}};
    // An absent broken model or texture leaves its slot at -1.
    if (brokenModel) r.stateStrings.push_back({12, *brokenModel});
    if (brokenTexture) r.stateStrings.push_back({16, *brokenTexture});
    return r;
}

ObjectBlockRecord cosmeticPropRecord(float x, float y, const std::string& lump,
                                     const std::string& model, const std::string& texture,
                                     uint32_t flags, int16_t height, int16_t radius) {
    ObjectBlockRecord r = placed("CosmeticProp", x, y);
    ByteWriter w;
    // Three name slots at bytes 0, 4 and 8, then flags at byte 12.
    w.i32(-1).i32(-1).i32(-1).u32(flags).i16(height).i16(radius);
    r.state = w.take();
    r.stateStrings = {{0, lump}, {4, model}, {8, texture}};
    return r;
}

ObjectBlockRecord cosmeticPropAnimRecord(float x, float y, const std::string& lump,
                                         const std::string& model, const std::string& texture,
                                         const std::string& clip, uint32_t flags, uint32_t kind,
                                         int32_t partMask, int16_t height, int16_t radius) {
    ObjectBlockRecord r = placed("CosmeticPropAnim", x, y);
    ByteWriter w;
    // Four name slots, the clip's at byte 12, precede flags, kind, part mask, height and radius.
    w.i32(-1).i32(-1).i32(-1).i32(-1).u32(flags).u32(kind).i32(partMask).i16(height).i16(radius);
    r.state = w.take();
    r.stateStrings = {{0, lump}, {4, model}, {8, texture}, {12, clip}};
    return r;
}

} // namespace testsupport
