#include "port/pointer_handle_map.h"

#include "kot/system/bytes.h"
#include "kot/system/address_range.h"

#include <algorithm>
#include <memory_resource>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// One slot of the handle table; handle 0 marks an empty slot (0 is never a handle).
struct Entry {
    PointerHandle handle;
    uint32_t registrations;
    void* pointer;
};

struct EntryKey {
    using Key = PointerHandle;
    static Key of(const Entry& e) { return e.handle; }
    static size_t hash(Key handle) { return handle * 0x9E3779B1u; }
};

// An open-addressed table with linear probing and backward-shift erase: it keeps its slots
// when entries come and go, so registering and erasing at a steady count (effects registering
// their emitter descriptors frame after frame) never allocates, and a look-up reads one short
// run of slots with no node to follow. It doubles when half full. Key 0 marks an empty slot.
template <class Slot, class SlotKey> class OpenTable {
public:
    using Key = typename SlotKey::Key;

    OpenTable() : slots_(kInitialSlots) {}

    Slot* find(Key key) {
        if (key == 0) return nullptr;
        for (size_t i = home(key);; i = next(i)) {
            Slot& s = slots_[i];
            if (SlotKey::of(s) == key) return &s;
            if (SlotKey::of(s) == 0) return nullptr;
        }
    }
    const Slot* find(Key key) const { return const_cast<OpenTable*>(this)->find(key); }

    // The slot's key must not be in the table.
    void insert(const Slot& slot) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(slot);
        ++count_;
    }

    void erase(Slot* s) {
        size_t hole = size_t(s - slots_.data());
        // Later slots of the probe run move back into the hole when their home allows it.
        for (size_t i = next(hole);; i = next(i)) {
            Slot& moved = slots_[i];
            if (SlotKey::of(moved) == 0) break;
            const size_t h = home(SlotKey::of(moved));
            // Stays when its home lies cyclically in (hole, i].
            const bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
            if (stays) continue;
            slots_[hole] = moved;
            hole = i;
        }
        slots_[hole] = Slot{};
        --count_;
    }

    size_t size() const { return count_; }

private:
    static constexpr size_t kInitialSlots = 1024;

    size_t home(Key key) const { return SlotKey::hash(key) & (slots_.size() - 1); }
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void place(const Slot& slot) {
        size_t i = home(SlotKey::of(slot));
        while (SlotKey::of(slots_[i]) != 0) i = next(i);
        slots_[i] = slot;
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (SlotKey::of(s) != 0) place(s);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

class EntryTable : public OpenTable<Entry, EntryKey> {
public:
    // The handle must not be in the table.
    void insert(PointerHandle handle, void* pointer) { OpenTable::insert(Entry{handle, 1, pointer}); }
};

} // namespace

// What a field registered: its handle (the word it must still hold), the pointer and kind.
struct FieldEntry {
    PointerHandle handle;
    HandleKind kind;
    void* pointer;
};

namespace {

using FieldSlot = std::pair<uintptr_t, FieldEntry>;

struct FieldKey {
    using Key = uintptr_t;
    static Key of(const FieldSlot& s) { return s.first; }
    // Field addresses share their low bits (words are 4-aligned): the product's middle bits
    // pick the slot.
    static size_t hash(Key field) { return size_t((uint64_t(field) * 0x9E3779B97F4A7C15ull) >> 32); }
};

// The field registrations by the field's address, in the slots themselves: a draw resolves its
// words through here, and a look-up that follows a node per entry (and divides for its
// bucket) cost the busy frame a first-level miss for nearly every word. Read like the
// standard map it replaced: find gives the slot or end() (null), ->first the address,
// ->second the registration.
class FieldTable : public OpenTable<FieldSlot, FieldKey> {
public:
    using iterator = FieldSlot*;
    static iterator end() { return nullptr; }
    void emplace(uintptr_t field, const FieldEntry& entry) { insert(FieldSlot{field, entry}); }
};

} // namespace

struct PointerHandleMap::Impl {
    mutable std::mutex lock;
    EntryTable entries;
    // Looked up by address for every word read; the same addresses in order for the ranges
    // of memory given back.
    FieldTable fields;
    // Its nodes come back to the pool when fields go, so registering at a steady count (a
    // streamed texture's words coming and going) allocates nothing once the pool has grown.
    std::pmr::unsynchronized_pool_resource orderNodes;
    std::pmr::set<uintptr_t> fieldOrder{&orderNodes};

    void dropField(FieldTable::iterator found) {
        fieldOrder.erase(found->first);
        fields.erase(found);
    }
};

PointerHandle pointerHandleOf(const void* pointer) {
    const auto p = reinterpret_cast<uint64_t>(pointer);
    const auto lo = static_cast<uint32_t>(p);
    const auto hi = static_cast<uint32_t>(p >> 32);
    const uint32_t s = lo + hi;
    const uint32_t t = (s * (s + 1)) >> 1; // product wraps at 32 bits before the shift
    return t + hi;
}

PointerHandleMap::PointerHandleMap() : m_impl(new Impl) {}
PointerHandleMap::~PointerHandleMap() { delete m_impl; }

PointerHandleInsert PointerHandleMap::insertPointerHandle(PointerHandle handle, const void* pointer) {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return insertLocked(handle, pointer);
}

PointerHandleInsert PointerHandleMap::insertLocked(PointerHandle handle, const void* pointer) {
    void* p = const_cast<void*>(pointer);
    // Among size() + 1 consecutive non-zero values at least one is free, so this ends.
    for (size_t step = 0; step <= m_impl->entries.size(); ++step, ++handle) {
        if (handle == 0) ++handle; // 0 means "no reference"
        Entry* found = m_impl->entries.find(handle);
        if (!found) {
            m_impl->entries.insert(handle, p);
            m_generation.fetch_add(1, std::memory_order_release);
            return {handle, p, true};
        }
        if (found->pointer == p) {
            ++found->registrations;
            return {handle, p, false};
        }
    }
    return {0, nullptr, false};
}

void* PointerHandleMap::erasePointerHandle(PointerHandle& holder) {
    const PointerHandle handle = holder;
    holder = 0;
    if (handle == 0) return nullptr;
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return dropLocked(handle);
}

void* PointerHandleMap::dropLocked(PointerHandle handle) {
    Entry* found = m_impl->entries.find(handle);
    if (!found) return nullptr;
    void* pointer = found->pointer;
    if (--found->registrations == 0) {
        m_impl->entries.erase(found);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    return pointer;
}

void* PointerHandleMap::resolveHandle(PointerHandle handle) const {
    if (handle == 0) return nullptr;
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    const Entry* found = m_impl->entries.find(handle);
    return found ? found->pointer : nullptr;
}

PointerHandle PointerHandleMap::registerField(uint8_t* field, const void* pointer, HandleKind kind) {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto key = reinterpret_cast<uintptr_t>(field);
    PointerHandle handle = 0;
    if (pointer) handle = insertLocked(pointerHandleOf(pointer), pointer).handle;
    // The old registration goes after the new one is counted: a field registered again with
    // the same pointer keeps its entry (and its handle) throughout.
    const FieldEntry entry{handle, kind, const_cast<void*>(pointer)};
    if (auto old = m_impl->fields.find(key); old != m_impl->fields.end()) {
        dropLocked(old->second.handle);
        // A field registered again keeps its slot and its place in the order: registering at
        // a steady count allocates nothing.
        if (handle)
            old->second = entry;
        else
            m_impl->dropField(old);
    } else if (handle) {
        m_impl->fields.emplace(key, entry);
        m_impl->fieldOrder.insert(key);
    }
    KOT::storeU32LE(field, handle);
    return handle;
}

void* PointerHandleMap::resolveHandle(const uint8_t* field, HandleKind kind) const {
    const PointerHandle word = KOT::loadU32LE(field);
    if (word == 0) return nullptr;
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto found = m_impl->fields.find(reinterpret_cast<uintptr_t>(field));
    if (found == m_impl->fields.end()) return nullptr;
    const FieldEntry& e = found->second;
    return e.handle == word && e.kind == kind ? e.pointer : nullptr;
}

void* PointerHandleMap::erasePointerHandle(uint8_t* field, HandleKind kind) {
    // A registration always names an object, so a null result means nothing was dropped.
    void* pointer = eraseKeptHandle(field, KOT::loadU32LE(field), kind);
    if (pointer) KOT::storeU32LE(field, 0);
    return pointer;
}

void* PointerHandleMap::eraseKeptHandle(const uint8_t* field, PointerHandle handle, HandleKind kind) {
    if (handle == 0) return nullptr;
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto found = m_impl->fields.find(reinterpret_cast<uintptr_t>(field));
    if (found == m_impl->fields.end()) return nullptr;
    const FieldEntry e = found->second;
    if (e.handle != handle || e.kind != kind) return nullptr;
    m_impl->dropField(found);
    dropLocked(e.handle);
    return e.pointer;
}

size_t PointerHandleMap::forgetFieldsIn(const void* begin, size_t bytes) {
    const KOT::AddressRange range(begin, bytes);
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    size_t dropped = 0;
    auto it = m_impl->fieldOrder.lower_bound(range.from);
    while (it != m_impl->fieldOrder.end() && *it < range.to) {
        const auto found = m_impl->fields.find(*it);
        dropLocked(found->second.handle);
        m_impl->fields.erase(found);
        it = m_impl->fieldOrder.erase(it);
        ++dropped;
    }
    return dropped;
}

void PointerHandleMap::forEachField(FieldVisit visit, void* context) const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    for (const uintptr_t field : m_impl->fieldOrder) {
        const FieldEntry& e = m_impl->fields.find(field)->second;
        visit(context, reinterpret_cast<const uint8_t*>(field), e.kind, e.pointer);
    }
}

size_t PointerHandleMap::forgetFieldsNaming(HandleKind kind, const void* const* pointers, size_t count) {
    if (!pointers || count == 0) return 0;
    std::vector<uintptr_t> named(count);
    for (size_t i = 0; i < count; ++i) named[i] = reinterpret_cast<uintptr_t>(pointers[i]);
    std::sort(named.begin(), named.end());
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    std::vector<uintptr_t> doomed;
    for (const uintptr_t field : m_impl->fieldOrder) {
        const FieldEntry& e = m_impl->fields.find(field)->second;
        if (e.kind == kind && std::binary_search(named.begin(), named.end(), reinterpret_cast<uintptr_t>(e.pointer)))
            doomed.push_back(field);
    }
    for (const uintptr_t field : doomed) {
        const auto found = m_impl->fields.find(field);
        dropLocked(found->second.handle);
        m_impl->dropField(found);
    }
    return doomed.size();
}

size_t PointerHandleMap::fieldCount() const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->fields.size();
}

size_t PointerHandleMap::size() const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->entries.size();
}

uint32_t PointerHandleMap::registrations(PointerHandle handle) const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    const Entry* found = m_impl->entries.find(handle);
    return found ? found->registrations : 0;
}

PointerHandleMap& pointerHandleMap() {
    // Never destroyed: records may still clear their references during exit.
    static PointerHandleMap* map = new PointerHandleMap();
    return *map;
}

void* resolveHandle(PointerHandle handle) { return pointerHandleMap().resolveHandle(handle); }
