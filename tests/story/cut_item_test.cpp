// ".cut" items: the checks that refuse a damaged item, and the event list of one play.
#include "story/cut_item.h"
#include "tests/support/cut_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using testsupport::CutBuilder;
using Damage = CutBuilder::Damage;

CutBuilder fiveEvents(int32_t flags) {
    CutBuilder b;
    b.flags(flags);
    for (int i = 0; i < 5; ++i) b.command(1.0f + i, 1);
    return b;
}

TEST(CutItem, ReadsHeaderEventsAndActors) {
    const auto bytes = CutBuilder()
                           .flags(0x18)
                           .camera(0.5f, 0, 1, 2, 3)
                           .event(2.0f, 1, 2, 7, 4, 0xBADFEED)
                           .actor("Gnoll", 10, 20, 30, 0x4000, 1, 9)
                           .actor("Player", 1, 2, 3, 0, 0)
                           .subtitles("intro1")
                           .voice("v_intro")
                           .music("m_intro")
                           .lightScale(0)
                           .build();
    CutItem item;
    const char* problem = nullptr;
    ASSERT_TRUE(readCutItem(bytes.data(), bytes.size(), item, &problem)) << problem;
    EXPECT_EQ(item.flags, 0x18);
    ASSERT_EQ(item.events.size(), 2u);
    EXPECT_EQ(item.events[0].kind, kCutCameraKey);
    EXPECT_EQ(item.events[0].c, 3);
    EXPECT_EQ(item.events[1].c, kCutClipByHash);
    ASSERT_EQ(item.actors.size(), 2u);
    EXPECT_STREQ(item.actors[0].className, "Gnoll");
    EXPECT_EQ(item.actors[0].heading, 0x4000);
    EXPECT_EQ(item.actors[0].aiSerial, 9);
    EXPECT_EQ(item.actors[0].create, 1);
    EXPECT_FLOAT_EQ(item.actors[0].position.z, 30.0f);
    EXPECT_STREQ(item.subtitleBlock, "intro1");
    EXPECT_STREQ(item.voiceClip, "v_intro");
    EXPECT_STREQ(item.musicClip, "m_intro");
    EXPECT_EQ(item.lightScale, 10) << "a stored 0 reads as 10";
}

TEST(CutItem, DamagedItemsAreRefused) {
    const struct {
        Damage damage;
        bool refused;
    } cases[] = {
        {Damage::None, false},
        {Damage::NoRoom, false}, // the copy grows, never the item
        {Damage::EventsOutside, true},
        {Damage::ActorsOutside, true},
        {Damage::EventCountTooLarge, true},
        {Damage::NegativeCount, true},
        {Damage::UnterminatedSubtitle, true},
        {Damage::UnterminatedVoice, true},
        {Damage::UnterminatedMusic, true},
        {Damage::UnterminatedClass, true},
        {Damage::NanTime, true},
        {Damage::HugeTime, true},
        {Damage::NanPosition, true},
        {Damage::InfinitePosition, true},
        {Damage::NegativeInfinitePosition, true},
        {Damage::Truncated, true},
    };
    for (const auto& c : cases) {
        const auto bytes =
            fiveEvents(0x06).actor("Gnoll", 0, 0, 0, 0, 1).damage(c.damage).build();
        CutItem item;
        const char* problem = nullptr;
        EXPECT_EQ(!readCutItem(bytes.data(), bytes.size(), item, &problem), c.refused)
            << int(c.damage) << (problem ? problem : "");
        if (c.refused) {
            EXPECT_NE(problem, nullptr);
        }
    }
}

TEST(CutItem, PreparedItemMustHoldItsCameraEvents) {
    auto bytes = CutBuilder().flags(0x07).command(0, 1).command(0, 1).command(0, 1).build();
    CutItem item;
    EXPECT_FALSE(readCutItem(bytes.data(), bytes.size(), item, nullptr)) << "3 events, 6 needed";
    bytes = CutBuilder().flags(0x03).command(0, 1).command(0, 1).command(0, 1).build();
    EXPECT_TRUE(readCutItem(bytes.data(), bytes.size(), item, nullptr));
}

TEST(CutItem, StartAndEndCameraEventsAroundFiveEvents) {
    for (Damage room : {Damage::None, Damage::NoRoom}) {
        const auto bytes = fiveEvents(0x06).damage(room).build();
        const std::vector<uint8_t> before = bytes;
        CutItem item;
        ASSERT_TRUE(readCutItem(bytes.data(), bytes.size(), item, nullptr));
        std::vector<CutEvent> events;
        completeCutEvents(item, Vec3{10.7f, -20.7f, 30.2f}, 0x1234, 11000, events);
        ASSERT_EQ(events.size(), 11u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(events[size_t(i)].time, 0.0f);
            EXPECT_EQ(events[size_t(i)].kind, kCutCameraKey);
            EXPECT_EQ(events[size_t(i)].type, i);
            EXPECT_EQ(events[size_t(8 + i)].time, 7.0f) << "the fifth event's time + 2 s";
            EXPECT_EQ(events[size_t(8 + i)].type, i);
        }
        EXPECT_EQ(events[0].a, 10);
        EXPECT_EQ(events[0].b, -20) << "truncated toward zero";
        EXPECT_EQ(events[1].a, 0x1234);
        EXPECT_EQ(events[2].a, 11000);
        EXPECT_EQ(events[3].time, 1.0f);

        // Again, with another view: the same count, fresh keys; the bytes never change.
        completeCutEvents(item, Vec3{1, 2, 3}, 5, 6, events);
        ASSERT_EQ(events.size(), 11u);
        EXPECT_EQ(events[0].a, 1);
        EXPECT_EQ(events[9].a, 5);
        EXPECT_EQ(bytes, before);
    }
}

TEST(CutItem, PreparedItemKeepsItsListAndTakesFreshKeys) {
    auto bytes = CutBuilder()
                     .flags(0x07)
                     .camera(0, 0, 9, 9, 9)
                     .camera(0, 1, 9)
                     .camera(0, 2, 9)
                     .command(1.5f, 1)
                     .camera(3.5f, 0, 9, 9, 9)
                     .camera(3.5f, 1, 9)
                     .camera(3.5f, 2, 9)
                     .build();
    CutItem item;
    ASSERT_TRUE(readCutItem(bytes.data(), bytes.size(), item, nullptr));
    std::vector<CutEvent> events;
    completeCutEvents(item, Vec3{1, 2, 3}, 4, 5, events);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].a, 1);
    EXPECT_EQ(events[4].time, 3.5f) << "the command's time + 2 s";
    EXPECT_EQ(events[5].a, 4);
}

} // namespace
