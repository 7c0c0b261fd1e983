/*
 * Flushes a descriptor's written data to disk through the Windows handle the C runtime keeps
 * behind it.
 */
#include <io.h>
#include <windows.h>

#include "files/file_io.h"

namespace halvernp {

bool flushToDisk(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

}  // namespace halvernp
