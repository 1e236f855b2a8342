/*
 * Effects are built as animation cues from AnmCueDesc, fixed up and bound through the SoundTest
 * fixture, started in effect slots by playEffectOnObject or playEffectAt, and advanced by frames,
 * which runs the sound update. A handle holds the slot index in its low byte and the serial, with
 * 0x80 set, in the next byte. stopSound, repeatSound and setEffectVolume act only when that serial
 * still matches the slot. The cases cover slot and group limits, stale handles, the lifetime after
 * the last event, following an object or the listener, pausing, delayed starts, random groups and
 * per-event gain, pitch and delay.
 */
#include "sound_fixture.h"

#include "engine/math/gamerandom.h"
#include "objects/game_object.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/wave_item_builder.h"

#include <cmath>

using testsupport::AnmCueDesc;
using testsupport::AnmSoundEventDesc;
using testsupport::buildAnmCue;
using testsupport::toneWaveItem;

namespace {

class EffectTest : public SoundTest {
protected:
    // Two tones per test: a 0.1 s beep for onsets and a 3 s hum for voices that must still be
    // sounding when a test looks at them.
    void SetUp() override {
        SoundTest::SetUp();
        add("beep.wav", toneWaveItem(1000.0, 22050, 0.1));
        add("hum.wav", toneWaveItem(300.0, 22050, 3.0));
    }
    // A cue with events at the given frames, each playing "beep.vag".
    uint8_t* beeps(std::initializer_list<int32_t> frames, uint8_t group = 0, int32_t length = 120) {
        AnmCueDesc s;
        s.length = length;
        s.group = group;
        s.names = {"beep.vag", "hum.vag"};
        for (int32_t f : frames) s.events.push_back(AnmSoundEventDesc{f, 0});
        return cue(buildAnmCue(s));
    }
    // Counts voices flagged kVoiceStarted; clearVoiceRows zeroes every voice's flags, so the next
    // count sees only voices started after it.
    int startedVoices() {
        int n = 0;
        for (auto& v : soundVoices)
            if (v.flags & kVoiceStarted) ++n;
        return n;
    }
    void clearVoiceRows() {
        for (auto& v : soundVoices) v.flags = 0;
    }
};

} // namespace

TEST_F(EffectTest, SlotsAndGroupsAreLimited) {
    uint8_t* plain = beeps({0, 100});
    uint8_t* five = beeps({0, 100}, 5);
    EXPECT_NE(playEffectAt(five, &cameraEye, 1), -1);
    EXPECT_NE(playEffectAt(five, &cameraEye, 1), -1);
    EXPECT_EQ(playEffectAt(five, &cameraEye, 1), -1);  // third of group 5
    // The loop starts at 2 because the two group-5 effects already hold two slots; together they
    // fill all kEffectSlotCount slots, so the next plain effect is refused, as is a null cue
    // through either call.
    for (int i = 2; i < kEffectSlotCount; ++i)
        ASSERT_NE(playEffectOnObject(plain, nullptr, 1), -1) << i;
    EXPECT_EQ(playEffectOnObject(plain, nullptr, 1), -1);  // the 33rd
    EXPECT_EQ(playEffectOnObject(nullptr, nullptr, 1), -1);
    EXPECT_EQ(playEffectAt(nullptr, &cameraEye, 1), -1);
}

TEST_F(EffectTest, HandlesCarryTheSerial) {
    uint8_t* clip = beeps({0});
    effectSerialCounter = 126;
    const int32_t a = playEffectOnObject(clip, nullptr, 1);
    const int32_t b = playEffectOnObject(clip, nullptr, 1);
    const int32_t c = playEffectOnObject(clip, nullptr, 1);
    // Slots are handed out from the top down, 31, 30, 29, and the serial counter wraps from 127 to
    // 0. For example a is 31 | (0xFE << 8) = 0xFE1F; the 0x80 bit makes every handle carry 0x8000,
    // so none can equal -1.
    EXPECT_EQ(a, 31 | ((126 | 0x80) << 8));  // the last free slot wins
    EXPECT_EQ(b, 30 | ((127 | 0x80) << 8));
    EXPECT_EQ(c, 29 | ((0 | 0x80) << 8));
    for (int32_t h : {a, b, c}) {
        EXPECT_TRUE(h & 0x8000);
        EXPECT_NE(h, -1);
    }
}

TEST_F(EffectTest, StaleHandlesLeaveANewerEffectAlone) {
    uint8_t* clip = beeps({0, 100});
    const int32_t old = playEffectOnObject(clip, nullptr, 1);
    stopSound(old);
    EXPECT_EQ(effectSlots[old & 0xFF].stack.count, 0);
    // The stopped slot is free again, so the next effect reuses it with a newer serial; the calls
    // with the old handle that follow must leave its count, loop and volume as the fresh effect
    // set them.
    const int32_t fresh = playEffectOnObject(clip, nullptr, 0.7f);
    ASSERT_EQ(fresh & 0xFF, old & 0xFF);  // the same slot, a newer serial
    EffectSlot& slot = effectSlots[fresh & 0xFF];

    stopSound(old);
    repeatSound(old);
    setEffectVolume(old, 0.1f);
    EXPECT_EQ(slot.stack.count, 1);
    EXPECT_EQ(slot.loop, 0);
    EXPECT_FLOAT_EQ(slot.volume, 0.7f);

    setEffectVolume(fresh, 0.2f);
    repeatSound(fresh);
    EXPECT_FLOAT_EQ(slot.volume, 0.2f);
    EXPECT_EQ(slot.loop, 1);
    stopSound(fresh);
    EXPECT_EQ(slot.stack.count, 0);
}

TEST_F(EffectTest, StoppingAnEffectStopsItsVoices) {
    uint8_t* clip = beeps({0, 100});
    AnmCueDesc s;
    s.names = {"hum.vag"};
    s.events = {{0, 0}, {100, 0}};
    uint8_t* hum = cue(buildAnmCue(s));
    const int32_t h = playEffectOnObject(hum, nullptr, 1);
    const int32_t other = playEffectOnObject(clip, nullptr, 1);
    // Two frames let each cue's frame-0 event start a voice; each voice records its effect slot
    // and the 7-bit serial, (h >> 8) & 0x7F, which is how stopSound finds the voices of one effect
    // and leaves the other effect's stack entry in place.
    frames(2);
    int humVoice = -1, otherVoice = -1;
    for (int v = 0; v < kSoundVoiceCount; ++v) {
        if (soundVoices[v].effectSlot == (h & 0xFF)) humVoice = v;
        if (soundVoices[v].effectSlot == (other & 0xFF)) otherVoice = v;
    }
    ASSERT_GE(humVoice, 0);
    ASSERT_GE(otherVoice, 0);
    EXPECT_EQ(soundVoices[humVoice].effectSerial, (h >> 8) & 0x7F);
    EXPECT_TRUE(voicePlaying(humVoice));
    stopSound(h);
    EXPECT_FALSE(voicePlaying(humVoice));
    EXPECT_EQ(effectSlots[other & 0xFF].stack.count, 1);
}

TEST_F(EffectTest, EffectsEndAfterTheirLastEventUnlessRepeated) {
    AnmCueDesc s;
    s.length = 30;
    s.names = {"hum.vag"};
    s.events = {{0, 0}, {10, 0}};
    uint8_t* clip = cue(buildAnmCue(s));
    // Cue length 30 with events at 0 and 10: the plain effect still holds its stack after 11
    // advances and drops it on the 12th, while the repeated one survives 100 more frames, and a
    // further 30 frames is one lap in which both events start a voice.
    const int32_t once = playEffectOnObject(clip, nullptr, 1);
    const int32_t loop = playEffectOnObject(clip, nullptr, 1);
    repeatSound(loop);
    frames(11);  // the event at frame 10 fires in the 11th advance
    EXPECT_EQ(effectSlots[once & 0xFF].stack.count, 1);
    frames(1);
    EXPECT_EQ(effectSlots[once & 0xFF].stack.count, 0);
    frames(100);
    EXPECT_EQ(effectSlots[loop & 0xFF].stack.count, 1);
    clearVoiceRows();
    frames(30);
    EXPECT_EQ(startedVoices(), 2);  // one lap: both events again
    stopSound(loop);
    EXPECT_EQ(effectSlots[loop & 0xFF].stack.count, 0);
}

TEST_F(EffectTest, DelayedStartFiresThirtyFramesLaterWhereItWasQueued) {
    uint8_t* beep = findSoundSample("beep.vag");
    cameraEye = {0, 0, 0};
    Vec3 at{200, 0, 0};
    frames(3);
    // A nonzero last argument, here 0.5, makes the positional call return -1 and queue the start
    // instead; the queued row keeps its own copy of the point, fires 30 frames after the
    // soundFrame it was queued at, and has its fireFrame cleared once it has fired.
    EXPECT_EQ(playPositionalSound(beep, &at, 1, 1, 0.5f), -1);
    const int32_t queuedAt = soundFrame;
    at = {5000, 0, 0};  // the caller's point moves; the queued copy does not
    int firedAfter = -1;
    for (int i = 1; i <= 40 && firedAfter < 0; ++i) {
        frames(1);
        if (startedVoices() > 0) firedAfter = soundFrame - 1 - queuedAt;
    }
    EXPECT_EQ(firedAfter, 30);
    EXPECT_EQ(delayedStarts[0].fireFrame, 0);
}

TEST_F(EffectTest, CueEventsHalfASecondApartSoundHalfASecondApart) {
    // Events 30 frames apart must sound 24000 output frames apart, half a second at 48000 frames
    // per second, within 800 frames; the second onset is searched from 4800 + 2400 frames past the
    // first, beyond the end of the 0.1 s beep.
    uint8_t* clip = beeps({0, 30});
    audio.clear();
    ASSERT_NE(playEffectAt(clip, &cameraEye, 1), -1);
    frames(60);
    const auto& s = audio.samples();
    const size_t first = testsupport::firstLoudFrame(s, 0, 2000);
    ASSERT_NE(first, SIZE_MAX);
    // the beep lasts 0.1 s: look for the second onset after it has ended
    const size_t second = testsupport::firstLoudFrame(s, first + 4800 + 2400, 2000);
    ASSERT_NE(second, SIZE_MAX);
    EXPECT_NEAR(double(second - first), 24000.0, 800.0);
}

TEST_F(EffectTest, EffectsFollowTheirObjectOrTheListener) {
    uint8_t* clip = beeps({0, 100});
    const Vec3 start{10, 20, 30};
    GameObject* object = createPooledObject<GameObject>(&start, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    const int32_t onObject = playEffectOnObject(clip, object, 1);
    const int32_t atListener = playEffectOnObject(clip, nullptr, 1);
    Vec3 fixed{7, 8, 9};
    const int32_t atPoint = playEffectAt(clip, &fixed, 1);
    // After these moves one frame later: the object effect reads the object's new position, the
    // listener effect reads cameraEye, and the point effect keeps the point as it was when played.
    // Once the object is deleted the slot plays on at its last position and its objectLink reads
    // null.
    object->position = {11, 22, 33};
    cameraEye = {-5, -6, -7};
    fixed = {0, 0, 0};
    frames(1);
    EXPECT_EQ(effectSlots[onObject & 0xFF].position.x, 11);
    EXPECT_EQ(effectSlots[atListener & 0xFF].position.y, -6);
    EXPECT_EQ(effectSlots[atPoint & 0xFF].position.z, 9);
    delete object;  // leaves the effect at its last position
    frames(1);
    EXPECT_EQ(effectSlots[onObject & 0xFF].stack.count, 1);
    EXPECT_EQ(effectSlots[onObject & 0xFF].position.z, 33);
    EXPECT_EQ(effectSlots[onObject & 0xFF].objectLink.get(), nullptr);
}

TEST_F(EffectTest, PauseFreezesOldEffectsAndRunsMenuEffects) {
    AnmCueDesc s;
    s.names = {"hum.vag"};
    s.events = {{0, 0}, {100, 0}};
    uint8_t* clip = cue(buildAnmCue(s));
    const int32_t before = playEffectOnObject(clip, nullptr, 1);
    frames(5);
    const float frozenAt = effectSlots[before & 0xFF].stack.channels[0].time;
    int gameVoice = -1;
    for (int v = 0; v < kSoundVoiceCount; ++v)
        if (soundVoices[v].effectSlot == (before & 0xFF)) gameVoice = v;
    ASSERT_GE(gameVoice, 0);

    // Effects started before the pause keep their cue time frozen; an effect started while paused
    // is marked to keep playing, gains 10.0 of time in 10 frames, and takes over the older
    // effect's paused voice. After the pause ends the frozen time moves on by exactly 1 per frame.
    menuPaused = 1;
    frames(1);
    const int32_t menu = playEffectOnObject(clip, nullptr, 1);
    EXPECT_EQ(effectSlots[menu & 0xFF].keepsPlayingWhilePaused, 1);
    frames(10);
    EXPECT_FLOAT_EQ(effectSlots[before & 0xFF].stack.channels[0].time, frozenAt);
    EXPECT_FLOAT_EQ(effectSlots[menu & 0xFF].stack.channels[0].time, 10.0f);
    int menuVoice = -1;
    for (int v = 0; v < kSoundVoiceCount; ++v)
        if (soundVoices[v].effectSlot == (menu & 0xFF) && (soundVoices[v].flags & kVoiceStarted))
            menuVoice = v;
    ASSERT_GE(menuVoice, 0);
    EXPECT_TRUE(soundVoices[menuVoice].flags & kVoiceKeepsPlayingWhilePaused);
    EXPECT_TRUE(voicePlaying(menuVoice));
    EXPECT_EQ(menuVoice, gameVoice);  // the paused voice counted as free

    menuPaused = 0;
    frames(1);
    EXPECT_FLOAT_EQ(effectSlots[before & 0xFF].stack.channels[0].time, frozenAt + 1);
}

TEST_F(EffectTest, EventIndexesPastTheNameTablePlayNothing) {
    for (uint8_t version : {uint8_t(1), uint8_t(2)}) {
        AnmCueDesc s;
        s.version = version;
        s.names = {"beep.vag", "hum.vag"};
        // Event index 5 lies past a two-name table; after each version, stopAllSounds(-128) runs
        // and both samples are registered again before the next round.
        s.events = {{0, 5}};
        uint8_t* clip = cue(buildAnmCue(s));
        clearVoiceRows();
        playEffectOnObject(clip, nullptr, 1);
        frames(2);
        // An old clip points a stray index at its first sample; a newer one plays nothing.
        EXPECT_EQ(startedVoices(), version == 1 ? 1 : 0) << int(version);
        stopAllSounds(-128);
        add("beep.wav", toneWaveItem(1000.0, 22050, 0.1));
        add("hum.wav", toneWaveItem(300.0, 22050, 3.0));
    }
}

TEST_F(EffectTest, OneEventOfARandomGroupPlays) {
    AnmCueDesc s;
    s.names = {"beep.vag"};
    // The third field puts three frame-5 events in group 2 and one in group 0; in each of 20
    // rounds exactly two voices must start, one picked from group 2 and the plain one, whichever
    // the random pick was. Seven frames cover frame 5.
    for (int i = 0; i < 3; ++i) s.events.push_back(AnmSoundEventDesc{5, 0, 2});
    s.events.push_back(AnmSoundEventDesc{5, 0, 0});
    uint8_t* clip = cue(buildAnmCue(s));
    for (int round = 0; round < 20; ++round) {
        clearVoiceRows();
        const int32_t h = playEffectOnObject(clip, nullptr, 1);
        frames(7);
        EXPECT_EQ(startedVoices(), 2) << round;  // one of group 2 and the plain one
        stopSound(h);
        stopAllSounds(-128);
        add("beep.wav", toneWaveItem(1000.0, 22050, 0.1));
    }
}

TEST_F(EffectTest, ThirdClipOfAGroupInOneFrameStaysSilent) {
    AnmCueDesc s;
    s.group = 5;
    s.names = {"beep.vag"};
    s.events = {{0, 0}};
    uint8_t* clip = cue(buildAnmCue(s));
    // Three stacks play the same group-5 cue under one frameCounter value, so only two voices
    // start. With frameCounter at 8, the third stack's channel is rewound to time 0 and sound
    // cursor 0 so its frame-0 event fires again, and now it plays.
    AnimChannelStack stacks[3] = {AnimChannelStack(1), AnimChannelStack(1), AnimChannelStack(1)};
    for (auto& st : stacks) pushAnimationInstant(st, clip, 0);
    frameCounter = 7;
    for (auto& st : stacks) advanceAnimations(st, 1, cameraEye);
    EXPECT_EQ(startedVoices(), 2);
    clearVoiceRows();
    frameCounter = 8;  // a new frame: the group may play again
    pushAnimationInstant(stacks[2], clip, 0);
    stacks[2].count = 1;
    stacks[2].channels[0].time = 0;
    stacks[2].channels[0].soundCursor = 0;
    advanceAnimations(stacks[2], 1, cameraEye);
    EXPECT_EQ(startedVoices(), 1);
}

TEST_F(EffectTest, EventGainPitchAndDelay) {
    AnmCueDesc s;
    s.names = {"hum.vag"};
    // The first three events all fire at frame 0 and take voices 0, 1 and 2 in order;
    // groupVolumes[0] is set to 1 so only the effect volume 0.5 scales them, and voice 2's pitch
    // is compared with voice 0's, which has no pitch offset.
    s.events = {{0, 0}, {0, 0}, {0, 0}, {100, 0}};
    s.events[0].volume = 3;    // 1.0594631^6 = 1.414, times the effect volume 0.5
    s.events[1].volume = -40;  // clamps to entry 0
    s.events[2].delay = -1;    // a negative delay plays at once
    s.events[2].pitch = 12;    // an octave up
    uint8_t* clip = cue(buildAnmCue(s));
    groupVolumes[0] = 1.0f;
    playEffectOnObject(clip, nullptr, 0.5f);
    frames(1);
    std::vector<int32_t> mb;
    std::vector<int16_t> cents;
    for (int v = 0; v < 3; ++v) {
        ASSERT_TRUE(soundVoices[v].flags & kVoiceStarted) << v;
        mb.push_back(soundBufferOfVoice(v)->volume);
        cents.push_back(soundBufferOfVoice(v)->pitchCents);
    }
    EXPECT_EQ(mb[0], millibelsOf(float(std::pow(1.0594631, 6)) * 0.5f));
    EXPECT_EQ(mb[1], millibelsOf(semitoneTable[0] * 0.5f));
    EXPECT_NEAR(cents[2] - cents[0], 1200, 1);  // 12 semitones through whole hertz and cents
}
