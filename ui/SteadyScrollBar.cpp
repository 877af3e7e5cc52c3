#include "ui/SteadyScrollBar.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>

#include "ui/BandedScrollBarStyle.h"

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent),
      m_nShownSingleStep(singleStep()),
      m_nShownPageStep(pageStep()) {}

void SteadyScrollBar::Install(QAbstractScrollArea* area) {
    auto* style = new BandedScrollBarStyle(area);
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        auto* bar = new SteadyScrollBar(orientation);
        bar->setStyle(style);
        if (orientation == Qt::Vertical) {
            area->setVerticalScrollBar(bar);
        } else {
            area->setHorizontalScrollBar(bar);
        }
        // Without Qt's own layout after each change of the range, the bar shows or hides
        // through a layout request of ours, posted when it has come to hold a range or has
        // lost it. A Qt that has no such connection keeps its own way.
        if (!QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), area,
                                 SLOT(_q_showOrHideScrollBars()))) {
            continue;
        }
        QObject::connect(
            bar, &QScrollBar::rangeChanged, area,
            [area, needed = bar->minimum() < bar->maximum()](int minimum, int maximum) mutable {
                if ((minimum < maximum) != needed) {
                    needed = minimum < maximum;
                    QCoreApplication::postEvent(area, new QEvent(QEvent::LayoutRequest));
                }
            });
    }
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    if (change == SliderStepsChange) {
        if (singleStep() == m_nShownSingleStep && pageStep() == m_nShownPageStep) {
            return;
        }
        m_nShownSingleStep = singleStep();
        m_nShownPageStep = pageStep();
    }
    QScrollBar::sliderChange(change);
}
