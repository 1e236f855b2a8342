#pragma once
// The addresses of a stretch of memory being given back, for the records that must go with it
// (handle registrations on its fields, sound samples registered in it). The end saturates at
// the top of the address space rather than wrapping.
#include <cstddef>
#include <cstdint>

namespace KOT {

struct AddressRange {
    uintptr_t from, to;
    AddressRange(const void* begin, size_t bytes)
        : from(reinterpret_cast<uintptr_t>(begin)),
          to(bytes > UINTPTR_MAX - reinterpret_cast<uintptr_t>(begin) ? UINTPTR_MAX
                                                                        : reinterpret_cast<uintptr_t>(begin) + bytes) {}
    bool contains(const void* p) const {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= from && at < to;
    }
};

} // namespace KOT
