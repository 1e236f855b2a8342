// Start points and the character light markers, read from object blocks.
#include "tests/objects/block_fixture.h"

#include "play/play_state.h"
#include "player/recall.h"
#include "player/player_record.h"
#include "tests/support/object_block_builder.h"

#include <cstring>

namespace {

using testsupport::ObjectBlockBuilder;
using testsupport::ObjectBlockRecord;

// Builds one object-block record for a named class at a position, with an optional heading and
// key=value parameter strings such as "default=1" or "from=cellar1".
ObjectBlockRecord marker(const char* name, float x, float y, float z, int16_t heading = 0,
                         std::vector<std::optional<std::string>> params = {}) {
    ObjectBlockRecord r;
    r.className = name;
    r.x = x;
    r.y = y;
    r.z = z;
    r.heading = heading;
    r.params = std::move(params);
    return r;
}

// SetUp fills every start slot with -1 as a sentinel, so a test can tell a start point that was
// written from one that was left alone. It also names "cellar1" as the previous level, so that
// "from=cellar1" markers match it.
class MarkerTest : public BlockTest {
protected:
    void SetUp() override {
        BlockTest::SetUp();
        // Kept so that TearDown can restore the player count that tests here overwrite.
        savedPlayers = playerCount;
        playerCount = 1;
        startPointState = 0;
        recallArrival = 0;
        std::strcpy(previousLevelName, "cellar1");
        for (PlayerStart& s : playerStart) s = {{-1, -1, -1}, -1};
    }
    void TearDown() override {
        playerCount = savedPlayers;
        previousLevelName[0] = '\0';
        BlockTest::TearDown();
    }
    void read(ObjectBlockBuilder& builder) {
        std::vector<uint8_t> bytes = builder.build();
        loadObjectBlock(registry, keep(bytes), bytes.size());
    }
    static void expectStart(int player, float x, float y, float z, int16_t heading) {
        SCOPED_TRACE(player);
        EXPECT_EQ(playerStart[player].position.x, x);
        EXPECT_EQ(playerStart[player].position.y, y);
        EXPECT_EQ(playerStart[player].position.z, z);
        EXPECT_EQ(playerStart[player].heading, heading);
    }
    int32_t savedPlayers = 1;
};

// The first marker is not a default, so the later "default=1" marker takes over. With one player,
// both start slots get its exact point and heading, and the state becomes 1.
TEST_F(MarkerTest, ALaterDefaultMarkerReplacesTheFirst) {
    ObjectBlockBuilder b;
    b.record(marker("Player1", 10, 10, 0, 100))
        .record(marker("Player1", 500, 600, 7, 200, {"default=1"}));
    read(b);
    EXPECT_EQ(startPointState, 1);
    expectStart(0, 500, 600, 7, 200);
    expectStart(1, 500, 600, 7, 200);
    for (GameObject* o : allObjects()) EXPECT_EQ(o->flags, kMarkerFlags);
}

// With two players, the default point is spread by 20 on x and y: (500, 600) becomes (480, 580)
// and (520, 620). The second player's heading is 30000 + 8000 = 38000, which wraps in int16 to
// -27536.
TEST_F(MarkerTest, TwoPlayersStandApartAroundTheDefault) {
    playerCount = 2;
    ObjectBlockBuilder b;
    b.record(marker("Player1", 10, 10, 0, 100))
        .record(marker("Player1", 500, 600, 7, 30000, {"default=1"}));
    read(b);
    expectStart(0, 480, 580, 7, 30000);
    expectStart(1, 520, 620, 7, int16_t(30000 + 8000));  // the turn wraps as an angle
}

// A marker whose "from=" name matches the previous level exactly beats the default, sets state 2,
// and gives both players its exact point with no spread. The "Cellar1" marker differs only in case
// and is ignored.
TEST_F(MarkerTest, AMarkerFromThePreviousLevelWinsExactly) {
    playerCount = 2;
    ObjectBlockBuilder b;
    b.record(marker("Player1", 10, 10, 0, 100))
        .record(marker("Player1", 300, 400, 5, 1234, {"from=cellar1"}))
        .record(marker("Player1", 900, 900, 0, 0, {"default=1"}))
        .record(marker("Player1", 700, 700, 0, 0, {"from=Cellar1"}));  // exact match only
    read(b);
    EXPECT_EQ(startPointState, 2);
    expectStart(0, 300, 400, 5, 1234);
    expectStart(1, 300, 400, 5, 1234);
}

// On a recall arrival, the "from=" marker is skipped. With no default, the first Player1 marker
// supplies the start.
TEST_F(MarkerTest, ARecallIgnoresFromMarkers) {
    recallArrival = 1;
    ObjectBlockBuilder b;
    b.record(marker("Player1", 10, 20, 0, 100))
        .record(marker("Player1", 300, 400, 5, 1234, {"from=cellar1"}));
    read(b);
    EXPECT_EQ(startPointState, 1);
    expectStart(0, 10, 20, 0, 100);
}

// State 3 leaves both the state and the -1 sentinels untouched, yet the marker objects are still
// created.
TEST_F(MarkerTest, ALoadedSaveKeepsItsStartPoints) {
    startPointState = 3;
    ObjectBlockBuilder b;
    b.record(marker("Player1", 10, 20, 0, 100, {"default=1"}))
        .record(marker("Player1", 300, 400, 5, 1234, {"from=cellar1"}));
    read(b);
    EXPECT_EQ(startPointState, 3);
    expectStart(0, -1, -1, -1, -1);
    EXPECT_EQ(allObjects().size(), 2u);  // the markers still exist
}

// The probe class records the scene's ambient value while it is being created. It is the last
// record, so this shows the light markers take effect only after the whole block is read.
TEST_F(MarkerTest, LightMarkersSetTheSceneLightOnceAfterEveryObject) {
    // A class that looks at the scene light while the block is read.
    static uint8_t ambientSeen = 0;
    registry.add("Probe", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        ambientSeen = sceneLight.baseAmbient[0];
        return createPooledObject<CodeOnly>(&p);
    });
    sceneLight.baseAmbient[0] = 77;
    ObjectBlockBuilder b;
    b.record(marker("charAmbient_Light", 100, 60, 40))
        .record(marker("charDirectional_Light", 10, 20, 30))
        .record(marker("charDirectional_LightD", 3, 0, 4))
        .record(marker("Probe", 0, 0, 0));
    read(b);
    EXPECT_EQ(ambientSeen, 77);  // not applied before the last object exists
    // Marker coordinates become channels at half their value: (100, 60, 40) gives ambient (50, 30,
    // 20), and (10, 20, 30) gives directional (5, 10, 15).
    EXPECT_EQ(characterLight.ambient[0], 50);
    EXPECT_EQ(characterLight.ambient[1], 30);
    EXPECT_EQ(characterLight.ambient[2], 20);
    const uint8_t ambient[3] = {50, 30, 20}, directional[3] = {5, 10, 15};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sceneLight.baseAmbient[i], ambient[i]);
        EXPECT_EQ(sceneLight.ambient[i], ambient[i]);
        EXPECT_EQ(sceneLight.baseDirectional[i], directional[i]);
    }
    // The scene light's direction is the marker's (3, 0, 4) normalised by its length of 5. The
    // character light keeps the raw coordinates.
    EXPECT_FLOAT_EQ(sceneLight.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(sceneLight.direction.z, 0.8f);
    EXPECT_FLOAT_EQ(characterLight.direction.x, 3.0f);  // unscaled
}

TEST_F(MarkerTest, LightChannelsClampInsteadOfWrapping) {
    struct Case {
        float coordinate;
        int32_t channel;
    };
    // Halving truncates and the result is clamped to 0..255. So 511 gives 255, 512 gives 256
    // clamped to 255, 1.9 gives 0, 3 gives 1, and any negative value gives 0.
    const Case cases[] = {{511, 255}, {512, 255}, {1000, 255}, {-1, 0}, {-2, 0}, {-600, 0},
                          {1.9f, 0},  {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinate);
        ObjectBlockBuilder b;
        b.record(marker("charAmbient_Light", c.coordinate, 0, 0));
        read(b);
        EXPECT_EQ(characterLight.ambient[0], c.channel);
        EXPECT_EQ(sceneLight.baseAmbient[0], c.channel);
        // Clears the created objects so that each case reads its block into an empty scene.
        destroyAllObjects();
    }
}

TEST_F(MarkerTest, ALaterMarkerOfTheSameClassReplacesTheValues) {
    ObjectBlockBuilder b;
    // The second marker's (2, 4, 6) halves to (1, 2, 3) and replaces the first marker's values
    // entirely.
    b.record(marker("charAmbient_Light", 100, 60, 40)).record(marker("charAmbient_Light", 2, 4, 6));
    read(b);
    EXPECT_EQ(characterLight.ambient[0], 1);
    EXPECT_EQ(characterLight.ambient[2], 3);
    EXPECT_EQ(characterLight.directional[0], 68);  // defaults for the rest
}

} // namespace
