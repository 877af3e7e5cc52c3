#include "settings/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "settings/profile.h"

namespace settings {

namespace {

// Read when a window rectangle value is absent; a file that holds it is rejected too.
constexpr std::int32_t kNoEdge = -1000;
// A font size of 100 stands for the default size.
constexpr std::int32_t kDefaultFontSizeMark = 100;

std::string KeywordKey(int slot) { return "key" + std::to_string(slot + 1); }

std::string Entry(const char* key, std::int32_t value) {
    return std::string(key) + " = " + std::to_string(value);
}

std::string KeywordEntry(int slot, const char* keyword) {
    return KeywordKey(slot) + " = " + std::string(keyword, ::strnlen(keyword, kKeywordSize));
}

// Reads file into data: a key it does not hold keeps the value data holds, a value out of its
// range is brought to the nearest value in it. NoWindowRect when the window rectangle is
// incomplete; data then holds part of what was read.
LoadError Read(const profile::Profile& file, SETTINGS_DATA& data) {
    const auto readColor = [&file](const char* key, COLORREF& color) {
        color =
            static_cast<COLORREF>(file.ReadInt("COLOR", key, static_cast<std::int32_t>(color))) &
            kColorBits;
    };
    readColor("fgcolor", data.crText);
    readColor("bgcolor", data.crBack);
    readColor("linecolor", data.crLineNo);
    readColor("keycolor", data.crKeyword);
    constexpr auto kMaxLines = static_cast<std::int32_t>(kMaxTailLines);
    data.nTailLines = static_cast<std::uint32_t>(std::clamp(
        file.ReadInt("TAIL", "line", static_cast<std::int32_t>(data.nTailLines)), 0, kMaxLines));
    data.nLeft = file.ReadInt("SCREEN", "left", kNoEdge);
    data.nTop = file.ReadInt("SCREEN", "top", kNoEdge);
    data.nRight = file.ReadInt("SCREEN", "right", kNoEdge);
    data.nBottom = file.ReadInt("SCREEN", "bottom", kNoEdge);
    if (data.nLeft == kNoEdge || data.nTop == kNoEdge || data.nRight == kNoEdge ||
        data.nBottom == kNoEdge) {
        return LoadError::NoWindowRect;
    }
    data.bFilter = file.ReadInt("KEYWORD", "flag", data.bFilter) == 1 ? 1 : 0;
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        file.ReadString("KEYWORD", KeywordKey(slot), "", data.szKeyword[slot], kKeywordSize);
    }
    const std::int32_t size = file.ReadInt("FONT", "size", data.nFontSize);
    if (size != kDefaultFontSizeMark) {
        data.nFontSize = std::clamp(size, kMinFontSize, kMaxFontSize);
    }
    return LoadError::None;
}

}  // namespace

std::string SettingsPath(std::string_view startDir) {
    std::string path(startDir);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + "Quorvel.ini";
}

LoadedSettings LoadFile(const std::string& path) {
    LoadedSettings loaded{};
    SetDefault(loaded.data);
    // A FIFO or a folder in the file's place counts as unreadable, and so does a file behind a
    // symbolic link that may not be followed.
    const std::optional<profile::Profile> file = profile::ReadProfile(path);
    loaded.error = file ? Read(*file, loaded.data) : LoadError::NoFile;
    if (loaded.error != LoadError::None) {
        // None of what was read survives a file that gave no settings.
        SetDefault(loaded.data);
    }
    return loaded;
}

std::error_code SaveFile(const std::string& path, const SETTINGS_DATA& data) {
    const auto asInt = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
    std::vector<std::string> keyword{Entry("flag", data.bFilter)};
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        keyword.push_back(KeywordEntry(slot, data.szKeyword[slot]));
    }
    const std::vector<profile::ProfileSection> sections{
        {"COLOR",
         {Entry("fgcolor", asInt(data.crText)), Entry("bgcolor", asInt(data.crBack)),
          Entry("linecolor", asInt(data.crLineNo)), Entry("keycolor", asInt(data.crKeyword))}},
        {"TAIL", {Entry("line", asInt(data.nTailLines))}},
        {"SCREEN",
         {Entry("left", data.nLeft), Entry("right", data.nRight), Entry("top", data.nTop),
          Entry("bottom", data.nBottom)}},
        {"KEYWORD", keyword},
        {"FONT", {Entry("size", data.nFontSize)}}};
    // The writer creates a missing file, and leaves one it cannot write whole as it was: no
    // separate creation test, whose empty file would read as a file without settings.
    if (!profile::WriteProfileSections(path, sections)) {
        return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace settings
