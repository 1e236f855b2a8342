/*
 * Defines the shared seed. randomInUnitSphere rejects points outside the sphere, and each try
 * takes three draws, so its draw count varies.
 */
#include "engine/math/gamerandom.h"

uint32_t gameSeed = 0;

void randomInUnitSphere(Vec3& out) {
    for (;;) {
        float x = static_cast<float>(gameRandom()) / 65536.0f * 2.0f - 1.0f;
        float y = static_cast<float>(gameRandom()) / 65536.0f * 2.0f - 1.0f;
        float z = static_cast<float>(gameRandom()) / 65536.0f * 2.0f - 1.0f;
        if (x * x + y * y + z * z <= 1.0f) {
            out = Vec3{x, y, z};
            return;
        }
    }
}
