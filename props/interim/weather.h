#pragma once
// Interim: the weather object until weather lands: an inert scheduled game object holding its
// type and random phase.
#include "objects/game_object.h"

#include <cstdint>

class Weather : public GameObject {
public:
    explicit Weather(int32_t type);
    int32_t weatherType;
    int32_t zeroWord = 0;
    int16_t phase = 0;
};
