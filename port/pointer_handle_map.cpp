#include "port/pointer_handle_map.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
    void* pointer;
    uint32_t registrations;
};

} // namespace

struct PointerHandleMap::Impl {
    mutable std::mutex lock;
    std::unordered_map<PointerHandle, Entry> entries;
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

PointerHandle PointerHandleMap::acquire(const void* pointer) {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    void* p = const_cast<void*>(pointer);
    PointerHandle handle = pointerHandleOf(pointer);
    // Among size() + 1 consecutive non-zero values at least one is free, so this ends.
    for (size_t step = 0; step <= m_impl->entries.size(); ++step, ++handle) {
        if (handle == 0) ++handle; // 0 means "no reference"
        auto found = m_impl->entries.find(handle);
        if (found == m_impl->entries.end()) {
            m_impl->entries.emplace(handle, Entry{p, 1});
            m_generation.fetch_add(1, std::memory_order_release);
            return handle;
        }
        if (found->second.pointer == p) {
            ++found->second.registrations;
            return handle;
        }
    }
    return 0;
}

void* PointerHandleMap::release(PointerHandle handle) {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    auto found = m_impl->entries.find(handle);
    if (found == m_impl->entries.end()) return nullptr;
    void* pointer = found->second.pointer;
    if (--found->second.registrations == 0) {
        m_impl->entries.erase(found);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    return pointer;
}

void* PointerHandleMap::resolve(PointerHandle handle) const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    auto found = m_impl->entries.find(handle);
    return found == m_impl->entries.end() ? nullptr : found->second.pointer;
}

size_t PointerHandleMap::size() const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->entries.size();
}

uint32_t PointerHandleMap::registrations(PointerHandle handle) const {
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    auto found = m_impl->entries.find(handle);
    return found == m_impl->entries.end() ? 0 : found->second.registrations;
}

PointerHandleMap& pointerHandleMap() {
    // Never destroyed: records may still clear their references during exit.
    static PointerHandleMap* map = new PointerHandleMap();
    return *map;
}

void registerPointerHandle(PointerHandle& field, const void* pointer) {
    if (pointer == nullptr) {
        erasePointerHandle(field);
        return;
    }
    field = pointerHandleMap().acquire(pointer);
}

void* erasePointerHandle(PointerHandle& field) {
    const PointerHandle handle = field;
    field = 0;
    if (handle == 0) return nullptr;
    return pointerHandleMap().release(handle);
}

void* resolveHandle(PointerHandle handle) {
    if (handle == 0) return nullptr;
    return pointerHandleMap().resolve(handle);
}
