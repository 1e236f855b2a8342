/*
 * Keeps the percent values in an array that is filled on first use. The first get or set fills
 * every slot with 100. Indices outside the range read as 100 and ignore writes.
 */
#include "engine/interim/group_volume_tweaks.h"

namespace {
float g_values[kGroupVolumeTweakCount] = {};
bool g_filled = false;
void fill() {
    if (g_filled) return;
    for (float& v : g_values) v = 100.0f;
    g_filled = true;
}
} // namespace

float groupVolumeTweakValue(int index) {
    fill();
    return index >= 0 && index < kGroupVolumeTweakCount ? g_values[index] : 100.0f;
}

void setGroupVolumeTweakValue(int index, float percent) {
    fill();
    if (index >= 0 && index < kGroupVolumeTweakCount) g_values[index] = percent;
}
