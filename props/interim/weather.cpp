// Interim: the weather object (see the header).
#include "props/interim/weather.h"

namespace {
const Vec3 kOrigin = {0, 0, 0};
} // namespace

Weather::Weather(int32_t type) : GameObject(&kOrigin, nullptr, nullptr), weatherType(type) {}
