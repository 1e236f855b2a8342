// Interim: no picture until createTextureFromPng lands.
#include "gfx/interim/progress_picture.h"

bool makeProgressPicture(const uint8_t*, size_t, ProgressPicture& out) {
    out = ProgressPicture{};
    return false;
}

void releaseProgressPicture(ProgressPicture& picture) { picture = ProgressPicture{}; }
