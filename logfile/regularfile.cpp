/*
 * Opens the path first, then checks the type on the descriptor, so the file checked is the file
 * returned.
 */
#include "logfile/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

namespace logfile {

int OpenRegularFileForReading(const std::string& path, struct stat& info) {
    // O_NOCTTY keeps a terminal at path from becoming the controlling one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace logfile
