// Interim: the ice shatter is only counted.
#include "props/interim/ice_chunks.h"

int32_t iceShatterCount = 0;

void shatterIntoIceChunks(const uint8_t*, AnimChannelStack*, const Vec3&, int16_t, float, float,
                          float) {
    ++iceShatterCount;
}
