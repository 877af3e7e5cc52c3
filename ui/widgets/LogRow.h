#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "ui/widgets/LogModel.h"

class QPainter;
class QPaintDevice;

// One display line laid out for the screen. A long line is cut into pieces of a few hundred
// characters placed one after the other, and a piece is laid out only once it or
// one right of it is needed: painting the start of a long line lays out its start only. A
// line that needs the bidirectional algorithm stays in one piece.
class LogRow {
  public:
    // The row of text with its runs, styles from model (which must outlive the row), in font
    // (the view's, or the runs' when they are all of its size) for device. When the caller fills
    // the row with viewBack first, a run's background of that colour is not filled again. Lays
    // nothing out yet.
    LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
           const QFont& font, QPaintDevice* device, const QColor& viewBack = QColor());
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
    // The row's width: exact once it is laid out to its end, otherwise the laid-out part and
    // the rest at the laid-out part's mean advance.
    qreal Width() const;

    // Draws the row with its top left at origin, only the pieces between left and right
    // (in the painter's x), with [selectionStart, selectionEnd) highlighted and each mark
    // (start, length) outlined.
    void Draw(QPainter* painter, QPointF origin, qreal left, qreal right, qsizetype selectionStart,
              qsizetype selectionEnd, const QList<QPair<qsizetype, qsizetype>>& marks,
              const QPalette& palette) const;

  private:
    struct Piece {
        qsizetype start;
        qsizetype length;
        qreal x = 0;
        qreal width = 0;
        std::unique_ptr<QTextLayout> layout;  // null until laid out
    };
    // Cuts m_text from start on into pieces.
    void CutFrom(qsizetype start);
    // Lays out the pieces up to index.
    void LayOutTo(std::size_t index) const;
    // The piece holding column, laid out.
    const Piece& PieceAt(qsizetype column) const;

    QString m_text;
    std::vector<LogRun> m_runs;
    const LogModel& m_model;
    QFont m_font;
    QPaintDevice* m_device;
    QColor m_viewBack;
    bool m_bWhole = false;
    mutable std::vector<Piece> m_pieces;
    mutable std::size_t m_laidOut = 0;   // the pieces before this index are laid out
    mutable qreal m_unlaidAdvance = -1;  // the advance taken for a character before any layout
};
