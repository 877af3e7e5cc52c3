#include "tail/LineStyling.h"

#include <cstring>

#include "tail/BatchBuilder.h"

TEXTSTYLE RunStyle(COLORREF color, const SETTINGS_DATA& setting) {
    TEXTSTYLE style{};
    style.nPointSize = setting.nFontSize;
    style.dwMask = CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR;
    style.crTextColor = color;
    style.crBackColor = setting.crBack;
    return style;
}

bool StyleLine(std::string_view line, const SETTINGS_DATA& setting, const text::CodePage& codePage,
               BatchBuilder& builder) {
    using Style = FollowBatch::RunRole;
    if (setting.bFilter == 0) {
        // Nothing is highlighted, so the search would change nothing.
        builder.AddBytes(line, Style::Text);
        return true;
    }
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        const std::string_view keyword(setting.szKeyword[slot],
                                       strnlen(setting.szKeyword[slot], kKeywordSize));
        if (keyword.empty()) {
            continue;
        }
        const std::size_t offset = codePage.Find(line, keyword);
        if (offset != std::string_view::npos) {
            builder.AddBytes(line.substr(0, offset), Style::Text);
            builder.AddBytes(keyword, Style::Keyword);
            builder.AddBytes(line.substr(offset + keyword.size()), Style::Text);
            return true;
        }
    }
    return false;
}
