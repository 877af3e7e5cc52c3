#pragma once

#include <QProxyStyle>

// The application's style, except that a tall scroll bar is painted band by band, each band
// the same drawing into an image of a few rows, so the pixels are the same. Qt's raster
// engine hands every fill of 96 or more spans to its thread pool and waits for it; a tall
// bar, repainted at every tick while a log grows, would so wake the pooled threads dozens of
// times a tick for a few thousand pixels of work.
class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // Pixel rows of one band's image, margins included: fewer spans than the raster engine
    // gives to its threads.
    static constexpr int kBandRows = 64;

    // A copy of the application's style, owned by owner.
    explicit BandedScrollBarStyle(QObject* owner);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};
