// Armour pieces streamed from a builder "armor.yak" into the cache slots on a device that runs
// its commands on OpenGL: one request at a time through the disc reader, fix-up when the read
// has arrived, re-requests served at once, the enchanted row, and every damaged entry refused
// as absent but done.
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "player/armor_stream.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/items.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/pointer_handle_map.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using testsupport::ArmorPiece;
using testsupport::ArmorYakBuilder;

class ArmorStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown undoes this setup in reverse order. It resets the streaming state and runs the
        // device's queued releases before the install, the texture cache and the device are
        // dropped.
        device = std::make_unique<testsupport::TestDevice>(true, 4u << 20);
        initTextureCache();
        install = std::make_unique<testsupport::LumpInstall>();
        resetArmorStreaming();
        computeItemTypeValues();
        helmet = parsed("leatherhelmet");
        enchanted = parsed("leatherhelmet+1");
        boots = parsed("leatherboots");
        // An item's armour row is its type's model field; the enchanted helmet is expected at row
        // + 1.
        helmetRow = itemTypeOf(&helmet)->model;
        bootsRow = itemTypeOf(&boots)->model;
    }
    void TearDown() override {
        resetArmorStreaming();
        device->run(); // the releases
        // writeYak puts the index into equipmentModelBuffer, so zeroing the buffer here keeps one
        // test's index out of the next test.
        std::memset(equipmentModelBuffer, 0, sizeof equipmentModelBuffer);
        install.reset();
        resetTextureCache();
        device.reset();
    }
    static ItemInstance parsed(const char* descriptor) {
        ItemInstance item{};
        parseItemDescriptor(descriptor, &item);
        return item;
    }
    // Writes the file and reads its index as the start-up does.
    void writeYak(const ArmorYakBuilder& b) {
        // The whole file goes into the install for later disc reads, while only its index is
        // placed in memory.
        install->writeInstall("res/armor.yak", b.build());
        const std::vector<uint8_t> index = b.index();
        std::memcpy(equipmentModelBuffer, index.data(), index.size());
    }
    // One frame: the request, then the disc reader's poll.
    bool ask(const ItemInstance& item, int kind, const uint8_t** model, const uint8_t** texture,
             int heroClass = 0) {
        // streamArmorModel reports whether the slot's request is finished, either with a piece
        // ready or refused. The poll lets an issued read arrive, and device->run() executes the
        // queued device commands, so a piece requested in one frame is done on the next call.
        const bool done = streamArmorModel(heroClass, &item, armorStreamSlot(0, kind), model, texture);
        pollDisc(0);
        device->run();
        return done;
    }

    std::unique_ptr<testsupport::TestDevice> device;
    std::unique_ptr<testsupport::LumpInstall> install;
    ItemInstance helmet{}, enchanted{}, boots{};
    int helmetRow = 0, bootsRow = 0;
};

TEST_F(ArmorStreamTest, APieceArrivesAfterItsReadAndComesBackAtOnceWhenAskedAgain) {
    writeYak(ArmorYakBuilder().piece(helmetRow, 0));
    const uint8_t *model = nullptr, *texture = nullptr;
    // The first call only issues the read; reading stays set while that read is outstanding.
    EXPECT_FALSE(ask(helmet, ArmorHelmet, &model, &texture));
    EXPECT_EQ(model, nullptr); // the read is issued, nothing to draw yet
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->reading, 1);
    // On the next frame the read has arrived and been fixed up, and model points into the slot's
    // own buffer.
    EXPECT_TRUE(ask(helmet, ArmorHelmet, &model, &texture));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, armorStreamSlot(0, ArmorHelmet)->buffer);
    // The texture pointer is the model pointer plus the entry's texture offset, which a fresh
    // builder with the same piece reproduces.
    EXPECT_EQ(texture, model + ArmorYakBuilder().piece(helmetRow, 0).pieceTextureOffset(0));
    EXPECT_TRUE(modelView(model)); // fixed up into device buffers
    EXPECT_NE(texFlags(texture) & kTexHasTexture, 0);
    // Asked again: no read, the same piece.
    const uint8_t *again = nullptr, *againTexture = nullptr;
    // Without a poll, the slot answers at once from what it holds, and no new read is issued.
    EXPECT_TRUE(streamArmorModel(0, &helmet, armorStreamSlot(0, ArmorHelmet), &again, &againTexture));
    EXPECT_EQ(again, model);
    EXPECT_EQ(discBusy(), 0);
}

TEST_F(ArmorStreamTest, TwoRequestsInOneFrameServeTheFirstThenTheSecond) {
    writeYak(ArmorYakBuilder().piece(helmetRow, 0).piece(bootsRow, 0));
    const uint8_t *m1, *t1, *m2, *t2;
    // Only one read is in flight at a time: the boots request is accepted but not issued while the
    // helmet read is outstanding.
    EXPECT_FALSE(streamArmorModel(0, &helmet, armorStreamSlot(0, ArmorHelmet), &m1, &t1));
    EXPECT_FALSE(streamArmorModel(0, &boots, armorStreamSlot(0, ArmorBoots), &m2, &t2));
    EXPECT_EQ(armorStreamSlot(0, ArmorBoots)->reading, 0); // waits its turn
    // This poll completes the helmet read. The next ask finishes the helmet and lets the boots
    // read start, so the boots need one more frame.
    pollDisc(0);
    EXPECT_TRUE(ask(helmet, ArmorHelmet, &m1, &t1));
    EXPECT_NE(m1, nullptr);
    EXPECT_FALSE(ask(boots, ArmorBoots, &m2, &t2));
    EXPECT_TRUE(ask(boots, ArmorBoots, &m2, &t2));
    EXPECT_NE(m2, nullptr);
    // The helmet is still held after the boots arrive, because each slot keeps its own buffer.
    EXPECT_TRUE(ask(helmet, ArmorHelmet, &m1, &t1));
}

TEST_F(ArmorStreamTest, AnEnchantedCopyUsesTheNextRowAndTheOtherClassesTheirOwnEntries) {
    // Three entries, each with its own value: the plain row, the enchanted row (row + 1), and
    // class 2's entry for the plain row.
    writeYak(ArmorYakBuilder()
                 .piece(helmetRow, 0, 0xFF0000FFu)
                 .piece(helmetRow + 1, 0, 0xFF00FF00u)
                 .piece(helmetRow, 2, 0xFFFF0000u));
    EXPECT_EQ(armorRowOf(helmet), helmetRow);
    EXPECT_EQ(armorRowOf(enchanted), helmetRow + 1);
    const uint8_t *model, *texture;
    // Up to three frames are allowed; a read normally finishes on the second.
    for (int f = 0; f < 3 && !ask(enchanted, ArmorHelmet, &model, &texture); ++f) {}
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->row, helmetRow + 1);
    // The plain helmet replaces it in the same slot; the dwarf's reads its own entry.
    for (int f = 0; f < 3 && !ask(helmet, ArmorHelmet, &model, &texture); ++f) {}
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->row, helmetRow);
    // heroClass 2 selects a different index entry for the same row, and the slot records which
    // class it holds.
    for (int f = 0; f < 3 && !ask(helmet, ArmorHelmet, &model, &texture, 2); ++f) {}
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->heroClass, 2);
    EXPECT_NE(model, nullptr);
}

// A slot's buffer keeps no registration past the piece it held, whatever the piece's release
// erased: a word registered past the piece, which no release reads, goes when the buffer is
// read again for another piece and when the slots are reset.
TEST_F(ArmorStreamTest, ASlotsBufferTakesItsRegistrationsWithThePieceItHeld) {
    writeYak(ArmorYakBuilder().piece(helmetRow, 0).piece(helmetRow + 1, 0));
    static const int marker = 0;
    for (const bool readAgain : {true, false}) {
        const char* how = readAgain ? "read again" : "reset";
        resetArmorStreaming();
        device->run();
        const uint8_t *model = nullptr, *texture = nullptr;
        for (int f = 0; f < 3 && !ask(helmet, ArmorHelmet, &model, &texture); ++f) {}
        ASSERT_NE(model, nullptr) << how;
        ArmorStreamSlot* slot = armorStreamSlot(0, ArmorHelmet);
        // The last word of the slot's buffer is registered by hand against a dummy target.
        uint8_t* stray = slot->buffer + slot->capacity - 4;
        const PointerHandle handle = registerField(stray, &marker, HandleKind::ScriptImage);
        ASSERT_EQ(pointerHandleMap().registrations(handle), 1u) << how;
        // The first round leaves the piece by reading the slot again for the enchanted row; the
        // second round resets the slots.
        if (readAgain) {
            for (int f = 0; f < 3 && !ask(enchanted, ArmorHelmet, &model, &texture); ++f) {}
            EXPECT_EQ(slot->row, helmetRow + 1) << how;
        } else {
            resetArmorStreaming();
            device->run();
        }
        // Either way the stray word no longer resolves, and its handle has no registrations left.
        EXPECT_EQ(resolveHandle(stray, HandleKind::ScriptImage), nullptr) << how;
        EXPECT_EQ(pointerHandleMap().registrations(handle), 0u) << how;
    }
}

TEST_F(ArmorStreamTest, DamagedEntriesAreRefusedAsAbsentButDone) {
    struct Case {
        const char* what;
        ArmorPiece piece;
        // When cut is nonzero, the built file is truncated to that many bytes.
        size_t cut = 0;
    };
    ArmorPiece base;
    base.row = helmetRow;
    std::vector<Case> cases;
    {
        Case c{"larger than the helmet slot", base};
        // Pads the piece 100 bytes past 47104, which the case names as larger than the helmet
        // slot.
        c.piece.padTo = 47104 + 100;
        cases.push_back(c);
    }
    {
        Case c{"size past the slot in the entry", base};
        // An entry size at the int32 maximum.
        c.piece.size = 0x7FFFFFFF;
        cases.push_back(c);
    }
    {
        Case c{"texture offset leaves no room", base};
        // A texture offset of 400 in a 420-byte piece leaves too little room after it.
        c.piece.textureOffset = 400;
        c.piece.size = 420;
        cases.push_back(c);
    }
    {
        Case c{"texture offset zero", base};
        c.piece.textureOffset = 0;
        cases.push_back(c);
    }
    {
        Case c{"negative file offset", base};
        // The entry points before the start of the file.
        c.piece.fileOffset = -4096;
        cases.push_back(c);
    }
    {
        Case c{"bytes past the file's end", base};
        // The file is cut short, so the entry's bytes run past its end.
        c.cut = 4096 + 300;
        cases.push_back(c);
    }
    {
        Case c{"a model the fix-up refuses", base};
        // Two hundred copies of one byte value, which the fix-up does not accept as a model.
        c.piece.model = std::vector<uint8_t>(200, 0xEE);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from reset slots with the device's releases already run, so an earlier
        // case leaves nothing behind.
        resetArmorStreaming();
        device->run();
        ArmorYakBuilder b;
        b.piece(c.piece);
        if (c.cut) b.truncate(c.cut);
        writeYak(b);
        const int32_t refusedBefore = armorPiecesRefused;
        const uint8_t *model = nullptr, *texture = nullptr;
        bool done = false;
        for (int f = 0; f < 3 && !done; ++f) done = ask(helmet, ArmorHelmet, &model, &texture);
        EXPECT_TRUE(done);
        EXPECT_EQ(model, nullptr);
        // A refusal reports done with no model and adds exactly one to armorPiecesRefused.
        EXPECT_EQ(armorPiecesRefused, refusedBefore + 1);
        // Asked again it stays refused without another read.
        EXPECT_TRUE(ask(helmet, ArmorHelmet, &model, &texture));
        EXPECT_EQ(armorPiecesRefused, refusedBefore + 1);
        // Another piece still streams after it.
        ArmorYakBuilder good;
        good.piece(bootsRow, 0);
        writeYak(good);
        bool bootsDone = false;
        // The boots stream from the rewritten file, so a refusal does not block later reads.
        for (int f = 0; f < 3 && !bootsDone; ++f) bootsDone = ask(boots, ArmorBoots, &model, &texture);
        EXPECT_NE(model, nullptr);
    }
}

TEST_F(ArmorStreamTest, AnArmourRowBeyondTheIndexIsAbsentButDone) {
    writeYak(ArmorYakBuilder().piece(helmetRow, 0));
    ItemType& type = itemTypeTable[helmet.type];
    const int16_t saved = type.model;
    type.model = 85; // entry 340 is the last read at start-up; class 1 gives 341
    const uint8_t *model, *texture;
    // With class 1 the computed entry lies past the index, so the call finishes at once with no
    // model and issues no read.
    EXPECT_TRUE(ask(helmet, ArmorHelmet, &model, &texture, 1));
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(discBusy(), 0);
    type.model = saved;
}

class EquippedArmorTest : public ArmorStreamTest {
protected:
    void SetUp() override {
        ArmorStreamTest::SetUp();
        // The hero starts with empty bags (type -1) and no equipment or weapon sets (-1), so only
        // pieces worn through wear() are streamed.
        PlayerRecord& r = playerRecords[0];
        r = PlayerRecord{};
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        hero.playerIndex = 0;
    }
    void TearDown() override {
        playerRecords[0] = PlayerRecord{};
        ArmorStreamTest::TearDown();
    }
    void wear(const char* descriptor) {
        ItemInstance item = parsed(descriptor);
        // The item goes into its type's bag, and the equipment slot for its kind gets a reference
        // to the stored copy, not to the local one.
        const int slot = addItemToInventory(0, &item);
        ASSERT_GE(slot, 0);
        ItemInstance* held = &playerRecords[0].bags[itemTypeOf(&item)->bag].items[slot];
        playerRecords[0].equipment[itemTypeOf(&item)->kind] = itemRefFromPointer(&playerRecords[0], held);
    }
    Player hero;
};

TEST_F(EquippedArmorTest, TheHeroWaitsOnlyForPiecesThatCanArrive) {
    ArmorPiece damaged; // the enchanted boots' piece, larger than the boots' slot
    damaged.row = bootsRow + 1;
    damaged.padTo = 51200 + 2048;
    // The helmet and the plain boots have good entries; the enchanted boots' entry is oversize.
    writeYak(ArmorYakBuilder().piece(helmetRow, 0).piece(bootsRow, 0).piece(damaged));
    wear("leatherhelmet");
    wear("leatherboots");
    wear("clothesgloves"); // no piece in the file: an empty entry, refused
    int frames = 0;
    // streamEquippedArmor returns true while the hero is still waiting on a piece. The frame cap
    // turns a wait that never ends into a failed check instead of a hang.
    while (streamEquippedArmor(&hero) && frames < 20) {
        pollDisc(0);
        ++frames;
    }
    EXPECT_LT(frames, 20);
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->valid, 1);
    EXPECT_EQ(armorStreamSlot(0, ArmorBoots)->valid, 1);
    // The gloves have no entry, so their slot ends refused rather than valid, and the wait still
    // ends.
    EXPECT_EQ(armorStreamSlot(0, ArmorGloves)->valid, 0);
    EXPECT_EQ(armorStreamSlot(0, ArmorGloves)->refused, 1);
    // Enchanted boots whose piece is too large for the slot: refused, and the wait ends.
    playerRecords[0].equipment[KindBoots] = -1;
    // The worn boots are swapped for the enchanted pair, which points the boots slot at the
    // oversize row.
    wear("leatherboots+1");
    frames = 0;
    while (streamEquippedArmor(&hero) && frames < 20) {
        pollDisc(0);
        ++frames;
    }
    EXPECT_LT(frames, 20);
    EXPECT_EQ(armorStreamSlot(0, ArmorBoots)->refused, 1);
    // The helmet stays valid while only the boots slot is refused.
    EXPECT_EQ(armorStreamSlot(0, ArmorHelmet)->valid, 1);
}

} // namespace
