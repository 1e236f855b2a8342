#pragma once
// "krux.sav" images written field by field at their documented offsets, apart from the game's
// writer: the header (summary, camera, one or two hero entries, game variables) and the
// level-state block (directory rows and slots with object blocks, decals and explored cells),
// both checksummed. Damage switches break one checked field each and checksum the result
// again, so only the field check can catch them; the size switches cut or lengthen the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

namespace SaveFileOffsets {
constexpr size_t kHeaderSize = 35068, kBlockSize = 202448, kFileSize = kHeaderSize + kBlockSize;
constexpr size_t headerLanes = 0, blockLanes = 20, levelName = 44, playSeconds = 56,
                 recordSize = 60, heroCount = 62, gameMode = 64, automapMode = 68, cameraFocus = 72,
                 cameraPitch = 84, cameraYaw = 86, heroCountAgain = 88, heroes = 92,
                 entrySize = 14590, entryRecord = 14, recordClass = 80, directoryRows = 21,
                 directoryRowSize = 16, directorySize = 336;
} // namespace SaveFileOffsets

struct SaveHeroImage {
    uint16_t heading = 0;
    float x = 0, y = 0, z = 0;
    std::vector<uint8_t> record; // 14,576 bytes (PlayerRecordBuilder)
};

struct SaveDecalImage {
    int16_t x = 0, y = 0, z = 0;
    uint16_t length = 0;
    uint16_t angle = 0;
    int8_t kind = 0;
};

struct SaveSlotImage {
    std::string level;
    int32_t slotSize = 0;         // the act table's slot size of the level
    std::vector<uint8_t> objects; // an object block (ObjectBlockBuilder)
    std::vector<SaveDecalImage> decals;
    std::vector<uint8_t> explored; // up to 1,089 bytes
};

enum class SaveDamage {
    None,
    OneByteShort,
    OneByteLong,
    HeaderChecksum, // a header byte changed after checksumming
    BlockChecksum,  // a block byte changed after checksumming
    RecordSize,
    HeroCountZero,
    HeroCountThree,
    HeroCountsDiffer,
    GameMode,
    AutomapMode,
    PlaySeconds,
    LevelNameUnterminated,
    LevelNameRefused,
    CameraNotFinite,
    HeroPositionNotFinite,
    HeroClass,
    HeroRecordRefused,
    VariableNameUnterminated,
    VariableListUnended,
    DirectoryUnterminated,
    DirectoryUnknownLevel,
    DirectoryRepeated,
    DirectoryOtherAct,
    DirectorySlotSize,
    SlotLengthSmall,
    SlotLengthUnaligned,
    DecalLength,
    SlotOverflow,
    DecalKind,
};
// Every switch but None, with its name.
std::vector<std::pair<std::string, SaveDamage>> saveDamages();
// The switches a save list catches (the summary and the hero classes); the rest only a load.
bool damageSeenBySummary(SaveDamage damage);

struct SaveFileImage {
    std::string level = "town";
    int32_t playSeconds = 0;
    uint8_t gameMode = 1;
    int32_t automapMode = 0;
    float camera[3] = {0, 0, 0};
    uint16_t pitch = 10000, yaw = 0xE000;
    std::vector<SaveHeroImage> heroes;
    std::vector<std::pair<std::string, int32_t>> variables;
    std::vector<SaveSlotImage> slots;
    SaveDamage damage = SaveDamage::None;
};

// The file. Damage switches that need a slot, a decal or a second row add what they need.
std::vector<uint8_t> buildSaveFile(const SaveFileImage& image);
// A plain save: the level, one class-0 hero (the new-game record) at (100, 200, 0) and one
// slot of the level holding an empty object block.
SaveFileImage sampleSaveImage(const std::string& level = "town", int heroes = 1);
// Writes the header's lane checksum over an image of at least the header's size, and the
// block's too over a whole file, as a save would (fuzzing gets past both checksums with it).
void writeSaveChecksums(uint8_t* image, size_t size);
// Where the game variables start for a hero count (after the entries, aligned to 4).
size_t saveVariablesAt(int heroes);

} // namespace testsupport
