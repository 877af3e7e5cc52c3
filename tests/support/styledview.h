#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include "settings/SettingsData.h"

class LogView;

// Colours of the four kinds of run, each told apart by ColorTag, and the other style values
// SetStyle gives.
inline constexpr COLORREF kLineNoColor = 0x00000080;
inline constexpr COLORREF kTextColor = 0x00008000;
inline constexpr COLORREF kKeywordColor = 0x00800000;
inline constexpr COLORREF kOtherColor = 0x00808080;
inline constexpr COLORREF kBackColor = 0x00E0F0FF;
inline constexpr int kFontSize = 13;

// Empties the ten keyword slots, then fills the first ones with keywords.
void SetKeywords(SETTINGS_DATA& setting, const QByteArrayList& keywords);

// The colours and size above, the filter switch and the keywords.
void SetStyle(SETTINGS_DATA& setting, bool filter, const QByteArrayList& keywords);

// "L", "T", "K" or "O" for the colours above, else the colour in hexadecimal.
QString ColorTag(COLORREF color);

// Each display line as its runs, "<colour tag>:<text>" joined by '|', read from the runs the
// view really holds (neighbours of one style make one run).
QStringList Runs(const LogView* view);
