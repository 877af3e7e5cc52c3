/*
 * Opens the file first and judges its kind by the descriptor, so the status is that of the very
 * file opened, even if its name changes hands meanwhile.
 */
#include "logfile/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace logfile {

int OpenRegularFileForReading(const FilePath& path, struct stat& info) {
    const int descriptor =
        ::openat(path.folder, path.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    int error = 0;
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = ESPIPE;
    } else {
        return descriptor;
    }
    ::close(descriptor);
    // Set only after close, which may overwrite errno.
    errno = error;
    return -1;
}

}  // namespace logfile
