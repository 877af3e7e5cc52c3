/*
 * Lays out one line of the log in pieces and answers widths, caret positions and drawing from
 * them. CutFrom only divides the text; LayOutTo shapes the pieces from the left when a query needs
 * them, because each piece begins where the one before ends. The first m_laidOut pieces are the
 * ones with a layout and a valid x. Grow keeps the pieces that lie wholly before the old end and
 * cuts the rest anew.
 */
#include "ui/widgets/LogRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>

namespace {

// About a third of a wide window's width of text: a piece in sight draws few glyphs out of it.
constexpr qsizetype kPieceLength = 256;
// Wider than any line can be: lines do not wrap.
constexpr qreal kUnboundedWidth = 1 << 24;
// How far back from a piece's end a blank is looked for, to end the piece after it.
constexpr qsizetype kBlankSearch = 48;

// Whether the text holds a character that takes the bidirectional algorithm over the whole
// line: then the line is not cut into pieces.
bool NeedsWholeLine(QStringView text) {
    for (const QChar character : text) {
        // Nothing below U+0590, where Hebrew begins, runs right to left, so most log text skips
        // the property lookup.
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
    // Reads the character before index, so index must be at least 1; PieceEnd passes start + 1 or
    // more.
    const QChar character = text[index];
    return !character.isLowSurrogate() && !character.isMark() && text[index - 1] != u'\u200D' &&
           character != u'\u200D';
}

// Where the piece from start ends (lastTab: the index of the text's last tab, or -1): after a blank
// near kPieceLength when there is one. Tab stops count from a piece's own start, so while tabs lie
// ahead a piece ends right after a tab: the next one then starts on a tab stop of the row as well.
qsizetype PieceEnd(const QString& text, qsizetype start, qsizetype lastTab) {
    const qsizetype end = start + kPieceLength;
    if (end >= text.size()) {
        return text.size();
    }
    // With start 0, end 256 and tabs at 100 and 300, the piece ends at 101. Without a tab in the
    // first 256 characters it runs on past end to the next tab, which exists because lastTab is
    // not before end.
    if (lastTab >= end) {
        const qsizetype before = text.lastIndexOf(u'\t', end - 1);
        return (before >= start ? before : text.indexOf(u'\t', end)) + 1;
    }
    // A cut before the last tab would make that tab count its stops from the wrong place. With end
    // 256 the loop tries 256 down to 209.
    const qsizetype earliest = std::max(start + 1, lastTab + 1);
    for (qsizetype i = end; i > end - kBlankSearch && i > earliest; --i) {
        if (text[i - 1] == u' ' && MayStartPiece(text, i)) {
            return i;
        }
    }
    // No blank was near, so the piece ends at the first index from end on that may start another,
    // or takes the rest of the text.
    for (qsizetype i = std::max(end, earliest); i < text.size(); ++i) {
        if (MayStartPiece(text, i)) {
            return i;
        }
    }
    return text.size();
}

// Sets only what differs from the row: a background equal to the view's is left out, so no fill is
// painted for it, and text without a valid colour takes the painter's pen.
QTextCharFormat Format(const LogRunStyle& style, const QFont& rowFont, const QColor& viewBack) {
    QTextCharFormat format;
    if (style.pointSize > 0 && style.pointSize != rowFont.pointSizeF()) {
        format.setFontPointSize(style.pointSize);
    }
    if (style.text.isValid()) {
        format.setForeground(style.text);
    }
    if (style.back.isValid() && style.back != viewBack) {
        format.setBackground(style.back);
    }
    return format;
}

}  // namespace

LogRow::LogRow(const QString& text, const std::vector<LogRun>& runs, const LogModel& model,
               const QFont& font, QPaintDevice* device, const QColor& viewBack)
    : m_text(text),
      m_runs(runs),
      m_model(model),
      m_font(font),
      m_device(device),
      m_viewBack(viewBack) {
    // Has to be known before CutFrom, which then makes the row a single piece.
    m_bWhole = NeedsWholeLine(text);
    CutFrom(0);
}

// The new text must begin with the old one, since only the part after the old length is checked
// for right-to-left characters. Pieces that are kept and already laid out retain their formats,
// whatever runs now says about them.
void LogRow::Grow(const QString& text, const std::vector<LogRun>& runs) {
    const qsizetype oldLength = m_text.size();
    m_text = text;
    m_runs = runs;
    if (!m_bWhole && NeedsWholeLine(QStringView(text).sliced(oldLength))) {
        m_bWhole = true;
    }
    // A piece that ended before the old end was cut and styled from text that stays.
    std::size_t kept = 0;
    // A piece that reached the old end may have stopped only for want of text, so it is cut again:
    // with pieces 0 to 250 and 250 to 300 the first stays and cutting resumes at 250. A row that
    // has become whole keeps none.
    while (!m_bWhole && kept < m_pieces.size() &&
           m_pieces[kept].start + m_pieces[kept].length < oldLength) {
        ++kept;
    }
    m_pieces.resize(kept);
    m_laidOut = std::min(m_laidOut, kept);
    CutFrom(kept == 0 ? 0 : m_pieces.back().start + m_pieces.back().length);
}

void LogRow::CutFrom(qsizetype start) {
    const qsizetype lastTab = m_text.lastIndexOf(u'\t');
    // Runs at least once, so that an empty text still gets one piece of length 0; PieceAt and
    // XToCursor rely on there being a first piece.
    do {
        const qsizetype end = m_bWhole ? m_text.size() : PieceEnd(m_text, start, lastTab);
        m_pieces.push_back({start, end - start, 0, 0, nullptr});
        start = end;
    } while (start < m_text.size());
}

void LogRow::LayOutTo(std::size_t index) const {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Continues after the last piece laid out, so asking for one that is done costs nothing.
    for (; m_laidOut <= index && m_laidOut < m_pieces.size(); ++m_laidOut) {
        Piece& piece = m_pieces[m_laidOut];
        if (m_laidOut > 0) {
            const Piece& before = m_pieces[m_laidOut - 1];
            piece.x = before.x + before.width;
        }
        const qsizetype end = piece.start + piece.length;
        piece.layout =
            std::make_unique<QTextLayout>(m_text.mid(piece.start, piece.length), m_font, m_device);
        QList<QTextLayout::FormatRange> formats;
        for (const LogRun& run : m_runs) {
            // The run's part within this piece, counted from the piece's start: a run of 30 from
            // 240 in a piece from 250 to 300 becomes 20 characters from 0.
            const qsizetype from = std::max(run.start, piece.start);
            const qsizetype to = std::min(run.start + run.length, end);
            if (from < to) {
                formats.append({static_cast<int>(from - piece.start), static_cast<int>(to - from),
                                Format(m_model.Style(run.style), m_font, m_viewBack)});
            }
        }
        piece.layout->setTextOption(option);
        piece.layout->setFormats(formats);
        piece.layout->setCacheEnabled(true);
        piece.layout->beginLayout();
        QTextLine line = piece.layout->createLine();
        // With the line placed at the piece's x, cursorToX, xToCursor and draw work in the row's
        // coordinates, and callers add no offset.
        line.setPosition(QPointF(piece.x, 0));
        line.setLineWidth(kUnboundedWidth);
        piece.layout->endLayout();
        piece.width = line.horizontalAdvance();
    }
}

// Exact only once the last piece is laid out; until then it is an estimate that may change as more
// pieces are.
qreal LogRow::Width() const {
    if (m_laidOut == 0) {
        if (m_unlaidAdvance < 0) {
            m_unlaidAdvance = QFontMetricsF(m_font, m_device).horizontalAdvance(u'x');
        }
        return m_unlaidAdvance * static_cast<qreal>(m_text.size());
    }
    const Piece& last = m_pieces[m_laidOut - 1];
    const qreal laidOut = last.x + last.width;
    const qsizetype laidOutLength = last.start + last.length;
    if (laidOutLength >= m_text.size() || laidOutLength == 0) {
        return laidOut;
    }
    // Scales by characters: 250 of 1000 laid out at 1500 wide give 6000.
    return laidOut * m_text.size() / laidOutLength;
}

LogRow::~LogRow() = default;

const LogRow::Piece& LogRow::PieceAt(qsizetype column) const {
    const auto after =
        std::upper_bound(m_pieces.begin(), m_pieces.end(), column,
                         [](qsizetype value, const Piece& piece) { return value < piece.start; });
    // The piece before the first one that starts after column: a column on a boundary belongs to
    // the piece starting there, and the text's end to the last piece.
    const std::size_t index = after == m_pieces.begin() ? 0 : after - m_pieces.begin() - 1;
    LayOutTo(index);
    return m_pieces[index];
}

qreal LogRow::CursorToX(qsizetype column) const {
    column = std::clamp<qsizetype>(column, 0, m_text.size());
    const Piece& piece = PieceAt(column);
    return piece.layout->lineAt(0).cursorToX(static_cast<int>(column - piece.start));
}

qsizetype LogRow::XToCursor(qreal x) const {
    // The loop below reads the piece at m_laidOut - 1, so one must be laid out first. It then goes
    // on only until the pieces reach past x.
    LayOutTo(0);
    while (m_laidOut < m_pieces.size() &&
           m_pieces[m_laidOut - 1].x + m_pieces[m_laidOut - 1].width <= x) {
        LayOutTo(m_laidOut);
    }
    // Pieces not yet laid out still have x 0 and would break the order the search needs.
    const auto laidOutEnd = m_pieces.begin() + static_cast<std::ptrdiff_t>(m_laidOut);
    const auto after =
        std::upper_bound(m_pieces.begin(), laidOutEnd, x,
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
    // A caret at a piece's start steps back into the piece before: column 250 on a boundary looks
    // up the piece holding 249.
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
    for (std::size_t index = 0; index < m_pieces.size(); ++index) {
        // Pieces left of the visible part are laid out too, as their widths give the x of those in
        // sight; the ones after the first beyond right are left alone.
        LayOutTo(index);
        const Piece& piece = m_pieces[index];
        if (origin.x() + piece.x > right) {
            break;
        }
        if (origin.x() + piece.x + piece.width < left) {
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
        // origin.y() is the baseline, while the layout is drawn from its top. The piece's x is
        // already in its line.
        const QPointF position(origin.x(), origin.y() - line.ascent());
        piece.layout->draw(painter, position, selections);
        // A mark that crosses a boundary gets a frame in each piece it touches.
        for (const auto& [start, length] : marks) {
            const qsizetype markFrom = std::max(start, piece.start);
            const qsizetype markTo = std::min(start + length, piece.start + piece.length);
            if (markFrom >= markTo) {
                continue;
            }
            const qreal x1 = line.cursorToX(static_cast<int>(markFrom - piece.start));
            const qreal x2 = line.cursorToX(static_cast<int>(markTo - piece.start));
            // The end may lie left of the start in right-to-left text.
            const QRectF band(origin.x() + std::min(x1, x2), position.y(), std::abs(x2 - x1),
                              line.height());
            painter->save();
            painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the outline, so insetting by 1 keeps the frame
            // within the band.
            painter->drawRect(band.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }
}
