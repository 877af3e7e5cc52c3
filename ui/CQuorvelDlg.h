#pragma once

#include <fcntl.h>

#include <QDialog>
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

class CSettings;
class QAction;
class QMenuBar;
class LogView;
class ReadingMode;
class ScanProgress;
class CornerSign;

// The main window: the log view over the whole client area, the menu, and everything that
// belongs to the followed log. Created modeless by the application; deletes itself after
// OnCancel has destroyed it.
class CQuorvelDlg : public QDialog {
    Q_OBJECT

  public:
    // settings: the store the window takes its record from and hands it back to at the end;
    // it must outlive the window. clock: what the follower's waits are measured on, the
    // second after which the window says the log does not answer included; the follower's
    // threads read it and may go on after the window while a read hangs, so it must live to
    // the end of the process, as Clock::Steady() does.
    explicit CQuorvelDlg(CSettings& settings, QWidget* pParent = nullptr,
                         const Clock& clock = Clock::Steady());
    ~CQuorvelDlg() override;

    // Builds the window and runs OnInitDialog. False when the window cannot be made.
    bool Create();

    // --- Following the log (ui/CQuorvelDlg_follow.cpp; the work is done by m_follower) ---
    // Opens m_strLogPath (a relative one in the folder m_nLogFolder) and sets the title to its
    // shown path, then looks for its last nTailLines lines on a worker; the follower's thread
    // follows the log from there. True on success; false after "LogFile Open Error" with the
    // shown path and the system's reason on a line of their own, which also goes to standard
    // error, with m_strLogPath emptied.
    bool OpenLog();
    // Makes path m_strLogPath, a relative one taken from the folder open at folder (kept open
    // while the log is followed), and opens it as OpenLog does, with its result.
    bool OpenLogAt(const std::string& path, int folder = AT_FDCWD);
    // The log followed, or the last one chosen, as it was named; empty when the last open failed.
    const std::string& LogPath() const { return m_strLogPath; }
    // LogPath as the title shows it: a relative name joined to the start-up directory.
    std::string ShownLogPath() const;
    // Whether a log is open: its tail looked for, or followed.
    bool LogOpen() const { return m_follower.IsOpen(); }
    // Whether the tail of the open log was found and the log is followed (and watched).
    bool Following() const { return m_nTimerId != 0; }
    // The tail is found and the log followed: starts the timer that watches the follower.
    void OnTailFound();
    // Once a second while a log is followed: shows a sign over the view while the follower
    // has been waiting for the file for more than a second, and takes it away once it answers.
    void StartTimer();
    // Stopping when no timer runs does nothing.
    void StopTimer();
    // One look of the watch, at once: the sign shows while the follower has waited more than
    // a second on the window's clock (said to a screen reader as it appears), else it goes.
    void OnTimer();
    // Stops looking for the tail, if a scan is under way, without waiting for the disk.
    void CancelTailScan();
    // Takes a batch the follower read: appends it to the view at once as far as the time
    // allowed for one turn of the event loop goes, the rest at the next turns.
    void TakeBatch(FollowBatch batch);
    // Whether batches taken are still waiting to be shown.
    bool BatchesWaiting() const { return !m_batches.empty(); }

    // --- Log view (ui/CQuorvelDlg_view.cpp) ---
    // Appends text (bytes of the user's code page) at the end of the view in the run's style
    // and shows the end (within an AppendBatch, when the batch ends).
    void AppendText(std::string text, TEXTSTYLE style);
    // Sets on pRunStyle every attribute whose bit is set in pStyle->dwMask; a size below one
    // point becomes the view's own size.
    static void ApplyTextStyle(LogRunStyle* pRunStyle, const TEXTSTYLE* pStyle);
    // The look of a notice row: muted, from the view's own colours, not the lines'.
    LogRunStyle NoticeStyle() const;
    // Colours the view's empty area; text already shown keeps its own background.
    void SetViewBackground(COLORREF color);
    void ClearView();

    // --- Main window (ui/CQuorvelDlg.cpp) ---
    // Takes the working copy from the store, sets the view's background, the icon and the
    // title, places the window on the stored rectangle and unchecks always-on-top. Shows
    // "メニューリソース読み込みエラー" and goes on when the window has no menu. Always true.
    bool OnInitDialog();
    // The dialog's OK: does nothing, the window stays.
    void OnOK();
    // Stops the timer, hands the working copy to the store, hides the window and deletes it
    // once control is back in the event loop.
    void OnCancel();
    // Empties the view; the log, the timer and the numbering go on.
    void OnClear();
    // Toggles the window manager's above state and the check mark of command 140, keeping
    // the window where it is. Without a menu only "メニューリソース読み込みエラー".
    void OnTopmost();
    // The menu bar of menu 129, or null when the window has none.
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
    void OnSetting();
    // The working copy of the settings: what the window follows with and hands back to the
    // store at the end.
    const SETTINGS_DATA& Setting() const { return m_setting; }
    // Takes setting as the working copy, as OK in the settings dialog does: the window keeps
    // its place, the lines read from now on take its colours, keywords and filter, the view's
    // empty area its background, and reading and finding end.
    void TakeSettings(SETTINGS_DATA setting);
    void OnVersion();

    bool m_bInitialized = false;  // OnInitDialog has run
    std::string m_strLogPath;     // the log followed, or the last one chosen
    int m_nLogFolder = AT_FDCWD;  // the folder a relative m_strLogPath is taken from
    int m_nTimerId = 0;           // the watch timer's id; 0 while it does not run
    SETTINGS_DATA m_setting{};    // the working copy of the settings, handed back at OnCancel
    // The log followed; its batches come to this window's view.
    LogFollower m_follower;
    LogView* m_pLogView = nullptr;
    // Pausing with Scroll Lock and finding with Ctrl+F (logview/ReadingMode.cpp).
    ReadingMode* m_pReadingMode = nullptr;

  protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void accept() override;
    void reject() override;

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
    // Writes the outer frame into the working copy's rectangle, unless minimised.
    void RecordWindowRect();
    // Gives the view the focus and makes the window active, after a dialog over it closed.
    void ReturnFocus();

    // Appends what fits in one turn of the event loop of the batches waiting, taking them
    // from the follower's mailbox one by one as the ones taken are shown, so that a window
    // that is behind holds the follower back.
    void ShowBatches();
    // Whether a batch waits to be shown, taking the follower's next one when none was taken.
    bool NextBatch();
    // Appends record in styles: at the end of the open row when it continues that row's line,
    // else as a row of its own that starts with the line's number; its text is dropped once
    // shown.
    void ShowRecord(const std::array<TEXTSTYLE, 3>& styles, follow::LineRecord record);
    // Appends the notice rows of event, stamped with the time now, after ending an open row,
    // and says them to a screen reader.
    void ShowNotice(const follow::Event& event);
    // Appends text in style, unless it is empty.
    void AppendRun(QStringView text, const TEXTSTYLE& style);

    CSettings& m_settings;
    // Batches taken (the follower's one at a time) and not fully shown; of the first, the next
    // item.
    std::deque<FollowBatch> m_batches;
    std::size_t m_nextItem = 0;
    QTimer m_showRest;  // shows the rest of the batches at the next turn of the event loop
    // The number of the line whose row is the view's last, while that row has no line feed yet.
    std::optional<std::int32_t> m_openRowLine;
    // The style at the view's insertion point: the last run's, the view's own once emptied.
    LogRunStyle m_runStyle;
    QPointer<QMenuBar> m_pMenu;
    QPointer<QAction> m_pTopmost;  // item 140 of m_pMenu, gone with it
    ScanProgress* m_pScanProgress = nullptr;
    CornerSign* m_pStallSign = nullptr;  // "応答がありません" while the file does not answer
    QRect m_rcPlaced;
    bool m_bFrameFitted = false;
};
