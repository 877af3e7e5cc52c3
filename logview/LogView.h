#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPair>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "logview/LogModel.h"

class LayoutCache;
class LogRow;
class LogScrollBar;

// A place in the log view's text: the display line (0 = the oldest kept) and the column in
// UTF-16 code units of the line's text as shown, its number run included.
struct TextPosition {
    qsizetype line;
    qsizetype column;
    // Ordered as in the text: by line, then by column.
    auto operator<=>(const TextPosition&) const = default;
};

// The read-only log view: the text of a LogModel, only the rows in sight laid out and painted,
// no wrapping, both scroll bars as needed, a caret the keyboard and the mouse move, selection,
// copy, a context menu, and the accessibility interfaces of a read-only multi-line text.
// While pinned to the end (the default) every append drops the selection and shows the end.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    using TextPosition = ::TextPosition;
    // The ranges (start, length) of a row's text to mark.
    using Marker = std::function<QList<QPair<qsizetype, qsizetype>>(QStringView lineText)>;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Appends text in style at the end. Outside a batch it is shown at once; within one, when
    // the batch ends.
    void Append(QStringView text, const LogRunStyle& style);
    // Appends made between the two are laid out and shown once, at EndBatch, which also emits
    // linesArrived. Batches do not nest.
    void BeginBatch();
    void EndBatch();
    // Empties the view; its background stays.
    void Clear();
    // Colours the view's empty area and the text that has no background of its own.
    void SetBackground(const QColor& color);
    const LogModel& Model() const { return m_model; }

    // Whether the view stays at the end: every append then drops the selection and shows the
    // end. Pausing unpins it; the caret, selection and scroll position then stay as they are.
    void SetPinnedToEnd(bool pinned);
    bool IsPinnedToEnd() const { return m_bPinnedToEnd; }
    qsizetype LineCount() const { return m_model.LineCount(); }
    // The shown text of line, without a line break.
    QString LineText(qsizetype line) const { return m_model.LineText(line); }
    // The whole text, display lines joined by line feeds.
    QString Text() const;

    TextPosition CaretPosition() const { return m_caret; }
    TextPosition AnchorPosition() const { return m_anchor; }
    // Selects from anchor to caret (clamped to the text), moves the caret there and scrolls
    // so that the caret and, as far as it fits, the selection are in sight. A selection that is
    // not empty becomes X11's primary selection, as the user's own do.
    void SetSelection(TextPosition anchor, TextPosition caret);
    bool HasSelection() const { return !(m_anchor == m_caret); }
    // The selection, from its first place to its last (the anchor first when they are one).
    std::pair<TextPosition, TextPosition> SelectionRange() const;
    // The selected text, display lines joined by line feeds.
    QString SelectedText() const;
    // The text from one place to a later one (both within the text), display lines joined by
    // line feeds; each line is copied once, so the whole text of a full view comes at once.
    QString TextBetween(TextPosition from, TextPosition to) const;
    void SelectAll();
    // Puts the selection on the clipboard as plain text; no selection, nothing.
    void Copy() const;
    // Marks what marker returns on every row painted; an empty marker removes the marks.
    void SetMarker(Marker marker);

    // The caret's rectangle in the viewport's coordinates.
    QRect CaretRect() const;
    // Where a place of the text is drawn, in the viewport's coordinates (the top left of the
    // caret there); null when the line is not in sight.
    QPoint PointAt(TextPosition position) const;
    // The place of the text under point, in the viewport's coordinates.
    TextPosition PositionAt(QPoint point) const;
    // The offset of a place in the whole text (lines joined by line feeds) and back.
    qint64 OffsetOf(TextPosition position) const;
    TextPosition PositionOf(qint64 offset) const;

  signals:
    // Once per batch of appends, with the number of display lines it started.
    void linesArrived(qsizetype count);
    // Ctrl+End moved the caret to the end.
    void caretMovedToEnd();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The laid-out row of line, made when missing.
    const LogRow& Row(qsizetype line) const;
    // The row of line with what the viewport shows of it laid out, as the paint lays it out:
    // the places asked for are where the row is drawn.
    const LogRow& ShownRow(qsizetype line) const;
    int RowHeight(qsizetype line) const;
    int RowAscent(qsizetype line) const;
    // How many rows from the end fit in the viewport.
    int RowsFittingAtEnd() const;
    // How many rows from first down fit in the viewport.
    int RowsFittingFrom(qsizetype first) const;
    // Sets both bars' ranges from the text and the viewport; with showEnd, the view shows the
    // end.
    void UpdateScrollBars(bool showEnd = false);
    // Shows line top (clamped) first.
    void ScrollTo(qsizetype top);
    // Gives the vertical bar the view's range and first line. Unless exact, a bar that would
    // look the same is left as it is, its maximum (and, at the end, its value) behind.
    void SyncVerticalBar(bool exact);
    // Scrolls so that the caret is in sight, vertically and sideways.
    void EnsureCaretVisible();
    // The view took text: lines from firstChanged on are new or changed, dropped lines went
    // off the top.
    void Appended(qint64 firstChangedNumber, qint64 droppedBefore, qint64 lineNumbersBefore,
                  qint64 charactersBefore);
    // Tells the accessibility clients of the text that went off the top and of the text
    // appended after the charactersBefore the view held.
    void NotifyAppendedText(qint64 charactersBefore);
    // Following, moves the caret to the end and shows it; true when a selection was dropped.
    // Otherwise the caret, the selection and the first line shown stay on their text, which
    // moved up by dropped lines.
    bool PlaceAfterAppend(qint64 dropped);
    // Repaints what an append changed: the rows from firstChangedNumber on, and those that came
    // into sight when the view scrolled from the line numbered topBefore.
    void RepaintAppended(qint64 topBefore, qint64 firstChangedNumber);
    TextPosition Clamped(TextPosition position) const;
    TextPosition EndPosition() const;
    // Moves the caret (with keep, the anchor stays) and shows it.
    void MoveCaret(TextPosition caret, bool keepAnchor);
    // Puts the anchor and the caret (clamped) at the places given and shows the caret.
    void Select(TextPosition anchor, TextPosition caret);
    // Offers the selection as X11's primary selection.
    void OfferPrimarySelection() const;
    // Tells the accessibility clients of a caret move and of a change of selection.
    void NotifyCaret(bool selectionChanged);
    // Tells them of a move of the caret or the anchor from where they were; no move, nothing.
    void NotifyMoved(TextPosition caretBefore, TextPosition anchorBefore);
    // Alt+End: tells a screen reader the last line that holds text, its number with it; the
    // caret and following stay as they are.
    void AnnounceLastLine();
    void DropRowsOutOfSight() const;
    void ResetLayout();

    // What a press selects, and a drag after it extends the selection by: characters, the
    // words of a double click or the display lines of a triple click.
    enum class SelectionUnit : std::uint8_t { Character, Word, Line };
    // The unit at position: the place itself, its word, or its line's text from start to end.
    std::pair<TextPosition, TextPosition> UnitAt(TextPosition position, SelectionUnit unit) const;
    // Selects the unit at position and drags by such units from it on.
    void SelectUnitAt(TextPosition position, SelectionUnit unit);
    // Selects from the first unit of the drag to the whole unit at position, whichever way.
    void DragTo(TextPosition position);

    LogModel m_model;
    bool m_bPinnedToEnd = true;
    LogScrollBar* m_pVerticalBar;
    // The first line shown, the last line that can be first, and the rows of a page. The
    // vertical bar shows them but may lag behind (SyncVerticalBar).
    qsizetype m_top = 0;
    qsizetype m_maxTop = 0;
    int m_nPageRows = 1;
    TextPosition m_caret{0, 0};
    TextPosition m_anchor{0, 0};
    // The x the caret keeps while it moves up and down.
    qreal m_caretX = -1;
    Marker m_marker;

    // The rows laid out and the lines measured, kept while they are in sight.
    std::unique_ptr<LayoutCache> m_pLayout;

    int m_nBatchDepth = 0;
    qint64 m_batchFirstChanged = 0;
    qint64 m_batchDropped = 0;
    qint64 m_batchLineNumbers = 0;
    qint64 m_batchCharacters = 0;
    bool m_bBatchAppended = false;
    bool m_bSelecting = false;
    SelectionUnit m_selectionUnit = SelectionUnit::Character;
    // The unit the drag began with: its line by the number LogModel::LineNumber gives, which
    // stays with the text while lines drop off the top, and its columns.
    qint64 m_firstUnitNumber = 0;
    qsizetype m_firstUnitStart = 0;
    qsizetype m_firstUnitEnd = 0;
    // Since the last double click, and where it was: a press at about the same place within
    // the double-click interval is a triple click.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    bool m_bScrollingForAppend = false;
    bool m_bSettingBar = false;
};
