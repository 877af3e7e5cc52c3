/*
 * Wraps the POSIX calls that read, hold and change the process's current directory.
 */
#include "desktop/currentdir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace desktop {

std::optional<std::string> ReadCurrentDirectory() {
    std::vector<char> buffer(256);
    // ERANGE means the path did not fit, so the buffer doubles (256, 512, 1024) until it does;
    // other errors give up.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

int OpenCurrentDirectory() {
    const int descriptor = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return descriptor < 0 ? AT_FDCWD : descriptor;
}

bool ChangeCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

}  // namespace desktop
