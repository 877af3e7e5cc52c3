#include "tail/LineStyling.h"

#include <cstdio>

#include "tail/BatchBuilder.h"

std::string NumberText(std::int32_t number) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "[%.5d] ", static_cast<int>(number));
    return {text, static_cast<std::size_t>(length)};
}

TEXTSTYLE RunStyle(COLORREF color, const FilterStyle& style) {
    return {style.nFontSize, color, style.crBack};
}

bool StyleLine(std::string_view line, const FilterStyle& style, const text::CodePage& codePage,
               BatchBuilder& builder) {
    using Style = FollowBatch::RunRole;
    if (style.bFilter == 0) {
        // Nothing is highlighted, so the search would change nothing.
        builder.AddBytes(line, Style::Text);
        return true;
    }
    for (const std::string& keyword : style.keywords) {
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
