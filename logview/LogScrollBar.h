#pragma once

#include <QImage>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <optional>
#include <vector>

class QStyleOptionSlider;

// The log view's vertical scroll bar: it can tell whether another range and value would draw
// it as it is drawn now, so that the view sets only what shows, and a change of its range, page
// step or value that leaves it looking as painted does not repaint it. It can also mark lines
// (those find matches in) along its groove: a mark per pixel row that stands for any marked
// line, one line stronger; a click on a mark says which line it stands for.
class LogScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit LogScrollBar(QWidget* parent = nullptr);

    // True when, with the range 0 to maximum and value, and the present page step, the bar
    // would look as it does now: its slider in the same place and of the same size, at an
    // end exactly when it is now.
    bool LooksAlike(int maximum, int value) const;

    // Marks lines (indexes, oldest first) of lineCount, selected (or -1) stronger; no lines, no
    // marks. Repaints only when the marks' pixels change.
    void SetMarks(const std::vector<qsizetype>& lines, qsizetype lineCount, qsizetype selected);
    // The pixel rows of the marks, in the bar's coordinates, and that of the stronger one (-1).
    const std::vector<int>& MarkRows() const { return m_markRows; }
    int SelectedMarkRow() const { return m_selectedRow; }

  signals:
    // A click on a mark: the first marked line it stands for.
    void markClicked(qsizetype line);

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What a change of range, page step or value can change of the bar's look.
    struct Look {
        QRect slider;
        bool atStart;
        bool atEnd;
        bool operator==(const Look&) const = default;
    };
    Look LookOf(const QStyleOptionSlider& option) const;

    // Places the marks of m_lines along the groove as it is now.
    void PlaceMarks();
    QRect Groove() const;

    std::optional<Look> m_painted;  // the look of the last paint
    // The part of the bar a button holds down, drawn pressed.
    QStyle::SubControl m_pressed = QStyle::SC_None;
    bool m_pointerOutside = false;  // the pointer has left the pressed part
    QImage m_strip;                 // a strip of the bar as the style draws it
    std::vector<qsizetype> m_lines;
    qsizetype m_lineCount = 0;
    qsizetype m_selected = -1;
    std::vector<int> m_markRows;
    // The first line each mark stands for, by mark.
    std::vector<qsizetype> m_markLines;
    int m_selectedRow = -1;
};
