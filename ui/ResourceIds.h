#pragma once

// Numbers of the windows, menu, commands and controls. Every widget and menu action carries
// its number as its objectName (see ObjectName), so tests and tools can find it.

#include <QString>

namespace ids {

inline constexpr int kIcon = 128;
inline constexpr int kMainDialog = 102;
inline constexpr int kMenu = 129;
inline constexpr int kSettingsDialog = 136;
inline constexpr int kVersionDialog = 138;

// Menu commands of the main window.
inline constexpr int kFileOpen = 130;
inline constexpr int kExit = 131;
inline constexpr int kFileClose = 132;
inline constexpr int kFont = 133;
inline constexpr int kSetting = 134;
inline constexpr int kVersion = 137;
inline constexpr int kClear = 139;
inline constexpr int kTopmost = 140;

// Controls.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kLogView = 1002;
inline constexpr int kBackColorButton = 1005;
inline constexpr int kLineNoColorButton = 1006;
inline constexpr int kTextColorButton = 1007;
inline constexpr int kTextSample = 1008;
inline constexpr int kLineNoSample = 1009;
inline constexpr int kTailLinesEdit = 1010;
inline constexpr int kKeywordList = 1011;
inline constexpr int kKeywordEntry = 1012;
inline constexpr int kAddButton = 1013;
inline constexpr int kDeleteButton = 1014;
inline constexpr int kKeywordColorButton = 1015;
inline constexpr int kKeywordSample = 1016;
inline constexpr int kFilterCheck = 1017;
inline constexpr int kKeywordGroup = 1018;
inline constexpr int kFontSizeGroup = 1019;
inline constexpr int kFontSizeEdit = 1020;
inline constexpr int kVersionText = 1021;

inline QString ObjectName(int id) { return QString::number(id); }

}  // namespace ids
