// The clip index view over arbitrary entry bytes: the list stays inside the entry, every name
// is terminated within its field, and a playable range starts at 0 or later and is not
// negative.
#include "audio/clip_index.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> entry(data, data + size);
    const ClipIndexView view = makeClipIndexView(entry.empty() ? nullptr : entry.data(), size);
    if (view.count < 0 || size_t(view.count) * kDialogClipRecordSize > size) std::abort();
    if (view.offsetCount != view.count && view.offsetCount != view.count + 1) std::abort();
    if (size_t(view.offsetCount) * kDialogClipRecordSize > size) std::abort();
    for (int32_t i = -1; i <= view.count; ++i) {
        const char* name = view.name(i);
        if ((i >= 0 && i < view.count) != (name != nullptr)) std::abort();
        if (name && (!std::memchr(name, 0, kDialogClipNameSize) || !name[0])) std::abort();
        int32_t start = -1, length = -1;
        if (view.range(i, &start, &length) && (start < 0 || length < 0)) std::abort();
        if (name) {
            if (findClipExact(view, name) > i || findClipNoCase(view, name) > i) std::abort();
            if (findClipContaining(view, name) > i) std::abort();
        }
    }
    return 0;
}
