#include "app/CQuorvelApp.h"

#include <QFont>
#include <QKeyEvent>
#include <QSessionManager>

#include "platform/messagebox.h"
#include "platform/qttranslations.h"
#include "platform/termination.h"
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
    platform::InstallQtTranslations(*this);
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

bool CQuorvelApp::InitInstance() {
    m_pSettings = new CSettings;
    if (!m_pSettings->m_bReady) {
        platform::ShowPlainMessage(QStringLiteral("設定クラス生成失敗"), QStringLiteral("エラー"));
        return false;
    }
    m_pMainWnd = new CQuorvelDlg(nullptr);
    if (!m_pMainWnd->Create()) {
        platform::ShowAppMessage(nullptr, QStringLiteral("Errror:Create"));
        return false;
    }
    connect(m_pMainWnd, &QObject::destroyed, this, &QCoreApplication::quit);
    m_pTermination = std::make_unique<platform::TerminationRequests>();
    connect(m_pTermination.get(), &platform::TerminationRequests::requested, this,
            &QCoreApplication::quit);
    m_sessionEnd =
        connect(this, &QGuiApplication::commitDataRequest, this, &QCoreApplication::quit);
    m_leaving = connect(this, &QCoreApplication::aboutToQuit, this, &CQuorvelApp::CloseMainWindow);
    m_pMainWnd->show();
    return true;
}

int CQuorvelApp::ExitInstance() {
    m_pTermination.reset();
    disconnect(m_sessionEnd);
    disconnect(m_leaving);
    delete m_pMainWnd;
    delete m_pSettings;
    m_pSettings = nullptr;
    return 0;
}

void CQuorvelApp::OnHelp() {
    platform::ShowAppMessage(activeWindow(),
                             QStringLiteral("ヘルプはインストールされていません。"));
}

void CQuorvelApp::CloseMainWindow() {
    // A hidden main window has been through OnCancel already.
    if (m_pMainWnd && m_pMainWnd->isVisible()) {
        m_pMainWnd->close();
    }
}

bool CQuorvelApp::event(QEvent* event) {
    // Every end meets here: the main window's destruction, SIGTERM, SIGINT and the end of the
    // desktop session. All event loops unwind first, the modal dialogs' too; the main window
    // closes on the way out (aboutToQuit), so it is never deleted under one of its handlers
    // that still waits in a nested loop.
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
