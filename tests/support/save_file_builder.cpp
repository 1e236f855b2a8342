/*
 * Assembles whole save-file images byte by byte for tests, apart from the game's own writer.
 * buildSaveFile first lets prepared add any slot, decal, row or variable that a damage switch
 * needs. It then writes the header fields, hero entries and variable rows, followed by the
 * directory rows and each slot's bytes from slotBytes, into a zeroed file of the full size. Next
 * it breaks the chosen field and writes both lane checksums with writeSaveChecksums. Last it
 * applies the switches that must outlast the checksums: a flipped checksummed byte, or a file one
 * byte short or long.
 */
#include "tests/support/save_file_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/player_record_builder.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace testsupport {

namespace {

namespace O = SaveFileOffsets;

// Each game variable row is a 32-byte zero-padded name followed by a 4-byte value.
constexpr size_t kVariableSize = 36;
// Explored cells are zero-padded, or cut, to this many bytes in every slot.
constexpr size_t kExploredArea = 1104;

// The put helpers write little-endian at a fixed offset; at() throws std::out_of_range rather than
// write past the vector's end.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}
void putF32(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(b, at, bits);
}
// Writes s into a field of exactly that many bytes and zero-fills the rest; a string as long as
// the field or longer leaves no zero byte, which the unterminated-name switches rely on.
void putText(std::vector<uint8_t>& b, size_t at, const std::string& s, size_t field) {
    for (size_t i = 0; i < field; ++i)
        b.at(at + i) = i < s.size() ? uint8_t(s[i]) : 0;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}

// Levels grouped here as act 0; DirectoryOtherAct uses this to pick a second slot from the other
// group.
bool isAct0(const std::string& level) {
    for (const char* name : {"town", "tavern", "cellar1", "sewer1", "sewer2", "crypt1", "crypt2",
                             "thieves1", "thieves2", "thieves3", "bthrone"})
        if (level == name) return true;
    return false;
}

// Lays out one slot as two length-prefixed sections and then the explored cells: each section
// starts with its length and four zero bytes, and the length counts only what follows them. The
// object block comes first; the decal section holds a count, four zero bytes and 12 bytes per
// decal, so one decal gives a length of 8 + 12 = 20.
std::vector<uint8_t> slotBytes(const SaveSlotImage& s) {
    ByteWriter w;
    w.i32(int32_t(s.objects.size())).zeros(4).bytes(s.objects);
    w.i32(int32_t(8 + 12 * s.decals.size())).zeros(4).i32(int32_t(s.decals.size())).zeros(4);
    for (const SaveDecalImage& d : s.decals)
        w.i16(d.x).i16(d.y).i16(d.z).u16(d.length).u16(d.angle).i8(d.kind).u8(0);
    std::vector<uint8_t> cells = s.explored;
    cells.resize(kExploredArea, 0);
    w.bytes(cells);
    std::vector<uint8_t> bytes = w.take();
    // Pads up to the row's slot size; a slot that is already longer is returned whole and is
    // clipped only by the file's end where it is copied.
    if (bytes.size() < size_t(s.slotSize)) bytes.resize(size_t(s.slotSize), 0);
    return bytes;
}

// Adds what a switch needs to act on.
SaveFileImage prepared(SaveFileImage image) {
    using D = SaveDamage;
    const D d = image.damage;
    // Relies on the enum's order: every switch from DirectoryUnterminated on works on slot 0, so
    // an image without slots gets a town slot of 9088 bytes.
    const bool needsSlot = d >= D::DirectoryUnterminated;
    if (needsSlot && image.slots.empty())
        image.slots.push_back({"town", 9088, ObjectBlockBuilder().withState().build(), {}, {}});
    // DecalKind overwrites the first decal's kind, so slot 0 needs at least one decal.
    if (d == D::DecalKind && image.slots[0].decals.empty())
        image.slots[0].decals.push_back({10, 20, 0, 48, 0, 3});
    // A copy of row 0, so the same level appears twice in the directory.
    if (d == D::DirectoryRepeated) image.slots.push_back(image.slots[0]);
    // The second row names a level from the other group: a first slot in the act 0 group gets
    // windwalk (9600), and any other gets town (9088).
    if (d == D::DirectoryOtherAct) {
        const bool act0 = isAct0(image.slots[0].level);
        image.slots.push_back({act0 ? "windwalk" : "town",
                               act0 ? 9600 : 9088,
                               ObjectBlockBuilder().withState().build(),
                               {},
                               {}});
    }
    // Both variable switches write over the variable rows, so at least one variable is made
    // present.
    if ((d == D::VariableNameUnterminated || d == D::VariableListUnended) &&
        image.variables.empty())
        image.variables.push_back({"orbDestroyed", 1});
    return image;
}

} // namespace

size_t saveVariablesAt(int heroes) {
    // Rounds the end of the hero entries up to a multiple of 4: one hero ends at 92 + 14590 =
    // 14682, so variables start at 14684; two heroes end at 29272, which is already aligned.
    return (O::heroes + O::entrySize * size_t(heroes) + 3) / 4 * 4;
}

std::vector<std::pair<std::string, SaveDamage>> saveDamages() {
    using D = SaveDamage;
    return {
        {"oneByteShort", D::OneByteShort},
        {"oneByteLong", D::OneByteLong},
        {"headerChecksum", D::HeaderChecksum},
        {"blockChecksum", D::BlockChecksum},
        {"recordSize", D::RecordSize},
        {"heroCountZero", D::HeroCountZero},
        {"heroCountThree", D::HeroCountThree},
        {"heroCountsDiffer", D::HeroCountsDiffer},
        {"gameMode", D::GameMode},
        {"automapMode", D::AutomapMode},
        {"playSeconds", D::PlaySeconds},
        {"levelNameUnterminated", D::LevelNameUnterminated},
        {"levelNameRefused", D::LevelNameRefused},
        {"cameraNotFinite", D::CameraNotFinite},
        {"heroPositionNotFinite", D::HeroPositionNotFinite},
        {"heroClass", D::HeroClass},
        {"heroRecordRefused", D::HeroRecordRefused},
        {"variableNameUnterminated", D::VariableNameUnterminated},
        {"variableListUnended", D::VariableListUnended},
        {"directoryUnterminated", D::DirectoryUnterminated},
        {"directoryUnknownLevel", D::DirectoryUnknownLevel},
        {"directoryRepeated", D::DirectoryRepeated},
        {"directoryOtherAct", D::DirectoryOtherAct},
        {"directorySlotSize", D::DirectorySlotSize},
        {"slotLengthSmall", D::SlotLengthSmall},
        {"slotLengthUnaligned", D::SlotLengthUnaligned},
        {"decalLength", D::DecalLength},
        {"slotOverflow", D::SlotOverflow},
        {"decalKind", D::DecalKind},
    };
}

// Cases that fall to default, such as AutomapMode, the camera, the hero position, the variables
// and every block switch, count as found only by a load.
bool damageSeenBySummary(SaveDamage d) {
    using D = SaveDamage;
    switch (d) {
    case D::OneByteShort:
    case D::OneByteLong:
    case D::HeaderChecksum:
    case D::RecordSize:
    case D::HeroCountZero:
    case D::HeroCountThree:
    case D::HeroCountsDiffer:
    case D::GameMode:
    case D::PlaySeconds:
    case D::LevelNameUnterminated:
    case D::LevelNameRefused:
    case D::HeroClass:
        return true;
    default:
        return false;
    }
}

SaveFileImage sampleSaveImage(const std::string& level, int heroes) {
    SaveFileImage image;
    image.level = level;
    for (int i = 0; i < heroes; ++i) {
        SaveHeroImage hero;
        // Heroes stand 40 units apart along x and each turns 0x4000 further, so a second hero sits
        // at (140, 200).
        hero.x = 100.0f + 40.0f * float(i);
        hero.y = 200.0f;
        hero.heading = uint16_t(0x4000 * i);
        hero.record = PlayerRecordBuilder::resetAndKit(i).bytes();
        image.heroes.push_back(hero);
    }
    int32_t slotSize = 0;
    const std::pair<const char*, int32_t> sizes[] = {{"town", 9088},     {"tavern", 4736},
                                                     {"cellar1", 30592}, {"crypt1", 20096},
                                                     {"windwalk", 9600}, {"towert", 2688}};
    for (const auto& [name, size] : sizes)
        if (level == name) slotSize = size;
    // Levels missing from the size table, sewer1 for one, get no slot at all.
    if (slotSize)
        image.slots.push_back({level, slotSize, ObjectBlockBuilder().withState().build(), {}, {}});
    return image;
}

std::vector<uint8_t> buildSaveFile(const SaveFileImage& original) {
    using D = SaveDamage;
    // The image may gain a slot, decal, row or variable here, so everything below reads the
    // prepared copy.
    const SaveFileImage image = prepared(original);
    const D d = image.damage;
    // The file always starts at the full header-plus-block size; only OneByteShort and OneByteLong
    // change its length, and they do so after checksumming.
    std::vector<uint8_t> file(O::kFileSize, 0);

    // Header.
    putText(file, O::levelName, image.level, 12);
    put32(file, O::playSeconds, uint32_t(image.playSeconds));
    // The record size is fixed; each entry is a 2-byte heading, three floats and the record, 14 +
    // 14576 = 14590 bytes.
    put16(file, O::recordSize, 14576);
    const int heroes = int(image.heroes.size());
    put16(file, O::heroCount, uint16_t(heroes));
    file[O::gameMode] = image.gameMode;
    put32(file, O::automapMode, uint32_t(image.automapMode));
    for (int k = 0; k < 3; ++k)
        putF32(file, O::cameraFocus + 4 * size_t(k), image.camera[k]);
    put16(file, O::cameraPitch, image.pitch);
    put16(file, O::cameraYaw, image.yaw);
    put32(file, O::heroCountAgain, uint32_t(heroes));
    for (int i = 0; i < heroes; ++i) {
        const SaveHeroImage& h = image.heroes[size_t(i)];
        const size_t entry = O::heroes + O::entrySize * size_t(i);
        put16(file, entry, h.heading);
        putF32(file, entry + 2, h.x);
        putF32(file, entry + 6, h.y);
        putF32(file, entry + 10, h.z);
        // Records of any other length are zero-padded or cut, so every entry keeps its fixed size.
        std::vector<uint8_t> record = h.record;
        record.resize(14576, 0);
        std::memcpy(file.data() + entry + O::entryRecord, record.data(), record.size());
    }
    // Variables follow in the image's order, one 36-byte row each from the aligned start.
    size_t at = saveVariablesAt(heroes);
    for (const auto& [name, value] : image.variables) {
        putText(file, at, name, 32);
        put32(file, at + 32, uint32_t(value));
        at += kVariableSize;
    }

    // Block.
    const size_t block = O::kHeaderSize;
    size_t slotAt = block + O::directorySize;
    for (size_t r = 0; r < image.slots.size(); ++r) {
        const SaveSlotImage& s = image.slots[r];
        putText(file, block + r * O::directoryRowSize, s.level, 12);
        put32(file, block + r * O::directoryRowSize + 12, uint32_t(s.slotSize));
        const std::vector<uint8_t> bytes = slotBytes(s);
        // Copies only up to the file's end; the next slot starts at the row's declared size, not
        // at the length of the bytes written.
        std::memcpy(file.data() + slotAt, bytes.data(),
                    std::min(bytes.size(), file.size() - slotAt));
        slotAt += size_t(s.slotSize);
    }

    // Field damage, checksummed afterwards.
    const size_t firstEntry = O::heroes;
    const size_t slot0 = block + O::directorySize;
    // Slot 0's object-block length is read back to find the decal section, which starts 8 bytes
    // past the slot's start plus that length; with no slots it counts as 0.
    const uint32_t e0 = image.slots.empty() ? 0 : get32(file, slot0);
    const size_t section0 = slot0 + 8 + e0;
    switch (d) {
    case D::RecordSize:
        put16(file, O::recordSize, 14575);
        break;
    case D::HeroCountZero:
        put16(file, O::heroCount, 0);
        put32(file, O::heroCountAgain, 0);
        break;
    case D::HeroCountThree:
        put16(file, O::heroCount, 3);
        put32(file, O::heroCountAgain, 3);
        break;
    case D::HeroCountsDiffer:
        // Picks a second count that differs from the hero count for 0, 1 or 2 heroes: 1 gives 2,
        // and the others give 1.
        put32(file, O::heroCountAgain, uint32_t(heroes == 1 ? 2 : 1));
        break;
    case D::GameMode:
        file[O::gameMode] = 4;
        break;
    case D::AutomapMode:
        put32(file, O::automapMode, 3);
        break;
    case D::PlaySeconds:
        put32(file, O::playSeconds, uint32_t(-1));
        break;
    case D::LevelNameUnterminated:
        putText(file, O::levelName, std::string(12, 'a'), 12);
        break;
    case D::LevelNameRefused:
        putText(file, O::levelName, "a/b", 12);
        break;
    case D::CameraNotFinite:
        putF32(file, O::cameraFocus, std::numeric_limits<float>::quiet_NaN());
        break;
    case D::HeroPositionNotFinite:
        putF32(file, firstEntry + 2, std::numeric_limits<float>::infinity());
        break;
    case D::HeroClass:
        put32(file, firstEntry + O::entryRecord + O::recordClass, 7);
        break;
    case D::HeroRecordRefused:
        put32(file, firstEntry + O::entryRecord + PlayerRecordOffsets::progressionClass,
              uint32_t(-1));
        break;
    case D::VariableNameUnterminated:
        putText(file, saveVariablesAt(heroes), std::string(32, 'x'), 32);
        break;
    case D::VariableListUnended:
        // Fills every 36-byte row from the variables' start up to the header's end with a name,
        // leaving no empty row before the block.
        for (size_t v = saveVariablesAt(heroes); v + kVariableSize <= O::kHeaderSize;
             v += kVariableSize)
            putText(file, v, "v", 32);
        break;
    case D::DirectoryUnterminated:
        putText(file, block, std::string(12, 'a'), 12);
        break;
    case D::DirectoryUnknownLevel:
        putText(file, block, "tutor", 12);
        break;
    case D::DirectorySlotSize:
        // Row 0's slot size grows by 128, so it differs from the size its slot was built with.
        put32(file, block + 12, get32(file, block + 12) + 128);
        break;
    case D::SlotLengthSmall:
        put32(file, slot0, 4);
        break;
    case D::SlotLengthUnaligned:
        put32(file, slot0, 10);
        break;
    case D::DecalLength:
        // The decal section claims 12 bytes more than its count of decals accounts for.
        put32(file, section0, get32(file, section0) + 12);
        break;
    case D::SlotOverflow: {
        // Claims slotSize / 12 decals so that the section's length runs past the slot: town's 9088
        // gives 757 decals and a length of 8 + 9084 = 9092.
        const uint32_t n = uint32_t(image.slots[0].slotSize / 12);
        put32(file, section0, 8 + 12 * n);
        put32(file, section0 + 8, n);
        break;
    }
    case D::DecalKind:
        // The first decal's kind byte sits after 16 bytes of section head (length, pad, count,
        // pad) and 10 bytes of coordinates, length and angle.
        file.at(section0 + 16 + 10) = 11;
        break;
    default:
        break;
    }
    // The checksums cover every field switch above, so those switches reach the field checks; the
    // switches below break the file afterwards.
    writeSaveChecksums(file.data(), file.size());

    // Damage after the checksums.
    switch (d) {
    case D::HeaderChecksum:
        // Byte 40 is the first byte the header checksum covers.
        file[40] ^= 0x01;
        break;
    case D::BlockChecksum:
        // A byte in slot 0's padding after its object-block length, inside the block's checksummed
        // range.
        file[block + O::directorySize + 4] ^= 0x20;
        break;
    case D::OneByteShort:
        file.pop_back();
        break;
    case D::OneByteLong:
        file.push_back(0);
        break;
    default:
        break;
    }
    return file;
}

void writeSaveChecksums(uint8_t* image, size_t size) {
    // An image too short for a header gets nothing written; one short of the whole file gets only
    // the header's lanes, computed over bytes 40 to the header's end.
    if (size < O::kHeaderSize) return;
    laneChecksum(image + 40, O::kHeaderSize - 40, image + O::headerLanes);
    if (size >= O::kFileSize)
        laneChecksum(image + O::kHeaderSize, O::kBlockSize, image + O::blockLanes);
}

} // namespace testsupport
