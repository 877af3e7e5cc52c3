#include "desktop/dialogunits.h"

#include <QFontMetrics>

namespace desktop {

namespace {

// units * base / divisor, rounded to the nearest pixel; template units are never negative.
int Scale(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The mean width of the Latin letters, rounded: a font's own average counts its
    // full-width Japanese glyphs too and would make every dialog twice as wide.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    m_charWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_charHeight = metrics.height();
}

void DialogUnits::Widen(int units, int pixels) {
    while (units > 0 && Horizontal(units) < pixels) {
        ++m_charWidth;
    }
}

QSize DialogUnits::Size(int width, int height) const {
    return {Horizontal(width), Vertical(height)};
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return {Horizontal(x), Vertical(y), Horizontal(width), Vertical(height)};
}

int DialogUnits::Horizontal(int units) const { return Scale(units, m_charWidth, 4); }

int DialogUnits::Vertical(int units) const { return Scale(units, m_charHeight, 8); }

}  // namespace desktop
