/*
 * Turns one line into text and keyword runs in the builder's open record, or reports that the
 * filter hides it.
 */
#include "tail/LineStyling.h"

#include "tail/BatchBuilder.h"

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
    // Slot order decides, not the place in the line: with keywords "b" then "a", the line "a b"
    // gives text "a ", keyword "b" and an empty rest.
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
