#pragma once
// The sound cues of the sample "fx.lmp": their tones and the ".anm" cues that play them (the
// front end's buttons and fanfare; the item panels' tab, coin and level-up cues; the
// effects' blood, falling gore, fire circle and disruption; the powder keg's fuse and
// explosions; the heroes' swooshes and cast cues, the spell objects' cues, blocked clangs,
// splash and footsteps on stone and in water), and the samples of the sample "globsnd.lmp".
#include "tests/support/lump_builder.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

struct SampleCue {
    std::string name;                 // ".anm" entry
    std::vector<std::string> samples; // ".vag" entries it plays
};
const std::vector<SampleCue>& fxSampleCues();
// The powder keg's fuse tone and the lowest of its three explosion tones.
inline constexpr double kFuseHertz = 1200.0;
inline constexpr double kKegBlastHertz = 140.0;
// The lowest swoosh tone (variant v sounds 40 v above it).
inline constexpr double kSwooshHertz = 600.0;
// A 440 Hz tone of 0.3 s and a one-event cue that plays it for each stem ("<stem>.vag" and
// "<stem>.anm"): the casts' cues here and in the class lumps.
void addToneCues(LumpBuilder& lump, std::initializer_list<const char*> stems);
// Adds the tones and cues to an "fx.lmp" being built.
void addFxSoundCues(LumpBuilder& lump);
// Adds the samples of "globsnd.lmp": the fire's "burningloop.vag" (a low hum that loops
// without a click).
void addGlobalSounds(LumpBuilder& lump);

} // namespace testsupport
