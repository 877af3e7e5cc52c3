#include "app/CQuorvelApp.h"

#include <QKeyEvent>
#include <QSessionManager>

#include "platform/messagebox.h"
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
    setWindowIcon(ProgramIcon());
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
            &CQuorvelApp::CloseInOrder);
    connect(this, &QGuiApplication::commitDataRequest, this, &CQuorvelApp::CloseInOrder);
    // Anything else that ends the event loop still saves the working copy on the way out.
    connect(this, &QCoreApplication::aboutToQuit, this, &CQuorvelApp::CloseInOrder);
    m_pMainWnd->show();
    return true;
}

int CQuorvelApp::ExitInstance() {
    m_pTermination.reset();
    disconnect(this, &QGuiApplication::commitDataRequest, this, &CQuorvelApp::CloseInOrder);
    disconnect(this, &QCoreApplication::aboutToQuit, this, &CQuorvelApp::CloseInOrder);
    delete m_pMainWnd;
    delete m_pSettings;
    m_pSettings = nullptr;
    return 0;
}

void CQuorvelApp::OnHelp() {
    platform::ShowAppMessage(activeWindow(),
                             QStringLiteral("ヘルプはインストールされていません。"));
}

void CQuorvelApp::CloseInOrder() {
    // Each modal window runs a loop nested in the main window's handlers; they return first.
    while (QWidget* modal = activeModalWidget()) {
        modal->close();
        modal->hide();
    }
    // A hidden main window has been through OnCancel already.
    if (m_pMainWnd && m_pMainWnd->isVisible()) {
        m_pMainWnd->close();
    }
}

bool CQuorvelApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsHelpKey(static_cast<QKeyEvent*>(event)) &&
        IsHelpWindow(watched)) {
        OnHelp();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}
