#pragma once

#include <cstdint>

#include "settings/SettingsData.h"

// Bits of TEXTSTYLE::dwMask: which attributes a run sets. Any other bit is ignored.
inline constexpr std::uint32_t CFM_SIZE = 0x80000000;
inline constexpr std::uint32_t CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t CFM_BACKCOLOR = 0x04000000;

// The style of one run appended to the log view. Attributes whose bit is clear stay as the
// view has them at the insertion point: as the run before it, or the view's own after it
// was emptied.
struct TEXTSTYLE {
    std::int32_t nPointSize;  // font size in points
    std::uint32_t dwMask;     // which of the other fields apply: CFM_ bits
    COLORREF crTextColor;
    COLORREF crBackColor;
};
