#include "settings/filelocation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

namespace profile {

namespace {

// Symbolic links followed on one way before giving up, as the kernel does.
constexpr int kMaxLinks = 40;

bool OwnedByUserOrRoot(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// The text of the link open at fd (O_PATH | O_NOFOLLOW): read from the link that was checked,
// not from a name that could be made to name another one meanwhile.
std::optional<std::string> LinkText(int fd) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t count = ::readlinkat(fd, "", buffer.data(), buffer.size());
        if (count < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(count) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(count));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Puts the names of path in front of names, in order; "." and empty names go.
void PushNames(std::string_view path, std::deque<std::string>& names) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

Descriptor OpenFolder(int at, const char* name) {
    return Descriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

Descriptor::~Descriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool Descriptor::Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

std::optional<FileLocation> Locate(const std::string& path) {
    FileLocation where;
    where.folder = OpenFolder(AT_FDCWD, path.starts_with('/') ? "/" : ".");
    std::deque<std::string> names;
    PushNames(path, names);
    int linksLeft = kMaxLinks;
    // Walks one name at a time, each opened without following it, so that every link on the
    // way is seen and judged before it is followed.
    while (where.folder.get() >= 0 && !names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            where.folder = OpenFolder(where.folder.get(), "..");
            continue;
        }
        Descriptor entry(
            ::openat(where.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.get() < 0 && errno == ENOENT && names.empty()) {
            where.name = name;
            return where;
        }
        struct stat info {};
        if (entry.get() < 0 || ::fstat(entry.get(), &info) != 0) {
            return std::nullopt;
        }
        if (S_ISLNK(info.st_mode)) {
            if (--linksLeft < 0) {
                errno = ELOOP;
                return std::nullopt;
            }
            if (!OwnedByUserOrRoot(info)) {
                errno = EACCES;
                return std::nullopt;
            }
            const std::optional<std::string> text = LinkText(entry.get());
            if (!text) {
                return std::nullopt;
            }
            if (text->empty()) {
                errno = ENOENT;
                return std::nullopt;
            }
            where.throughLink = true;
            PushNames(*text, names);
            if (text->front() == '/') {
                where.folder = OpenFolder(AT_FDCWD, "/");
            }
            continue;
        }
        if (names.empty()) {
            if (S_ISDIR(info.st_mode)) {
                errno = EISDIR;
                return std::nullopt;
            }
            where.name = name;
            return where;
        }
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return std::nullopt;
        }
        where.folder = std::move(entry);
    }
    // Either a folder could not be opened, and errno says why, or the path ends in one.
    if (where.folder.get() >= 0) {
        errno = EISDIR;
    }
    return std::nullopt;
}

int OpenLocated(const FileLocation& where, int flags, struct stat& info) {
    const int fd = ::openat(where.folder.get(), where.name.c_str(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (where.throughLink && !OwnedByUserOrRoot(info))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

int OpenForReading(const std::string& path, struct stat& info) {
    const std::optional<FileLocation> where = Locate(path);
    return where ? OpenLocated(*where, O_RDONLY, info) : -1;
}

}  // namespace profile
