#pragma once
// Shared pieces of the checked fixed-size containers.
#include <cstddef>

namespace KOT {

template <class T> struct Container {
    // One unsigned comparison covers negative indices too.
    static bool isInBounds(std::ptrdiff_t idx, std::ptrdiff_t size) {
        return static_cast<size_t>(idx) < static_cast<size_t>(size);
    }

    // What a bad index yields after its report: a zeroed slot of this thread's own, so a
    // stray read sees zeros and a stray write lands nowhere that matters.
    static T& dummySlot() {
        static thread_local T slot{};
        slot = T{};
        return slot;
    }
};

} // namespace KOT
