#pragma once

#include <climits>
#include <cstdint>

// A colour as 0x00BBGGRR, kept and written as a plain decimal integer.
using COLORREF = std::uint32_t;

inline constexpr int kKeywordSlots = 10;
// Each slot holds at most kKeywordSize - 1 bytes and its terminating NUL.
inline constexpr int kKeywordSize = 1024;

// The ranges the settings file's values are brought into when it is read, and that the settings
// dialog takes: lines shown on opening a log (from 0), the font size in points, and the bits of
// a colour (blue, green and red, 8 each).
inline constexpr std::uint32_t kMaxTailLines = 10000;
inline constexpr std::int32_t kMinFontSize = 6;
inline constexpr std::int32_t kMaxFontSize = 24;
inline constexpr COLORREF kColorBits = 0x00FFFFFF;

// The settings: every setting of the program, one plain value that owns nothing. The
// application holds the one value of a run; the windows read it, and the settings dialog edits
// a copy of it.
struct SETTINGS_DATA {
    char szStartDir[PATH_MAX];  // directory current at start-up, where the file is; not in it
    std::uint32_t nTailLines;   // lines shown from the end of a newly opened log
    std::int32_t nLeft;         // main window's outer rectangle, screen pixels
    std::int32_t nTop;
    std::int32_t nRight;
    std::int32_t nBottom;
    COLORREF crBack;       // the view's background
    COLORREF crText;       // the text of a line
    COLORREF crLineNo;     // a line's number
    COLORREF crKeyword;    // the keyword found in a line
    std::int32_t bFilter;  // 1: show only lines holding a keyword; 0: show every line
    char szKeyword[kKeywordSlots][kKeywordSize];  // the keywords, each ended by NUL; "" for none
    std::int32_t nFontSize;                       // points
};

namespace settings {

// Every field of data but szStartDir takes its built-in default: white background, black text
// and line numbers, red keywords, 100 lines, a 640 x 480 window at the top-left corner, no
// keywords, the filter off, 10 points.
void SetDefault(SETTINGS_DATA& data);

}  // namespace settings
