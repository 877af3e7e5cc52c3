#pragma once

#include <fcntl.h>

#include <QApplication>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingsData.h"

class CQuorvelDlg;
class QSessionManager;

namespace desktop {
class TerminationRequests;
}

// The application object: owns the settings of the run, runs start-up and shutdown, and
// decides when the settings file is read and written and tells the user when that fails.
class CQuorvelApp : public QApplication {
    Q_OBJECT

  public:
    CQuorvelApp(int& argc, char** argv);
    ~CQuorvelApp() override;

    // The one application object.
    static CQuorvelApp* Instance();

    // Loads the settings, then makes the main window on them and shows it; once the event loop
    // runs, the window opens the logs named on the command line (CQuorvelDlg::OnCommandLine),
    // relative ones in the folder open at logFolder, which must stay open while they are used.
    // False, after telling the user, when there are no settings or the window cannot be
    // made: the program must end at once. SIGTERM, SIGINT and SIGHUP are caught from its first
    // step on: one that comes while a box of the start waits closes the box and makes the
    // result false too (from then on messages go to standard error, not to boxes). From a true
    // result on, the destruction of the main window ends the event loop, and those signals and
    // the end of the desktop session close it in order; after such an end, which nobody
    // watches, messages go to standard error. The desktop session's saves (checkpoints too)
    // write the settings file and end nothing.
    bool InitInstance(const std::vector<std::string>& logs = {}, int logFolder = AT_FDCWD);
    // Deletes the main window if it is still there, then writes the settings, if there are
    // any, to the settings file (SaveSettings; the termination signals are caught until it is
    // done, and dropped from then on to the end of the process) and drops them. The process's
    // exit code.
    int ExitInstance();

    // Reads the current directory as the start-up folder and the settings file in it into
    // m_setting. When the file gives no settings (missing, unreadable, or without a complete
    // window rectangle) m_setting takes the built-in defaults and they are written to it
    // (SaveSettings). False, after "起動ディレクトリ読み出し失敗", when the current directory
    // cannot be read or is too long for the settings: m_setting stays empty.
    bool LoadSettings();
    // Writes m_setting to the settings file in its start-up folder. False, after the warning
    // "設定ファイルが作成できませんでした" with the file's path and the system's reason on a line
    // of its own, when the file cannot be written.
    bool SaveSettings();

    // The help command, raised by F1 without Shift, Ctrl or Alt in the main window and its
    // settings and version dialogs (AddHelpKey).
    void OnHelp();

    // The settings of the run, their one value: from LoadSettings until ExitInstance has
    // written them. The main window reads them; they take what it hands back (the settings
    // chosen in its settings dialog, its place when it closes).
    std::optional<SETTINGS_DATA> m_setting;
    // The main window, null once it is gone.
    QPointer<CQuorvelDlg> m_pMainWnd;

  protected:
    bool event(QEvent* event) override;

  private:
    // The steps of InitInstance after the termination signals are caught; false when the
    // program must end.
    bool Start(const std::vector<std::string>& logs, int logFolder);
    // Closes the main window as its title bar does, unless it has been closed already.
    void CloseMainWindow();
    // The session manager saves the session, for a checkpoint or before its end: takes the
    // main window's place into the settings, writes them to the settings file and goes on;
    // a save that fails is answered as failed (QSessionManager::cancel). Only the session
    // manager's die, which arrives as a Quit event, ends the program.
    void SaveForSession(QSessionManager& manager);
    // A termination signal: ends the event loop, or, while none runs yet (InitInstance) or any
    // more (the final save), closes the box nobody will answer and asks for the end.
    void EndUnwatched();

    // What ends a run from the start of InitInstance on; undone by ExitInstance.
    std::unique_ptr<desktop::TerminationRequests> m_pTermination;
    QMetaObject::Connection m_sessionSave;
    QMetaObject::Connection m_leaving;
    bool m_bFinalSave = false;
    bool m_bStarting = false;  // within InitInstance
    bool m_bEndAsked = false;  // a signal came while no event loop ran
};
