/*
 * Waits until a descriptor's written data is on the disk, through fsync.
 */
#include <unistd.h>

#include "files/file_io.h"

namespace halvernp {

bool flushToDisk(int fd) {
    return ::fsync(fd) == 0;
}

}  // namespace halvernp
