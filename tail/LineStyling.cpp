#include "tail/LineStyling.h"

#include <cstdio>
#include <cstring>

#include "tail/LogFollower.h"

namespace {

// "[%.5d] ": the number of a shown line, at least five digits.
std::string NumberText(std::int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "[%.5d] ", static_cast<int>(number));
    return text;
}

}  // namespace

TEXTSTYLE RunStyle(COLORREF color, const SETTINGS_DATA& setting) {
    TEXTSTYLE style{};
    style.nPointSize = setting.nFontSize;
    style.dwMask = CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR;
    style.crTextColor = color;
    style.crBackColor = setting.crBack;
    return style;
}

std::vector<LineRun> StyleLine(std::string_view line, std::int32_t number,
                               const SETTINGS_DATA& setting, const text::CodePage& codePage) {
    std::vector<LineRun> runs;
    const bool filter = setting.bFilter != 0;
    std::string_view keyword;
    std::size_t offset = std::string_view::npos;
    // With the filter off nothing is highlighted, so the search would change nothing.
    for (int slot = 0; filter && slot < kKeywordSlots; ++slot) {
        keyword = std::string_view(setting.szKeyword[slot],
                                   strnlen(setting.szKeyword[slot], kKeywordSize));
        if (!keyword.empty()) {
            offset = codePage.Find(line, keyword);
            if (offset != std::string_view::npos) {
                break;
            }
        }
    }
    if (filter && offset == std::string_view::npos) {
        return runs;
    }
    runs.reserve(4);
    runs.push_back({NumberText(number), RunStyle(setting.crLineNo, setting)});
    if (filter) {
        runs.push_back({std::string(line.substr(0, offset)), RunStyle(setting.crText, setting)});
        runs.push_back({std::string(keyword), RunStyle(setting.crKeyword, setting)});
        runs.push_back(
            {std::string(line.substr(offset + keyword.size())), RunStyle(setting.crText, setting)});
    } else {
        runs.push_back({std::string(line), RunStyle(setting.crText, setting)});
    }
    return runs;
}

bool LogFollower::AppendLine() {
    std::vector<LineRun> runs = StyleLine(m_strLine, m_nLineNo, m_setting, text::CodePage::User());
    // The number run comes first; a display line carries one only at its start.
    const std::size_t first = !runs.empty() && m_sink.DisplayLineOpen() ? 1 : 0;
    for (std::size_t i = first; i < runs.size(); ++i) {
        m_sink.AppendText(std::move(runs[i].text), runs[i].style);
    }
    return !runs.empty();
}

void LogFollower::AppendRest() {
    // Once the view was cleared, the rest begins a display line, and so carries the number.
    if (!m_sink.DisplayLineOpen()) {
        m_sink.AppendText(NumberText(m_nLineNo), RunStyle(m_setting.crLineNo, m_setting));
    }
    m_sink.AppendText(m_strLine, RunStyle(m_setting.crText, m_setting));
}

void LogFollower::AppendCutMark() {
    if (m_sink.DisplayLineOpen()) {
        m_sink.AppendMark("…", RunStyle(m_setting.crText, m_setting));
    }
}

void LogFollower::EndDisplayLine() {
    if (m_sink.DisplayLineOpen()) {
        m_sink.AppendText("\n", RunStyle(m_setting.crText, m_setting));
    }
}
