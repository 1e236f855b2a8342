/*
 * Keeps intrusive singly linked lists through each item's own next pointer. A tail pointer lets
 * append work without a walk, while remove and count walk from the head.
 */
#pragma once
// The live-instance lists of the DirectSound emulation: singly linked, head and tail.

template <class T> class InstanceList {
public:
    void append(T* item) {
        item->next = nullptr;
        if (tail_)
            tail_->next = item;
        else
            head_ = item;
        tail_ = item;
    }
    void remove(T* item) {
        T* prev = nullptr;
        for (T* p = head_; p; prev = p, p = static_cast<T*>(p->next)) {
            if (p != item) continue;
            if (prev)
                prev->next = p->next;
            else
                head_ = static_cast<T*>(p->next);
            // Removing the tail moves it back to its predecessor, or to null when the list
            // empties.
            if (tail_ == p) tail_ = prev;
            p->next = nullptr;
            return;
        }
    }
    T* head() const { return head_; }
    int count() const {
        int n = 0;
        for (T* p = head_; p; p = static_cast<T*>(p->next)) ++n;
        return n;
    }

private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
};
