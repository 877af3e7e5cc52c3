#include "ui/widgets/LogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

LogScrollBar::Look LogScrollBar::LookOf(const QStyleOptionSlider& option) const {
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        option.sliderValue == option.minimum, option.sliderValue == option.maximum};
}

bool LogScrollBar::LooksAlike(int maximum, int value) const {
    QStyleOptionSlider now;
    initStyleOption(&now);
    QStyleOptionSlider other = now;
    other.minimum = 0;
    other.maximum = maximum;
    other.sliderPosition = value;
    other.sliderValue = value;
    return LookOf(other) == LookOf(now);
}

void LogScrollBar::sliderChange(SliderChange change) {
    // Paging through a long log moves the slider by less than a pixel at most steps: the bar
    // is repainted only when it shows the change.
    if (change != SliderOrientationChange && m_painted) {
        QStyleOptionSlider now;
        initStyleOption(&now);
        if (LookOf(now) == *m_painted) {
            return;
        }
    }
    QScrollBar::sliderChange(change);
}

void LogScrollBar::paintEvent(QPaintEvent* event) {
    QStyleOptionSlider now;
    initStyleOption(&now);
    m_painted = LookOf(now);
    QScrollBar::paintEvent(event);
}
