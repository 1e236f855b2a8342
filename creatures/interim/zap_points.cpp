/*
 * A ring of eight points: addZapPoint overwrites the oldest slot and counts every add;
 * clearZapPoints zeroes the points and both counters.
 */
#include "creatures/interim/zap_points.h"

Vec3 zapPoints[kZapPointCount] = {};
int zapPointNext = 0;
int zapPointTotal = 0;

void addZapPoint(const Vec3& position) {
    zapPoints[zapPointNext] = position;
    zapPointNext = (zapPointNext + 1) % kZapPointCount;
    ++zapPointTotal;
}

void clearZapPoints() {
    for (Vec3& p : zapPoints) p = Vec3{};
    zapPointNext = 0;
    zapPointTotal = 0;
}
