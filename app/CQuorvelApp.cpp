#include "app/CQuorvelApp.h"

#include <QFont>
#include <QSessionManager>
#include <QTimer>
#include <cstring>

#include "desktop/currentdir.h"
#include "desktop/messagebox.h"
#include "desktop/qttranslations.h"
#include "desktop/termination.h"
#include "settings/SettingsFile.h"
#include "ui/AppIcon.h"
#include "ui/CQuorvelDlg.h"
#include "ui/HelpKey.h"
#include "ui/SettingsOwner.h"

CQuorvelApp::CQuorvelApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The resources live in a static library: nothing would pull them in otherwise.
    Q_INIT_RESOURCE(resources);
    desktop::InstallQtTranslations(*this);
    setWindowIcon(ProgramIcon());
    // One face for Latin and Japanese text in every window, so that spaces and lines keep
    // one width and height whatever script follows them.
    QFont face = font();
    face.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    setFont(face);
    // The program ends when its main window is destroyed, not when the last window hides.
    setQuitOnLastWindowClosed(false);
}

CQuorvelApp::~CQuorvelApp() = default;

CQuorvelApp* CQuorvelApp::Instance() {
    return static_cast<CQuorvelApp*>(QCoreApplication::instance());
}

bool CQuorvelApp::InitInstance(const std::vector<std::string>& logs, int logFolder) {
    // Caught before anything can show a box, so that no moment of the start is left to a
    // signal's default, which kills.
    m_pTermination = std::make_unique<desktop::TerminationRequests>();
    connect(m_pTermination.get(), &desktop::TerminationRequests::requested, this,
            &CQuorvelApp::EndUnwatched);
    m_bEndAsked = false;
    m_bStarting = true;
    const bool started = Start(logs, logFolder);
    m_bStarting = false;
    return started && !m_bEndAsked;
}

bool CQuorvelApp::Start(const std::vector<std::string>& logs, int logFolder) {
    const bool loaded = LoadSettings();
    if (m_bEndAsked) {
        return false;
    }
    if (!loaded) {
        desktop::ShowPlainMessage(QStringLiteral("設定クラス生成失敗"), QStringLiteral("エラー"));
        return false;
    }
    m_pMainWnd = new CQuorvelDlg(*m_setting);
    KeepWhatWindowHandsBack(*m_pMainWnd, *m_setting);
    if (!m_pMainWnd->Create()) {
        desktop::ShowAppMessage(nullptr, QStringLiteral("Errror:Create"));
        return false;
    }
    connect(m_pMainWnd, &QObject::destroyed, this, &QCoreApplication::quit);
    m_sessionSave =
        connect(this, &QGuiApplication::commitDataRequest, this, &CQuorvelApp::SaveForSession);
    m_leaving = connect(this, &QCoreApplication::aboutToQuit, this, &CQuorvelApp::CloseMainWindow);
    m_pMainWnd->show();
    if (!logs.empty()) {
        // From the event loop, as a choice in the open dialog would come, so that its boxes
        // and the ends a signal asks for run as they do there.
        QTimer::singleShot(0, m_pMainWnd, [window = m_pMainWnd.data(), logs, logFolder] {
            window->OnCommandLine(logs, logFolder);
        });
    }
    return true;
}

int CQuorvelApp::ExitInstance() {
    disconnect(m_sessionSave);
    disconnect(m_leaving);
    delete m_pMainWnd;
    // The termination signals stay caught during the save, so that they cannot cut it short.
    m_bFinalSave = true;
    // Without a start-up folder there are no settings worth keeping: the file stays as it is.
    if (m_setting) {
        SaveSettings();
    }
    m_setting.reset();
    m_bFinalSave = false;
    m_pTermination.reset();
    desktop::SetNobodyWatching(false);
    return 0;
}

bool CQuorvelApp::LoadSettings() {
    const std::optional<std::string> startDir = desktop::ReadCurrentDirectory();
    // A directory too long for the settings could not name the settings file either.
    if (!startDir || startDir->size() >= sizeof SETTINGS_DATA::szStartDir) {
        desktop::ShowAppMessage(nullptr, QStringLiteral("起動ディレクトリ読み出し失敗"));
        return false;
    }
    settings::LoadedSettings loaded = settings::LoadFile(settings::SettingsPath(*startDir));
    std::memcpy(loaded.data.szStartDir, startDir->c_str(), startDir->size() + 1);
    m_setting = loaded.data;
    if (loaded.error != settings::LoadError::None) {
        SaveSettings();
    }
    return true;
}

bool CQuorvelApp::SaveSettings() {
    const std::string path = settings::SettingsPath(
        {m_setting->szStartDir, ::strnlen(m_setting->szStartDir, sizeof m_setting->szStartDir)});
    const std::error_code error = settings::SaveFile(path, *m_setting);
    if (error) {
        desktop::ShowPlainMessage(QStringLiteral("設定ファイルが作成できませんでした"),
                                  QStringLiteral("警告"),
                                  QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                                      QString::fromLocal8Bit(std::strerror(error.value())));
    }
    return !error;
}

void CQuorvelApp::OnHelp() {
    desktop::ShowAppMessage(activeWindow(), QStringLiteral("ヘルプはインストールされていません。"));
}

void CQuorvelApp::CloseMainWindow() {
    // A hidden main window has been through OnCancel already. One still shown means that the
    // end was not asked for in it, so nobody may be there to answer a box.
    if (m_pMainWnd && m_pMainWnd->isVisible()) {
        desktop::SetNobodyWatching(true);
        m_pMainWnd->close();
    }
}

void CQuorvelApp::SaveForSession(QSessionManager& manager) {
    if (!m_pMainWnd) {
        return;
    }
    TakeWindowRect(*m_setting, m_pMainWnd->WindowRect());
    // The session manager waits for this save: a warning goes to standard error rather than
    // into a box that would hold it up. After a checkpoint the boxes come back.
    const bool nobodyWatching = desktop::NobodyWatching();
    desktop::SetNobodyWatching(true);
    const bool saved = SaveSettings();
    desktop::SetNobodyWatching(nobodyWatching);
    if (!saved) {
        // The one way Qt has to answer that the save failed. At a checkpoint that is all it
        // does; at the end of the session it also asks the session manager, if that lets
        // programs speak, to call the end off, and Qt says no more of which save this is.
        manager.cancel();
    }
}

void CQuorvelApp::EndUnwatched() {
    desktop::SetNobodyWatching(true);
    // Before the event loop runs, and once it has ended for the final save, there is no loop
    // to end: a box of the start or of the save waits for nobody now, and the start goes no
    // further.
    if (m_bStarting || m_bFinalSave) {
        m_bEndAsked = true;
        if (QWidget* modal = activeModalWidget()) {
            modal->close();
        }
        return;
    }
    exit(0);
}

bool CQuorvelApp::event(QEvent* event) {
    // Every end meets here: the main window's destruction, SIGTERM, SIGINT and the end of the
    // desktop session (the session manager's die). All event loops unwind first, the modal dialogs'
    // too; the main window closes on the way out (aboutToQuit), so it is never deleted under one of
    // its handlers that still waits in a nested loop.
    if (event->type() == QEvent::Quit) {
        exit(0);
        return true;
    }
    if (event->type() == HelpRequestType()) {
        OnHelp();
        return true;
    }
    return QApplication::event(event);
}
