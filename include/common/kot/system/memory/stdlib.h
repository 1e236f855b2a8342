#pragma once
// Checked memory copy.
#include "kot/system/assert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies size bytes. Overlapping ranges are a caller error: reported, then copied as memmove
// would, so the result is still well defined.
inline void memCopy(void* pDst, const void* pSrc, size_t size) {
    const uintptr_t dst = reinterpret_cast<uintptr_t>(pDst);
    const uintptr_t src = reinterpret_cast<uintptr_t>(pSrc);
    const bool apart = src + size <= dst || src >= dst + size;
    KOT_ASSERT_TEXT(apart, "s_c<const u8*>(pSrc) + size <= s_c<const u8*>(pDst) || "
                           "s_c<const u8*>(pSrc) >= s_c<const u8*>(pDst) + size");
    if (size == 0) return;
    if (apart)
        std::memcpy(pDst, pSrc, size);
    else
        std::memmove(pDst, pSrc, size);
}
