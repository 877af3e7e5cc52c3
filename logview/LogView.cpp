#include "logview/LogView.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "logview/LayoutCache.h"
#include "logview/LogRow.h"
#include "logview/LogScrollBar.h"
#include "logview/LogViewAccessible.h"

namespace {

// Room between the viewport's edges and the text, as Qt's plain text editor leaves it.
constexpr int kMargin = 4;
constexpr int kCaretWidth = 1;
// Rows kept laid out above and below those in sight, so that a step of the caret or one
// line of scrolling lays out little.
constexpr qsizetype kRowsKeptAround = 2;

}  // namespace

LogView::LogView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_pVerticalBar(new LogScrollBar(this)),
      m_pLayout(std::make_unique<LayoutCache>(m_model, viewport(), font())) {
    LogViewAccessible::Install();
    setVerticalScrollBar(m_pVerticalBar);
    m_pVerticalBar->installEventFilter(this);
    connect(m_pVerticalBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_bSettingBar) {
            m_top = value;
            SyncVerticalBar(true);
        }
    });
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The paint fills every pixel: row by row, each row with the text it holds.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    UpdateScrollBars();
}

LogView::~LogView() = default;

void LogView::Append(QStringView text, const LogRunStyle& style) {
    if (text.isEmpty()) {
        return;
    }
    const bool alone = m_nBatchDepth == 0;
    if (alone) {
        BeginBatch();
    }
    m_model.Append(text, style);
    m_bBatchAppended = true;
    if (alone) {
        EndBatch();
    }
}

void LogView::BeginBatch() {
    ++m_nBatchDepth;
    m_batchDropped = m_model.DroppedCount();
    m_batchFirstChanged = m_model.LineNumber(m_model.LineCount() - 1);
    m_batchLineNumbers = m_batchFirstChanged + 1;
    m_batchCharacters = m_model.CharacterCount();
    m_bBatchAppended = false;
    m_model.GatherDroppedText(QAccessible::isActive());
}

void LogView::EndBatch() {
    --m_nBatchDepth;
    m_model.GatherDroppedText(false);
    if (m_bBatchAppended) {
        m_bBatchAppended = false;
        Appended(m_batchFirstChanged, m_batchDropped, m_batchLineNumbers, m_batchCharacters);
    }
}

void LogView::Appended(qint64 firstChangedNumber, qint64 droppedBefore, qint64 lineNumbersBefore,
                       qint64 charactersBefore) {
    const qint64 topBefore = droppedBefore + m_top;
    const int leftBefore = horizontalScrollBar()->value();
    m_pLayout->ForgetChanged(firstChangedNumber);
    NotifyAppendedText(charactersBefore);
    const qint64 started = m_model.LineNumber(m_model.LineCount()) - lineNumbersBefore;
    const bool selectionDropped = PlaceAfterAppend(m_model.DroppedCount() - droppedBefore);
    // Also when nothing is painted (a hidden view), the cache keeps to the rows in sight.
    DropRowsOutOfSight();
    if (selectionDropped || horizontalScrollBar()->value() != leftBefore) {
        viewport()->update();
    } else {
        RepaintAppended(topBefore, firstChangedNumber);
    }
    emit linesArrived(started);
}

void LogView::NotifyAppendedText(qint64 charactersBefore) {
    if (!QAccessible::isActive()) {
        return;
    }
    const QString removed = m_model.TakeDroppedText();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
    const qint64 position = charactersBefore - 1 - removed.size();
    const qint64 end = m_model.CharacterCount() - 1;
    QAccessibleTextInsertEvent event(this, static_cast<int>(position),
                                     TextBetween(PositionOf(position), PositionOf(end)));
    QAccessible::updateAccessibility(&event);
}

bool LogView::PlaceAfterAppend(qint64 dropped) {
    bool selectionDropped = false;
    // The scrolling below repaints only what RepaintAppended asks for.
    m_bScrollingForAppend = true;
    // The caret and the selection move with the text without a word to a screen reader: it
    // hears of the caret when the user moves it, and reads what the user asked for (a reader
    // reads the line at every caret event after a caret key, ten times a second).
    if (m_bPinnedToEnd) {
        selectionDropped = HasSelection();
        m_caret = m_anchor = EndPosition();
        m_caretX = -1;
        UpdateScrollBars(true);
        EnsureCaretVisible();
    } else {
        const auto moved = [dropped](TextPosition position) {
            position.line -= dropped;
            return position.line < 0 ? TextPosition{0, 0} : position;
        };
        m_caret = moved(m_caret);
        m_anchor = moved(m_anchor);
        const qsizetype top = m_top;
        UpdateScrollBars();
        ScrollTo(std::max<qint64>(0, top - dropped));
    }
    m_bScrollingForAppend = false;
    return selectionDropped;
}

void LogView::RepaintAppended(qint64 topBefore, qint64 firstChangedNumber) {
    const qint64 dropped = m_model.DroppedCount();
    const qint64 shift = m_model.LineNumber(m_top) - topBefore;
    // The rows that stay in sight keep their heights and move up by those of the rows that
    // went off the top: their pixels are moved, only the rows that changed or came into sight
    // are painted.
    if (shift < 0 || topBefore < dropped || shift > RowsFittingFrom(m_top)) {
        viewport()->update();
        return;
    }
    int moved = 0;
    for (qint64 number = topBefore; number < topBefore + shift; ++number) {
        moved += RowHeight(static_cast<qsizetype>(number - dropped));
    }
    const int height = viewport()->height();
    const int width = viewport()->width();
    if (moved >= height) {
        viewport()->update();
        return;
    }
    if (moved > 0) {
        viewport()->scroll(0, -moved);
        // The margin above the rows keeps the view's background.
        viewport()->update(QRect(0, 0, width, kMargin));
    }
    int y = kMargin;
    for (qsizetype line = m_top; line < firstChangedNumber - dropped && y < height; ++line) {
        y += RowHeight(line);
    }
    if (y < height) {
        viewport()->update(QRect(0, y, width, height - y));
    }
}

void LogView::Clear() {
    if (QAccessible::isActive() && m_model.CharacterCount() > 1) {
        QAccessibleTextRemoveEvent event(this, 0, Text());
        QAccessible::updateAccessibility(&event);
    }
    m_model.Clear();
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    m_caret = m_anchor = {0, 0};
    m_caretX = -1;
    NotifyMoved(caretBefore, anchorBefore);
    ResetLayout();
}

void LogView::SetBackground(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    setPalette(colors);
}

void LogView::SetPinnedToEnd(bool pinned) { m_bPinnedToEnd = pinned; }

void LogView::SetSelection(TextPosition anchor, TextPosition caret) {
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    m_anchor = Clamped(anchor);
    m_caret = m_anchor;
    EnsureCaretVisible();
    m_caret = Clamped(caret);
    m_caretX = -1;
    EnsureCaretVisible();
    NotifyMoved(caretBefore, anchorBefore);
    OfferPrimarySelection();
    viewport()->update();
}

QString LogView::SelectedText() const {
    const auto [from, to] = SelectionRange();
    return TextBetween(from, to);
}

QString LogView::Text() const { return TextBetween({0, 0}, EndPosition()); }

QString LogView::TextBetween(TextPosition from, TextPosition to) const {
    if (from.line == to.line) {
        return m_model.LineText(from.line).mid(from.column, to.column - from.column);
    }
    // Made in place, each line once: the whole text of a full view is some 16 Mi characters.
    QString text;
    text.reserve(OffsetOf(to) - OffsetOf(from));
    m_model.AppendLineText(from.line, from.column, m_model.LineLength(from.line), &text);
    for (qsizetype line = from.line + 1; line < to.line; ++line) {
        text += QLatin1Char('\n');
        m_model.AppendLineText(line, 0, m_model.LineLength(line), &text);
    }
    text += QLatin1Char('\n');
    m_model.AppendLineText(to.line, 0, to.column, &text);
    return text;
}

void LogView::SelectAll() {
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    m_anchor = {0, 0};
    m_caret = EndPosition();
    m_caretX = -1;
    EnsureCaretVisible();
    NotifyMoved(caretBefore, anchorBefore);
    OfferPrimarySelection();
    viewport()->update();
}

void LogView::SetMarker(Marker marker) {
    m_marker = std::move(marker);
    viewport()->update();
}

QPoint LogView::PointAt(TextPosition position) const {
    position = Clamped(position);
    const qsizetype top = m_top;
    if (position.line < top) {
        return {};
    }
    int y = kMargin;
    for (qsizetype line = top; line < position.line; ++line) {
        y += RowHeight(line);
        if (y > viewport()->height()) {
            return {};
        }
    }
    const LogRow& row = ShownRow(position.line);
    const qreal width = row.Width();
    const qreal x = row.CursorToX(position.column);
    if (row.Width() != width) {
        // A piece out of sight was laid out: what follows it on the row moved.
        viewport()->update(QRect(0, y, viewport()->width(), RowHeight(position.line)));
    }
    return {kMargin - horizontalScrollBar()->value() + static_cast<int>(std::floor(x)), y};
}

QRect LogView::CaretRect() const {
    const QPoint point = PointAt(m_caret);
    return {point, QSize(kCaretWidth, RowHeight(m_caret.line))};
}

TextPosition LogView::PositionAt(QPoint point) const {
    qsizetype line = m_top;
    int y = kMargin + RowHeight(line);
    while (y <= point.y() && line + 1 < m_model.LineCount()) {
        ++line;
        y += RowHeight(line);
    }
    if (point.y() < 0 && line > 0) {
        --line;
    }
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {line, ShownRow(line).XToCursor(x)};
}

qint64 LogView::OffsetOf(TextPosition position) const {
    position = Clamped(position);
    return m_model.LineOffset(position.line) + position.column;
}

TextPosition LogView::PositionOf(qint64 offset) const {
    offset = std::clamp<qint64>(offset, 0, m_model.CharacterCount() - 1);
    const qsizetype line = m_model.LineAtOffset(offset);
    return Clamped({line, static_cast<qsizetype>(offset - m_model.LineOffset(line))});
}

const LogRow& LogView::Row(qsizetype line) const {
    return m_pLayout->Row(line, palette().color(QPalette::Base));
}

int LogView::RowHeight(qsizetype line) const { return m_pLayout->Metrics(line).height; }

int LogView::RowAscent(qsizetype line) const { return m_pLayout->Metrics(line).ascent; }

const LogRow& LogView::ShownRow(qsizetype line) const {
    const LogRow& row = Row(line);
    const qreal left = horizontalScrollBar()->value() - kMargin;
    row.LayOutSeen(left, left + viewport()->width());
    return row;
}

int LogView::RowsFittingAtEnd() const {
    const int room = viewport()->height() - 2 * kMargin;
    int used = 0;
    int rows = 0;
    for (qsizetype line = m_model.LineCount() - 1; line >= 0; --line) {
        used += RowHeight(line);
        if (used > room && rows > 0) {
            break;
        }
        ++rows;
    }
    return rows;
}

int LogView::RowsFittingFrom(qsizetype first) const {
    const int room = viewport()->height() - 2 * kMargin;
    int used = 0;
    int rows = 0;
    for (qsizetype line = first; line < m_model.LineCount(); ++line) {
        used += RowHeight(line);
        if (used > room && rows > 0) {
            break;
        }
        ++rows;
    }
    return std::max(rows, 1);
}

void LogView::UpdateScrollBars(bool showEnd) {
    const qreal widest = m_pLayout->Widest();
    m_nPageRows = RowsFittingAtEnd();
    m_maxTop = m_model.LineCount() - m_nPageRows;
    m_top = showEnd ? m_maxTop : std::min(m_top, m_maxTop);
    SyncVerticalBar(false);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = static_cast<int>(std::ceil(widest)) + 2 * kMargin + kCaretWidth;
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
}

void LogView::ScrollTo(qsizetype top) {
    top = std::clamp<qsizetype>(top, 0, m_maxTop);
    if (top != m_top) {
        m_top = top;
        if (!m_bScrollingForAppend) {
            viewport()->update();
        }
    }
    SyncVerticalBar(false);
}

void LogView::SyncVerticalBar(bool exact) {
    QScrollBar* bar = m_pVerticalBar;
    const int maximum = static_cast<int>(m_maxTop);
    const int top = static_cast<int>(m_top);
    if (bar->pageStep() == m_nPageRows && bar->maximum() == maximum && bar->value() == top) {
        return;
    }
    // A bar set anew is repainted whole, and while lines arrive its range grows at every one
    // of them: a shown bar that would look the same keeps its range, and at the end its value.
    // Its value stays a line that can be first, and the user's touch makes it exact first.
    const bool behind = bar->value() == top || (top == maximum && bar->value() == bar->maximum());
    if (!exact && behind && bar->isVisible() && bar->pageStep() == m_nPageRows &&
        bar->maximum() <= maximum && m_pVerticalBar->LooksAlike(maximum, top)) {
        return;
    }
    m_bSettingBar = true;
    bar->setPageStep(m_nPageRows);
    bar->setRange(0, maximum);
    bar->setValue(top);
    m_bSettingBar = false;
}

bool LogView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pVerticalBar) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::ContextMenu:
                // The bar acts from its own range and value: they must be the view's.
                SyncVerticalBar(true);
                break;
            default:
                break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LogView::EnsureCaretVisible() {
    const qsizetype top = m_top;
    if (m_caret.line < top) {
        ScrollTo(m_caret.line);
    } else if (m_caret.line >= top + RowsFittingFrom(top)) {
        // The caret's row becomes the last one in sight.
        const int room = viewport()->height() - 2 * kMargin;
        qsizetype first = m_caret.line;
        int used = RowHeight(first);
        while (first > 0 && used + RowHeight(first - 1) <= room) {
            --first;
            used += RowHeight(first);
        }
        ScrollTo(first);
    }
    // The rows in sight are laid out now, as the paint would, so that the sideways range
    // takes the widest of them.
    const qsizetype shownTop = m_top;
    const qsizetype shownEnd = std::min(m_model.LineCount(), shownTop + RowsFittingFrom(shownTop));
    for (qsizetype line = shownTop; line < shownEnd; ++line) {
        Row(line);
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const int room = viewport()->width();
    // Laying out what comes into sight left of the caret moves it: until it stays in sight.
    for (;;) {
        const int x = kMargin + static_cast<int>(
                                    std::floor(ShownRow(m_caret.line).CursorToX(m_caret.column)));
        UpdateScrollBars();
        const int left = horizontal->value();
        if (x - kMargin < left) {
            horizontal->setValue(x - kMargin);
        } else if (x + kCaretWidth + kMargin > left + room) {
            horizontal->setValue(x + kCaretWidth + kMargin - room);
        }
        if (horizontal->value() == left) {
            break;
        }
    }
}

TextPosition LogView::Clamped(TextPosition position) const {
    const qsizetype line = std::clamp<qsizetype>(position.line, 0, m_model.LineCount() - 1);
    return {line, std::clamp<qsizetype>(position.column, 0, m_model.LineLength(line))};
}

TextPosition LogView::EndPosition() const {
    const qsizetype last = m_model.LineCount() - 1;
    return {last, m_model.LineLength(last)};
}

std::pair<TextPosition, TextPosition> LogView::SelectionRange() const {
    return m_anchor <= m_caret ? std::pair{m_anchor, m_caret} : std::pair{m_caret, m_anchor};
}

void LogView::NotifyCaret(bool selectionChanged) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (selectionChanged) {
        const auto [from, to] = SelectionRange();
        QAccessibleTextSelectionEvent event(this, static_cast<int>(OffsetOf(from)),
                                            static_cast<int>(OffsetOf(to)));
        event.setCursorPosition(static_cast<int>(OffsetOf(m_caret)));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(this, static_cast<int>(OffsetOf(m_caret)));
    QAccessible::updateAccessibility(&event);
}

void LogView::NotifyMoved(TextPosition caretBefore, TextPosition anchorBefore) {
    if (!(m_caret == caretBefore && m_anchor == anchorBefore)) {
        NotifyCaret(!(caretBefore == anchorBefore) || HasSelection());
    }
}

void LogView::ResetLayout() {
    m_pLayout->Reset(font());
    UpdateScrollBars();
    viewport()->update();
}

void LogView::DropRowsOutOfSight() const {
    const qint64 first = m_model.LineNumber(m_top) - kRowsKeptAround;
    const qint64 last = first + 2 * kRowsKeptAround + RowsFittingFrom(m_top);
    const qint64 caret = m_model.LineNumber(m_caret.line);
    m_pLayout->KeepOnly([first, last, caret](qint64 number) {
        return (number >= first && number <= last) || number == caret;
    });
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto [from, to] = SelectionRange();
    const int height = viewport()->height();
    const int width = viewport()->width();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const QBrush base = palette().base();
    // Each row fills its own background as it is drawn, then what is left below the rows.
    painter.fillRect(QRect(0, 0, width, kMargin).intersected(event->rect()), base);
    int y = kMargin;
    for (qsizetype line = m_top; line < m_model.LineCount() && y < height; ++line) {
        const int rowHeight = RowHeight(line);
        const QRect rowRect(0, y, width, rowHeight);
        if (event->region().intersects(rowRect)) {
            painter.fillRect(rowRect.intersected(event->rect()), base);
            const LogRow& row = Row(line);
            qsizetype start = 0;
            qsizetype end = 0;
            if (line >= from.line && line <= to.line) {
                start = line == from.line ? from.column : 0;
                end = line == to.line ? to.column : row.Text().size();
            }
            const QList<QPair<qsizetype, qsizetype>> marks =
                m_marker ? m_marker(row.Text()) : QList<QPair<qsizetype, qsizetype>>();
            // The caret's piece is laid out before the row is drawn: laying it out may move
            // the pieces after it.
            const bool caretShown = line == m_caret.line && hasFocus();
            const qreal caretX = caretShown ? std::floor(left + row.CursorToX(m_caret.column)) : 0;
            row.Draw(&painter, QPointF(left, y + RowAscent(line)), rowRect, event->rect().left(),
                     event->rect().right() + 1, start, end, marks, palette());
            if (caretShown) {
                painter.fillRect(QRectF(caretX, y, kCaretWidth, rowHeight), palette().text());
            }
        }
        y += rowHeight;
    }
    if (y < height) {
        painter.fillRect(QRect(0, y, width, height - y).intersected(event->rect()), base);
    }
    DropRowsOutOfSight();
    if (m_pLayout->GrewWider()) {
        // A row wider than any before came into sight: the sideways range grows, after the
        // paint.
        QMetaObject::invokeMethod(
            this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars(m_bPinnedToEnd && m_top >= m_maxTop);
}

void LogView::scrollContentsBy(int dx, int dy) {
    // The view's own moves repaint what they change; the user's repaint it all.
    if ((dx != 0 && !m_bScrollingForAppend) || (dy != 0 && !m_bSettingBar)) {
        viewport()->update();
    }
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        ResetLayout();
    } else if (event->type() == QEvent::PaletteChange) {
        // The rows leave out the runs' backgrounds of the view's colour.
        m_pLayout->ForgetRows();
        viewport()->update();
    }
}
