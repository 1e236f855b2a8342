/*
 * Frees an emulated handle, closing a file handle's file before the handle object is deleted.
 */
#include "port/winemu/close_handle.h"

#include "port/file/windows_file.h"

namespace WINEMU {

int32_t closeHandle(HANDLE* handle) {
    if (!isHandle(handle)) return 0;
    if (handle->kind == kHandleFile) static_cast<WindowsFile*>(handle)->file.close();
    delete handle;
    return 1;
}

} // namespace WINEMU
