// The log view's keyboard, mouse, clipboard and context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "logview/Announcer.h"
#include "logview/LogRow.h"
#include "logview/LogView.h"
#include "logview/WordBoundary.h"

// Without keepAnchor both ends get the same place, which is what HasSelection takes for no
// selection.
void LogView::MoveCaret(TextPosition caret, bool keepAnchor) {
    Select(keepAnchor ? m_anchor : caret, caret);
}

// The keys and the mouse both move the caret through here. The old places are saved before they
// are overwritten, because NotifyMoved compares against them. Places past the text are allowed,
// since both are clamped. m_caretX is not touched: each caller decides whether the kept x still
// holds.
void LogView::Select(TextPosition anchor, TextPosition caret) {
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    m_anchor = Clamped(anchor);
    m_caret = Clamped(caret);
    // Works from m_caret, so it must come after the assignments above.
    EnsureCaretVisible();
    NotifyMoved(caretBefore, anchorBefore);
    OfferPrimarySelection();
    viewport()->update();
}

// The view's own keys. Any other goes on to the window, whose shortcuts and handler take
// the keys of reading and finding.
void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    // Taken before the switch, where End would move the caret to the end of its line.
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::AltModifier) {
        AnnounceLastLine();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const TextPosition caret = m_caret;
    const qsizetype lineLength = m_model.LineLength(caret.line);
    TextPosition target = caret;
    bool vertical = false;
    switch (event->key()) {
        case Qt::Key_Left:
            if (caret.column > 0 && control) {
                target.column =
                    WordBoundary::PreviousWordStart(m_model.LineText(caret.line), caret.column);
            } else if (caret.column > 0) {
                // The laid-out row gives the step, as one cursor step can span several UTF-16 code
                // units.
                target.column = Row(caret.line).PreviousCursor(caret.column);
            } else if (caret.line > 0) {
                target = {caret.line - 1, m_model.LineLength(caret.line - 1)};
            }
            break;
        case Qt::Key_Right:
            // The mirror of Left: from the end of a line to column 0 of the next, and no move at
            // the end of the last line.
            if (caret.column < lineLength) {
                if (control) {
                    target.column =
                        WordBoundary::NextWordStart(m_model.LineText(caret.line), caret.column);
                } else {
                    target.column = Row(caret.line).NextCursor(caret.column);
                }
            } else if (caret.line + 1 < m_model.LineCount()) {
                target = {caret.line + 1, 0};
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
            const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
            const qsizetype step = page ? std::max(1, m_nPageRows) : 1;
            target.line =
                std::clamp<qsizetype>(caret.line + (up ? -step : step), 0, m_model.LineCount() - 1);
            vertical = true;
            if (page) {
                // The page moves with the caret, as far as it can.
                ScrollTo(m_top + target.line - caret.line);
            }
            break;
        }
        case Qt::Key_Home:
            target = control ? TextPosition{0, 0} : TextPosition{caret.line, 0};
            break;
        case Qt::Key_End:
            target = control ? EndPosition() : TextPosition{caret.line, lineLength};
            break;
        default:
            // Returning here also leaves m_caretX alone, so pressing Shift by itself between two
            // Downs does not lose the x.
            event->ignore();
            return;
    }
    if (vertical) {
        // A negative m_caretX means that no x is kept yet. It is measured once, on the row the
        // caret leaves, and then reused: from x 300, Down onto a short line lands at that line's
        // end, and another Down onto a long line comes back to about 300.
        if (m_caretX < 0) {
            m_caretX = ShownRow(caret.line).CursorToX(caret.column);
        }
        const qreal x = m_caretX;
        target.column = ShownRow(target.line).XToCursor(x);
        MoveCaret(target, extend);
        // Written back after the move, so that the next vertical key starts from the kept x and
        // not from where a short row put the caret.
        m_caretX = x;
    } else {
        // A sideways move ends the vertical run; the next Up or Down measures a new x.
        m_caretX = -1;
        MoveCaret(target, extend);
    }
    // Emitted after the move, so listeners find the caret at the end. It also comes when the caret
    // was there already, and with Shift held.
    if (event->key() == Qt::Key_End && control) {
        emit caretMovedToEnd();
    }
}

void LogView::AnnounceLastLine() {
    // The last display line is empty once a line feed has ended the line before it.
    qsizetype last = m_model.LineCount() - 1;
    if (last > 0 && m_model.LineLength(last) == 0) {
        --last;
    }
    if (m_model.LineLength(last) > 0) {
        Announce(this, m_model.LineText(last));
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    // As Qt's text editors see a triple click.
    const bool triple =
        m_sinceDoubleClick.isValid() &&
        m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    // Any left press uses up the double click, so only the first press after one can count as a
    // triple click. The test above asks isValid() first because elapsed() has no defined value on
    // an invalid timer.
    m_sinceDoubleClick.invalidate();
    m_bSelecting = true;
    if (triple) {
        SelectUnitAt(PositionAt(point), SelectionUnit::Line);
        return;
    }
    m_caretX = -1;
    MoveCaret(PositionAt(point), event->modifiers() & Qt::ShiftModifier);
    m_selectionUnit = SelectionUnit::Character;
    // The drag's first unit is the anchor, not the place pressed: after a Shift press the anchor
    // is the older one, and the drag goes on extending from there. Its line is kept by number
    // because its index shifts when lines drop off the top.
    m_firstUnitNumber = m_model.LineNumber(m_anchor.line);
    m_firstUnitStart = m_firstUnitEnd = m_anchor.column;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a press that began in this view, or with the left button no longer down,
    // select nothing.
    if (!m_bSelecting || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    DragTo(PositionAt(event->position().toPoint()));
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_bSelecting) {
        m_bSelecting = false;
        OfferPrimarySelection();
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_doubleClickPoint = event->position().toPoint();
    SelectUnitAt(PositionAt(m_doubleClickPoint), SelectionUnit::Word);
    m_sinceDoubleClick.start();
}

std::pair<TextPosition, TextPosition> LogView::UnitAt(TextPosition position,
                                                      SelectionUnit unit) const {
    switch (unit) {
        case SelectionUnit::Word: {
            const WordBoundary::Run run =
                WordBoundary::RunAtCursor(m_model.LineText(position.line), position.column);
            return {{position.line, run.start}, {position.line, run.end}};
        }
        // The line break is not part of the unit, so an empty line gives an empty range.
        case SelectionUnit::Line:
            return {{position.line, 0}, {position.line, m_model.LineLength(position.line)}};
        case SelectionUnit::Character:
            break;
    }
    // For characters the unit has no width, so a drag selects exactly up to the place under the
    // pointer.
    return {position, position};
}

void LogView::SelectUnitAt(TextPosition position, SelectionUnit unit) {
    const auto [start, end] = UnitAt(position, unit);
    m_selectionUnit = unit;
    m_firstUnitNumber = m_model.LineNumber(start.line);
    // Both columns are kept because DragTo anchors at either one, depending on the direction of
    // the drag.
    m_firstUnitStart = start.column;
    m_firstUnitEnd = end.column;
    m_caretX = -1;
    Select(start, end);
}

void LogView::DragTo(TextPosition position) {
    const qint64 firstLine = m_firstUnitNumber - m_model.DroppedCount();
    // A first unit that went off the top, or with a clear, is taken for the text's start.
    const auto first = [this, firstLine](qsizetype column) {
        return firstLine < 0 ? TextPosition{0, 0} : Clamped({firstLine, column});
    };
    const auto [start, end] = UnitAt(position, m_selectionUnit);
    // The anchor switches to the far side of the first unit, so that the unit stays selected
    // whichever way the drag goes. With a first word at columns 10 to 15, dragging back to a word
    // at 3 to 7 selects from 15 to 3, and dragging on to one at 20 to 25 selects from 10 to 25.
    if (start < first(m_firstUnitStart)) {
        Select(first(m_firstUnitEnd), start);
    } else {
        Select(first(m_firstUnitStart), end);
    }
}

void LogView::wheelEvent(QWheelEvent* event) {
    // Shift is taken out of the copy because Qt's scroll bars turn by pages while it is held.
    if (event->modifiers() & Qt::ShiftModifier) {
        // Sideways: the bar takes the wheel's turn as its own.
        QWheelEvent sideways(event->position(), event->globalPosition(), event->pixelDelta(),
                             event->angleDelta(), event->buttons(),
                             event->modifiers() & ~Qt::ShiftModifier, event->phase(),
                             event->inverted(), event->source());
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
        // Hands the bar's answer back, so that a turn it did not take can go on to the parent.
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Qt's own texts, in the language Qt's translations give them.
    QAction* copy = menu.addAction(
        QCoreApplication::translate("QWidgetTextControl", "&Copy") + QLatin1Char('\t') +
            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
        this, &LogView::Copy);
    copy->setEnabled(HasSelection());
    menu.addSeparator();
    QAction* all = menu.addAction(
        QCoreApplication::translate("QWidgetTextControl", "Select All") + QLatin1Char('\t') +
            QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
        this, &LogView::SelectAll);
    all->setEnabled(m_model.CharacterCount() > 1);
    // Runs its own event loop until the menu closes, so the menu can live on the stack. Appends
    // may come in meanwhile, and the enabled states above are those of the moment it opened.
    menu.exec(event->globalPos());
}

void LogView::Copy() const {
    // Tested here too, since the key comes without the menu's check and an append can drop the
    // selection while the menu is open. The clipboard then keeps what it held.
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Clipboard);
    }
}

void LogView::OfferPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection leaves the primary selection as it was, and platforms without one are
    // skipped before the text is built.
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Only the caret's rectangle is repainted; anything else drawn differently with the focus
    // would need an update of its own, here and in focusOutEvent.
    viewport()->update(CaretRect());
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CaretRect());
}
