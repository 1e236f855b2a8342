#pragma once
// Builds object blocks (level "objects.ob" entries and saved object state) byte by byte,
// apart from the game's writer, with switches for the faults a reader must survive.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ObjectBlockRecord {
    std::optional<std::string> className;  // none: a negative name offset
    int16_t heading = 0;
    float x = 0, y = 0, z = 0;
    // Parameter strings; std::nullopt is an empty entry (a negative offset).
    std::vector<std::optional<std::string>> params;
    std::vector<uint8_t> state;  // written only when the block carries state
    // Strings the saved state names: each is stored in the string area and its offset
    // written (int32) at that byte of `state` (ignored where the state is too short).
    struct StateString {
        size_t at;
        std::string text;
    };
    std::vector<StateString> stateStrings;
};

// A creature's saved state: uint32 variant bits, the mode byte, 0, int16 hit points, and for a
// corpse (hit points 0 or below) the int32 offset of its death animation's name (-1: none).
// creatureRecord names it through the string area (record.stateStrings); creatureStateBytes
// writes `rawOffset` as it is (bad offsets).
std::vector<uint8_t> creatureStateBytes(uint32_t variantBits, uint8_t mode, int16_t hitPoints,
                                        int32_t rawOffset = -1);
ObjectBlockRecord creatureRecord(const std::string& className, float x, float y,
                                 uint32_t variantBits, uint8_t mode, int16_t hitPoints,
                                 std::optional<std::string> deathClip = std::nullopt);

// A talking character's 24-byte state: four int32 name offsets (lump, model, texture, idle
// clip), the int32 low-detail kind and the float speed. npcRecord writes the class "NPC"
// (the name every character is saved under) with its names through the string area; a
// missing name keeps the raw offset -1. npcStateBytes writes offsets as given (bad ones).
std::vector<uint8_t> npcStateBytes(const int32_t (&offsets)[4], int32_t kind, float speed);
ObjectBlockRecord npcRecord(float x, float y, const std::vector<std::optional<std::string>>& names,
                            int32_t kind, float speed,
                            std::vector<std::optional<std::string>> params = {});

// Level props' saved states, laid out from their record tables; names go through the string
// area (record.stateStrings). Raw byte forms take the fields as they are, for damaged states.
std::vector<uint8_t> triggerStateBytes(int32_t countdown, uint8_t inside);
std::vector<uint8_t> chestStateBytes(uint32_t partMask, int16_t gold, uint8_t trapped,
                                     uint8_t kind, int32_t opened);
// A prop's record: the single-part layout for bitNumber 0..255 (64 and up are damaged), the
// multi-part layout (marker -1) with the low mask word when bitNumber is negative. The
// quaternion is given scaled (x, y, z by 127, w by 10000); the three name offsets are -1.
std::vector<uint8_t> propStateBytes(int bitNumber, uint32_t lowMask, int8_t qx, int8_t qy,
                                    int8_t qz, int16_t qw, int16_t x, int16_t y, int16_t z);
// An item prop: the 16-byte item (type, count, two zero bytes, modifiers) and a prop record.
std::vector<uint8_t> itemPropStateBytes(int32_t type, int16_t count, uint64_t modifiers,
                                        const std::vector<uint8_t>& propRecord);
// The placed level props' saved states, laid out from their record tables (fields as given,
// hostile values included).
std::vector<uint8_t> doorSwingStateBytes(int16_t angle, int16_t direction, float speed);
// DoorSecret, VineDoor and FloorSwitch: one byte (opened or pressed).
std::vector<uint8_t> oneByteStateBytes(uint8_t value);
std::vector<uint8_t> rollDoorStateBytes(int32_t opened, int32_t partIndex, float speed,
                                        int32_t counter);
std::vector<uint8_t> leverStateBytes(float travel, uint32_t flags, int8_t direction,
                                     uint8_t scheduled);
// Counter (the count) and FallPlatform (the maze flag): one int32.
std::vector<uint8_t> int32StateBytes(int32_t value);
ObjectBlockRecord containerRecord(float x, float y, const std::string& lump,
                                  const std::string& model, const std::string& texture,
                                  std::optional<std::string> brokenModel,
                                  std::optional<std::string> brokenTexture, int16_t radius,
                                  int16_t height, uint32_t kind);
ObjectBlockRecord cosmeticPropRecord(float x, float y, const std::string& lump,
                                     const std::string& model, const std::string& texture,
                                     uint32_t flags, int16_t height, int16_t radius);
ObjectBlockRecord cosmeticPropAnimRecord(float x, float y, const std::string& lump,
                                         const std::string& model, const std::string& texture,
                                         const std::string& clip, uint32_t flags, uint32_t kind,
                                         int32_t partMask, int16_t height, int16_t radius);

enum class ObjectBlockFault {
    None,
    RecordLengthZero,      // the faulty record's length field is 0
    RecordLengthNegative,  // ... is negative
    RecordLengthPastEnd,   // ... reaches past the block
    CountBeyondData,       // the header counts three records more than there are
    StringAreaOutside,     // the string area offset lies past the block
    NameOffsetOutside,     // the faulty record's name offset lies past the string area
    ParamOffsetOutside,    // its first parameter offset lies past the string area
    UnterminatedString,    // the last string of the area has no NUL
    ListPastRecord,        // the faulty record's length ends inside its offset list
};

class ObjectBlockBuilder {
public:
    ObjectBlockBuilder& record(ObjectBlockRecord r);
    // Header bit 0: every record carries saved state.
    ObjectBlockBuilder& withState(bool on = true);
    // Equal strings stored once (the default) or once per use.
    ObjectBlockBuilder& shareStrings(bool on);
    ObjectBlockBuilder& fault(ObjectBlockFault f, int recordIndex = 0);

    std::vector<uint8_t> build() const;
    // Offsets of each record from the block start, as the last build laid them out.
    const std::vector<size_t>& recordStarts() const { return starts_; }

private:
    std::vector<ObjectBlockRecord> records_;
    bool state_ = false;
    bool share_ = true;
    ObjectBlockFault fault_ = ObjectBlockFault::None;
    int faultRecord_ = 0;
    mutable std::vector<size_t> starts_;
};

} // namespace testsupport
