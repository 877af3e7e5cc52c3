#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// A scroll bar that repaints only when something it shows has changed. A text view sets both
// bars' steps again at every change of its document, and a plain bar repaints at each such
// call, also when the steps stay as they were.
class SteadyScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives area two steady bars, painted in bands (BandedScrollBarStyle) and laid out again
    // only when one of them comes to be needed or stops being needed. Qt's scroll area lays its
    // bars out after every change of a range, raising one above the other, which repaints both even
    // when nothing in them changed.
    static void Install(QAbstractScrollArea* area);

  protected:
    void sliderChange(SliderChange change) override;

  private:
    // The steps the bar was last painted with.
    int m_nShownSingleStep;
    int m_nShownPageStep;
};
