#pragma once
// Experience thresholds and experience gain.
#include <cstdint>

constexpr int kExperienceLevels = 41;
// Entry n: the experience at which a hero of earned level n gains the next level.
extern const int32_t ExperienceTable[kExperienceLevels];
constexpr int kMaxEarnedLevel = 40;

// Adds experience with the wisdom bonus and takes at most one level per call.
void addExperience(int player, int32_t amount);
