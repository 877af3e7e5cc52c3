#include "logview/LogRow.h"

#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

namespace {

// A few hundred pixels of text: a row in sight lays out and draws little that is out of it.
constexpr qsizetype kPieceLength = 64;
// Wider than any line can be: lines do not wrap.
constexpr qreal kUnboundedWidth = 1 << 24;
// How far back from a piece's end a blank is looked for, to end the piece after it.
constexpr qsizetype kBlankSearch = 24;

// Whether the text holds a character that takes the bidirectional algorithm over the whole
// line: then the line is not cut into pieces.
bool NeedsWholeLine(QStringView text) {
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

// Where the piece from start ends (lastTab: the index of the text's last tab, or -1): after a blank
// near kPieceLength when there is one. Tab stops count from a piece's own start, so while tabs lie
// ahead a piece ends right after a tab: the next one then starts on a tab stop of the row as well.
// A rest shorter than a piece joins the piece before it, so that a line of a common length
// stays one layout.
qsizetype PieceEnd(const QString& text, qsizetype start, qsizetype lastTab) {
    const qsizetype end = start + kPieceLength;
    if (end + kPieceLength >= text.size()) {
        return text.size();
    }
    if (lastTab >= end) {
        const qsizetype before = text.lastIndexOf(u'\t', end - 1);
        return (before >= start ? before : text.indexOf(u'\t', end)) + 1;
    }
    const qsizetype earliest = std::max(start + 1, lastTab + 1);
    for (qsizetype i = end; i > end - kBlankSearch && i > earliest; --i) {
        if (text[i - 1] == u' ' && MayStartPiece(text, i)) {
            return i;
        }
    }
    for (qsizetype i = std::max(end, earliest); i < text.size(); ++i) {
        if (MayStartPiece(text, i)) {
            return i;
        }
    }
    return text.size();
}

// A run's own background is filled by the row before its marks and text are drawn.
QTextCharFormat Format(const LogRunStyle& style, const QFont& rowFont) {
    QTextCharFormat format;
    if (style.pointSize > 0 && style.pointSize != rowFont.pointSizeF()) {
        format.setFontPointSize(style.pointSize);
    }
    if (style.text.isValid()) {
        format.setForeground(style.text);
    }
    return format;
}

}  // namespace

LogRow::LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
               const QFont& font, QPaintDevice* device, const StyleFonts& advances,
               const QColor& viewBack)
    : m_text(text),
      m_runs(runs),
      m_model(model),
      m_font(font),
      m_device(device),
      m_advances(advances),
      m_viewBack(viewBack) {
    m_bWhole = NeedsWholeLine(text);
    CutFrom(0);
}

void LogRow::Grow(const QString& text, const std::vector<LogRun>& runs) {
    const qsizetype oldLength = m_text.size();
    m_text = text;
    m_runs = runs;
    if (!m_bWhole && NeedsWholeLine(QStringView(text).sliced(oldLength))) {
        m_bWhole = true;
    }
    // A piece that ended before the old end was cut and styled from text that stays.
    std::size_t kept = 0;
    while (!m_bWhole && kept < m_pieces.size() &&
           m_pieces[kept].start + m_pieces[kept].length < oldLength) {
        ++kept;
    }
    m_pieces.resize(kept);
    CutFrom(kept == 0 ? 0 : m_pieces.back().start + m_pieces.back().length);
}

void LogRow::CutFrom(qsizetype start) {
    // Most rows hold no tab: looked for forwards first, which is quick.
    const qsizetype lastTab = m_text.contains(u'\t') ? m_text.lastIndexOf(u'\t') : -1;
    do {
        const qsizetype end = m_bWhole ? m_text.size() : PieceEnd(m_text, start, lastTab);
        const qreal x = m_pieces.empty() ? 0 : m_pieces.back().x + m_pieces.back().width;
        m_pieces.push_back({start, end - start, x, EstimatedWidth(start, end), nullptr});
        start = end;
    } while (start < m_text.size());
}

qreal LogRow::EstimatedWidth(qsizetype start, qsizetype end) const {
    const auto run = std::find_if(m_runs.begin(), m_runs.end(), [start](const LogRun& candidate) {
        return candidate.start + candidate.length > start;
    });
    const qreal width = m_advances.Estimate(QStringView(m_text).sliced(start, end - start),
                                            run == m_runs.end() ? -1 : run->style);
    if (end > start && m_text[end - 1] == u'\t') {
        // A piece that ends with a tab ends on a tab stop: the next one starts on one.
        const qreal stop = QTextOption().tabStopDistance();
        return std::ceil(width / stop) * stop;
    }
    return width;
}

void LogRow::LayOut(std::size_t index) const {
    LayoutPiece& piece = m_pieces[index];
    if (piece.layout) {
        return;
    }
    const qsizetype end = piece.start + piece.length;
    piece.layout =
        std::make_unique<QTextLayout>(m_text.mid(piece.start, piece.length), m_font, m_device);
    QList<QTextLayout::FormatRange> formats;
    for (const LogRun& run : m_runs) {
        const qsizetype from = std::max(run.start, piece.start);
        const qsizetype to = std::min(run.start + run.length, end);
        if (from < to) {
            formats.append({static_cast<int>(from - piece.start), static_cast<int>(to - from),
                            Format(m_model.Style(run.style), m_font)});
        }
    }
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    piece.layout->setTextOption(option);
    piece.layout->setFormats(formats);
    piece.layout->setCacheEnabled(true);
    piece.layout->beginLayout();
    QTextLine line = piece.layout->createLine();
    line.setLineWidth(kUnboundedWidth);
    piece.layout->endLayout();
    const qreal width = line.horizontalAdvance();
    if (width != piece.width) {
        piece.width = width;
        for (std::size_t next = index + 1; next < m_pieces.size(); ++next) {
            m_pieces[next].x = m_pieces[next - 1].x + m_pieces[next - 1].width;
        }
    }
}

qreal LogRow::Width() const { return m_pieces.back().x + m_pieces.back().width; }

LogRow::~LogRow() = default;

std::size_t LogRow::PieceAt(qsizetype column) const {
    const auto after = std::upper_bound(
        m_pieces.begin(), m_pieces.end(), column,
        [](qsizetype value, const LayoutPiece& piece) { return value < piece.start; });
    const std::size_t index = after == m_pieces.begin() ? 0 : after - m_pieces.begin() - 1;
    LayOut(index);
    return index;
}

qreal LogRow::CursorToX(qsizetype column) const {
    column = std::clamp<qsizetype>(column, 0, m_text.size());
    const LayoutPiece& piece = m_pieces[PieceAt(column)];
    return piece.x + piece.layout->lineAt(0).cursorToX(static_cast<int>(column - piece.start));
}

qsizetype LogRow::XToCursor(qreal x) const {
    // Laying a piece out moves those after it: until the piece under x is laid out.
    for (;;) {
        const auto after =
            std::upper_bound(m_pieces.begin(), m_pieces.end(), x,
                             [](qreal value, const LayoutPiece& piece) { return value < piece.x; });
        const std::size_t index = after == m_pieces.begin() ? 0 : after - m_pieces.begin() - 1;
        const LayoutPiece& piece = m_pieces[index];
        if (piece.layout) {
            return piece.start + piece.layout->lineAt(0).xToCursor(x - piece.x);
        }
        LayOut(index);
    }
}

qsizetype LogRow::NextCursor(qsizetype column) const {
    if (column >= m_text.size()) {
        return m_text.size();
    }
    const LayoutPiece& piece = m_pieces[PieceAt(column)];
    return piece.start + piece.layout->nextCursorPosition(static_cast<int>(column - piece.start));
}

qsizetype LogRow::PreviousCursor(qsizetype column) const {
    if (column <= 0) {
        return 0;
    }
    const LayoutPiece& piece = m_pieces[PieceAt(column - 1)];
    return piece.start +
           piece.layout->previousCursorPosition(static_cast<int>(column - piece.start));
}

void LogRow::LayOutSeen(qreal left, qreal right) const {
    // Left to right: what laying a piece out moves lies further right, laid out next.
    for (std::size_t index = 0; index < m_pieces.size() && m_pieces[index].x <= right; ++index) {
        if (m_pieces[index].x + m_pieces[index].width >= left) {
            LayOut(index);
        }
    }
}

void LogRow::Draw(QPainter* painter, QPointF origin, const QRect& rowRect, qreal left, qreal right,
                  qsizetype selectionStart, qsizetype selectionEnd,
                  const QList<QPair<qsizetype, qsizetype>>& marks, const QPalette& palette) const {
    LayOutSeen(left - origin.x(), right - origin.x());
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    for (const LayoutPiece& piece : m_pieces) {
        if (origin.x() + piece.x > right) {
            break;
        }
        if (!piece.layout || origin.x() + piece.x + piece.width < left) {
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
        const QPointF position(origin.x() + piece.x, origin.y() - line.ascent());
        // What lies under the characters first: the runs' own backgrounds, then the marks'
        // outlines, so that no outline covers a glyph's ink.
        const qsizetype pieceEnd = piece.start + piece.length;
        const auto spanOf = [&](qsizetype from, qsizetype to) {
            const qreal x1 = line.cursorToX(static_cast<int>(from - piece.start));
            const qreal x2 = line.cursorToX(static_cast<int>(to - piece.start));
            return std::pair(position.x() + std::min(x1, x2), position.x() + std::max(x1, x2));
        };
        for (const LogRun& run : m_runs) {
            const QColor& back = m_model.Style(run.style).back;
            const qsizetype runFrom = std::max(run.start, piece.start);
            const qsizetype runTo = std::min(run.start + run.length, pieceEnd);
            if (runFrom < runTo && back.isValid() && back != m_viewBack) {
                const auto [x1, x2] = spanOf(runFrom, runTo);
                painter->fillRect(QRectF(x1, rowRect.top(), x2 - x1, rowRect.height()), back);
            }
        }
        for (const auto& [start, length] : marks) {
            const qsizetype markFrom = std::max(start, piece.start);
            const qsizetype markTo = std::min(start + length, pieceEnd);
            if (markFrom >= markTo) {
                continue;
            }
            const auto [x1, x2] = spanOf(markFrom, markTo);
            // The columns left of the first character and right of the last, whole pixels;
            // the row's first pixel row stays free, so that marks on rows one above the other
            // do not touch.
            const int outerLeft = static_cast<int>(std::floor(x1)) - 1;
            const int outerRight = static_cast<int>(std::ceil(x2));
            const int top = rowRect.top() + 1;
            const int bottom = rowRect.bottom();
            const QColor colour = palette.color(QPalette::Highlight);
            const int width = outerRight - outerLeft + 1;
            painter->fillRect(QRect(outerLeft, top, width, 1), colour);
            painter->fillRect(QRect(outerLeft, bottom, width, 1), colour);
            painter->fillRect(QRect(outerLeft, top, 1, bottom - top + 1), colour);
            painter->fillRect(QRect(outerRight, top, 1, bottom - top + 1), colour);
        }
        piece.layout->draw(painter, position, selections);
    }
}
