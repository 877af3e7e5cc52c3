#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backgroundscan.h"
#include "platform/textstream.h"
#include "settings/SettingsData.h"
#include "tail/PhysicalLine.h"
#include "tail/TEXTSTYLE.h"

class AppendBatch;
class QAction;
class QMenuBar;
class QPlainTextEdit;
class QTextCharFormat;
class ScanProgress;

// The main window: the log view over the whole client area, the menu, and everything that
// belongs to the followed log. Created modeless by the application; deletes itself after
// OnCancel has destroyed it.
class CQuorvelDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CQuorvelDlg(QWidget* pParent = nullptr);
    ~CQuorvelDlg() override;

    // Builds the window and runs OnInitDialog. False when the window cannot be made.
    bool Create();

    // --- Log follower (tail/LogFollower.cpp) ---
    // Opens m_strLogPath and sets the title, then looks for its last nTailLines lines on a
    // worker; OnTailFound starts the timer once they are found. 1 on success; 0 after
    // "LogFile Open Error", with m_strLogPath emptied.
    int OpenLog();
    // Places the stream at the tail the scan found, sets the numbering and starts the timer.
    void OnTailFound(const platform::TailScan& scan);
    // Stops looking for the tail, if a scan is under way, without waiting for the disk.
    void CancelTailScan();
    void StartTimer();
    // Stopping when no timer runs does nothing.
    void StopTimer();
    // One tick: at most 11 pieces from the stream through AppendLine (pieces skipped past
    // the shown part of a long line not counted), and at most a few MiB read.
    void OnTimer();
    // Numbers the pieces from the tail that a freshly opened log shows first.
    void StartNumbering(const platform::TailPosition& tail);
    // The log starts afresh: ends an open display line; the next piece is line 1.
    void RestartNumbering();
    // Shows what may be shown of bytes, the next piece read, and advances the number when
    // it ends its physical line. False when the piece was skipped whole.
    bool ShowPiece(std::string_view bytes);
    // After the path came to name another file, and the old one is read to its end: leaves
    // it for the new file, from its start, once the old one has been quiet for a second or
    // has been removed. False when the old file is still followed.
    bool FollowReplacement();

    // --- Line styling (tail/LineStyling.cpp) ---
    // Appends m_strLine with its number m_nLineNo as coloured runs, or nothing when the
    // filter is on and no keyword occurs. A piece that continues an open display line gets
    // no number run of its own.
    void AppendLine();
    // Ends an open display line of a line cut short with the mark "…".
    void AppendCutMark();
    // Ends an open display line with a line feed.
    void EndDisplayLine();

    // --- Log view (tail/LogView.cpp) ---
    // Appends text (bytes of the user's code page) at the end of the view in the run's style
    // and shows the end (within an AppendBatch, when the batch ends).
    void AppendText(std::string text, TEXTSTYLE style);
    // Appends mark, characters rather than log bytes, like AppendText.
    void AppendMark(const QString& mark, TEXTSTYLE style);
    // True when the view's last display line holds text and no line feed has ended it yet.
    bool DisplayLineOpen() const;
    // Sets on format every attribute whose bit is set in pStyle->dwMask.
    static void ApplyTextStyle(QTextCharFormat* pFormat, const TEXTSTYLE* pStyle);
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

    // --- Opening and closing logs (ui/OpenClose.cpp) ---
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

    // --- Dialogs (ui/CColorDlg.cpp, ui/CVersionDlg.cpp) ---
    void OnSetting();
    void OnVersion();

    bool m_bInitialized = false;
    std::string m_strLogPath;
    std::string m_strLine;
    std::unique_ptr<platform::TextStream> m_pLogFile;
    std::unique_ptr<platform::BackgroundTailScan> m_pTailScan;  // while the tail is looked for
    int m_nTimerId = 0;
    SETTINGS_DATA m_setting{};
    QPlainTextEdit* m_pLogView = nullptr;
    AppendBatch* m_pAppendBatch = nullptr;  // the batch of appends under way, if any
    std::int32_t m_nLineNo = 0;
    PhysicalLine m_line;           // where the next piece stands in its physical line
    QElapsedTimer m_oldFileQuiet;  // since the replaced file last grew; invalid when not replaced

  protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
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

    QPointer<QMenuBar> m_pMenu;
    ScanProgress* m_pScanProgress = nullptr;
    QRect m_rcPlaced;
    bool m_bFrameFitted = false;
};
