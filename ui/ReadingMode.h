#pragma once

#include <QObject>

#include "ui/widgets/TextMatcher.h"

class FindBar;
class LogView;
class PauseSign;
class QKeyEvent;
class QWidget;

// Reading the log while it grows. Scroll Lock pauses following: lines go on arriving at the
// end, but the view keeps its caret, selection and scroll position, and a sign counts the
// lines that arrived; Scroll Lock again, or Ctrl+End in the view, goes back to following.
// Ctrl+F opens the find bar, which reads until it closes (unless Scroll Lock's reading was
// on before); F3 and Shift+F3 repeat the last search once it is closed.
class ReadingMode : public QObject {
    Q_OBJECT

  public:
    // The sign goes over view; the bar is made for window, which places it under the view.
    ReadingMode(LogView& view, QWidget* window);

    FindBar* Bar() const { return m_pBar; }
    bool IsReading() const;

    // Scroll Lock, Ctrl+F, F3 and Shift+F3 as they reach the window from the view or the
    // find field, and Esc while the bar is open. True when the key has been handled.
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
    // Selects the next match of the bar's text from the selection towards direction.
    void Find(TextMatcher::Direction direction);
    void MarkMatches();
    void BarClosed();
    void LinesArrived(qsizetype count);

    LogView& m_view;
    FindBar* m_pBar;
    PauseSign* m_pSign;
    TextMatcher m_matcher;
    qsizetype m_arrivedCount = 0;
    bool m_bReadingForBar = false;
};
