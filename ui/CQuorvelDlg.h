#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/textstream.h"
#include "settings/SettingsData.h"
#include "tail/TEXTSTYLE.h"

class QAction;
class QMenuBar;
class QPlainTextEdit;
class QTextCharFormat;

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
    // Opens m_strLogPath at its last nTailLines lines and starts the timer. 1 on success;
    // 0 after "LogFile Open Error", with m_strLogPath emptied.
    int OpenLog();
    void StartTimer();
    // Stopping when no timer runs does nothing.
    void StopTimer();
    // One tick: at most 11 lines from the stream through AppendLine.
    void OnTimer();

    // --- Line styling (tail/LineStyling.cpp) ---
    // Appends m_strLine with its number m_nLineNo as coloured runs, or nothing when the
    // filter is on and no keyword occurs.
    void AppendLine();

    // --- Log view (tail/LogView.cpp) ---
    // Appends text (bytes of the user's code page) at the end of the view in the run's style
    // and shows the end.
    void AppendText(std::string text, TEXTSTYLE style);
    // Sets on format every attribute whose bit is set in pStyle->dwMask.
    static void ApplyTextStyle(QTextCharFormat* pFormat, const TEXTSTYLE* pStyle);
    // Colours the view's empty area; text already shown keeps its own background.
    void SetViewBackground(COLORREF color);
    void ClearView();

    // --- Main window (ui/CQuorvelDlg.cpp) ---
    bool OnInitDialog();
    // The dialog's OK: does nothing, the window stays.
    void OnOK();
    // Stops the timer, hands the working copy to the store, destroys the window.
    void OnCancel();
    void OnClear();
    void OnTopmost();

    // --- Opening and closing logs (ui/OpenClose.cpp) ---
    void CloseLog();
    void OnFileOpen();
    void OnExit();
    // paths: the dropped items, local files as paths, anything else as its URL text.
    void OnDropFiles(const std::vector<std::string>& paths);

    // --- Dialogs (ui/CColorDlg.cpp, ui/CVersionDlg.cpp) ---
    void OnSetting();
    void OnVersion();

    bool m_bInitialized = false;
    std::string m_strLogPath;
    std::string m_strLine;
    std::unique_ptr<platform::TextStream> m_pLogFile;
    int m_nTimerId = 0;
    SETTINGS_DATA m_setting{};
    QPlainTextEdit* m_pLogView = nullptr;
    std::int32_t m_nLineNo = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void accept() override;
    void reject() override;
};
