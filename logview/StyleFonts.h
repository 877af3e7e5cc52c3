#pragma once

#include <QFont>
#include <QStringView>
#include <deque>

#include "logview/LogModel.h"

class QPaintDevice;

// The font of each run style of a model, made from the view's font and measured once: its
// ascent and line spacing in whole pixels, as Qt rounds them, for the rows' heights and
// baselines, and two advances that tell about how wide text is
// without laying it out: a narrow one (the mean of the letters, digits and blanks frequent in
// logs) and a wide one (a CJK character's).
class StyleFonts {
  public:
    struct StyleFont {
        QFont font;
        int ascent = 0;
        // Qt's own line spacing for the font (QFontMetrics::lineSpacing): ascent, descent
        // and leading rounded together, not one by one.
        int lineSpacing = 0;
        qreal narrow = -1;  // -1: not measured yet
        qreal wide = 0;
    };

    // Styles from model (which must outlive this), in font (the view's) for device.
    StyleFonts(const LogModel& model, const QFont& font, QPaintDevice* device);

    // The font of style, measured (-1: the view's font itself).
    const StyleFont& Of(int style) const;
    // The width taken for text in the font of style (-1: the view's font itself).
    qreal Estimate(QStringView text, int style) const;

  private:
    const LogModel& m_model;
    QFont m_font;
    QPaintDevice* m_device;
    // By style index + 1: the view's font first. A deque, so that a font handed out stays
    // where it is while later styles are added.
    mutable std::deque<StyleFont> m_fonts;
};
