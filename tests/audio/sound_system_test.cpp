/*
 * Registered WAV items are played as 2D or positional voices on the SoundTest fixture's loopback
 * device, and the rendered output is read back for frequency and level while voice flags and
 * buffer state are checked directly. The cases also cover the refusal rules, distance and pan
 * gains from spatialGains, pausing through menuPaused, the sound clock, registry trimming by
 * stopAllSounds, the burning loop, bad handles, group volume tweaks, and the millibel and pitch
 * conversions.
 */
#include "engine/tweekvalues/tweak_catalogue.h"
#include "sound_fixture.h"

#include "tests/support/wave_item_builder.h"

#include <cmath>

using testsupport::buildWaveItem;
using testsupport::channelFrequency;
using testsupport::channelRms;
using testsupport::toneWaveItem;
using testsupport::WaveItemDesc;

TEST_F(SoundTest, FastToneRegistersAtHalfRateAndKeepsItsPitch) {
    int32_t result = 0;
    auto item = toneWaveItem(1000.0, 44100, 1.0);
    const size_t dataBytes = item.size() - 44;
    uint8_t* tone = add("tone.wav", item, &result);
    EXPECT_EQ(soundRegistry.rate[0], 22050);
    EXPECT_EQ(soundRegistry.length[0], int32_t(dataBytes / 2));
    // The 44100 Hz tone is stored at 22050 Hz with half its bytes, yet must still sound at 1000 Hz
    // in the 48000 Hz output; as a 2D voice it carries only kVoiceStarted, and its effectSlot is
    // -1.
    EXPECT_EQ(result, int32_t(dataBytes / 2 + 64));

    const int v = playSound2D(tone, 1.0f, 1.0f);
    ASSERT_GE(v, 0);
    EXPECT_EQ(soundVoices[v].flags, kVoiceStarted);
    EXPECT_EQ(soundVoices[v].effectSlot, -1);
    audio.render(24000);
    EXPECT_NEAR(channelFrequency(audio.samples(), 2000, 20000, 0, 48000), 1000.0, 5.0);
}

TEST_F(SoundTest, HalfVolumeHalvesTheLevel) {
    uint8_t* tone = add("tone.wav", toneWaveItem(1000.0, 22050, 1.0));
    ASSERT_GE(playSound2D(tone, 1.0f, 1.0f), 0);
    audio.render(14000);
    // The level is measured from output frame 2000 on, past the onset; half volume must give half
    // the RMS, within 0.02.
    const double full = channelRms(audio.samples(), 2000, 12000, 0);
    stopAllSounds(-128);
    tone = add("tone2.wav", toneWaveItem(1000.0, 22050, 1.0));
    audio.clear();
    ASSERT_GE(playSound2D(tone, 1.0f, 0.5f), 0);
    audio.render(14000);
    const double half = channelRms(audio.samples(), 2000, 12000, 0);
    EXPECT_GT(full, 1000.0);
    EXPECT_NEAR(half / full, 0.50, 0.02);
}

// Uploading every item as 16-bit mono turned 8-bit and stereo items into noise at the wrong
// rate; each item now plays with its own channels and sample size.
TEST_F(SoundTest, EightBitAndStereoItemsPlayTheirTone) {
    struct Case {
        const char* what;
        uint16_t channels;
        uint16_t bits;
        uint32_t rate;
    } cases[] = {{"8-bit mono", 1, 8, 22050}, {"16-bit stereo", 2, 16, 22050},
                 {"8-bit stereo", 2, 8, 16000}, {"16-bit stereo fast", 2, 16, 44100}};
    for (auto c : cases) {
        WaveItemDesc desc;
        desc.channels = c.channels;
        desc.bits = c.bits;
        desc.rate = c.rate;
        // Each case writes a 500 Hz sine at its own rate and channel count; both output channels
        // must carry 500 Hz, and the 44100 Hz stereo case also goes through the halving done at
        // registration.
        desc.data = c.bits == 8 ? testsupport::sineBytes8(500.0, c.rate, c.rate, 100, c.channels)
                                : testsupport::sineBytes16(500.0, c.rate, c.rate, 12000, c.channels);
        uint8_t* item = add(std::string(c.what) + ".wav", buildWaveItem(desc));
        audio.clear();
        const int v = playSound2D(item, 1.0f, 1.0f);
        ASSERT_GE(v, 0) << c.what;
        audio.render(24000);
        EXPECT_NEAR(channelFrequency(audio.samples(), 2000, 20000, 0, 48000), 500.0, 2.5) << c.what;
        EXPECT_NEAR(channelFrequency(audio.samples(), 2000, 20000, 1, 48000), 500.0, 2.5) << c.what;
        stopSound(v);
    }
}

TEST_F(SoundTest, OnlyRegisteredItemsPlay) {
    uint8_t* tone = add("tone.wav", toneWaveItem(440.0, 22050, 0.2));
    uint8_t* dup = add("TONE.wav", toneWaveItem(440.0, 22050, 0.2));
    auto loose = toneWaveItem(440.0, 22050, 0.2);
    // Only items that hold a registry row play: the case-only duplicate, an item never registered
    // and null are all refused.
    EXPECT_EQ(playSound2D(dup, 1, 1), -1);
    EXPECT_EQ(playSound2D(loose.data(), 1, 1), -1);
    EXPECT_EQ(playSound2D(nullptr, 1, 1), -1);
    Vec3 here{0, 0, 0};
    EXPECT_EQ(playPositionalSound(dup, &here, 1, 1, 0), -1);
    EXPECT_GE(playSound2D(tone, 1, 1), 0);
}

TEST_F(SoundTest, RefusalsChangeNothing) {
    uint8_t* tone = add("tone.wav", toneWaveItem(440.0, 22050, 2.0));
    // Voices are handed out from 0 upward, so filling them returns each index in turn; once full,
    // a play is refused and leaves all voices playing, and stopping voice 7 makes it the only free
    // one.
    for (int i = 0; i < kSoundVoiceCount; ++i) ASSERT_EQ(playSound2D(tone, 1, 1), i);
    EXPECT_EQ(findFreeVoice(), -1);
    EXPECT_EQ(playSound2D(tone, 1, 1), -1);
    for (int i = 0; i < kSoundVoiceCount; ++i) EXPECT_TRUE(voicePlaying(i)) << i;
    stopSound(7);
    EXPECT_EQ(findFreeVoice(), 7);

    // While soundHoldFrames is nonzero both kinds of play are refused.
    soundHoldFrames = 3;
    EXPECT_EQ(playSound2D(tone, 1, 1), -1);
    Vec3 here{0, 0, 0};
    EXPECT_EQ(playPositionalSound(tone, &here, 1, 1, 0), -1);
    soundHoldFrames = 0;

    // An effects volume of 0.009 or NaN refuses the play; at 1.0 the sound takes voice 7 again,
    // showing the refusals took no voice.
    effectsVolume = 0.009f;
    EXPECT_EQ(playSound2D(tone, 1, 1), -1);
    effectsVolume = NAN;
    EXPECT_EQ(playSound2D(tone, 1, 1), -1);
    effectsVolume = 1.0f;
    EXPECT_EQ(playSound2D(tone, 1, 1), 7);
}

TEST_F(SoundTest, PositionalStartRule) {
    uint8_t* tone = add("tone.wav", toneWaveItem(440.0, 22050, 0.5));
    cameraEye = {100, 100, 0};
    struct Case {
        Vec3 at;
        bool starts;
    } cases[] = {{{460, 100, 0}, true},   // 360 units: level 1
                 {{100, 939, 0}, true},   // just inside the far distance
                 {{100, 940, 0}, false},  // at the far distance: level 0
                 {{100, 100, 2000}, false}};
    for (auto c : cases) {
        const int v = playPositionalSound(tone, &c.at, 1, 1, 0);
        EXPECT_EQ(v >= 0, c.starts) << c.at.x << "," << c.at.y << "," << c.at.z;
        stopSound(v);
    }
    struct Gains {
        Vec3 at;
        float nearD, farD, left, right;
    } gains[] = {
        {{460, 100, 0}, 360, 840, 1 - 360.0f / 840, 1 + 360.0f / 840},  // 360 units right
        {{100, 400, 0}, 360, 840, 1, 1},                                // straight ahead
        {{700, 100, 0}, 360, 840, (1 - 600.0f / 840) * 0.5f, (1 + 600.0f / 840) * 0.5f},
        {{-500, 100, 0}, 360, 840, (1 + 600.0f / 840) * 0.5f, (1 - 600.0f / 840) * 0.5f},
        // straight right (c = 1): the left ear hears nothing; the inner 360 units are level 1
        // whatever the near distance
        {{400, 100, 0}, 100, 300, 0, 2},
        {{100 + 840, 100, 0}, 360, 840, 0, 0},
        // a near distance beyond 360 lifts the level above 1 between the two
        {{100, 500, 0}, 600, 1000, 1.5f, 1.5f},
    };
    for (auto g : gains) {
        float left = -1, right = -1;
        // Within 360 units the level is 1; beyond, it is 1 - (d - near) / (far - near), so 600
        // units right gives 1 - 240 / 480 = 0.5. The two sides then get 1 minus and 1 plus the
        // offset along the camera's right axis divided by far, here 600 / 840.
        spatialGains(&g.at, g.nearD, g.farD, &left, &right);
        EXPECT_NEAR(left, g.left, 1e-5) << g.at.x << "," << g.at.y;
        EXPECT_NEAR(right, g.right, 1e-5) << g.at.x << "," << g.at.y;
    }
}

// A positional voice is heard from the camera: at full level within the near distance,
// fainter beyond it, and toward its side of the camera's right axis. A stereo sample is mixed
// down so that it is placed as well; a 2D voice on a voice that was placed is heard centred.
TEST_F(SoundTest, PositionalVoicesFallOffWithDistanceAndPanToTheirSide) {
    WaveItemDesc stereo;
    stereo.channels = 2;
    stereo.data = testsupport::sineBytes16(500.0, 22050, 22050, 12000, 2);
    uint8_t* items[] = {add("mono.wav", toneWaveItem(500.0, 22050, 1.0)),
                        add("stereo.wav", buildWaveItem(stereo))};
    // A camera turned and tilted: its axes are not the world's.
    setCamera(Vec3{100, 200, 50}, 5000, -3000, nullptr);
    const Matrix43& m = cameraMatrix;
    const Vec3 right{m.m[0][0], m.m[1][0], m.m[2][0]}, ahead{m.m[0][2], m.m[1][2], m.m[2][2]};
    auto from = [](const Vec3& axis, float d) {
        return Vec3{cameraEye.x + d * axis.x, cameraEye.y + d * axis.y, cameraEye.z + d * axis.z};
    };
    struct Heard {
        double left, right;
    };
    // Each hearing clears the output, plays for 6 frames, stops the voice and measures both
    // channels over output frames 800 to 4000.
    auto hear = [&](uint8_t* item, const Vec3* at) {
        audio.clear();
        const int v = at ? playPositionalSound(item, at, 1, 1, 0) : playSound2D(item, 1, 1);
        EXPECT_GE(v, 0);
        frames(6);
        stopSound(v);
        return Heard{channelRms(audio.samples(), 800, 4000, 0),
                     channelRms(audio.samples(), 800, 4000, 1)};
    };
    for (uint8_t* item : items) {
        const bool isStereo = item == items[1];
        const Vec3 near = from(ahead, 200), far = from(ahead, 700);
        const Vec3 onRight = from(right, 300), onLeft = from(right, -300);
        const Heard n = hear(item, &near), f = hear(item, &far);
        const Heard r = hear(item, &onRight), l = hear(item, &onLeft);
        const Heard flat = hear(item, nullptr);
        EXPECT_GT(n.left, 1000.0) << isStereo;
        EXPECT_NEAR(n.left / n.right, 1.0, 0.05) << isStereo;
        // 700 units ahead: 1 - (700 - 360) / (840 - 360) of the near level.
        EXPECT_NEAR(f.left / n.left, 0.29, 0.05) << isStereo;
        EXPECT_NEAR(f.right / n.right, 0.29, 0.05) << isStereo;
        EXPECT_GT(r.right, 4.0 * r.left) << isStereo;
        EXPECT_GT(l.left, 4.0 * l.right) << isStereo;
        EXPECT_NEAR(flat.left / flat.right, 1.0, 0.05) << isStereo;
        EXPECT_GT(flat.left, 1000.0) << isStereo;
    }
}

TEST_F(SoundTest, PauseHoldsVoicesAndResumesExactlyThem) {
    uint8_t* tone = add("tone.wav", toneWaveItem(440.0, 22050, 3.0));
    const int a = playSound2D(tone, 1, 1);
    const int b = playSound2D(tone, 1, 1);
    const int keep = playSound2D(tone, 1, 1);
    soundVoices[keep].flags |= kVoiceKeepsPlayingWhilePaused;
    // One frame of play before the pause; one frame with menuPaused set pauses every voice except
    // the one marked to keep playing, and flags the paused ones kVoicePausedByUpdate.
    frames(1);
    menuPaused = 1;
    frames(1);
    EXPECT_EQ(soundPaused, 1);
    EXPECT_EQ(soundBufferOfVoice(a)->sourceState(), AL_PAUSED);
    EXPECT_TRUE(soundVoices[a].flags & kVoicePausedByUpdate);
    EXPECT_EQ(soundBufferOfVoice(b)->sourceState(), AL_PAUSED);
    EXPECT_TRUE(voicePlaying(keep));

    // A paused voice counts as free: a menu sound takes the lowest one over.
    uint8_t* menu = add("menu.wav", toneWaveItem(880.0, 22050, 3.0));
    // Voice a, the lowest paused voice, is taken by the menu sound; on resume it plays, and b
    // resumes with its pause flag cleared.
    EXPECT_EQ(playSound2D(menu, 1, 1), a);
    frames(2);
    menuPaused = 0;
    frames(1);
    EXPECT_EQ(soundPaused, 0);
    EXPECT_TRUE(voicePlaying(a));
    EXPECT_TRUE(voicePlaying(b));
    EXPECT_FALSE(soundVoices[b].flags & kVoicePausedByUpdate);
    EXPECT_TRUE(voicePlaying(keep));
    // Voice a now plays the menu sound, not the one it held before the pause.
    audio.clear();
    stopSound(b);
    stopSound(keep);
    audio.render(12000);
    EXPECT_NEAR(channelFrequency(audio.samples(), 2000, 9000, 0, 48000), 880.0, 5.0);
}

TEST_F(SoundTest, ClockCountsSixThousandBytesPerSecond) {
    frames(1);
    const uint32_t start = soundClock;
    frames(60);
    // 60 frames give about 6000 clock bytes, and 300 frames give about 30000; soundFrame counts
    // every frame run, 1 + 60 + 240 = 301.
    EXPECT_NEAR(double(soundClock - start), 6000.0, 100.0);
    frames(240);  // past several wraps of the 16 KiB clock buffer
    EXPECT_NEAR(double(soundClock - start), 30000.0, 200.0);
    EXPECT_EQ(soundFrame, 301);
}

TEST_F(SoundTest, StopAllTrimsTheRegistryAndSilences) {
    uint8_t* a = add("a.wav", toneWaveItem(440.0, 22050, 3.0));
    raiseSoundRegistryLevels(10);
    uint8_t* b = add("b.wav", toneWaveItem(440.0, 22050, 3.0));
    raiseSoundRegistryLevels(5);
    const int va = playSound2D(a, 1, 1);
    const int vb = playSound2D(b, 1, 1);
    repeatSound(vb);
    EXPECT_TRUE(soundVoices[vb].flags & kVoiceLoopMark);
    // a sits at level 10 and b at level 5, so stopAllSounds(5) removes b's row, stops every voice
    // and clears all voice flags, loop mark included; b then no longer plays while a still does.
    stopAllSounds(5);
    EXPECT_EQ(soundRegistry.count, 1);
    EXPECT_FALSE(voicePlaying(va));
    EXPECT_FALSE(voicePlaying(vb));
    EXPECT_EQ(soundVoices[vb].flags, 0);
    EXPECT_EQ(playSound2D(b, 1, 1), -1);
    EXPECT_GE(playSound2D(a, 1, 1), 0);
}

TEST_F(SoundTest, BurningLoopRepeatsIn2DOnly) {
    uint8_t* loop = add("fire_burningloop.wav", toneWaveItem(440.0, 22050, 0.05));
    const int v = playSound2D(loop, 1, 1);
    // A 2D burning loop repeats without end, loopCount -1, and still plays after 4800 output
    // frames, twice the 0.05 s item at 48000 Hz; played positionally it gets loopCount 0.
    EXPECT_EQ(soundBufferOfVoice(v)->loopCount, -1);
    audio.render(4800);
    EXPECT_TRUE(voicePlaying(v));
    Vec3 here{0, 0, 0};
    const int p = playPositionalSound(loop, &here, 1, 1, 0);
    EXPECT_EQ(soundBufferOfVoice(p)->loopCount, 0);
}

TEST_F(SoundTest, BadHandlesAreIgnored) {
    uint8_t* tone = add("tone.wav", toneWaveItem(440.0, 22050, 1.0));
    const int v = playSound2D(tone, 1, 1);
    // Negative values, 48 and 1000, 0x7FFF, a handle with a bit above 16 set, and slot 0xFF with
    // the effect bit must all leave voice v playing with its flags unchanged.
    for (int32_t h : {-1, 48, 1000, -5, 0x7FFF, 0x10000 | 0x8000, 0x80FF}) {
        stopSound(h);
        repeatSound(h);
        setEffectVolume(h, 0.1f);
    }
    EXPECT_TRUE(voicePlaying(v));
    EXPECT_EQ(soundVoices[v].flags, kVoiceStarted);
}

TEST_F(SoundTest, GroupVolumesFollowTheTweaksEverySixteenthFrame) {
    const float saved27 = groupVolumeTweaks[27], saved109 = groupVolumeTweaks[109],
                saved0 = groupVolumeTweaks[0];
    groupVolumeTweaks[27] = 0;
    groupVolumeTweaks[109] = 200;
    groupVolumeTweaks[0] = 100;
    // At frameCounter 15 the volumes stay as they were; at 16 each tweak is taken divided by 100,
    // so 0, 200 and 100 give 0, 2 and 1. The globals are restored afterwards because other tests
    // read them.
    frameCounter = 15;
    updateGroupVolumes();
    EXPECT_EQ(groupVolumes[27], 1.0f);
    frameCounter = 16;
    updateGroupVolumes();
    EXPECT_EQ(groupVolumes[27], 0.0f);
    EXPECT_EQ(groupVolumes[109], 2.0f);
    EXPECT_EQ(groupVolumes[0], 1.0f);
    groupVolumeTweaks[27] = saved27;
    groupVolumeTweaks[109] = saved109;
    groupVolumeTweaks[0] = saved0;
}

TEST(SoundConversions, MillibelsAndPitch) {
    // Gains above 1 give 0 mB, and 0 or NaN give -10000; 0.5 gives -600.
    EXPECT_EQ(millibelsOf(1.0f), 0);
    EXPECT_EQ(millibelsOf(0.5f), -600);
    EXPECT_EQ(millibelsOf(2.0f), 0);
    EXPECT_EQ(millibelsOf(0.0f), -10000);
    EXPECT_EQ(millibelsOf(NAN), -10000);
    // Pitch is 4096 steps per octave relative to 48000 Hz: 22050 Hz is log2(22050 / 48000) · 4096
    // = -4596.6, truncated to -4596, and the range is clamped to -32767 and 8191. frequencyOfPitch
    // inverts it: -32767 gives 48000 · 2^(-7.9998) = 187.5, truncated to 187.
    EXPECT_EQ(pitchOf(48000, 1.0f), 0);
    EXPECT_EQ(pitchOf(24000, 1.0f), -4096);
    EXPECT_EQ(pitchOf(22050, 1.0f), -4596);
    EXPECT_EQ(pitchOf(1, 1.0f), -32767);
    EXPECT_EQ(pitchOf(48000, 0.0f), -32767);
    EXPECT_EQ(pitchOf(48000, 1000.0f), 8191);
    EXPECT_EQ(frequencyOfPitch(0), 48000u);
    EXPECT_EQ(frequencyOfPitch(-4096), 24000u);
    EXPECT_EQ(frequencyOfPitch(4096), 96000u);
    EXPECT_EQ(frequencyOfPitch(-32767), 187u);
}
