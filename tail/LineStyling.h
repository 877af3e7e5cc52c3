#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsData.h"
#include "tail/TEXTSTYLE.h"
#include "text/codepage.h"

// The style of a run of line in color: size nFontSize, background crBack, no other attribute.
TEXTSTYLE RunStyle(COLORREF color, const SETTINGS_DATA& setting);

// One piece of a shown line: its bytes and the style it is appended with.
struct LineRun {
    std::string text;
    TEXTSTYLE style;
};

// The runs that show line, the bytes of one line read (without NULs), under number: the number run
// "[%.5d] " in crLineNo, then with the filter on the text before the first occurrence of the
// lowest-numbered keyword slot that occurs, that keyword in crKeyword and the rest, or with
// the filter off the whole line, in crText. Every run has size nFontSize, background crBack
// and no other attribute; runs may be empty. No runs at all when the filter is on and no
// keyword occurs.
std::vector<LineRun> StyleLine(std::string_view line, std::int32_t number,
                               const SETTINGS_DATA& setting, const text::CodePage& codePage);
