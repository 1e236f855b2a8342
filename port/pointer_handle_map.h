#pragma once
// 32-bit stand-ins for pointers in data records whose reference fields cannot hold an
// address. A field holds a PointerHandle; the process-wide map turns it back into the pointer.
//
// Handles are runtime-only, so a clash is settled here: a pointer gets the handle its address
// folds to unless that handle already stands for another pointer, in which case it takes the
// next free non-zero value. Each entry counts the fields registered on it and leaves the map
// when the last of them is erased.
//
// A handle stored in loaded data (a file's bytes, fixed up in place) is also recorded as a
// field registration: the field's address, the handle written there and the kind of object
// registered. Such a word is read back only through its field: a word the record's own fix-up
// never registered there, or one registered as another kind, names nothing, whatever live
// handle it happens to equal. A registration never outlives its field's memory, however the
// record's own release went: the block heap drops the registrations inside each block it takes
// back (forgetFieldsIn), and the owners of registered records outside it drop their range as
// they give it back or read it again (the world's texture lists on the main heap, the armour
// slots' fixed buffers).
//
// The map takes a lock of its own: during a level load the loading-screen thread resolves
// model handles while the main thread registers the level script's.
#include <atomic>
#include <cstddef>
#include <cstdint>

using PointerHandle = uint32_t;

// What a field registration names; a field is read back only as the kind it was registered as.
enum class HandleKind : uint8_t {
    Texture = 1,
    Palette,
    VertexBuffer,
    IndexBuffer,
    SoundSample,
    ScriptImage,
    ScriptCallback,
    ScriptNative,
};

// The handle a non-null address folds to (may be 0); 0 for null.
PointerHandle pointerHandleOf(const void* pointer);

// What an insert left in the map: the handle that stands for the pointer now (0 when none
// could be had) and whether a new entry was made for it.
struct PointerHandleInsert {
    PointerHandle handle;
    void* pointer;
    bool inserted;
};

class PointerHandleMap {
public:
    PointerHandleMap();
    ~PointerHandleMap();
    PointerHandleMap(const PointerHandleMap&) = delete;
    PointerHandleMap& operator=(const PointerHandleMap&) = delete;

    // Inserts an entry for the pointer under `handle` when the map has none there; an entry
    // already there for the same pointer is left as it is and counted once more. A clash (the
    // handle stands for another pointer) moves on to the next value whose entry is free or
    // is this pointer's. Handle 0 is never used.
    PointerHandleInsert insertPointerHandle(PointerHandle handle, const void* pointer);
    // A plain holder's erase (a handle kept outside loaded data): reads the handle, stores 0
    // there, drops one registration (the entry goes with the last) and returns the entry's
    // pointer; null for 0 and for a handle with no entry.
    void* erasePointerHandle(PointerHandle& holder);
    // Null for 0 and for a handle with no entry. Never for a word read from loaded data: those
    // go through their field (below).
    void* resolveHandle(PointerHandle handle) const;

    // Field registrations: `field` is the address of a 4-byte little-endian word in loaded data.
    // Writes the pointer's handle there and records it with its kind; a registration the field
    // held before is dropped. A null pointer only drops it and writes 0.
    PointerHandle registerField(uint8_t* field, const void* pointer, HandleKind kind);
    // The pointer registered on this field as this kind while the word still holds its handle;
    // null otherwise.
    void* resolveHandle(const uint8_t* field, HandleKind kind) const;
    // Reads the handle in the field; when it is the handle registered on the field as this
    // kind, drops that registration, stores 0 and returns the pointer. Any other word (0, or
    // one the field's registration does not hold) is left as it is and null returned: it
    // names nothing here, and it may be a stored value or another kind's live word.
    void* erasePointerHandle(uint8_t* field, HandleKind kind);
    // Drops the registration of `handle` on the field without reading or writing the field's
    // memory: for owners that kept the handle they registered.
    void* eraseKeptHandle(const uint8_t* field, PointerHandle handle, HandleKind kind);
    // Drops every field registration lying in [begin, begin + bytes): the memory is being
    // given back, and no later record at those addresses may find them. The fields are kept
    // in address order as well, so this costs a lookup and the registrations dropped.
    // Returns how many.
    size_t forgetFieldsIn(const void* begin, size_t bytes);
    // Drops every field registration of `kind` naming one of the `count` pointers: the objects
    // are gone (a sound sample leaving the registry), and fields elsewhere must not hand them
    // out. The fields' words are left as they are; they name nothing now. A pass over every
    // field, for the rare release of objects that other records name. Returns how many.
    size_t forgetFieldsNaming(HandleKind kind, const void* const* pointers, size_t count);

    size_t size() const;
    size_t fieldCount() const;
    uint32_t registrations(PointerHandle handle) const;
    // Changes whenever an entry is added or erased: a resolve kept from a time the generation
    // was the same still holds.
    uint32_t generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    PointerHandleInsert insertLocked(PointerHandle handle, const void* pointer);
    void* dropLocked(PointerHandle handle);

    struct Impl;
    Impl* m_impl;
    std::atomic<uint32_t> m_generation{0};
};

// The one map, built empty on first use and kept until the process ends.
PointerHandleMap& pointerHandleMap();

// The calls of the one map. A plain holder registers with
// insertPointerHandle(pointerHandleOf(p), p) and keeps the handle it returns.
inline PointerHandleInsert insertPointerHandle(PointerHandle handle, const void* pointer) {
    return pointerHandleMap().insertPointerHandle(handle, pointer);
}
void* resolveHandle(PointerHandle handle);
inline PointerHandle registerField(uint8_t* field, const void* pointer, HandleKind kind) {
    return pointerHandleMap().registerField(field, pointer, kind);
}
inline void* resolveHandle(const uint8_t* field, HandleKind kind) {
    return pointerHandleMap().resolveHandle(field, kind);
}
inline void* erasePointerHandle(uint8_t* field, HandleKind kind) {
    return pointerHandleMap().erasePointerHandle(field, kind);
}
