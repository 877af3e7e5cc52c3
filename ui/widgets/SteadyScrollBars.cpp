#include "ui/widgets/SteadyScrollBars.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include "ui/widgets/BandedScrollBarStyle.h"

void MakeScrollBarsSteady(QAbstractScrollArea* area) {
    auto* style = new BandedScrollBarStyle(area);
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        bar->setStyle(style);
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
