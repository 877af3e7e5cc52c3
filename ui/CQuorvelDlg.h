#pragma once

#include <fcntl.h>

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logview/LogModel.h"
#include "settings/SettingsData.h"
#include "tail/Clock.h"
#include "tail/LogFollower.h"
#include "tail/TEXTSTYLE.h"

class QAction;
class QMenuBar;
class LogView;
class ReadingMode;
class ScanProgress;
class CornerSign;

// The main window: the menu bar, the log view with the find bar under it as the central
// widget, the status bar, and everything that belongs to the followed log. Made by the
// application; deletes itself once OnCancel has closed it. It reads the settings of the run and
// never changes them: the settings chosen in its settings dialog and its place when it closes
// go to their owner.
class CQuorvelDlg : public QMainWindow {
    Q_OBJECT

  public:
    // setting: the settings of the run, which the window reads (where it opens, how it shows
    // and follows a log, the start-up folder); their owner must keep them beyond the window,
    // and their address with them. clock: what the follower's waits are measured on, the
    // second after which the window says the log does not answer included; the follower's
    // threads read it and may go on after the window while a read hangs, so it must live to
    // the end of the process, as Clock::Steady() does.
    explicit CQuorvelDlg(const SETTINGS_DATA& setting, QWidget* pParent = nullptr,
                         const Clock& clock = Clock::Steady());
    ~CQuorvelDlg() override;

    // Builds the window and runs OnInitDialog. False when the window cannot be made.
    bool Create();

    // --- Following the log (ui/CQuorvelDlg_follow.cpp; the work is done by m_follower) ---
    // Has m_strLogPath (a relative one in the folder m_nLogFolder) opened on a worker, sets
    // the title to its shown path and watches the open, and returns at once; once the log is
    // open, its last nTailLines lines are looked for on a worker, and the follower's thread
    // follows the log from there. An open that fails says "LogFile Open Error" with the shown
    // path and the system's reason on a line of their own, which also goes to standard error,
    // empties m_strLogPath and gives the title back; a thread that cannot be started for the
    // log says so the same way and leaves no log open.
    void OpenLog();
    // Makes path m_strLogPath, a relative one taken from the folder open at folder (kept open
    // while the log is opened and followed), and opens it as OpenLog does.
    void OpenLogAt(const std::string& path, int folder = AT_FDCWD);
    // The log followed, or the last one chosen, as it was named; empty when the last open failed.
    const std::string& LogPath() const { return m_strLogPath; }
    // LogPath as the title shows it: a relative name joined to the start-up directory.
    std::string ShownLogPath() const;
    // Whether a log is open: its open asked for, its tail looked for, or it is followed.
    bool LogOpen() const { return m_follower.IsOpen(); }
    // Whether the tail of the open log was found and its follower runs.
    bool FollowerRunning() const { return m_follower.Running(); }
    // Once a second while a log is opened or followed: shows a sign over the view while the
    // open or the follower has been waiting for the file for more than a second, and takes it
    // away once it answers.
    void StartTimer();
    // Stopping when no timer runs does nothing.
    void StopTimer();
    // One look of the watch, at once: the sign shows while the open or the follower has waited
    // more than a second on the window's clock (said to a screen reader as it appears), else
    // it goes.
    void OnTimer();
    // Stops opening the log and looking for its tail, if under way, without waiting for the
    // file system.
    void CancelTailScan();
    // Takes a batch the follower read: appends it to the view at once as far as the time
    // allowed for one turn of the event loop goes, the rest at the next turns.
    void TakeBatch(FollowBatch batch);
    // Whether batches taken are still waiting to be shown.
    bool BatchesWaiting() const { return !m_batches.empty(); }

    // --- Log view (ui/CQuorvelDlg_view.cpp) ---
    // The look of a notice row: muted, from the view's own colours, not the lines'.
    LogRunStyle NoticeStyle() const;
    // Colours the view's empty area; text already shown keeps its own background.
    void SetViewBackground(COLORREF color);
    void ClearView();

    // --- Main window (ui/CQuorvelDlg.cpp) ---
    // Sets the view's background, the icon and the title, places the window on the settings'
    // rectangle and unchecks always-on-top. Shows "メニューリソース読み込みエラー" and goes on
    // when the window has no menu. Always true.
    bool OnInitDialog();
    // Stops the timer, hands the window's outer frame to the owner (closing), hides the
    // window and deletes it once control is back in the event loop.
    void OnCancel();
    // Empties the view; the log, the timer and the numbering go on.
    void OnClear();
    // Toggles the window manager's above state and the check mark of "常に前面", keeping
    // the window where it is. Without a menu only "メニューリソース読み込みエラー".
    void OnTopmost();
    // The window's menu bar, or null when the window has none.
    QMenuBar* GetMenu() const;

    // --- Opening and closing logs (ui/CQuorvelDlg_open.cpp) ---
    // Closes the stream, resets the numbering, the view and the title and stops the timer;
    // m_strLogPath keeps the path.
    void CloseLog();
    // Lets the user choose a log (refused while one is open) and follows it.
    void OnFileOpen();
    // CloseLog, then OnCancel.
    void OnExit();
    // paths: the dropped items, local files as paths, anything else as an empty path. One
    // path ending in ".txt" or ".log" replaces the followed log; anything else is refused
    // with a message and changes nothing.
    void OnDropFiles(const std::vector<std::string>& paths);
    // paths: the files named on the command line, relative ones taken from the folder open at
    // folder (the start-up directory). One is followed as if it had been chosen in the open
    // dialog; several are refused as a drop of several is, and none opens nothing.
    void OnCommandLine(const std::vector<std::string>& paths, int folder = AT_FDCWD);

    // --- Dialogs (ui/CQuorvelDlg.cpp) ---
    // Runs the settings dialog on a copy of the settings; what OK ends it with goes to
    // settingsChosen.
    void OnSetting();
    // The settings changed: the lines read from now on take their colours, keywords and
    // filter, the view's empty area their background, and reading and finding end. The window
    // stays where it is.
    void ApplySettings();
    // The outer frame as last recorded (at every move and size, not while minimised): where
    // the window is to open next time.
    QRect WindowRect() const { return m_rcWindow; }
    void OnVersion();

    bool m_bInitialized = false;  // OnInitDialog has run
    std::string m_strLogPath;     // the log followed, or the last one chosen
    int m_nLogFolder = AT_FDCWD;  // the folder a relative m_strLogPath is taken from
    // The settings of the run: their owner's, read only.
    const SETTINGS_DATA& m_setting;
    // The log followed; its batches come to this window's view.
    LogFollower m_follower;
    LogView* m_pLogView = nullptr;
    // Pausing with Scroll Lock and finding with Ctrl+F (logview/ReadingMode.cpp).
    ReadingMode* m_pReadingMode = nullptr;

  signals:
    // OK in the settings dialog: setting is what the user chose, the fields the dialog does not
    // show as the window reads them. Their owner keeps it and calls ApplySettings.
    void settingsChosen(const SETTINGS_DATA& setting);
    // The window closes (OnCancel): its outer frame as last recorded, for the owner to keep.
    void closing(const QRect& windowRect);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Moves and sizes the window so that its outer frame is the stored rectangle, no smaller
    // than the minimum and kept within reach on a screen, and records it.
    void PlaceWindow();
    // How much wider and higher the outer frame is than the client; nothing until the
    // window manager has framed the window.
    QSize FrameBorder() const;
    // Sizes the client so that the frame, as far as it is known, has the placed rectangle
    // and the minimum size.
    void FitClient();
    // Fits the client once more when the window manager's frame becomes known.
    void FitFrame();
    // Records the outer frame (m_rcWindow), unless minimised.
    void RecordWindowRect();
    // Gives the view the focus and makes the window active, after a dialog over it closed.
    void ReturnFocus();

    // The open of the log answered: error 0, or why it failed (titleBefore: the title the
    // window had before the open).
    void OnLogOpened(int error, const QString& titleBefore);
    // The tail was found and the log is followed (error 0), or no thread could be started for
    // it (why).
    void OnLogFollowed(int error, const QString& titleBefore);
    // Stops watching the log that is not followed and gives the title back.
    void NotFollowed(const QString& titleBefore);

    // Appends what fits in one turn of the event loop of the batches waiting, taking them
    // from the follower's mailbox one by one as the ones taken are shown, so that a window
    // that is behind holds the follower back.
    void ShowBatches();
    // Whether a batch waits to be shown, taking the follower's next one when none was taken.
    bool NextBatch();
    // The view's style of a run of the log: its size, a size below one point being the view's
    // own, and its colours.
    static LogRunStyle ToRunStyle(const TEXTSTYLE& style);
    // Appends record in styles: at the end of the open row when it continues that row's line,
    // else as a row of its own that starts with the line's number; its text is dropped once
    // shown.
    void ShowRecord(const std::array<TEXTSTYLE, 3>& styles, follow::LineRecord record);
    // Appends the notice rows of event, stamped with the time now, after ending an open row,
    // and says them to a screen reader.
    void ShowNotice(const follow::Event& event);
    // Appends text in style, unless it is empty.
    void AppendRun(QStringView text, const TEXTSTYLE& style);

    // Batches taken (the follower's one at a time) and not fully shown; of the first, the next
    // item.
    std::deque<FollowBatch> m_batches;
    std::size_t m_nextItem = 0;
    QTimer m_showRest;  // shows the rest of the batches at the next turn of the event loop
    QTimer m_watch;     // the watch's look once a second while a log is opened or followed
    // The number of the line whose row is the view's last, while that row has no line feed yet.
    std::optional<std::int32_t> m_openRowLine;
    // The style at the view's insertion point: the last run's, the view's own once emptied.
    LogRunStyle m_runStyle;
    QPointer<QMenuBar> m_pMenu;
    QPointer<QAction> m_pTopmost;  // "常に前面" of m_pMenu, gone with it
    ScanProgress* m_pScanProgress = nullptr;
    CornerSign* m_pStallSign = nullptr;  // "応答がありません" while the file does not answer
    QRect m_rcPlaced;
    QRect m_rcWindow;  // the outer frame last recorded
    bool m_bFrameFitted = false;
};
