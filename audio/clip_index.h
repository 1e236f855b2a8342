#pragma once
// Clip indexes ("dialog.bin" and its language variants): 68-byte `DialogClipRecord`s
// {char name[64] NUL-terminated; int32 offset} naming byte ranges of a voice bank. Clip i
// covers [offset i, offset i + 1) of the bank; the record after the last clip has an empty
// name and holds the end offset.
//
// The index is data: every read goes through a ClipIndexView made from the entry's bytes and
// size. The list ends at the first empty name, at a name without a NUL or at the entry's end;
// a clip that has no end offset, or whose end lies before its start, is not playable.
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kDialogClipRecordSize = 68;
inline constexpr int32_t kDialogClipNameSize = 64;

struct ClipIndexView {
    const uint8_t* records = nullptr;
    // Named records (clips) in the list.
    int32_t count = 0;
    // Records whose offset may be read: count + 1 when the list ends with its empty record.
    int32_t offsetCount = 0;

    explicit operator bool() const { return records != nullptr; }
    // The clip's NUL-terminated name; null outside 0..count - 1.
    const char* name(int32_t i) const;
    // The stored offset of record i (0..offsetCount - 1), else -1.
    int32_t offset(int32_t i) const;
    // Clip i's byte range when it is playable: i in range, an end offset stored and
    // start <= end with start >= 0. False otherwise (outputs untouched).
    bool range(int32_t i, int32_t* start, int32_t* length) const;
};

// The view over an index entry of `size` bytes (null or empty data: an empty view that is
// false).
ClipIndexView makeClipIndexView(const uint8_t* data, size_t size);

// First clip whose name equals `name` exactly / ignoring ASCII case / contains `part`;
// -1 when none (an empty view has none).
int32_t findClipExact(const ClipIndexView& view, const char* name);
int32_t findClipNoCase(const ClipIndexView& view, const char* name);
int32_t findClipContaining(const ClipIndexView& view, const char* part);
