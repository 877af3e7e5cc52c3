#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

// Where the settings file is and how it is opened, so that no symbolic link can turn a read or
// a write of it against a file the user never chose. Plain C++ and POSIX only.
namespace profile {

// A descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close can be seen.
    bool Close();

  private:
    int m_fd;
};

// The place a path names: its folder, held open, and the name of the file in it.
struct FileLocation {
    Descriptor folder;
    std::string name;
    // A symbolic link was followed on the way.
    bool throughLink = false;
};

// Follows path to its place, one name at a time. Every symbolic link on the way (the last name,
// a folder of the path, or one named in the text of a link followed before) is followed only
// when it belongs to the user the program runs as or to root; nullopt for any other link, for
// a path that names a folder, and when the way cannot be walked, with errno saying why (EACCES
// for a link that may not be followed, ELOOP, EISDIR, ENOTDIR, or what the system said). The
// file need not exist.
std::optional<FileLocation> Locate(const std::string& path);

// Opens the file at where with flags (O_RDONLY, O_RDWR), never following a link that has taken
// its place since, and without blocking. The descriptor when what was opened is a regular file
// and, when a link led to it, belongs to the user the program runs as or to root; its status in
// info. -1 otherwise, nothing left open; errno ENOENT when there is no file at all.
int OpenLocated(const FileLocation& where, int flags, struct stat& info);

// Locate and OpenLocated with O_RDONLY.
int OpenForReading(const std::string& path, struct stat& info);

}  // namespace profile
