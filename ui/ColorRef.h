#pragma once

#include <QColor>

#include "settings/SettingsData.h"

// A stored colour (0x00BBGGRR) as Qt draws it, fully opaque.
inline QColor ToQColor(COLORREF color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A Qt colour as it is stored; its alpha is dropped.
inline COLORREF ToColorRef(const QColor& color) {
    return static_cast<COLORREF>(color.red()) | static_cast<COLORREF>(color.green()) << 8 |
           static_cast<COLORREF>(color.blue()) << 16;
}
