#pragma once

#include <string_view>

#include "tail/FilterStyle.h"
#include "tail/TEXTSTYLE.h"
#include "text/codepage.h"

class BatchBuilder;

// The style of a run of line in color: size nFontSize, background crBack.
TEXTSTYLE RunStyle(COLORREF color, const FilterStyle& style);

// Appends to builder's open record the bytes that show line, the bytes of one line read (NULs
// and other control bytes included): with the filter on the text before the first occurrence
// of the lowest-numbered keyword slot that occurs, that keyword as the record's keyword and
// the rest, or with the filter off the whole line, as text. False, and nothing appended,
// when the filter is on and no keyword occurs.
bool StyleLine(std::string_view line, const FilterStyle& setting, const text::CodePage& codePage,
               BatchBuilder& builder);
