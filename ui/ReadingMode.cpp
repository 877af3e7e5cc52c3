/*
 * Switches the log view between following new lines and standing still for reading, and runs the
 * text search. Whether reading is on is not stored here: the view's own following flag decides it,
 * and Read and Follow are what change it. Keys come in through KeyPressed, while the find bar and
 * the view report by signals connected in the constructor. The matcher, the count of arrived lines
 * and the note of whether reading began for the bar are shared between these paths.
 */
#include "ui/ReadingMode.h"

#include <QApplication>
#include <QKeyEvent>
#include <utility>

#include "ui/widgets/Announcer.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/LogView.h"
#include "ui/widgets/PauseSign.h"

namespace {

TextMatcher::Position ToMatcher(TextPosition position) { return {position.line, position.column}; }

// The selection's first and last place, whichever end the caret is at.
std::pair<TextPosition, TextPosition> SelectionSpan(const LogView& view) {
    const TextPosition anchor = view.AnchorPosition();
    const TextPosition caret = view.CaretPosition();
    // Pairs compare by line, then column: anchor (5, 2) and caret (3, 9) give the caret first, as
    // 3 is below 5.
    if (std::pair(anchor.line, anchor.column) <= std::pair(caret.line, caret.column)) {
        return {anchor, caret};
    }
    return {caret, anchor};
}

}  // namespace

ReadingMode::ReadingMode(LogView& view, QWidget* window)
    : QObject(window), m_view(view), m_pBar(new FindBar(window)), m_pSign(new PauseSign(&view)) {
    connect(&m_view, &LogView::linesArrived, this, &ReadingMode::LinesArrived);
    connect(&m_view, &LogView::caretMovedToEnd, this, [this] {
        // Follow turns following on before it moves the caret to the end, so a signal raised by
        // that move would find reading over and not run Follow again.
        if (IsReading()) {
            Follow();
        }
    });
    connect(m_pBar, &FindBar::textChanged, this, [this](const QString& text) {
        m_matcher = TextMatcher(text);
        MarkMatches();
    });
    connect(m_pBar, &FindBar::findRequested, this, &ReadingMode::Find);
    connect(m_pBar, &FindBar::closed, this, &ReadingMode::BarClosed);
}

bool ReadingMode::IsReading() const { return !m_view.IsFollowing(); }

bool ReadingMode::KeyPressed(const QKeyEvent& event) {
    // The keypad flag is dropped because Ctrl+F below is compared for exact equality.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
        case Qt::Key_ScrollLock:
            if (IsReading()) {
                Follow();
            } else {
                // Reading begun by this key is not tied to the bar, so closing the bar later does
                // not end it.
                Read(false);
                Announce(&m_view, m_pSign->text());
            }
            return true;
        case Qt::Key_F:
            if (modifiers != Qt::ControlModifier) {
                return false;
            }
            OpenBar();
            return true;
        case Qt::Key_F3:
            Find(modifiers & Qt::ShiftModifier ? TextMatcher::Direction::Newer
                                               : TextMatcher::Direction::Older);
            return true;
        case Qt::Key_Escape:
            if (!m_pBar->isVisible()) {
                return false;
            }
            m_pBar->Close();
            return true;
        default:
            return false;
    }
}

void ReadingMode::End() {
    if (m_pBar->isVisible()) {
        m_pBar->Close();
    }
    // Asked only after the bar is closed: BarClosed may have resumed following already, and a
    // second Follow would announce it twice.
    if (IsReading()) {
        Follow();
    }
}

void ReadingMode::Read(bool forBar) {
    m_view.SetFollowing(false);
    m_bReadingForBar = forBar;
    m_arrivedCount = 0;
    m_pSign->ShowCount(m_arrivedCount);
}

void ReadingMode::Follow() {
    m_view.SetFollowing(true);
    const qsizetype last = m_view.LineCount() - 1;
    // The column is the line's length, just after its last character. The view must hold at least
    // one line, or last would be -1.
    const TextPosition end{last, m_view.LineText(last).size()};
    m_view.SetSelection(end, end);
    m_pSign->hide();
    Announce(&m_view, QStringLiteral("追従を再開 (+%1 行)").arg(m_arrivedCount));
}

void ReadingMode::OpenBar() {
    // Reading already under way keeps its m_bReadingForBar, so a bar opened after Scroll Lock
    // leaves reading on when it closes.
    if (!IsReading()) {
        Read(true);
    }
    m_pBar->Open();
    MarkMatches();
}

void ReadingMode::Find(TextMatcher::Direction direction) {
    if (m_matcher.IsEmpty()) {
        if (!m_pBar->isVisible()) {
            OpenBar();
        }
        return;
    }
    const auto [from, to] = SelectionSpan(m_view);
    const auto match = m_matcher.FindNext(
        m_view.LineCount(), [this](qsizetype line) { return m_view.LineText(line); },
        ToMatcher(from), ToMatcher(to), direction);
    if (!match) {
        if (m_pBar->isVisible()) {
            m_pBar->ShowNotFound();
        } else {
            QApplication::beep();
        }
        return;
    }
    if (!IsReading()) {
        // Reached only with a match, so a failed search does not stop following. Reading is tied
        // to the bar if that is open, as when Scroll Lock resumed following beneath it.
        Read(m_pBar->isVisible());
    }
    // The caret goes to the end the search moves towards, so that a long line scrolls there.
    const TextPosition start{match->line, match->column};
    // A match at column 10 of length 4 spans 10 to 14: the caret ends at 10 going older, at 14
    // going newer.
    const TextPosition end{match->line, match->column + match->length};
    if (direction == TextMatcher::Direction::Older) {
        m_view.SetSelection(end, start);
    } else {
        m_view.SetSelection(start, end);
    }
    QString said;
    if (m_pBar->isVisible()) {
        m_pBar->ShowFound(match->wrapped, direction);
        said = m_pBar->Status();
    }
    // The focus stays in the field: a screen reader hears the matched line from here, with
    // its number and after what the bar says of the search.
    const QString line = m_view.LineText(match->line);
    Announce(&m_view, said.isEmpty() ? line : said + QLatin1Char(' ') + line);
}

void ReadingMode::MarkMatches() {
    if (!m_pBar->isVisible() || m_matcher.IsEmpty()) {
        m_view.SetMarker({});
        return;
    }
    // The marker holds its own copy of the matcher, so a changed search text shows only once
    // MarkMatches runs again.
    m_view.SetMarker(
        [matcher = m_matcher](QStringView lineText) { return matcher.MatchesIn(lineText); });
}

void ReadingMode::BarClosed() {
    MarkMatches();
    // The view takes the focus first, so that a screen reader says that following goes on
    // after it has said where the focus went.
    m_view.setFocus(Qt::OtherFocusReason);
    if (IsReading() && m_bReadingForBar) {
        Follow();
    }
}

void ReadingMode::LinesArrived(qsizetype count) {
    // Lines count only while reading; Read sets the count back to zero, and Follow still needs it
    // for its announcement.
    if (IsReading()) {
        m_arrivedCount += count;
        m_pSign->ShowCount(m_arrivedCount);
    }
}
