#include "settings/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>

#include "settings/filelocation.h"

namespace profile {

namespace {

// Names tried for the new file before giving up; a clash only happens on purpose.
constexpr int kTempNameAttempts = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// text with its ASCII letters in lower case.
std::string Lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

struct Line {
    std::string_view text;  // without its line end
    std::size_t begin;      // offset of its first byte
    std::size_t end;        // offset just past its line end
};

// Walks the lines of a file. LF ends a line; a CR before it, or at the very end of the file,
// belongs to the line end.
class LineReader {
  public:
    explicit LineReader(std::string_view data) : m_data(data) {}

    bool Next(Line& line) {
        if (m_pos >= m_data.size()) {
            return false;
        }
        const std::size_t lf = m_data.find('\n', m_pos);
        const std::size_t stop = lf == std::string_view::npos ? m_data.size() : lf;
        std::size_t textEnd = stop;
        if (textEnd > m_pos && m_data[textEnd - 1] == '\r') {
            --textEnd;
        }
        line = {m_data.substr(m_pos, textEnd - m_pos), m_pos,
                lf == std::string_view::npos ? m_data.size() : lf + 1};
        m_pos = line.end;
        return true;
    }

  private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

// The name of a section line: the text between '[' and the next ']' (or the line's end).
std::optional<std::string_view> SectionName(std::string_view text) {
    text = TrimLeft(text);
    if (text.empty() || text.front() != '[') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    return Trim(text.substr(0, text.find(']')));
}

struct SectionSpan {
    std::size_t bodyBegin;  // just past the section line
    std::size_t bodyEnd;    // the next section line, or the end of the file
};

std::optional<SectionSpan> FindSection(std::string_view data, std::string_view section) {
    LineReader reader(data);
    Line line;
    std::optional<SectionSpan> span;
    while (reader.Next(line)) {
        const std::optional<std::string_view> name = SectionName(line.text);
        if (!name) {
            continue;
        }
        if (span) {
            span->bodyEnd = line.begin;
            return span;
        }
        if (EqualNoCase(*name, section)) {
            span = SectionSpan{line.end, data.size()};
        }
    }
    return span;
}

std::int32_t ParseInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Counted on one past the largest magnitude at most, so that nothing can overflow.
    constexpr std::int64_t kLargest = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLargest);
    }
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
}

// Every byte of the open file fd, read from its start.
std::optional<std::string> ReadAll(int fd) {
    std::string data;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(data.size()));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return data;
        }
        data.append(chunk, static_cast<std::size_t>(count));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void EndLine(std::string& text) {
    if (text.empty() || text.back() == '\n') {
        return;
    }
    text += text.back() == '\r' ? "\n" : "\r\n";
}

std::string WithSection(std::string_view data, std::string_view section,
                        const std::vector<std::string>& entries) {
    std::string result;
    std::string_view rest;
    if (const std::optional<SectionSpan> span = FindSection(data, section)) {
        result.assign(data.substr(0, span->bodyBegin));
        rest = data.substr(span->bodyEnd);
    } else {
        result.assign(data);
        EndLine(result);
        result += '[';
        result += section;
        result += ']';
    }
    EndLine(result);
    for (const std::string& entry : entries) {
        result += entry;
        result += "\r\n";
    }
    result += rest;
    return result;
}

std::string RandomTag() {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::to_string(generator());
}

// The start of the names of our new files next to the file name: ".<name>.", then decimal
// digits.
std::string TempPrefix(const std::string& name) { return "." + name + "."; }

bool IsTempName(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view tag = name.substr(prefix.size());
    return std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the new files that writers killed half way left next to the file. A writer that
// still runs holds a lock on its file, so only abandoned files go; and only those of this user
// or of the file's owner (a new file takes the old one's owner before the rename), so that
// nobody else's files in a shared folder are touched.
void RemoveAbandonedFiles(const FileLocation& where, std::optional<uid_t> fileOwner) {
    const std::string prefix = TempPrefix(where.name);
    const int listing = ::openat(where.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) {
            ::close(listing);
        }
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTempName(entry->d_name, prefix)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        Descriptor fd(::openat(where.folder.get(), name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_uid == ::geteuid() || info.st_uid == fileOwner) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(where.folder.get(), name.c_str(), 0);
        }
    }
}

enum class Replacement { Done, NoNewFile, Failed };

// Removes the new file temp next to the file at where; errno keeps the failure that made it go.
void RemoveNewFile(const FileLocation& where, const std::string& temp) {
    const int error = errno;
    ::unlinkat(where.folder.get(), temp.c_str(), 0);
    errno = error;
}

// A name a rename put in the folder survives a power loss only once the folder itself is
// synced. A folder this user may write but not list, or a file system that cannot sync
// folders, keeps what the rename did.
bool SyncFolder(const FileLocation& where) {
    const Descriptor listing(::openat(where.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return listing.get() < 0 || ::fsync(listing.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// The new file takes the old one's owner, group and permission bits. False when the program
// may not give them.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Writes data to a new file next to the file at where and renames it over that name; the
// rename replaces whatever stands there, a link put in the file's place included, and never
// writes through it. old, when there is an old file, gives the new one's owner, group and
// mode. NoNewFile when the folder refuses to take the new file, or the new file cannot take
// the old one's owner.
Replacement ReplaceFile(const FileLocation& where, std::string_view data, const struct stat* old) {
    const std::string stem = TempPrefix(where.name);
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && raw < 0; ++attempt) {
        temp = stem + RandomTag();
        raw = ::openat(where.folder.get(), temp.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (raw < 0 && (errno == EACCES || errno == EPERM)) {
            return Replacement::NoNewFile;
        }
        if (raw < 0 && errno != EEXIST) {
            return Replacement::Failed;
        }
    }
    if (raw < 0) {
        return Replacement::Failed;
    }
    Descriptor fd(raw);
    // Held until the file is renamed or gone: tells a later writer that it is not abandoned.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    if (old && !TakeOwnerAndMode(fd.get(), *old)) {
        RemoveNewFile(where, temp);
        return Replacement::NoNewFile;
    }
    const bool written = WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    // Synced already, so the rename makes the new bytes the file's for good.
    if (written &&
        ::renameat(where.folder.get(), temp.c_str(), where.folder.get(), where.name.c_str()) == 0) {
        return SyncFolder(where) ? Replacement::Done : Replacement::Failed;
    }
    RemoveNewFile(where, temp);
    return Replacement::Failed;
}

// Writes data over the old bytes of the file open at fd, oldSize of them, and cuts the file to
// the new length: the one way to store it in a folder that takes no new file. The new length
// is reserved first, so that a full disk fails the write before a byte is overwritten and the
// old file stays whole. A write stopped part way (the program killed) can leave a mix.
bool RewriteInPlace(int fd, std::string_view data, off_t oldSize) {
    const auto size = static_cast<off_t>(data.size());
    if (size > oldSize) {
        // posix_fallocate says why it failed by its result, not through errno.
        if (const int error = ::posix_fallocate(fd, 0, size); error != 0) {
            errno = error;
            return false;
        }
    }
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data) && ::ftruncate(fd, size) == 0 &&
           ::fsync(fd) == 0;
}

bool HoldsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

Profile::Profile(std::string_view data) {
    LineReader reader(data);
    Line line;
    // The entries of the section being read; null before the first and in a section whose
    // name came before, since the first section of a name wins.
    std::unordered_map<std::string, std::string>* entries = nullptr;
    while (reader.Next(line)) {
        if (const std::optional<std::string_view> name = SectionName(line.text)) {
            const auto [section, added] = m_sections.try_emplace(Lowered(*name));
            entries = added ? &section->second : nullptr;
            continue;
        }
        const std::string_view text = TrimLeft(line.text);
        const std::size_t equals = text.find('=');
        if (!entries || text.empty() || text.front() == ';' || equals == std::string_view::npos) {
            continue;
        }
        // The first entry of a key wins.
        entries->try_emplace(Lowered(Trim(text.substr(0, equals))),
                             Unquote(Trim(text.substr(equals + 1))));
    }
}

const std::string* Profile::Find(std::string_view section, std::string_view key) const {
    const auto entries = m_sections.find(Lowered(section));
    if (entries == m_sections.end()) {
        return nullptr;
    }
    const auto entry = entries->second.find(Lowered(key));
    return entry == entries->second.end() ? nullptr : &entry->second;
}

std::int32_t Profile::ReadInt(std::string_view section, std::string_view key,
                              std::int32_t fallback) const {
    const std::string* value = Find(section, key);
    return value ? ParseInt(*value) : fallback;
}

std::size_t Profile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback, char* buffer, std::size_t size) const {
    if (size == 0) {
        return 0;
    }
    const std::string* value = Find(section, key);
    const std::string_view text = value ? std::string_view(*value) : fallback;
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

std::optional<Profile> ReadProfile(const std::string& path) {
    struct stat info {};
    Descriptor fd(OpenForReading(path, info));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    const std::optional<std::string> data = ReadAll(fd.get());
    if (!data) {
        return std::nullopt;
    }
    return Profile(*data);
}

bool WriteProfileSections(const std::string& path, const std::vector<ProfileSection>& sections) {
    for (const ProfileSection& section : sections) {
        if (HoldsLineBreakOrNul(section.name) ||
            std::any_of(section.entries.begin(), section.entries.end(),
                        [](const std::string& entry) { return HoldsLineBreakOrNul(entry); })) {
            errno = EINVAL;
            return false;
        }
    }
    const std::optional<FileLocation> where = Locate(path);
    if (!where) {
        return false;
    }
    // Read and, when the folder takes no new file, rewritten through this one descriptor.
    // Opening it for writing asks the file's own permissions, which a rename would bypass.
    struct stat info {};
    Descriptor file(OpenLocated(*where, O_RDWR, info));
    if (file.get() < 0 && errno != ENOENT) {
        return false;
    }
    std::string data;
    if (file.get() >= 0) {
        std::optional<std::string> old = ReadAll(file.get());
        if (!old) {
            return false;
        }
        data = std::move(*old);
    }
    for (const ProfileSection& section : sections) {
        data = WithSection(data, section.name, section.entries);
    }
    const bool exists = file.get() >= 0;
    RemoveAbandonedFiles(*where, exists ? std::optional(info.st_uid) : std::nullopt);
    switch (ReplaceFile(*where, data, exists ? &info : nullptr)) {
        case Replacement::Done:
            return true;
        case Replacement::NoNewFile:
            return exists && RewriteInPlace(file.get(), data, info.st_size) && file.Close();
        case Replacement::Failed:
            break;
    }
    return false;
}

}  // namespace profile
