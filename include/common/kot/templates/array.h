/*
 * Fixed array of SIZE value-initialised elements whose index is checked: an index outside [0,
 * SIZE) is reported and yields a zeroed thread-local slot instead of memory outside the array.
 */
#pragma once
// Fixed array with a checked index.
#include "kot/system/assert.h"
#include "kot/templates/container.h"

#include <cstddef>

namespace KOT {

template <class T, int SIZE> class Array {
    static_assert(SIZE > 0, "an Array holds at least one element");

public:
    static constexpr int size() { return SIZE; }

    T& operator[](std::ptrdiff_t idx) {
        // Index -1 converts to a huge unsigned value, so it fails this test too.
        const bool inside = Container<T>::isInBounds(idx, SIZE);
        KOT_ASSERT_TEXT(inside, "idx >= 0 && idx < SIZE");
        return inside ? m_data[idx] : Container<T>::dummySlot();
    }
    const T& operator[](std::ptrdiff_t idx) const { return const_cast<Array&>(*this)[idx]; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + SIZE; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + SIZE; }

    T m_data[SIZE]{};
};

} // namespace KOT
