#pragma once

#include <QFont>
#include <QStringView>
#include <vector>

#include "ui/widgets/LogModel.h"

class QPaintDevice;

// About how wide text is in the font of a run's style, without laying it out: each character
// at a narrow advance (the mean of the letters, digits and blanks frequent in logs) or a wide
// one (a CJK character's). Each style's two advances are measured once.
class CharAdvances {
  public:
    // Styles from model (which must outlive this), in font (the view's) for device.
    CharAdvances(const LogModel& model, const QFont& font, QPaintDevice* device);

    // The width taken for text in style (-1: the font itself).
    qreal Estimate(QStringView text, int style) const;

  private:
    struct Advances {
        qreal narrow = -1;
        qreal wide = -1;
    };

    const LogModel& m_model;
    QFont m_font;
    QPaintDevice* m_device;
    // By style index + 1: the font itself first.
    mutable std::vector<Advances> m_advances;
};
