// The sample installation's figures move by state: the clips the bugbear, gnoll and umberhulk
// push as their state changes, and the heroes' clips by the names their asset tables give,
// are in the installation's lumps with a skeleton; at a fixed point of each clip the poses of
// idle, walk, run, attack, hit and death all differ, and the death clip ends lying down.
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "anim/anim_skeleton.h"
#include "play/play_state.h"
#include "class_test_fixture.h"
#include "player/hero_assets.h"
#include "tests/support/figure_rig.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

struct StateClip {
    const char* state;
    const uint8_t* clip;
};

// The bone matrices of a clip at a fraction of its length (held at its end when 1).
std::vector<Matrix43> poseAt(const uint8_t* clip, float fraction) {
    AnimChannelStack stack(1);
    pushAnimationInstant(stack, clip, kAnimHold);
    stack.channels[0].time = fraction * float(anmClipLength(clip));
    frameCounter += 4; // a pose buffer is taken only two frames after its last use
    const PoseBuffer* pose = getObjectPose(&stack);
    std::vector<Matrix43> bones(pose->bones, pose->bones + std::max<int>(0, pose->boneCount));
    releaseAnimChannels(stack);
    return bones;
}

float largestDifference(const std::vector<Matrix43>& a, const std::vector<Matrix43>& b) {
    if (a.size() != b.size()) return 1e9f;
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(a[i].m[r][c] - b[i].m[r][c]) / (r == 3 ? 10.0f : 1.0f));
    return d;
}

// The height of a point of the torso (the top of the head) in a pose.
float headTop(const std::vector<Matrix43>& bones, float height) {
    const Matrix43& m = bones.at(kFigureTorso);
    return height * m.m[2][2] + m.m[3][2];
}

class SampleFigureClips : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        // The sample installation's lumps take the place of the class tests' own.
        sample = std::make_unique<TempInstall>();
        ASSERT_TRUE(copySampleInstallation(sample->install()));
        for (const char* lump : {"bugbear.lmp", "gnoll.lmp", "uhulk.lmp", "human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"})
            fs::copy_file(sample->install() / "res" / lump, install->install() / "res" / lump,
                          fs::copy_options::overwrite_existing);
        fs::current_path(install->install());
    }
    void TearDown() override {
        sample.reset(); // back to the class tests' installation before it goes
        CreatureClassTest::TearDown();
    }

    // The clip the creature pushes on entering each state (its top clip then), and that it
    // holds a figure's skeleton.
    std::vector<StateClip> stateClips(Creature* c, int runState) {
        std::vector<StateClip> out;
        // The hit before the attack: a hit never cuts an attack short.
        const std::pair<const char*, int> states[] = {{"idle", AiIdle},       {"walk", AiWander}, {"run", runState},
                                                      {"hit", AiHitReaction}, {"attack", AiMelee},
                                                      {"death", AiDying}};
        for (const auto& [name, state] : states) {
            c->clock += 600; // past any reaction's cooldown
            c->setState(state);
            c->aiState = state;
            EXPECT_GT(c->anim.count, 0) << c->className() << " " << name;
            if (c->anim.count == 0) continue;
            const uint8_t* clip = c->anim.channels[c->anim.count - 1].clip;
            EXPECT_EQ(anmBoneCount(clip), kFigureBones) << c->className() << " " << name << " " << topClipName(c);
            EXPECT_TRUE(anmSkeletonUsable(clip)) << c->className() << " " << topClipName(c);
            out.push_back({name, clip});
        }
        return out;
    }
    std::unique_ptr<TempInstall> sample;
};

void expectDistinctPoses(const std::string& who, const std::vector<StateClip>& clips) {
    std::vector<std::vector<Matrix43>> poses;
    for (const StateClip& s : clips) poses.push_back(poseAt(s.clip, 0.3f));
    for (size_t i = 0; i < clips.size(); ++i) {
        ASSERT_EQ(poses[i].size(), size_t(kFigureBones)) << who << " " << clips[i].state;
        for (size_t j = i + 1; j < clips.size(); ++j)
            EXPECT_GT(largestDifference(poses[i], poses[j]), 0.05f)
                << who << ": " << clips[i].state << " and " << clips[j].state << " pose alike";
    }
}

TEST_F(SampleFigureClips, TheCreaturesStateClipsMoveDifferentlyAndTheDeathEndsLyingDown) {
    // The gnoll walks when it chases and runs in a state of its own.
    const struct {
        const char* name;
        float height;
        int runState;
    } kinds[] = {{"BugBear", 80, AiChase}, {"Gnoll", 70, AiRunChase}, {"Umberhulk", 100, AiChase}};
    for (const auto& kind : kinds) {
        auto* c = make<Creature>(kind.name, v3(0, 0, 0));
        ASSERT_NE(c, nullptr) << kind.name;
        const std::vector<StateClip> clips = stateClips(c, kind.runState);
        ASSERT_EQ(clips.size(), 6u) << kind.name;
        expectDistinctPoses(kind.name, clips);
        // Standing at the start of the idle; lying at the end of the death.
        EXPECT_NEAR(headTop(poseAt(clips.front().clip, 0), kind.height), kind.height, 0.5f) << kind.name;
        EXPECT_LT(headTop(poseAt(clips.back().clip, 1), kind.height), 0.3f * kind.height) << kind.name;
        destroyAllObjects();
    }
}

TEST_F(SampleFigureClips, TheHeroesClipsByTheirTablesNamesMoveDifferently) {
    const char* const lumps[] = {"human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"};
    for (int cls = 0; cls < 4; ++cls) {
        // Every clip of the class's table is there with the figure's skeleton.
        const AssetTableRow* table = heroAssetTable(cls);
        for (int row = 1; row < heroAssetRowCount(cls); ++row) {
            const std::string name = table[row].name ? table[row].name : "";
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".anm") != 0) continue;
            const uint8_t* clip = requireLumpEntry(lumps[cls], name.c_str());
            ASSERT_NE(clip, nullptr) << lumps[cls] << " " << name;
            EXPECT_EQ(anmBoneCount(clip), kFigureBones) << lumps[cls] << " " << name;
        }
        // Without a weapon: idle, walk, jog, attack, hit reaction, and the class's death.
        std::vector<StateClip> clips;
        for (const auto& [state, k] : {std::pair{"idle", 0}, {"walk", 1}, {"run", 2}, {"attack", 6}, {"hit", 7}})
            clips.push_back({state, requireLumpEntry(lumps[cls], heroStyleClipName(cls, 5, k))});
        clips.push_back({"death", requireLumpEntry(lumps[cls], table[5].name)});
        expectDistinctPoses(lumps[cls], clips);
    }
}

} // namespace
