#pragma once

#include <QRect>
#include <QScrollBar>
#include <optional>

class QStyleOptionSlider;

// The log view's vertical scroll bar: it can tell whether another range and value would draw
// it as it is drawn now, so that the view sets only what shows, and a change of its range, page
// step or value that leaves it looking as painted does not repaint it.
class LogScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit LogScrollBar(QWidget* parent = nullptr);

    // True when, with the range 0 to maximum and value, and the present page step, the bar
    // would look as it does now: its slider in the same place and of the same size, at an
    // end exactly when it is now.
    bool LooksAlike(int maximum, int value) const;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // What a change of range, page step or value can change of the bar's look.
    struct Look {
        QRect slider;
        bool atStart;
        bool atEnd;
        bool operator==(const Look&) const = default;
    };
    Look LookOf(const QStyleOptionSlider& option) const;

    std::optional<Look> m_painted;  // the look of the last paint
};
