#include "ui/widgets/LogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

bool LogScrollBar::LooksAlike(int maximum, int value) const {
    QStyleOptionSlider now;
    initStyleOption(&now);
    QStyleOptionSlider other = now;
    other.minimum = 0;
    other.maximum = maximum;
    other.sliderPosition = value;
    other.sliderValue = value;
    const auto slider = [this](const QStyleOptionSlider& option) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       this);
    };
    const auto ends = [](const QStyleOptionSlider& option) {
        return std::pair{option.sliderValue == option.minimum,
                         option.sliderValue == option.maximum};
    };
    return slider(other) == slider(now) && ends(other) == ends(now);
}
