#include "ui/widgets/LogRow.h"

#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>

namespace {

constexpr qsizetype kPieceLength = 1024;
// Wider than any line can be: lines do not wrap.
constexpr qreal kUnboundedWidth = 1 << 24;
// How far back from a piece's end a blank is looked for, to end the piece after it.
constexpr qsizetype kBlankSearch = 128;

// Whether the text holds a character that takes the bidirectional algorithm over the whole
// line: then the line is not cut into pieces.
bool NeedsWholeLine(const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x0590) {
            continue;
        }
        switch (character.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
    }
    return false;
}

// Whether a piece may start at index: not inside a surrogate pair, not before a combining mark
// or a joiner's partner, so that no character is shaped apart from what it belongs to.
bool MayStartPiece(const QString& text, qsizetype index) {
    const QChar character = text[index];
    return !character.isLowSurrogate() && !character.isMark() && text[index - 1] != u'\u200D' &&
           character != u'\u200D';
}

// Where the piece from start ends: after a blank near kPieceLength when there is one.
qsizetype PieceEnd(const QString& text, qsizetype start) {
    const qsizetype end = start + kPieceLength;
    if (end >= text.size()) {
        return text.size();
    }
    for (qsizetype i = end; i > end - kBlankSearch; --i) {
        if (text[i - 1] == u' ' && MayStartPiece(text, i)) {
            return i;
        }
    }
    for (qsizetype i = end; i < text.size(); ++i) {
        if (MayStartPiece(text, i)) {
            return i;
        }
    }
    return text.size();
}

QTextCharFormat Format(const LogRunStyle& style) {
    QTextCharFormat format;
    if (style.pointSize > 0) {
        format.setFontPointSize(style.pointSize);
    }
    if (style.text.isValid()) {
        format.setForeground(style.text);
    }
    if (style.back.isValid()) {
        format.setBackground(style.back);
    }
    return format;
}

}  // namespace

LogRow::LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
               const QFont& font, QPaintDevice* device)
    : m_text(text) {
    const bool whole = NeedsWholeLine(text);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    qsizetype start = 0;
    do {
        const qsizetype end = whole ? text.size() : PieceEnd(text, start);
        Piece piece{start, end - start, m_width, 0,
                    std::make_unique<QTextLayout>(text.mid(start, end - start), font, device)};
        QList<QTextLayout::FormatRange> formats;
        for (const LogRun& run : runs) {
            const qsizetype from = std::max(run.start, start);
            const qsizetype to = std::min(run.start + run.length, end);
            if (from < to) {
                formats.append({static_cast<int>(from - start), static_cast<int>(to - from),
                                Format(model.Style(run.style))});
            }
        }
        piece.layout->setTextOption(option);
        piece.layout->setFormats(formats);
        piece.layout->setCacheEnabled(true);
        piece.layout->beginLayout();
        QTextLine line = piece.layout->createLine();
        // Tab stops count from the row's start, so a piece is laid out where it stands.
        line.setPosition(QPointF(piece.x, 0));
        line.setLineWidth(kUnboundedWidth);
        piece.layout->endLayout();
        piece.width = line.horizontalAdvance();
        m_width += piece.width;
        m_pieces.push_back(std::move(piece));
        start = end;
    } while (start < text.size());
}

LogRow::~LogRow() = default;

const LogRow::Piece& LogRow::PieceAt(qsizetype column) const {
    const auto after =
        std::upper_bound(m_pieces.begin(), m_pieces.end(), column,
                         [](qsizetype value, const Piece& piece) { return value < piece.start; });
    return *(after == m_pieces.begin() ? after : after - 1);
}

qreal LogRow::CursorToX(qsizetype column) const {
    column = std::clamp<qsizetype>(column, 0, m_text.size());
    const Piece& piece = PieceAt(column);
    return piece.layout->lineAt(0).cursorToX(static_cast<int>(column - piece.start));
}

qsizetype LogRow::XToCursor(qreal x) const {
    const auto after =
        std::upper_bound(m_pieces.begin(), m_pieces.end(), x,
                         [](qreal value, const Piece& piece) { return value < piece.x; });
    const Piece& piece = *(after == m_pieces.begin() ? after : after - 1);
    return piece.start + piece.layout->lineAt(0).xToCursor(x);
}

qsizetype LogRow::NextCursor(qsizetype column) const {
    if (column >= m_text.size()) {
        return m_text.size();
    }
    const Piece& piece = PieceAt(column);
    return piece.start + piece.layout->nextCursorPosition(static_cast<int>(column - piece.start));
}

qsizetype LogRow::PreviousCursor(qsizetype column) const {
    if (column <= 0) {
        return 0;
    }
    const Piece& piece = PieceAt(column - 1);
    return piece.start +
           piece.layout->previousCursorPosition(static_cast<int>(column - piece.start));
}

void LogRow::Draw(QPainter* painter, QPointF origin, qreal left, qreal right,
                  qsizetype selectionStart, qsizetype selectionEnd,
                  const QList<QPair<qsizetype, qsizetype>>& marks, const QPalette& palette) const {
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    for (const Piece& piece : m_pieces) {
        if (origin.x() + piece.x > right || origin.x() + piece.x + piece.width < left) {
            continue;
        }
        const QTextLine line = piece.layout->lineAt(0);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionStart, piece.start);
        const qsizetype to = std::min(selectionEnd, piece.start + piece.length);
        if (from < to) {
            selections.append(
                {static_cast<int>(from - piece.start), static_cast<int>(to - from), selected});
        }
        const QPointF position(origin.x(), origin.y() - line.ascent());
        piece.layout->draw(painter, position, selections);
        for (const auto& [start, length] : marks) {
            const qsizetype markFrom = std::max(start, piece.start);
            const qsizetype markTo = std::min(start + length, piece.start + piece.length);
            if (markFrom >= markTo) {
                continue;
            }
            const qreal x1 = line.cursorToX(static_cast<int>(markFrom - piece.start));
            const qreal x2 = line.cursorToX(static_cast<int>(markTo - piece.start));
            const QRectF band(origin.x() + std::min(x1, x2), position.y(), std::abs(x2 - x1),
                              line.height());
            painter->save();
            painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(band.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }
}
