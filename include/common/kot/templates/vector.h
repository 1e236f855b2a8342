#pragma once
// Fixed-capacity vector: a count plus storage for SIZE elements; index and push are checked.
#include "kot/system/assert.h"
#include "kot/templates/container.h"

#include <cstddef>

namespace KOT {

template <class T, int SIZE> class Vector {
    static_assert(SIZE > 0, "a Vector holds at least one element");

public:
    static constexpr int capacity() { return SIZE; }
    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count >= SIZE; }

    T& operator[](std::ptrdiff_t idx) {
        const bool inside = Container<T>::isInBounds(idx, m_count);
        KOT_ASSERT_TEXT(inside, "Container<T>::IsInBounds( idx, parent::GetSize() )");
        return inside ? m_data[idx] : Container<T>::dummySlot();
    }
    const T& operator[](std::ptrdiff_t idx) const { return const_cast<Vector&>(*this)[idx]; }

    // Appends; a full vector refuses (after the report) and returns false.
    bool push(const T& value) {
        const bool room = m_count < SIZE;
        KOT_ASSERT_TEXT(room, "parent::GetSize() < SIZE");
        if (!room) return false;
        m_data[m_count++] = value;
        return true;
    }

    // Removes the last element; an empty vector stays empty.
    void pop() {
        if (m_count > 0) m_data[--m_count] = T{};
    }
    void clear() {
        while (m_count > 0) pop();
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

private:
    int m_count = 0;
    T m_data[SIZE]{};
};

} // namespace KOT
