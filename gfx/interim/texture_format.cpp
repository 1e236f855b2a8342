// Interim: the two format classes the uniform upload needs, until the format catalogue lands.
#include "gfx/interim/texture_format.h"

bool isSwizzledFormat(uint32_t f) {
    return f <= 7 || f == 11 || f == 25 || f == 26 || (f >= 39 && f <= 45) || f == 50 ||
           f == 51 || (f >= 56 && f <= 60) || (f >= 80 && f <= 87);
}

bool isBlockCompressedFormat(uint32_t f) { return (f >= 12 && f <= 15) || (f >= 88 && f <= 104); }
