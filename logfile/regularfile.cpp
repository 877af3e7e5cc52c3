#include "logfile/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace logfile {

int OpenRegularFileForReading(const std::string& path, struct stat& info) {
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

int OpenRegularFileForWriting(const std::string& path, bool& created) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    created = false;
    int descriptor = ::open(path.c_str(), kFlags);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        created = descriptor >= 0;
    }
    struct stat info {};
    if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(descriptor);
        descriptor = -1;
    }
    return descriptor;
}

void RemoveEmptyFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        ::unlink(path.c_str());
    }
}

}  // namespace logfile
