#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "desktop/messagebox.h"
#include "settings/CSettings.h"
#include "settings/profile.h"

namespace {

// Read when a window rectangle value is absent; a file that holds it is rejected too.
constexpr std::int32_t kNoEdge = -1000;
// A font size of 100 stands for the default size.
constexpr std::int32_t kDefaultFontSizeMark = 100;

// The settings file in the start-up directory, by its full path, so that the current
// directory at the time of the call does not matter.
std::string SettingsPath(const char (&startDir)[PATH_MAX]) {
    std::string path(startDir, ::strnlen(startDir, sizeof startDir));
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + "Quorvel.ini";
}

// The file at path was not written; error, an errno value, says why. The warning keeps its
// one line and names the file and the reason on a line of their own.
void WarnNotWritten(const std::string& path, int error) {
    desktop::ShowPlainMessage(QStringLiteral("設定ファイルが作成できませんでした"),
                              QStringLiteral("警告"),
                              QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                                  QString::fromLocal8Bit(std::strerror(error)));
}

std::string KeywordKey(int slot) { return "key" + std::to_string(slot + 1); }

std::string Entry(const char* key, std::int32_t value) {
    return std::string(key) + " = " + std::to_string(value);
}

std::string KeywordEntry(int slot, const char* keyword) {
    return KeywordKey(slot) + " = " + std::string(keyword, ::strnlen(keyword, kKeywordSize));
}

}  // namespace

bool CSettings::LoadFile() {
    // Read once, without blocking: a FIFO or a folder in the file's place counts as
    // unreadable, and so does a file behind a symbolic link that may not be followed.
    const std::optional<profile::Profile> file =
        profile::ReadProfile(SettingsPath(m_data.szStartDir));
    if (!file) {
        return false;
    }

    // A key the file does not hold keeps its built-in default; a value out of its range is
    // brought to the nearest value in it.
    SetDefault();
    const auto readInt = [&file](const char* section, const char* key, std::int32_t fallback) {
        return file->ReadInt(section, key, fallback);
    };
    const auto readColor = [&readInt](const char* key, COLORREF& color) {
        color = static_cast<COLORREF>(readInt("COLOR", key, static_cast<std::int32_t>(color))) &
                kColorBits;
    };
    readColor("fgcolor", m_data.crText);
    readColor("bgcolor", m_data.crBack);
    readColor("linecolor", m_data.crLineNo);
    readColor("keycolor", m_data.crKeyword);
    constexpr auto kMaxLines = static_cast<std::int32_t>(kMaxTailLines);
    m_data.nTailLines = static_cast<std::uint32_t>(std::clamp(
        readInt("TAIL", "line", static_cast<std::int32_t>(m_data.nTailLines)), 0, kMaxLines));
    m_data.nLeft = readInt("SCREEN", "left", kNoEdge);
    m_data.nTop = readInt("SCREEN", "top", kNoEdge);
    m_data.nRight = readInt("SCREEN", "right", kNoEdge);
    m_data.nBottom = readInt("SCREEN", "bottom", kNoEdge);
    if (m_data.nLeft == kNoEdge || m_data.nTop == kNoEdge || m_data.nRight == kNoEdge ||
        m_data.nBottom == kNoEdge) {
        return false;
    }
    m_data.bFilter = readInt("KEYWORD", "flag", m_data.bFilter) == 1 ? 1 : 0;
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        file->ReadString("KEYWORD", KeywordKey(slot), "", m_data.szKeyword[slot], kKeywordSize);
    }
    const std::int32_t size = readInt("FONT", "size", m_data.nFontSize);
    if (size != kDefaultFontSizeMark) {
        m_data.nFontSize = std::clamp(size, kMinFontSize, kMaxFontSize);
    }
    return true;
}

bool CSettings::SaveFile() {
    const std::string path = SettingsPath(m_data.szStartDir);
    const auto asInt = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
    std::vector<std::string> keyword{Entry("flag", m_data.bFilter)};
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        keyword.push_back(KeywordEntry(slot, m_data.szKeyword[slot]));
    }
    const std::vector<profile::ProfileSection> sections{
        {"COLOR",
         {Entry("fgcolor", asInt(m_data.crText)), Entry("bgcolor", asInt(m_data.crBack)),
          Entry("linecolor", asInt(m_data.crLineNo)), Entry("keycolor", asInt(m_data.crKeyword))}},
        {"TAIL", {Entry("line", asInt(m_data.nTailLines))}},
        {"SCREEN",
         {Entry("left", m_data.nLeft), Entry("right", m_data.nRight), Entry("top", m_data.nTop),
          Entry("bottom", m_data.nBottom)}},
        {"KEYWORD", keyword},
        {"FONT", {Entry("size", m_data.nFontSize)}}};
    // The writer creates a missing file, and leaves one it cannot write whole as it was: no
    // separate creation test, whose empty file would read as a file without settings.
    if (!profile::WriteProfileSections(path, sections)) {
        WarnNotWritten(path, errno);
        return false;
    }
    return true;
}
