#include "ui/CQuorvelDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "desktop/messagebox.h"
#include "desktop/screenarea.h"
#include "desktop/topmost.h"
#include "logview/CornerSign.h"
#include "logview/FindBar.h"
#include "logview/LogView.h"
#include "logview/ReadingMode.h"
#include "ui/AccessibleRoles.h"
#include "ui/AppIcon.h"
#include "ui/CColorDlg.h"
#include "ui/CVersionDlg.h"
#include "ui/HelpKey.h"
#include "ui/MainMenu.h"
#include "ui/ScanProgress.h"

namespace {

// Smallest outer frame of the window, frame included.
constexpr int kMinWidth = 360;
constexpr int kMinHeight = 270;

const char kNoMenuMessage[] = "メニューリソース読み込みエラー";

// How long the window waits for the window manager to make it active after a dialog closed.
constexpr int kActivationWaitMs = 100;

struct Command {
    QAction* MainMenu::*action;
    void (CQuorvelDlg::*handler)();
};

// The menu commands and their handlers. Always on top is connected on its own (see Create).
constexpr Command kCommands[] = {
    {&MainMenu::fileOpen, &CQuorvelDlg::OnFileOpen}, {&MainMenu::exit, &CQuorvelDlg::OnExit},
    {&MainMenu::fileClose, &CQuorvelDlg::CloseLog},  {&MainMenu::setting, &CQuorvelDlg::OnSetting},
    {&MainMenu::version, &CQuorvelDlg::OnVersion},   {&MainMenu::clear, &CQuorvelDlg::OnClear},
};

// A width or height between the minimum and the largest a widget can take; computed wide so
// that no stored pair of edges can overflow.
int Extent(std::int32_t from, std::int32_t to, int minimum) {
    const qint64 extent = qint64{to} - qint64{from};
    return static_cast<int>(std::clamp<qint64>(extent, minimum, QWIDGETSIZE_MAX));
}

}  // namespace

CQuorvelDlg::CQuorvelDlg(const SETTINGS_DATA& setting, QWidget* pParent, const Clock& clock)
    : QMainWindow(pParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_setting(setting),
      m_follower(
          this,
          [this] {
              if (!m_showRest.isActive()) ShowBatches();
          },
          clock) {
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("mainWindow"));
    m_showRest.setSingleShot(true);
    m_showRest.setInterval(0);
    connect(&m_showRest, &QTimer::timeout, this, &CQuorvelDlg::ShowBatches);
    connect(&m_watch, &QTimer::timeout, this, &CQuorvelDlg::OnTimer);
    setAcceptDrops(true);
}

CQuorvelDlg::~CQuorvelDlg() = default;

bool CQuorvelDlg::Create() {
    const MainMenu menu = CreateMainMenu(this);
    m_pMenu = menu.bar;
    m_pTopmost = menu.topmost;
    setMenuBar(m_pMenu);
    for (const Command& command : kCommands) {
        connect(menu.*command.action, &QAction::triggered, this, command.handler);
    }
    QAction* topmost = menu.topmost;
    // Qt flips a checkable item before it reports the trigger; OnTopmost reads the mark as
    // it was and sets it itself.
    connect(topmost, &QAction::triggered, this, [this, topmost](bool checked) {
        topmost->setChecked(!checked);
        OnTopmost();
    });

    // The view with the find bar under it.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new LogView(central);
    view->setObjectName(QStringLiteral("logView"));
    view->setAccessibleName(QStringLiteral("ログ"));
    // Files dropped on the view are the window's.
    view->setAcceptDrops(false);
    layout->addWidget(view);
    m_pLogView = view;
    m_pReadingMode = new ReadingMode(*view, this);
    AddHelpKey(this);
    layout->addWidget(m_pReadingMode->Bar());
    setCentralWidget(central);
    m_pStallSign = new CornerSign(view, Qt::TopRightCorner);
    m_pStallSign->setObjectName(QStringLiteral("stallSign"));

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    m_pScanProgress = new ScanProgress(status);
    status->addPermanentWidget(m_pScanProgress, 1);
    setStatusBar(status);

    OnInitDialog();
    // Made after the placement, so that the window manager takes the stored corner as the
    // frame's, not the client's.
    create();
    return windowHandle() && windowHandle()->handle();
}

bool CQuorvelDlg::OnInitDialog() {
    m_follower.Close();
    SetViewBackground(m_setting.crBack);
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("Quorvel"));
    PlaceWindow();
    if (GetMenu()) {
        m_pTopmost->setChecked(false);
    } else {
        desktop::ShowAppMessage(this, QString::fromUtf8(kNoMenuMessage));
    }
    m_bInitialized = true;
    return true;
}

QMenuBar* CQuorvelDlg::GetMenu() const { return m_pMenu.data(); }

void CQuorvelDlg::OnCancel() {
    CancelTailScan();
    m_follower.Close();
    StopTimer();
    emit closing(m_rcWindow);
    hide();
    deleteLater();
}

void CQuorvelDlg::OnClear() { ClearView(); }

void CQuorvelDlg::ApplySettings() {
    m_follower.SetSettings(FilterStyleOf(m_setting));
    SetViewBackground(m_setting.crBack);
    m_pReadingMode->End();
}

void CQuorvelDlg::OnTopmost() {
    if (!GetMenu()) {
        desktop::ShowAppMessage(this, QString::fromUtf8(kNoMenuMessage));
        return;
    }
    const bool topmost = !m_pTopmost->isChecked();
    m_pTopmost->setChecked(topmost);
    desktop::SetTopmost(this, topmost);
}

void CQuorvelDlg::OnSetting() {
    CColorDlg dialog(m_setting, this);
    if (dialog.exec() == QDialog::Accepted) {
        emit settingsChosen(dialog.Setting());
    }
}

void CQuorvelDlg::OnVersion() {
    // The main window owns the dialog, as it would for any dialog opened without a parent.
    CVersionDlg dialog(this);
    dialog.exec();
}

void CQuorvelDlg::PlaceWindow() {
    // A rectangle stored for a larger or a vanished screen must not open the window out of reach.
    m_rcPlaced = desktop::KeptOnScreen(
        QRect(m_setting.nLeft, m_setting.nTop, Extent(m_setting.nLeft, m_setting.nRight, kMinWidth),
              Extent(m_setting.nTop, m_setting.nBottom, kMinHeight)),
        QSize(kMinWidth, kMinHeight));
    FitClient();
    RecordWindowRect();
}

QSize CQuorvelDlg::FrameBorder() const { return frameGeometry().size() - geometry().size(); }

void CQuorvelDlg::FitClient() {
    const QSize border = FrameBorder();
    m_bFrameFitted = !border.isNull();
    setMinimumSize(QSize(kMinWidth, kMinHeight) - border);
    resize(m_rcPlaced.size() - border);
    // Last, so that the position names the frame's corner, not the client's.
    move(m_rcPlaced.topLeft());
}

void CQuorvelDlg::FitFrame() {
    if (!m_bFrameFitted && m_bInitialized && isVisible() && !FrameBorder().isNull()) {
        FitClient();
    }
}

void CQuorvelDlg::RecordWindowRect() {
    // A minimised window stands nowhere worth reopening at.
    if (isMinimized()) {
        return;
    }
    m_rcWindow = frameGeometry();
}

void CQuorvelDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitFrame();
}

void CQuorvelDlg::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!m_bInitialized) {
        return;
    }
    FitFrame();
    RecordWindowRect();
}

void CQuorvelDlg::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitFrame();
    RecordWindowRect();
}

bool CQuorvelDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowUnblocked) {
        // A dialog or message box over the window closed. The window manager gives the window
        // its activation back, but when that comes while Qt still holds the window blocked
        // (under a screen reader, often) Qt takes no notice: the window manager and X hold the
        // window active, Qt holds none active, and the keys and a screen reader's focus go
        // nowhere.
        QMetaObject::invokeMethod(this, &CQuorvelDlg::ReturnFocus, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void CQuorvelDlg::ReturnFocus() {
    if (!isVisible() || QApplication::activeModalWidget()) {
        return;
    }
    m_pLogView->setFocus(Qt::ActiveWindowFocusReason);
    if (isActiveWindow()) {
        return;
    }
    activateWindow();
    // Asked again, a window manager that holds the window active already does nothing; Qt
    // is then told that it is.
    QTimer::singleShot(kActivationWaitMs, this, [this] {
        if (isVisible() && !isActiveWindow() && !QApplication::activeModalWidget()) {
            // Qt 6.5 deprecates it for activateWindow(), which is what did not help here.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(this);
            QT_WARNING_POP
        }
    });
}

void CQuorvelDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}

void CQuorvelDlg::keyPressEvent(QKeyEvent* event) {
    if (!m_pReadingMode->KeyPressed(*event)) {
        QMainWindow::keyPressEvent(event);
    }
}
