#pragma once
// Closing an emulated kernel handle.
#include "port/winemu/handle.h"

#include <cstdint>

namespace WINEMU {

// Null and -1 are ignored (result 0). A file handle closes its file first; then the handle
// is deleted. Returns 1.
int32_t closeHandle(HANDLE* handle);

} // namespace WINEMU
