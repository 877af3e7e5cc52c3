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

// The old places are kept for NotifyMoved, which compares them with the new ones. It runs after
// the scroll, so a client that asks at once where the caret is gets its final place. m_caretX is
// left to the callers, who know whether the move was vertical.
void LogView::MoveCaret(TextPosition caret, bool keepAnchor) {
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    m_caret = Clamped(caret);
    if (!keepAnchor) {
        // Anchor and caret in one place mean no selection.
        m_anchor = m_caret;
    }
    EnsureCaretVisible();
    NotifyMoved(caretBefore, anchorBefore);
    if (keepAnchor) {
        OfferPrimarySelection();
    }
    viewport()->update();
}

// The view's own keys. Any other goes on to the window, whose shortcuts and handler take
// the keys of reading and finding.
void LogView::keyPressEvent(QKeyEvent* event) {
    // Returning without ignore leaves the event accepted, so the key does not reach the window as
    // well.
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    // Has to be tested before the switch, whose End case looks only at Ctrl and would move the
    // caret.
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
            // At column 0 Ctrl makes no difference: both forms of the key go to the end of the
            // line above.
            if (caret.column > 0 && control) {
                target.column =
                    WordBoundary::PreviousWordStart(m_model.LineText(caret.line), caret.column);
            } else if (caret.column > 0) {
                // The laid-out row knows where a caret may stop; one code unit back could be the
                // middle of a character.
                target.column = Row(caret.line).PreviousCursor(caret.column);
            } else if (caret.line > 0) {
                target = {caret.line - 1, m_model.LineLength(caret.line - 1)};
            }
            break;
        case Qt::Key_Right:
            if (caret.column < lineLength) {
                if (control) {
                    target.column =
                        WordBoundary::NextWordStart(m_model.LineText(caret.line), caret.column);
                } else {
                    target.column = Row(caret.line).NextCursor(caret.column);
                }
            } else if (caret.line + 1 < m_model.LineCount()) {
                // At the end of the last line target stays the caret. MoveCaret still runs, so
                // without Shift a selection is dropped there too.
                target = {caret.line + 1, 0};
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
            const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
            // At least one line, so that the key moves the caret even in a very low viewport.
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
            // Ignoring the event is what sends it on to the parent. Returning here also leaves the
            // caret, the selection and m_caretX untouched.
            event->ignore();
            return;
    }
    if (vertical) {
        // Negative means no x is kept yet. The first vertical move takes it from the caret and the
        // following ones reuse it, so a caret that passes through a short line returns to its old
        // x on the next long one.
        if (m_caretX < 0) {
            m_caretX = ShownRow(caret.line).CursorToX(caret.column);
        }
        const qreal x = m_caretX;
        target.column = ShownRow(target.line).XToCursor(x);
        MoveCaret(target, extend);
        // Set again after the move, so that the next Up or Down starts from this x whatever
        // MoveCaret's calls did to it.
        m_caretX = x;
    } else {
        m_caretX = -1;
        MoveCaret(target, extend);
    }
    // Emitted after the move, so a receiver finds the caret at the end already. It also comes when
    // the caret was there before.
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
    // An empty view has a single line without text, and nothing is announced for it.
    if (m_model.LineLength(last) > 0) {
        Announce(this, m_model.LineText(last));
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Marks a drag as begun here, which mouseMoveEvent requires. With Shift the anchor stays, and
    // the click extends the selection.
    m_bSelecting = true;
    m_caretX = -1;
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // A double click does not set m_bSelecting, so moving the mouse with the button still down
    // after one leaves the selected word alone.
    if (!m_bSelecting || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    MoveCaret(PositionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_bSelecting) {
        m_bSelecting = false;
        // After a plain click there is no selection and this does nothing, so the primary
        // selection stays what it was.
        OfferPrimarySelection();
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    SelectWordAt(PositionAt(event->position().toPoint()));
}

void LogView::SelectWordAt(TextPosition position) {
    const WordBoundary::Run run =
        WordBoundary::RunAtCursor(m_model.LineText(position.line), position.column);
    const TextPosition caretBefore = m_caret;
    const TextPosition anchorBefore = m_anchor;
    // Both ends are set here because MoveCaret can only keep the old anchor or put it on the
    // caret. With the caret at the word's end, Shift and Right extend the selection onwards.
    m_anchor = {position.line, run.start};
    m_caret = {position.line, run.end};
    m_caretX = -1;
    EnsureCaretVisible();
    NotifyMoved(caretBefore, anchorBefore);
    OfferPrimarySelection();
    viewport()->update();
}

void LogView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ShiftModifier) {
        // Sideways: the bar takes the wheel's turn as its own.
        QWheelEvent sideways(event->position(), event->globalPosition(), event->pixelDelta(),
                             event->angleDelta(), event->buttons(),
                             event->modifiers() & ~Qt::ShiftModifier, event->phase(),
                             event->inverted(), event->source());
        // The copy goes without Shift because a Qt scroll bar would take that key as a request to
        // move by whole pages.
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
        // Hands the bar's answer back, so a turn it did not take can go on to the parent.
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu lives on the stack, as exec returns only once it is closed. The keys after the tabs
    // in its texts are just displayed; keyPressEvent is what acts on them.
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
    // The model's count is 1 when the view is empty, hence the comparison with 1.
    all->setEnabled(m_model.CharacterCount() > 1);
    menu.exec(event->globalPos());
}

void LogView::Copy() const {
    // Without a selection the clipboard keeps its content.
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Clipboard);
    }
}

void LogView::OfferPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection are left out, and an empty selection does not replace
    // the one offered before.
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repaints the caret's rectangle alone, so a change of focus does not cost a repaint of all
    // the rows in sight.
    viewport()->update(CaretRect());
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CaretRect());
}
