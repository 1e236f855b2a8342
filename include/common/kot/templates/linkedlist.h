#pragma once
// Intrusive singly linked list: elements carry their own link, so adding and removing never
// allocates (the heap list lives inside the allocator itself).

namespace KOT {

template <class T> class LinkedList {
public:
    // Base of every element: the one field points at the next element (null at the end).
    class Node {
    public:
        T* next() const { return m_next; }

    private:
        friend class LinkedList;
        T* m_next = nullptr;
    };

    constexpr LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    T* first() const { return m_first; }
    T* last() const { return m_last; }
    bool empty() const { return m_first == nullptr; }

    // Appends at the end.
    void add(T* element) {
        link(element)->m_next = nullptr;
        if (m_first == nullptr)
            m_first = element;
        else
            link(m_last)->m_next = element;
        m_last = element;
    }

    // Unlinks the element; one that is not in the list changes nothing.
    void remove(T* element) {
        T* previous = nullptr;
        for (T* cur = m_first; cur != nullptr; previous = cur, cur = link(cur)->m_next) {
            if (cur != element) continue;
            if (previous == nullptr)
                m_first = link(cur)->m_next;
            else
                link(previous)->m_next = link(cur)->m_next;
            if (m_last == cur) m_last = previous;
            link(cur)->m_next = nullptr;
            return;
        }
    }

    bool contains(const T* element) const {
        for (T* cur = m_first; cur != nullptr; cur = link(cur)->m_next)
            if (cur == element) return true;
        return false;
    }

private:
    static Node* link(T* element) { return static_cast<Node*>(element); }
    static const Node* link(const T* element) { return static_cast<const Node*>(element); }

    T* m_first = nullptr;
    T* m_last = nullptr;
};

} // namespace KOT
