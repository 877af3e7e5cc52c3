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

// One display line laid out for the screen. A long line is laid out in pieces of about a
// thousand characters placed one after the other, so that painting it draws only the pieces
// in sight; a line that needs the bidirectional algorithm stays in one piece.
class LogRow {
  public:
    // Lays out text with its runs, styles from model, in font (the view's) for device.
    LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
           const QFont& font, QPaintDevice* device);
    ~LogRow();
    LogRow(const LogRow&) = delete;
    LogRow& operator=(const LogRow&) = delete;

    const QString& Text() const { return m_text; }
    // The x of the caret before column, from the row's left edge.
    qreal CursorToX(qsizetype column) const;
    // The column nearest x.
    qsizetype XToCursor(qreal x) const;
    // The caret stops next to column: after a whole character, mark and cluster included.
    qsizetype NextCursor(qsizetype column) const;
    qsizetype PreviousCursor(qsizetype column) const;
    qreal Width() const { return m_width; }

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
        qreal x;
        qreal width;
        std::unique_ptr<QTextLayout> layout;
    };
    const Piece& PieceAt(qsizetype column) const;

    QString m_text;
    std::vector<Piece> m_pieces;
    qreal m_width = 0;
};
