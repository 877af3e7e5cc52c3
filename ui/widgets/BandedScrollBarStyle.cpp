#include "ui/widgets/BandedScrollBarStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionComplex>
#include <algorithm>
#include <cmath>

namespace {

// Pixels painted around each band and thrown away, so that the edges of the band's image,
// where the rasteriser clips, fall outside what is kept.
constexpr int kBandMargin = 8;

}  // namespace

BandedScrollBarStyle::BandedScrollBarStyle(QObject* owner)
    : QProxyStyle(QApplication::style()->name()) {
    setParent(owner);
}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control,
                                              const QStyleOptionComplex* option, QPainter* painter,
                                              const QWidget* widget) const {
    const QRect area = option->rect;
    const qreal ratio = painter->device()->devicePixelRatio();
    const int whole = std::max(1, static_cast<int>(std::floor(kBandRows / ratio)));
    const int rows = whole - 2 * kBandMargin;
    if (control != CC_ScrollBar || rows < 1 || area.height() <= whole ||
        painter->transform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Each band is the whole drawing into an image of its own, so that nothing the style
    // draws, not even with a clip of its own, reaches beyond the band. The image starts as
    // the background the bar stands on, so that translucent pixels blend as they would there.
    const QBrush background =
        widget ? widget->palette().brush(widget->backgroundRole()) : option->palette.window();
    const int width = area.width() + 2 * kBandMargin;
    QImage band(QSize(width, whole) * ratio, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const int kept = std::min(rows, area.bottom() + 1 - top);
        QPainter bandPainter(&band);
        bandPainter.setCompositionMode(QPainter::CompositionMode_Source);
        bandPainter.fillRect(QRect(0, 0, width, whole), background);
        bandPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setLayoutDirection(painter->layoutDirection());
        bandPainter.setFont(painter->font());
        bandPainter.setPen(painter->pen());
        bandPainter.setBrush(painter->brush());
        bandPainter.translate(kBandMargin - area.left(), kBandMargin - top);
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(
            QRectF(area.left(), top, area.width(), kept), band,
            QRectF(kBandMargin * ratio, kBandMargin * ratio, area.width() * ratio, kept * ratio));
    }
}
