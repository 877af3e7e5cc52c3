#pragma once

#include <cstdint>

#include "settings/SettingsData.h"

// Bits of TEXTSTYLE::dwMask: which attributes a run sets. Any other bit is ignored.
inline constexpr std::uint32_t CFM_SIZE = 0x80000000;
inline constexpr std::uint32_t CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t CFM_FACE = 0x20000000;
inline constexpr std::uint32_t CFM_BACKCOLOR = 0x04000000;
inline constexpr std::uint32_t CFM_BOLD = 0x00000001;
inline constexpr std::uint32_t CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t CFM_STRIKEOUT = 0x00000008;
inline constexpr std::uint32_t CFM_LINK = 0x00000020;

// The style of one run appended to the log view. Effect bits can only switch an effect on;
// attributes whose bit is clear stay as the view has them at the insertion point.
struct TEXTSTYLE {
    std::int32_t nPointSize;
    std::uint32_t dwMask;
    COLORREF crTextColor;
    COLORREF crBackColor;
    char szFaceName[32];  // at most 31 bytes and a NUL
};
