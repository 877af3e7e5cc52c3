/*
 * Switches a log view between following its end and reading in place, and runs find, match counts
 * and match marks over it in short slices on the window's thread. The bar's text becomes
 * m_matcher, from which the marks, the count and the next search are made. A search goes from Find
 * through GoOnSearching to Found, a count from StartCounting through GoOnCounting to ShowCount,
 * with a timer calling again while work is left. Lines may drop off the top between slices, so a
 * search's line indexes are corrected by DroppedCount before they are used on the view.
 */
#include "logview/ReadingMode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include "logview/Announcer.h"
#include "logview/FindBar.h"
#include "logview/LogScrollBar.h"
#include "logview/LogView.h"
#include "logview/PauseSign.h"

namespace {

// How long the window's thread searches before it answers again: the first slice ends most
// searches at once; the others leave room for input and paint between them.
constexpr int kFirstSliceMs = 30;
constexpr int kSliceMs = 20;

TextMatcher::Position ToMatcher(TextPosition position) { return {position.line, position.column}; }

}  // namespace

// The view must outlive this object, which keeps references to it and to its model. Its vertical
// bar must be a LogScrollBar: the cast gives null for any other, and m_pScrollBar is used without
// a test.
ReadingMode::ReadingMode(LogView& view, QWidget* window)
    : QObject(window),
      m_view(view),
      m_pBar(new FindBar(window)),
      m_pSign(new PauseSign(&view)),
      m_pScrollBar(qobject_cast<LogScrollBar*>(view.verticalScrollBar())),
      m_index(view.Model()) {
    connect(&m_view, &LogView::linesArrived, this, &ReadingMode::LinesArrived);
    connect(&m_view, &LogView::caretMovedToEnd, this, [this] {
        // While following there is nothing to resume, and Follow would announce it all the same.
        if (IsReading()) {
            Follow();
        }
    });
    // A zero interval fires once the waiting events are handled, so input and painting get their
    // turn between slices.
    m_searchSlices.setInterval(0);
    connect(&m_searchSlices, &QTimer::timeout, this, &ReadingMode::GoOnSearching);
    m_countSlices.setInterval(0);
    connect(&m_countSlices, &QTimer::timeout, this, &ReadingMode::GoOnCounting);
    connect(m_pScrollBar, &LogScrollBar::markClicked, this, &ReadingMode::MarkClicked);
    connect(m_pBar, &FindBar::textChanged, this, [this](const QString& text) {
        // A search for the old text must end before the matcher changes. The matcher is then set
        // before the two calls that read it.
        StopSearching();
        m_matcher = TextMatcher(text);
        MarkMatches();
        StartCounting();
    });
    connect(m_pBar, &FindBar::findRequested, this, &ReadingMode::Find);
    connect(m_pBar, &FindBar::closed, this, &ReadingMode::BarClosed);
    // Keys of the whole window, the find field's too; the view's keys and Enter in the field
    // are theirs. The field keeps the keys it edits its text with (Qt's shortcut override).
    const auto key = [this, window](QKeySequence::StandardKey standard, auto handler) {
        connect(new QShortcut(standard, window), &QShortcut::activated, this, handler);
    };
    key(QKeySequence::Find, &ReadingMode::OpenBar);
    // Find next goes to older lines and find previous to newer ones.
    key(QKeySequence::FindNext, [this] { Find(TextMatcher::Direction::Older); });
    key(QKeySequence::FindPrevious, [this] { Find(TextMatcher::Direction::Newer); });
    key(QKeySequence::Cancel, &ReadingMode::Cancel);
}

// The view's pinned state is the mode itself, so there is no second flag to keep in step.
bool ReadingMode::IsReading() const { return !m_view.IsPinnedToEnd(); }

bool ReadingMode::KeyPressed(const QKeyEvent& event) {
    if (event.key() != Qt::Key_ScrollLock) {
        return false;
    }
    if (IsReading()) {
        Follow();
    } else {
        // Read comes first because it writes the sign's text, which is then announced.
        Read(false);
        Announce(&m_view, m_pSign->text());
    }
    return true;
}

void ReadingMode::End() {
    StopSearching();
    if (m_pBar->isVisible()) {
        m_pBar->Close();
    }
    // Closing the bar may already have resumed following through BarClosed; the test keeps it from
    // being done and announced twice.
    if (IsReading()) {
        Follow();
    }
}

void ReadingMode::Read(bool forBar) {
    m_view.SetPinnedToEnd(false);
    // Remembers whether closing the bar should also end the reading.
    m_bReadingForBar = forBar;
    m_arrivedCount = 0;
    m_pSign->ShowCount(m_arrivedCount);
}

void ReadingMode::Follow() {
    m_view.SetPinnedToEnd(true);
    const qsizetype last = m_view.LineCount() - 1;
    const TextPosition end{last, m_view.LineText(last).size()};
    // An empty selection at the end of the last line, set here so that the end shows now and not
    // only at the next append.
    m_view.SetSelection(end, end);
    m_pSign->hide();
    Announce(&m_view, QStringLiteral("追従を再開 (+%1 行)").arg(m_arrivedCount));
}

void ReadingMode::OpenBar() {
    // Reading begun with Scroll Lock keeps its own flag, so closing the bar later does not end it.
    if (!IsReading()) {
        Read(true);
    }
    m_pBar->Open();
    // Both calls test whether the bar is visible, so they come after Open.
    MarkMatches();
    StartCounting();
}

void ReadingMode::Cancel() {
    if (m_pBar->isVisible()) {
        m_pBar->Close();
    } else {
        StopSearching();
    }
}

void ReadingMode::Find(TextMatcher::Direction direction) {
    // One request at most waits for the running search, and a later one replaces it: three presses
    // during a search lead to a single further search, in the last direction.
    if (m_search) {
        m_nextFind = direction;
        return;
    }
    if (m_matcher.IsEmpty()) {
        if (!m_pBar->isVisible()) {
            OpenBar();
        }
        return;
    }
    const auto [from, to] = m_view.SelectionRange();
    // The search counts lines as they stand now; this base lets later slices find the same lines
    // after drops.
    m_searchBase = m_view.Model().DroppedCount();
    m_search.emplace(m_matcher, m_view.LineCount(), ToMatcher(from), ToMatcher(to), direction);
    GoOnSearching();
}

void ReadingMode::GoOnSearching() {
    // Lines that dropped off the top while the search went on are empty to it.
    const auto lineText = [this](qsizetype index) {
        const qint64 line = m_searchBase + index - m_view.Model().DroppedCount();
        return line >= 0 ? m_view.LineText(static_cast<qsizetype>(line)) : QString();
    };
    // The timer runs only between slices of one search, so an idle timer means that Find has just
    // made the call.
    const bool first = !m_searchSlices.isActive();
    if (!m_search->Run(lineText, QDeadlineTimer(first ? kFirstSliceMs : kSliceMs))) {
        if (first) {
            m_pBar->ShowSearching();
            m_searchSlices.start();
        }
        return;
    }
    m_searchSlices.stop();
    const TextMatcher::Search search = *m_search;
    // Cleared before the waiting request is started, as Find would otherwise take this search for
    // a running one and only queue again.
    m_search.reset();
    Found(search);
    if (m_nextFind) {
        const TextMatcher::Direction next = *m_nextFind;
        m_nextFind.reset();
        // Starts from the match that Found has just selected, so the waiting request moves on from
        // it.
        Find(next);
    }
}

void ReadingMode::StopSearching() {
    m_nextFind.reset();
    // The bar is touched only when a search was running, so what it says of a finished one stays.
    if (m_search) {
        m_search.reset();
        m_searchSlices.stop();
        m_pBar->ShowFound(false, TextMatcher::Direction::Older);
    }
}

void ReadingMode::Found(const TextMatcher::Search& search) {
    const auto& match = search.Result();
    if (!match) {
        if (m_pBar->isVisible()) {
            m_pBar->ShowNotFound();
        } else {
            QApplication::beep();
        }
        return;
    }
    const auto line =
        static_cast<qsizetype>(m_searchBase + match->line - m_view.Model().DroppedCount());
    SelectMatch(line, match->column, match->length, search.SearchDirection());
    QString said;
    if (m_pBar->isVisible()) {
        m_pBar->ShowFound(match->wrapped, search.SearchDirection());
        said = m_pBar->Status();
    }
    // The focus stays in the field: a screen reader hears the matched line from here, with
    // its number and after what the bar says of the search.
    const QString text = m_view.LineText(line);
    Announce(&m_view, said.isEmpty() ? text : said + QLatin1Char(' ') + text);
}

void ReadingMode::SelectMatch(qsizetype line, qsizetype column, qsizetype length,
                              TextMatcher::Direction direction) {
    // Pinned to the end, the view would drop the match's selection at the next append.
    if (!IsReading()) {
        Read(m_pBar->isVisible());
    }
    // The caret goes to the end the search moves towards, so that a long line scrolls there.
    const TextPosition start{line, column};
    const TextPosition end{line, column + length};
    // For a match of 4 units at column 10, Older puts the anchor at 14 and the caret at 10; Newer
    // does the reverse.
    if (direction == TextMatcher::Direction::Older) {
        m_view.SetSelection(end, start);
    } else {
        m_view.SetSelection(start, end);
    }
    ShowCount();
}

void ReadingMode::StartCounting() {
    // Stopped first, so that GoOnCounting sees an idle timer and treats its slice as the first of
    // a new count.
    m_countSlices.stop();
    m_index.Reset(m_matcher);
    if (!m_pBar->isVisible() || m_matcher.IsEmpty()) {
        m_pBar->HideCount();
        m_pScrollBar->SetMarks({}, 0, -1);
        return;
    }
    GoOnCounting();
}

void ReadingMode::GoOnCounting() {
    // New lines can call this while the timer runs; that is just one more short slice, and the bar
    // is not told again.
    const bool first = !m_countSlices.isActive();
    if (!m_index.CountOn(QDeadlineTimer(first ? kFirstSliceMs : kSliceMs))) {
        if (first) {
            m_pBar->ShowCounting();
            m_countSlices.start();
        }
        return;
    }
    m_countSlices.stop();
    ShowCount();
}

void ReadingMode::ShowCount() {
    if (!m_pBar->isVisible() || m_matcher.IsEmpty() || !m_index.IsComplete()) {
        return;
    }
    const qsizetype selected = SelectedMatchLine();
    // Lines are counted, not matches, so two matches on one line share a place. Without a selected
    // match the place is 0.
    m_pBar->ShowCount(selected >= 0 ? m_index.Ordinal(selected) : 0, m_index.Count());
    m_pScrollBar->SetMarks(m_index.Lines(), m_view.LineCount(), selected);
}

qsizetype ReadingMode::SelectedMatchLine() const {
    const auto [from, to] = m_view.SelectionRange();
    // The selection must be exactly as long as the text sought; containing the text then means
    // being it.
    if (from.line != to.line || to.column - from.column != m_matcher.Text().size()) {
        return -1;
    }
    const QString text = m_view.LineText(from.line).mid(from.column, m_matcher.Text().size());
    return m_matcher.IsIn(text) ? from.line : -1;
}

void ReadingMode::MarkClicked(qsizetype line) {
    const auto matches = m_matcher.MatchesIn(m_view.LineText(line));
    // The line is searched again, as the text may have moved since the marks were set; a line
    // without a match is left alone.
    if (!matches.isEmpty()) {
        SelectMatch(line, matches.front().first, matches.front().second,
                    TextMatcher::Direction::Newer);
    }
}

void ReadingMode::MarkMatches() {
    if (!m_pBar->isVisible() || m_matcher.IsEmpty()) {
        m_view.SetMarker({});
        return;
    }
    m_view.SetMarker(
        [matcher = m_matcher](QStringView lineText) { return matcher.MatchesIn(lineText); });
}

void ReadingMode::BarClosed() {
    StopSearching();
    // Relies on the bar being hidden by now: this call and the next then take their clearing
    // branches and remove the count and the marks.
    StartCounting();
    MarkMatches();
    // The view takes the focus first, so that a screen reader says that following goes on
    // after it has said where the focus went.
    m_view.setFocus(Qt::OtherFocusReason);
    if (IsReading() && m_bReadingForBar) {
        Follow();
    }
}

void ReadingMode::LinesArrived(qsizetype count) {
    // With the bar hidden the index is not kept up; OpenBar counts anew.
    if (m_pBar->isVisible() && !m_matcher.IsEmpty()) {
        m_index.Update();
        // Even when the count is complete this refreshes the place and the marks, whose line
        // indexes shift as lines drop.
        GoOnCounting();
    }
    if (IsReading()) {
        m_arrivedCount += count;
        m_pSign->ShowCount(m_arrivedCount);
    }
}
