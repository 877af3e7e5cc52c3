#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/SettingsData.h"

// What the follower needs of the settings: which lines it shows and how it styles their runs.
// Small, so that the settings dialog's OK hands the follower's thread no more than this.
struct FilterStyle {
    COLORREF crBack;         // the background of every run
    COLORREF crText;         // a line's text
    COLORREF crLineNo;       // a line's number
    COLORREF crKeyword;      // the keyword found in a line
    std::int32_t nFontSize;  // points
    std::int32_t bFilter;    // 1: show only lines holding a keyword; 0: show every line
    // The keywords of the slots that hold one, the lowest slot first: bytes of the user's code
    // page, none empty.
    std::vector<std::string> keywords;
};

// How setting has lines filtered and styled.
FilterStyle FilterStyleOf(const SETTINGS_DATA& setting);
