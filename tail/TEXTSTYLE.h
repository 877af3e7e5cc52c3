#pragma once

#include <cstdint>

#include "settings/SettingsData.h"

// The style of one run appended to the log view: its size and colours.
struct TEXTSTYLE {
    std::int32_t nPointSize;  // font size in points; below one point, the view's own size
    COLORREF crTextColor;
    COLORREF crBackColor;
};
