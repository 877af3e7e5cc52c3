#pragma once

#include <QScrollBar>

// The log view's vertical scroll bar: it can tell whether another range and value would draw
// it as it is drawn now, so that the view sets only what shows.
class LogScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit LogScrollBar(QWidget* parent = nullptr);

    // True when, with the range 0 to maximum and value, and the present page step, the bar
    // would look as it does now: its slider in the same place and of the same size, at an
    // end exactly when it is now.
    bool LooksAlike(int maximum, int value) const;
};
