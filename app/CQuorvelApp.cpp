#include "app/CQuorvelApp.h"

#include <QFont>
#include <QKeyEvent>
#include <QSessionManager>
#include <QTimer>

#include "desktop/messagebox.h"
#include "desktop/qttranslations.h"
#include "desktop/termination.h"
#include "settings/CSettings.h"
#include "ui/AppIcon.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ResourceIds.h"

namespace {

// The windows in which F1 asks for help: the main window and the two dialogs of its menu.
bool IsHelpWindow(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return false;
    }
    const QString name = widget->window()->objectName();
    return name == ids::ObjectName(ids::kMainDialog) ||
           name == ids::ObjectName(ids::kSettingsDialog) ||
           name == ids::ObjectName(ids::kVersionDialog);
}

bool IsHelpKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_F1 &&
           !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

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
    installEventFilter(this);
}

CQuorvelApp::~CQuorvelApp() = default;

CQuorvelApp* CQuorvelApp::Instance() {
    return static_cast<CQuorvelApp*>(QCoreApplication::instance());
}

bool CQuorvelApp::InitInstance(const std::vector<std::string>& logs) {
    m_pSettings = new CSettings;
    if (!m_pSettings->m_bReady) {
        desktop::ShowPlainMessage(QStringLiteral("設定クラス生成失敗"), QStringLiteral("エラー"));
        return false;
    }
    m_pMainWnd = new CQuorvelDlg(*m_pSettings);
    if (!m_pMainWnd->Create()) {
        desktop::ShowAppMessage(nullptr, QStringLiteral("Errror:Create"));
        return false;
    }
    connect(m_pMainWnd, &QObject::destroyed, this, &QCoreApplication::quit);
    m_pTermination = std::make_unique<desktop::TerminationRequests>();
    connect(m_pTermination.get(), &desktop::TerminationRequests::requested, this,
            &CQuorvelApp::EndUnwatched);
    m_sessionSave =
        connect(this, &QGuiApplication::commitDataRequest, this, &CQuorvelApp::SaveForSession);
    m_leaving = connect(this, &QCoreApplication::aboutToQuit, this, &CQuorvelApp::CloseMainWindow);
    m_pMainWnd->show();
    if (!logs.empty()) {
        // From the event loop, as a choice in the open dialog would come, so that its boxes
        // and the ends a signal asks for run as they do there.
        QTimer::singleShot(0, m_pMainWnd,
                           [window = m_pMainWnd.data(), logs] { window->OnCommandLine(logs); });
    }
    return true;
}

int CQuorvelApp::ExitInstance() {
    disconnect(m_sessionSave);
    disconnect(m_leaving);
    delete m_pMainWnd;
    // The termination signals stay caught during the save, so that they cannot cut it short.
    m_bFinalSave = true;
    delete m_pSettings;
    m_pSettings = nullptr;
    m_bFinalSave = false;
    m_pTermination.reset();
    desktop::SetNobodyWatching(false);
    return 0;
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

void CQuorvelApp::SaveForSession() {
    if (!m_pMainWnd) {
        return;
    }
    m_pSettings->SetData(m_pMainWnd->m_setting);
    // The session manager waits for this save: a warning goes to standard error rather than
    // into a box that would hold it up. After a checkpoint the boxes come back.
    const bool nobodyWatching = desktop::NobodyWatching();
    desktop::SetNobodyWatching(true);
    m_pSettings->SaveFile();
    desktop::SetNobodyWatching(nobodyWatching);
}

void CQuorvelApp::EndUnwatched() {
    desktop::SetNobodyWatching(true);
    // The event loop has ended already; a warning of the final save waits for nobody now.
    if (m_bFinalSave) {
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
    return QApplication::event(event);
}

bool CQuorvelApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsHelpKey(static_cast<QKeyEvent*>(event)) &&
        IsHelpWindow(watched)) {
        OnHelp();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}
