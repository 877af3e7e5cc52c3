#include "logfile/rotatedcopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <vector>

namespace logfile {

namespace {

// Rotation copies the log just before it cuts it; an older file of that name is no copy of
// what was cut.
constexpr time_t kCopyAgeLimitSeconds = 60;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Digits, in groups joined by single '-', '_' or '.': "20261220", "2026-12-20", "20261220-1766".
bool IsDateOrNumber(const std::string& text) {
    if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const bool joint = text[i] == '-' || text[i] == '_' || text[i] == '.';
        if (!IsDigit(text[i]) && !(joint && IsDigit(text[i - 1]))) {
            return false;
        }
    }
    return true;
}

bool RecentlyModified(const struct stat& status) {
    const time_t now = std::time(nullptr);
    const time_t modified = status.st_mtim.tv_sec;
    return modified <= now + kCopyAgeLimitSeconds && now - modified <= kCopyAgeLimitSeconds;
}

// The folder that holds the file at path, open for listing it and for looking up its names;
// -1 when it cannot be opened.
int OpenFolderOf(const FilePath& path) {
    const std::size_t slash = path.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.name.substr(0, slash + 1);
    return ::openat(path.folder, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The names in the folder open at folder; empty when it cannot be listed.
std::vector<std::string> Names(int folder) {
    std::vector<std::string> names;
    // The listing takes a descriptor of its own, which closing it closes.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0) {
            ::close(listed);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// The one copy in the folder open at folder of the log named logName that cut is, as
// OpenRotatedCopy says, unplaced; null when none or several are.
std::unique_ptr<TextStream> FindCopy(int folder, const std::string& logName, const TextStream& cut,
                                     std::string* copyName) {
    std::unique_ptr<TextStream> found;
    for (const std::string& name : Names(folder)) {
        if (!IsRotatedCopyName(name, logName)) {
            continue;
        }
        struct stat status;
        // A link may lead anywhere; the copy is a file of the folder itself.
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || !RecentlyModified(status)) {
            continue;
        }
        std::unique_ptr<TextStream> copy = TextStream::Open({folder, name});
        struct stat opened;
        if (!copy || ::fstat(copy->Descriptor(), &opened) != 0 || opened.st_ino != status.st_ino ||
            opened.st_dev != status.st_dev || !cut.HoldsLastTaken(copy->Descriptor())) {
            continue;
        }
        if (found) {
            return nullptr;  // two copies: which one holds the rest cannot be told
        }
        found = std::move(copy);
        if (copyName) {
            *copyName = name;
        }
    }
    return found;
}

}  // namespace

bool IsRotatedCopyName(const std::string& name, const std::string& logName) {
    if (name.size() < logName.size() + 2 || name.compare(0, logName.size(), logName) != 0) {
        return false;
    }
    const char separator = name[logName.size()];
    return (separator == '-' || separator == '.') &&
           IsDateOrNumber(name.substr(logName.size() + 1));
}

std::unique_ptr<TextStream> OpenRotatedCopy(const FilePath& logPath, const TextStream& cut,
                                            std::string* copyName) {
    const int folder = OpenFolderOf(logPath);
    if (folder < 0) {
        return nullptr;
    }
    const std::size_t slash = logPath.name.rfind('/');
    std::unique_ptr<TextStream> found =
        FindCopy(folder, slash == std::string::npos ? logPath.name : logPath.name.substr(slash + 1),
                 cut, copyName);
    ::close(folder);
    if (found) {
        found->PlaceAt(cut.DeliveredOffset());
    }
    return found;
}

}  // namespace logfile
