// Feeds arbitrary bytes to the settings file reader and writer: reads must stay inside the
// file and the caller's buffer, a section written must read back as written while every other
// section reads as before, and entries holding a line break or a NUL are refused unwritten.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "settings/profile.h"

namespace {

constexpr std::size_t kMaxName = 24;
constexpr std::size_t kMaxValue = 1500;
constexpr std::size_t kHugeLine = 1 << 20;

// Each run syncs a file to disk; in memory (/dev/shm) that costs nothing. The name is never
// freed, so the clean-up at exit can still use it.
const std::string& Folder() {
    static const std::string* const folder = [] {
        auto* pattern = new std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        *pattern += "/fuzz_profile.XXXXXX";
        if (!::mkdtemp(pattern->data())) {
            std::abort();
        }
        std::atexit([] { ::rmdir(Folder().c_str()); });
        return pattern;
    }();
    return *folder;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void WriteFile(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0);
    Check(::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()));
    ::close(fd);
}

std::size_t EntriesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    Check(dir != nullptr);
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        count += name != "." && name != "..";
    }
    ::closedir(dir);
    return count;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Drops what the reader would not give back: line breaks, NULs, the given stop bytes and
// blanks at either end.
std::string Clean(const std::string& raw, const std::string& stops) {
    std::string text;
    for (const char c : raw) {
        if (c != '\r' && c != '\n' && c != '\0' && stops.find(c) == std::string::npos) {
            text += c;
        }
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

// A key that reads back: not empty, no '=', and its line is neither a comment nor a section.
std::string KeyName(const std::string& raw) {
    std::string key = Clean(raw, "=");
    if (key.empty() || key.front() == ';' || key.front() == '[') {
        key.insert(0, "k");
    }
    return key;
}

std::string SectionName(const std::string& raw) {
    const std::string name = Clean(raw, "]");
    return name.empty() ? "s" : name;
}

// A value that reads back: one pair of matching quotes around it would be dropped.
std::string Value(const std::string& raw) {
    std::string value = Clean(raw, "");
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value += 'x';
    }
    return value;
}

// The entries of the file at path; a file that cannot be read has none.
profile::Profile Read(const std::string& path) {
    return profile::ReadProfile(path).value_or(profile::Profile());
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       std::size_t size) {
    std::vector<char> buffer(size);
    const std::size_t count = Read(path).ReadString(section, key, "fallback", buffer.data(), size);
    if (size == 0) {
        Check(count == 0);
        return std::string();
    }
    Check(count < size && buffer[count] == '\0');
    return std::string(buffer.data(), count);
}

// A megabyte of line feeds between two sections: a million empty lines to read past and keep.
// Checked once at start-up; the runs' huge lines are of one byte that is not a line break, so
// that no run costs a million lines.
void CheckLineFeedFlood() {
    const std::string path = Folder() + "/flood.ini";
    WriteFile(path, "[a]\r\nk = 1\r\n" + std::string(kHugeLine, '\n') + "[b]\r\nk = 2\r\n");
    Check(Read(path).ReadInt("b", "k", 7) == 2);
    Check(profile::WriteProfileSections(path, {{"a", {"k = 3"}}}));
    Check(Read(path).ReadInt("a", "k", 7) == 3);
    Check(Read(path).ReadInt("b", "k", 7) == 2);
    ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckLineFeedFlood();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string readSection = input.ConsumeRandomLengthString(kMaxName);
    const std::string readKey = input.ConsumeRandomLengthString(kMaxName);
    const std::size_t bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 2048);
    const std::string section = SectionName(input.ConsumeRandomLengthString(kMaxName));
    const std::int32_t number = input.ConsumeIntegral<std::int32_t>();
    std::vector<std::pair<std::string, std::string>> entries;
    std::set<std::string> keys{"n"};
    const int entryCount = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < entryCount; ++i) {
        const std::string key = KeyName(input.ConsumeRandomLengthString(kMaxName));
        const std::string value = Value(input.ConsumeRandomLengthString(kMaxValue));
        if (keys.insert(Lower(key)).second) {
            entries.emplace_back(key, value);
        }
    }
    // An entry with a line break or a NUL somewhere in it, which the writer must refuse.
    const bool broken = input.ConsumeIntegralInRange(0, 7) == 7;
    std::string brokenEntry = input.ConsumeRandomLengthString(kMaxValue);
    constexpr char kBreaks[] = {'\r', '\n', '\0'};
    brokenEntry.insert(brokenEntry.size() / 2, 1, kBreaks[input.ConsumeIntegralInRange(0, 2)]);
    // Spent input gives the lowest value, so the rare case sits at the top of the range.
    const bool huge = input.ConsumeIntegralInRange(0, 15) == 15;
    char hugeByte = input.ConsumeIntegral<char>();
    if (hugeByte == '\r' || hugeByte == '\n') {
        hugeByte = ' ';
    }
    std::string content = input.ConsumeRemainingBytesAsString();
    if (huge) {
        content.insert(content.size() / 2, kHugeLine, hugeByte);
    }

    const std::string path = Folder() + "/test.ini";
    WriteFile(path, content);
    Read(path).ReadInt(readSection, readKey, 7);
    const std::string before = ReadString(path, readSection, readKey, bufferSize);
    const std::int32_t beforeInt = Read(path).ReadInt(readSection, readKey, 7);

    std::vector<std::string> lines{"n = " + std::to_string(number)};
    for (const auto& [key, value] : entries) {
        lines.push_back(key + " = " + value);
    }
    if (broken) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2), brokenEntry);
        Check(!profile::WriteProfileSections(path, {{section, lines}}));
        Check(EntriesIn(Folder()) == 1);
        Check(ReadString(path, readSection, readKey, bufferSize) == before);
        ::unlink(path.c_str());
        return 0;
    }
    Check(profile::WriteProfileSections(path, {{section, lines}}));
    Check(EntriesIn(Folder()) == 1);

    Check(Read(path).ReadInt(section, "n", 7) == number);
    for (const auto& [key, value] : entries) {
        Check(ReadString(path, section, key, kMaxValue + 1) == value);
    }
    if (Lower(readSection) != Lower(section)) {
        Check(ReadString(path, readSection, readKey, bufferSize) == before);
        Check(Read(path).ReadInt(readSection, readKey, 7) == beforeInt);
    }
    ::unlink(path.c_str());
    return 0;
}
