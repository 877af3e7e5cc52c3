#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace desktop {

// Turns the dialog units of a window template into pixels for the window's font: one
// horizontal unit is a quarter of the font's average character width, one vertical unit an
// eighth of its height, each product rounded to the nearest pixel. A window whose texts need
// more room than the template gave them for its own font widens the unit to fit them.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    // Widens the horizontal unit, when needed, so that a place units wide takes pixels.
    void Widen(int units, int pixels);

    QSize Size(int width, int height) const;
    QRect Rect(int x, int y, int width, int height) const;

  private:
    int Horizontal(int units) const;
    int Vertical(int units) const;

    int m_charWidth;
    int m_charHeight;
};

}  // namespace desktop
