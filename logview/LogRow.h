#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "logview/LogModel.h"
#include "logview/StyleFonts.h"

class QPainter;
class QPaintDevice;

// One display line laid out for the screen. A long line is cut into pieces of some dozens of
// characters placed one after the other, and a piece is laid out only when it is in sight or
// a place in it is asked for: showing the end of a long line lays out its end only. A piece
// not laid out yet takes the width its characters have about in its font; laying it out gives
// its own and moves the pieces after it. A line that needs the bidirectional algorithm stays in one
// piece.
class LogRow {
  public:
    // The row of text with its runs, styles from model, in font (the view's, or the runs' when
    // they are all of its size) for device; advances gives the widths of pieces not laid out
    // yet. Model and advances must outlive the row. When the caller fills the row with viewBack
    // first, a run's background of that colour is not filled again. Lays nothing out yet.
    LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
           const QFont& font, QPaintDevice* device, const StyleFonts& advances,
           const QColor& viewBack = QColor());
    ~LogRow();
    LogRow(const LogRow&) = delete;
    LogRow& operator=(const LogRow&) = delete;

    // The same line after appends to it: text begins with the row's text. The pieces that
    // end before the old end are kept as laid out.
    void Grow(const QString& text, const std::vector<LogRun>& runs);

    const QString& Text() const { return m_text; }
    const QFont& Font() const { return m_font; }
    // The x of the caret before column, from the row's left edge.
    qreal CursorToX(qsizetype column) const;
    // The column nearest x.
    qsizetype XToCursor(qreal x) const;
    // The caret stops next to column: after a whole character, mark and cluster included.
    qsizetype NextCursor(qsizetype column) const;
    qsizetype PreviousCursor(qsizetype column) const;
    // The row's width: each piece's own once it is laid out, its estimate before.
    qreal Width() const;

    // Lays out the pieces that meet [left, right] (the row's x), as drawing them would.
    void LayOutSeen(qreal left, qreal right) const;
    // Draws the row with its baseline's left end at origin, only the pieces between left and
    // right (in the painter's x), with [selectionStart, selectionEnd) highlighted and each mark
    // (start, length) outlined: a line of a pixel just outside the mark's characters, under
    // their ink, within rowRect (the row's rectangle in the painter) but its first pixel row,
    // so that the marks of rows one above the other do not touch. Runs' own backgrounds fill
    // the row's height. Lays out the pieces it draws.
    void Draw(QPainter* painter, QPointF origin, const QRect& rowRect, qreal left, qreal right,
              qsizetype selectionStart, qsizetype selectionEnd,
              const QList<QPair<qsizetype, qsizetype>>& marks, const QPalette& palette) const;

  private:
    struct LayoutPiece {
        qsizetype start;
        qsizetype length;
        qreal x = 0;
        qreal width = 0;                      // estimated until laid out
        std::unique_ptr<QTextLayout> layout;  // null until laid out
    };
    // Cuts m_text from start on into pieces.
    void CutFrom(qsizetype start);
    // The width taken for the text [start, end) before it is laid out: its estimate in its
    // first run's style; a piece that ends with a tab reaches a tab stop.
    qreal EstimatedWidth(qsizetype start, qsizetype end) const;
    // Lays out the piece at index, unless it is, and places those after it anew.
    void LayOut(std::size_t index) const;
    // The index of the piece holding column, laid out.
    std::size_t PieceAt(qsizetype column) const;

    QString m_text;
    std::vector<LogRun> m_runs;
    const LogModel& m_model;
    QFont m_font;
    QPaintDevice* m_device;
    const StyleFonts& m_advances;
    QColor m_viewBack;
    bool m_bWhole = false;
    mutable std::vector<LayoutPiece> m_pieces;
};
