#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tail/FilterStyle.h"
#include "tail/TEXTSTYLE.h"
#include "text/codepage.h"

class BatchBuilder;

// The style of a run of line in color: size nFontSize, background crBack.
TEXTSTYLE RunStyle(COLORREF color, const FilterStyle& style);

// "[%.5d] ": the number of a shown line, at least five digits, and a blank.
std::string NumberText(std::int32_t number);

// Appends to builder's open piece the runs that show line, the bytes of one line read (NULs
// and other control bytes included): with the filter on the text before the first occurrence
// of the first keyword (the lowest slot) that occurs, that keyword in the keyword style and
// the rest, or with the filter off the whole line, in the text style. False, and nothing appended,
// when the filter is on and no keyword occurs. The number run is the caller's.
bool StyleLine(std::string_view line, const FilterStyle& style, const text::CodePage& codePage,
               BatchBuilder& builder);
