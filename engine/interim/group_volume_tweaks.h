#pragma once
// Interim stand-in for the "groupVolume_" tweak values (percent, default 100) until the tweak
// registry provides them. Index 0..99 "groupVolume_N", 100..199 "groupVolume_g1_NN",
// 200..299 "groupVolume_g2_NN".
constexpr int kGroupVolumeTweakCount = 300;

float groupVolumeTweakValue(int index);
void setGroupVolumeTweakValue(int index, float percent);
