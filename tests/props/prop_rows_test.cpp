// The prop family's factory rows, and crates and gold through the object block.
#include "prop_fixture.h"

#include "block_access.h"
#include "objects/object_factory.h"
#include "props/gold.h"
#include "props/push_physics_prop.h"
#include "props/user_param_prop.h"
#include "tests/support/object_block_builder.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace testsupport;

namespace {

class PropRowsTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        resetObjectBlockState();
    }
};

// Each class name goes through createObjectByClass, and the object that comes back is checked for
// its type. The heading and parameter list handed to the factory must arrive unchanged.
TEST_F(PropRowsTest, EachRowBuildsItsClass) {
    const Vec3 at = v3(50, 60, 0);
    static const char* const userParams[] = {"lump=none.lmp", "model=a.vif", "texture=a.tex", nullptr};
    static const char* const goldParams[] = {"gold=1", nullptr};
    GameObject* prop = createObjectByClass("Prop", at, int16_t(0x1000), nullptr);
    ASSERT_NE(dynamic_cast<Prop*>(prop), nullptr);
    EXPECT_EQ(prop->heading, 0x1000);
    // A plain Prop from its row starts already at rest, with AtRest as its only prop flag.
    EXPECT_EQ(static_cast<Prop*>(prop)->propFlags, PropFlag::AtRest);
    GameObject* user = createObjectByClass("UserParamProp", at, int16_t(0x2000), userParams);
    ASSERT_NE(dynamic_cast<UserParamProp*>(user), nullptr);
    EXPECT_EQ(user->heading, 0x2000);
    EXPECT_EQ(user->params, userParams);
    ASSERT_NE(dynamic_cast<Gold*>(createObjectByClass("Gold", at, 0, goldParams)), nullptr);
    // Each row holds a class name, the half-size its crate must get and its model name. The bare
    // PushPhysicsProp row expects half-size 0 and no model.
    struct Crate {
        const char* name;
        float half;
        const char* model;
    } crates[] = {{"MetalCrateLrg", 24, "metalcrate_large_push.vif"},
                  {"MetalCrateSml", 15, "metalcrate_small_push.vif"},
                  {"PushPhysicsProp", 0, nullptr}};
    for (const Crate& c : crates) {
        auto* crate = dynamic_cast<PushPhysicsProp*>(createObjectByClass(c.name, at, 0, nullptr));
        ASSERT_NE(crate, nullptr) << c.name;
        EXPECT_EQ(crate->halfSize, c.half) << c.name;
        // A null name on either side becomes "(none)", so that EXPECT_STREQ compares two strings
        // and not null pointers.
        EXPECT_STREQ(crate->modelName ? crate->modelName : "(none)", c.model ? c.model : "(none)");
        // Every row sets HasTop, the bare crate included.
        EXPECT_EQ(crate->flags & HasTop, HasTop);
    }
}

// The crate lump is written with only the large crate's model, so the large crate must find its
// model there and no texture.
TEST_F(PropRowsTest, CratesTakeTheirModelFromTheCrateLump) {
    LumpBuilder crates;
    // The cube part spans -24..24, matching the large crate's half-size of 24.
    crates.add("metalcrate_large_push.vif",
               VifBuilder().cubePart(-24, 24).vertex({}).vertex({}).vertex({}).strip(0, 0, {0, 1, 2}).point({{0, 0, 0}, 0, 10}).build());
    writeLump("mtlcrate.lmp", crates);
    auto* crate = dynamic_cast<PushPhysicsProp*>(createObjectByClass("MetalCrateLrg", v3(0, 0, 0), 0, nullptr));
    ASSERT_NE(crate, nullptr);
    // The crate holds the lump entry's own pointer, not a copy.
    EXPECT_EQ(crate->model, requireLumpEntry("mtlcrate.lmp", "metalcrate_large_push.vif"));
    EXPECT_NE(crate->model, nullptr);
    EXPECT_EQ(crate->texture, nullptr); // the lump has no texture entry
    // The log is cleared so that only this draw's shadow and strips are counted.
    drawLog->clear();
    crate->draw();
    EXPECT_EQ(drawLog->shadowDraws(), 1);
    EXPECT_EQ(drawLog->strips().size(), 1u); // its one part
    // Drawn at the body's centre: the placement's translation row is (0, 0, 24).
    EXPECT_EQ(crate->body.centre.z, 24.0f);
    // This builds the expected world-view-projection: an identity rotation with translation (0, 0,
    // 24), times the view projection. Only the translation row of the last model matrix is
    // compared, within 1e-3.
    Matrix44 wvp;
    const Matrix43 at = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 24}}};
    mulMatrix43by44(wvp, at, viewProjection);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lastModelMatrix.m[3][j], wvp.m[3][j], 1e-3f);
}

TEST_F(PropRowsTest, CratesComeBackFromTheirSavedState) {
    const Vec3 a = v3(100, 100, 0), b = v3(300, 100, 0);
    PushPhysicsProp* large = createPooledObject<PushPhysicsProp>(&a, int16_t(0), "x", "metalcrate_large_push.vif",
                                                                 "metalcrate_large_push.tex", 24.0f);
    PushPhysicsProp* small = createPooledObject<PushPhysicsProp>(&b, int16_t(0), "x", "metalcrate_small_push.vif",
                                                                 "metalcrate_small_push.tex", 15.0f);
    // The large crate gets a distinct momentum and the small one an angular momentum, so each
    // field can be checked after the reload.
    large->body.momentum = Vec3{0.5f, 0, -0.25f};
    small->body.angularMomentum = Vec3{0, 0.125f, 0};
    const Quat turn = large->body.orientation;
    std::vector<uint8_t> block(8192);
    // saveObjectBlockTo returns the number of bytes written, which must be positive within the
    // 8192-byte buffer.
    const int size = saveObjectBlockTo(block.data(), int32_t(block.size()));
    ASSERT_GT(size, 0);
    // Every object is destroyed first, so the only crates left afterwards are the loaded ones.
    destroyAllObjects();
    // The buffer is cut to the saved size, so the load sees exactly the written bytes.
    block.resize(size_t(size));
    // The load returns the number of objects it made: one per saved crate.
    ASSERT_EQ(loadObjectBlockFrom(keep(block), block.size()), 2);
    std::vector<PushPhysicsProp*> crates = objectsOf<PushPhysicsProp>();
    ASSERT_EQ(crates.size(), 2u);
    for (PushPhysicsProp* c : crates) {
        // Load order is not assumed, so each crate is identified by its half-size.
        const bool big = c->halfSize == 24.0f;
        EXPECT_STREQ(c->lumpName, "mtlcrate.lmp");
        EXPECT_STREQ(c->modelName, big ? "metalcrate_large_push.vif" : "metalcrate_small_push.vif");
        // Height is twice the half-size: 48 for the large crate, 30 for the small one.
        EXPECT_EQ(c->height, 2.0f * c->halfSize);
        if (big) {
            EXPECT_EQ(c->body.centre.x, 100.0f);
            // The centre stays half the size above the ground at creation: 0 + 24.
            EXPECT_EQ(c->body.centre.z, 24.0f);
            EXPECT_EQ(c->body.momentum.z, -0.25f);
            EXPECT_EQ(c->body.orientation.w, turn.w);
        } else {
            EXPECT_EQ(c->halfSize, 15.0f);
            EXPECT_EQ(c->body.angularMomentum.y, 0.125f);
        }
        EXPECT_EQ(c->awakeCountdown, 0);
    }
}

// Each case writes one crate record with hand-made state and loads it. Name offsets out of range
// give null names but keep the record. A NaN, negative or zero half-size rejects the state.
TEST_F(PropRowsTest, BadStringOffsetsAndHalfSizesAreRefusedCleanly) {
    struct Case {
        float half;
        int32_t lump, model;
        bool applied;
    } cases[] = {
        {24.0f, 99999, -7, true},   // names out of range: none
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, false},
        {-15.0f, 0, 0, false},
        {0.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        // State is cleared per case, so the load count of 1 and the single crate belong to this
        // case only.
        destroyAllObjects();
        resetObjectBlockState();
        CrateState s{};
        s.halfSize = c.half;
        s.lumpName = c.lump;
        s.modelName = c.model;
        // INT32_MIN is a third out-of-range offset, this one for the texture name.
        s.textureName = INT32_MIN;
        s.centre = Vec3{5, 6, 7};
        s.orientation = Quat{0, 0, 0, 1};
        std::vector<uint8_t> state(kCrateStateSize);
        writeCrateState(state.data(), s);
        ObjectBlockRecord r;
        r.className = "class PushPhysicsProp";
        r.x = 5;
        r.y = 6;
        r.state = state;
        ObjectBlockBuilder builder;
        // withState makes the record carry the crate state bytes set above.
        builder.withState().record(r);
        const std::vector<uint8_t> bytes = builder.build();
        // The object is still made when its state is refused, so the count stays 1 in every case.
        ASSERT_EQ(loadObjectBlockFrom(keep(bytes), bytes.size()), 1);
        std::vector<PushPhysicsProp*> crates = objectsOf<PushPhysicsProp>();
        ASSERT_EQ(crates.size(), 1u);
        PushPhysicsProp* crate = crates[0];
        // No case has a valid name offset, so all three names are null every time.
        EXPECT_EQ(crate->lumpName, nullptr);
        EXPECT_EQ(crate->modelName, nullptr);
        EXPECT_EQ(crate->textureName, nullptr);
        if (c.applied) {
            // When the state applies, half-size 24 and the centre z of 7 both come from the
            // record.
            EXPECT_EQ(crate->halfSize, 24.0f);
            EXPECT_EQ(crate->body.centre.z, 7.0f);
        } else {
            // The bare crate as built: no size, no body.
            EXPECT_EQ(crate->halfSize, 0.0f) << c.half;
            // The refused state leaves no mass and the default height of 72.
            EXPECT_EQ(crate->body.invMass, 0.0f);
            EXPECT_EQ(crate->height, 72.0f);
        }
        // Asleep, it never divides by its size.
        runFrames(3);
    }
}

// Gold is reloaded from its class and its "gold=3" parameter. It must come back with that
// parameter and with landed set to 1.
TEST_F(PropRowsTest, PlacedGoldIsSavedByItsClassAndParameters) {
    static const char* const params[] = {"gold=3", nullptr};
    const Vec3 at = v3(40, 40, 0);
    createPooledObject<Gold>(&at, params);
    std::vector<uint8_t> block(4096);
    const int size = saveObjectBlockTo(block.data(), int32_t(block.size()));
    ASSERT_GT(size, 0);
    destroyAllObjects();
    block.resize(size_t(size));
    ASSERT_EQ(loadObjectBlockFrom(keep(block), block.size()), 1);
    std::vector<Gold*> piles = objectsOf<Gold>();
    ASSERT_EQ(piles.size(), 1u);
    EXPECT_STREQ(findParam(piles[0]->params, "gold"), "3");
    EXPECT_EQ(piles[0]->landed, 1);
}

} // namespace
