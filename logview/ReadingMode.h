#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

#include "logview/MatchIndex.h"
#include "logview/TextMatcher.h"

class FindBar;
class LogScrollBar;
class LogView;
class PauseSign;
class QKeyEvent;
class QWidget;

// Reading the log while it grows. Scroll Lock pauses following: lines go on arriving at the
// end, but the view keeps its caret, selection and scroll position, and a sign counts the
// lines that arrived; Scroll Lock again, or Ctrl+End in the view, goes back to following.
// Ctrl+F opens the find bar, which reads until it closes (unless Scroll Lock's reading was
// on before); F3 and Shift+F3 repeat the last search once it is closed. A search that takes
// long goes on in slices between which the window answers; Esc, closing the bar or a new text
// stops it. While the bar is open it counts the lines that hold its text, in slices as well,
// keeps the count as lines arrive and drop, and marks them beside the scroll bar.
// It owns the window's keys for all this: Ctrl+F, F3, Shift+F3 and Esc as shortcuts of the
// window, Scroll Lock through KeyPressed.
class ReadingMode : public QObject {
    Q_OBJECT

  public:
    // The sign goes over view; the bar is made for window, which places it under the view.
    ReadingMode(LogView& view, QWidget* window);

    FindBar* Bar() const { return m_pBar; }
    bool IsReading() const;

    // Scroll Lock as it reaches the window from the view or the find field: Qt takes it for a
    // lock key and lets no shortcut have it. True when the key has been handled.
    bool KeyPressed(const QKeyEvent& event);
    // Closes the bar and goes back to following: the view was emptied or starts anew.
    void End();

  private:
    // Pauses following; with forBar, the bar's closing resumes it.
    void Read(bool forBar);
    // Follows again: the view shows the end, with no selection; the sign goes, and a screen
    // reader hears how many lines arrived meanwhile.
    void Follow();
    void OpenBar();
    // Esc: closes the bar, or stops the search going on with the bar closed.
    void Cancel();
    // Starts the search for the next match of the bar's text from the selection towards
    // direction; while one goes on, starts it once that one has ended.
    void Find(TextMatcher::Direction direction);
    // Searches on for a slice of time; once the search has ended, selects what it found.
    void GoOnSearching();
    void StopSearching();
    void Found(const TextMatcher::Search& search);
    // Selects length characters from column of line, the caret at the end direction moves to.
    void SelectMatch(qsizetype line, qsizetype column, qsizetype length,
                     TextMatcher::Direction direction);
    // Counts the view's lines anew, for the bar's text.
    void StartCounting();
    // Counts on for a slice of time; once all is counted, shows the count and the marks.
    void GoOnCounting();
    void ShowCount();
    // The line whose match is selected, or -1.
    qsizetype SelectedMatchLine() const;
    void MarkClicked(qsizetype line);
    void MarkMatches();
    void BarClosed();
    void LinesArrived(qsizetype count);

    LogView& m_view;
    FindBar* m_pBar;
    PauseSign* m_pSign;
    TextMatcher m_matcher;
    // The search going on, over the lines the view held when it started: its line index i is
    // the line numbered m_searchBase + i.
    std::optional<TextMatcher::Search> m_search;
    qint64 m_searchBase = 0;
    QTimer m_searchSlices;
    // Enter or F3 pressed while the search went on: the next search, from its match.
    std::optional<TextMatcher::Direction> m_nextFind;
    LogScrollBar* m_pScrollBar;
    MatchIndex m_index;
    QTimer m_countSlices;
    qsizetype m_arrivedCount = 0;
    bool m_bReadingForBar = false;
};
