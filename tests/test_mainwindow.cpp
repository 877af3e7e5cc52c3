// The main window: menu, title, icon, view, status bar, geometry, always on top, clear,
// Esc/Enter and closing from the title bar.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include "logview/LogView.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "ui/CQuorvelDlg.h"

namespace {

// The record keeps edges with right and bottom exclusive, so the size is a plain difference: left
// 0 and right 640 give width 640. QRect's two-point constructor counts both corners and would come
// out one pixel too large each way.
QRect StoredRect(const SETTINGS_DATA& record) {
    return QRect(record.nLeft, record.nTop, record.nRight - record.nLeft,
                 record.nBottom - record.nTop);
}

// The inverse of StoredRect. The record comes in by value, so the other settings carry over and
// the caller's copy stays as it was. Width is added to left because QRect::right() is one less
// than that sum: 120 with width 800 stores 920, not 919.
SETTINGS_DATA WithRect(SETTINGS_DATA record, const QRect& rect) {
    record.nLeft = rect.left();
    record.nTop = rect.top();
    record.nRight = rect.left() + rect.width();
    record.nBottom = rect.top() + rect.height();
    return record;
}

}  // namespace

// Qt Test runs the private slots in this order, and a slot ending in _data supplies the rows for
// the slot of the same name. Each test builds its own WindowFixture, so no window or setting
// passes from one to the next. A failed QVERIFY returns from the slot, which is why the window
// pointer is checked before its first use. The QTRY_ forms spin the event loop until the windowing
// system has delivered a move, resize or activation.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    void menuHoldsEveryItemInOrder();
    void windowLooksAsAtFirstStart();
    void viewFillsClientAreaBetweenMenuAndStatusBar();
    void opensOnStoredRectangle_data();
    void opensOnStoredRectangle();
    void moveAndResizeRecordOuterFrame();
    void cannotShrinkBelowMinimum();
    void minimisedWindowRecordsNothing();
    void topmostTogglesAboveStateInPlace();
    void topmostWithoutMenuOnlyTellsUser();
    void initialisationWithoutMenuTellsUserAndGoesOn();
    void enterAndEscapeNeverClose_data();
    void enterAndEscapeNeverClose();
    void closingFromTitleBarStoresWorkingCopy();
    void clearKeepsNumbering();
    void focusBackInTheViewAfterEveryDialog_data();
    void focusBackInTheViewAfterEveryDialog();
};

// Flattens the whole menu into one list of strings and compares it in one go, so an extra,
// missing, moved or renamed item fails as surely as a wrong state.
void TestMainWindow::menuHoldsEveryItemInOrder() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QMenuBar* bar = window->GetMenu();
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), QStringLiteral("mainMenu"));
    // Every pop-up and item in order: "name text [grayed|check]", "-" for a separator.
    QStringList seen;
    for (QAction* popup : bar->actions()) {
        seen << QStringLiteral("popup ") + popup->text();
        for (QAction* item : popup->menu()->actions()) {
            if (item->isSeparator()) {
                seen << QStringLiteral("-");
                continue;
            }
            QString row = item->objectName() + QLatin1Char(' ') + item->text();
            // Enabled and checkable are tested separately, so an item that is both disabled and
            // checkable would carry both marks, the grayed one first.
            if (!item->isEnabled()) {
                row += QStringLiteral(" [grayed]");
            }
            if (item->isCheckable()) {
                row +=
                    item->isChecked() ? QStringLiteral(" [checked]") : QStringLiteral(" [check]");
            }
            seen << row;
        }
    }
    const QStringList expected = {
        QStringLiteral("popup File(&F)"),
        QStringLiteral("openLogCommand ログファイルを開く...(&O)"),
        QStringLiteral("closeLogCommand ログファイルを閉じる(&C)"),
        QStringLiteral("-"),
        QStringLiteral("exitCommand Quorvelを終了(&X)"),
        QStringLiteral("popup Setting(&S)"),
        QStringLiteral("fontCommand フォント [grayed]"),
        QStringLiteral("settingsCommand 設定..."),
        QStringLiteral("-"),
        QStringLiteral("clearCommand 表示ログクリア"),
        QStringLiteral("topmostCommand 常に前面 [check]"),
        QStringLiteral("popup Help(&H)"),
        QStringLiteral("versionCommand ﾊﾞｰｼﾞｮﾝ情報..."),
    };
    QCOMPARE(seen, expected);
}

void TestMainWindow::windowLooksAsAtFirstStart() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("mainWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    // The accessible name is read through the accessibility interface, the way a screen reader
    // gets it, rather than from a widget property.
    QCOMPARE(QAccessible::queryAccessibleInterface(ViewOf(window))->text(QAccessible::Name),
             QStringLiteral("ログ"));
    QCOMPARE(window->windowType(), Qt::Window);
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->acceptDrops());
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)),
             "the icon has its small and its large image");
    const QList<LogView*> views = window->findChildren<LogView*>();
    QCOMPARE(views.size(), 1);
    QCOMPARE(views[0]->objectName(), QStringLiteral("logView"));
    // Read-only: typing changes nothing.
    QTest::keyClicks(ViewOf(window), QStringLiteral("typed"));
    // In an editable view Return would add a line even if the typed letters were dropped, so it is
    // tried as well.
    QTest::keyClick(ViewOf(window), Qt::Key_Return);
    QVERIFY(ViewOf(window)->Text().isEmpty());
    // No wrapping: a line wider than the view stays one line and scrolls sideways.
    ViewOf(window)->Append(QString(500, QLatin1Char('w')), LogRunStyle());
    QCOMPARE(ViewOf(window)->LineCount(), 1);
    QVERIFY(ViewOf(window)->horizontalScrollBar()->maximum() > 0);
    window->ClearView();
    // The text above was appended straight to the view, and that must not count as having a log
    // open.
    QVERIFY(!window->LogOpen());
    QVERIFY(window->m_bInitialized);
}

void TestMainWindow::viewFillsClientAreaBetweenMenuAndStatusBar() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QStatusBar* status = window->findChild<QStatusBar*>(QStringLiteral("statusBar"));
    QVERIFY(status);
    QVERIFY(status->isVisible());
    // The opening scan's progress shows there.
    QVERIFY(status->isAncestorOf(window->findChild<QWidget*>(QStringLiteral("scanProgress"))));
    for (const QSize& size : {QSize(640, 480), QSize(900, 333), QSize(361, 700)}) {
        window->resize(size);
        // QRect::bottom() is the last row inside the rectangle, so one more gives the first row
        // under the menu: a menu 22 pixels high has bottom 21, and the view must start at 22.
        const int menuBottom = window->GetMenu()->geometry().bottom() + 1;
        QCOMPARE(window->GetMenu()->geometry().top(), 0);
        QCOMPARE(status->geometry(),
                 QRect(0, window->height() - status->height(), window->width(), status->height()));
        // geometry() is relative to the direct parent, which need not be the window, so the view's
        // corner is mapped into window coordinates before it is compared with the menu and the
        // status bar.
        const QRect view(ViewOf(window)->mapTo(window, QPoint(0, 0)), ViewOf(window)->size());
        // The view's height is exactly what the menu and the status bar leave over, so neither a
        // gap nor an overlap of one pixel passes.
        QCOMPARE(view, QRect(0, menuBottom, window->width(), status->y() - menuBottom));
    }
}

// Both columns are outer frames, title bar and borders included. Taken together, the rows show the
// size being brought between the minimum of 360 x 270 and the screen, and the position changed
// only where the result would otherwise be out of reach.
void TestMainWindow::opensOnStoredRectangle_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("opened");
    QTest::newRow("defaults") << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480);
    QTest::newRow("elsewhere") << QRect(120, 45, 800, 600) << QRect(120, 45, 800, 600);
    QTest::newRow("exactly the minimum") << QRect(5, 6, 360, 270) << QRect(5, 6, 360, 270);
    QTest::newRow("smaller than the minimum") << QRect(10, 20, 100, 100) << QRect(10, 20, 360, 270);
    QTest::newRow("narrower only") << QRect(0, 0, 359, 500) << QRect(0, 0, 360, 500);
    // The two-point constructor gives a width and height of 99 - 300 + 1 = -200, so the record
    // gets right and bottom 100, left of and above its own corner at 300, 300. The negative size
    // is raised to the minimum and the corner stays.
    QTest::newRow("edges crossed")
        << QRect(QPoint(300, 300), QPoint(99, 99)) << QRect(300, 300, 360, 270);
    // The test screen's available area is 0, 0, 800 x 800.
    QTest::newRow("right = 70000") << QRect(0, 0, 70000, 480) << QRect(0, 0, 800, 480);
    // The width is cut from 1000 to 800. With left still at 100 the right edge would be at 900, so
    // the window also moves to 0; the top, which fits, stays at 30.
    QTest::newRow("wider than the screen, moved onto it")
        << QRect(100, 30, 1000, 480) << QRect(0, 30, 800, 480);
    QTest::newRow("taller than the screen") << QRect(10, 20, 640, 5000) << QRect(10, 0, 640, 800);
    // Only the left edge changes, to the last position where the whole width fits: 800 - 640 =
    // 160.
    QTest::newRow("on a screen that is gone, to the right")
        << QRect(5000, 100, 640, 480) << QRect(160, 100, 640, 480);
    QTest::newRow("far to the left") << QRect(-2000, 50, 640, 480) << QRect(0, 50, 640, 480);
    QTest::newRow("title bar above the screen")
        << QRect(50, -300, 640, 480) << QRect(50, 0, 640, 480);
    // With the top at 790 only ten rows would be on the screen, so the window moves up to 800 -
    // 480 = 320. The last row of this table has its top at 400 and keeps it, although its bottom
    // edge at 880 is off the screen too.
    QTest::newRow("below the screen") << QRect(50, 790, 640, 480) << QRect(50, 320, 640, 480);
    // The right edge lies at 1140, well past 800, yet nothing moves: hanging over the edge is
    // allowed as long as the title bar can be grabbed.
    QTest::newRow("partly off to the right, title bar reachable")
        << QRect(500, 50, 640, 480) << QRect(500, 50, 640, 480);
    QTest::newRow("partly below, title bar reachable")
        << QRect(100, 400, 640, 480) << QRect(100, 400, 640, 480);
}

void TestMainWindow::opensOnStoredRectangle() {
    QFETCH(QRect, stored);
    QFETCH(QRect, opened);
    // The expected rectangles are worked out for this screen. On another size the test stops here
    // instead of failing row by row with puzzling numbers.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    WindowFixture fixture;
    // The record has to be in place before Open, because the window takes its rectangle from it
    // while opening.
    fixture.SetRecord(WithRect(fixture.Setting(), stored));
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    // Without a frame the outer and the client rectangle would be equal, and the comparisons below
    // could not tell which of them was stored.
    QVERIFY2(window->frameGeometry() != window->geometry(), "the platform gives a frame");
    QTRY_COMPARE(window->frameGeometry(), opened);
    QCOMPARE(window->WindowRect(), opened);
}

void TestMainWindow::moveAndResizeRecordOuterFrame() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QTRY_COMPARE(window->frameGeometry(), QRect(0, 0, 640, 480));
    window->move(200, 150);
    QTRY_COMPARE(window->WindowRect(), QRect(200, 150, 640, 480));
    QCOMPARE(window->frameGeometry(), QRect(200, 150, 640, 480));
    // resize() sets the client size while the expected values are outer frames. Growing the
    // current client size by 100 x 50 leaves the frame's thickness out of it: 640 + 100 = 740 and
    // 480 + 50 = 530.
    window->resize(window->size() + QSize(100, 50));
    QTRY_COMPARE(window->WindowRect(), QRect(200, 150, 740, 530));
    QCOMPARE(window->frameGeometry(), QRect(200, 150, 740, 530));
    // The settings learn the rectangle only when the window closes.
    QCOMPARE(StoredRect(fixture.Setting()), QRect(0, 0, 640, 480));
}

void TestMainWindow::cannotShrinkBelowMinimum() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QTRY_COMPARE(window->frameGeometry().size(), QSize(640, 480));
    // The request is for the client area, but the result is measured on the frame: the minimum of
    // 360 x 270 includes title bar and borders.
    window->resize(100, 100);
    QTRY_COMPARE(window->frameGeometry().size(), QSize(360, 270));
    QCOMPARE(window->WindowRect().size(), QSize(360, 270));
}

void TestMainWindow::minimisedWindowRecordsNothing() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QTRY_COMPARE(window->WindowRect(), QRect(0, 0, 640, 480));
    window->showMinimized();
    // The state must have arrived before the window is moved, or the move and resize below would
    // count as ordinary ones and be recorded.
    QTRY_VERIFY(window->isMinimized());
    window->move(-32000, -32000);
    window->resize(160, 28);
    // The last rectangle from before minimising survives, so a later close has a usable place to
    // store.
    QCOMPARE(window->WindowRect(), QRect(0, 0, 640, 480));
}

void TestMainWindow::topmostTogglesAboveStateInPlace() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QTRY_COMPARE(window->frameGeometry(), QRect(0, 0, 640, 480));
    // The handle and the id are taken before the first toggle. Changing flags through
    // QWidget::setWindowFlags hides the widget and can replace its native window, and the
    // comparisons in the loop would show that.
    QWindow* native = window->windowHandle();
    const WId id = window->winId();
    QAction* item = Command(window, "topmostCommand");
    QVERIFY(!item->isChecked());
    // Two full rounds, so switching on again after switching off is covered too.
    for (bool expected : {true, false, true, false}) {
        item->trigger();
        QCOMPARE(item->isChecked(), expected);
        QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
        // The widget and its QWindow each hold their own flags; the two have to agree after every
        // toggle.
        QCOMPARE(native->flags().testFlag(Qt::WindowStaysOnTopHint), expected);
        // The same native window, still shown, where it was.
        QCOMPARE(window->windowHandle(), native);
        QCOMPARE(window->winId(), id);
        QVERIFY(window->isVisible());
        QCOMPARE(window->frameGeometry(), QRect(0, 0, 640, 480));
    }
}

void TestMainWindow::topmostWithoutMenuOnlyTellsUser() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    // Deleting the menu bar makes GetMenu return null, which is the state the error path reacts
    // to.
    delete window->GetMenu();
    QVERIFY(!window->GetMenu());
    BoxCatcher catcher;
    window->OnTopmost();
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QStringLiteral("メニューリソース読み込みエラー"));
    QCOMPARE(catcher.boxes[0].caption, QStringLiteral("test_mainwindow"));
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(catcher.boxes[0].hasOwner);
    // The missing menu stops the command before it changes anything: the window does not go on top
    // without a menu item to show it.
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestMainWindow::initialisationWithoutMenuTellsUserAndGoesOn() {
    WindowFixture fixture;
    // Built from the settings as they are before the window opens, but stored only afterwards, so
    // the window first opens on its default rectangle.
    SETTINGS_DATA record = WithRect(fixture.Setting(), QRect(30, 40, 500, 400));
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    delete window->GetMenu();
    // Open has already set the title and the place. Both are made different here, so that finding
    // them right afterwards proves the second OnInitDialog call set them.
    window->setWindowTitle(QStringLiteral("elsewhere"));
    fixture.SetRecord(record);
    BoxCatcher catcher;
    // The result is still true: a missing menu is reported in a box but does not make the
    // initialisation fail.
    QVERIFY(window->OnInitDialog());
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QStringLiteral("メニューリソース読み込みエラー"));
    QCOMPARE(catcher.boxes[0].caption, QStringLiteral("test_mainwindow"));
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
    // The rest of the initialisation still ran.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QTRY_COMPARE(window->frameGeometry(), QRect(30, 40, 500, 400));
    QVERIFY(window->m_bInitialized);
}

void TestMainWindow::enterAndEscapeNeverClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onView");
    QTest::newRow("Esc in the view") << int(Qt::Key_Escape) << true;
    QTest::newRow("Enter in the view") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter in the view") << int(Qt::Key_Enter) << true;
    QTest::newRow("Esc on the window") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter on the window") << int(Qt::Key_Return) << false;
}

void TestMainWindow::enterAndEscapeNeverClose() {
    QFETCH(int, key);
    QFETCH(bool, onView);
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    const SETTINGS_DATA before = fixture.Setting();
    // The cast gives both arms of the conditional a common type; LogView and CQuorvelDlg pointers
    // do not convert to each other.
    QTest::keyClick(onView ? static_cast<QWidget*>(ViewOf(window)) : window,
                    static_cast<Qt::Key>(key));
    // Closing leaves the deletion to the event loop, so pending deletions are run here to let a
    // close caused by the key take its full effect before the checks.
    RunDeferredDeletes();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(StoredRect(fixture.Setting()), StoredRect(before));
}

void TestMainWindow::closingFromTitleBarStoresWorkingCopy() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "one\ntwo\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    window->OpenLogAt(log.toStdString());
    QVERIFY(WaitForTail(window));
    window->move(70, 80);
    QTRY_COMPARE(window->WindowRect(), QRect(70, 80, 640, 480));
    // One field of the current settings is changed and the whole set handed back, so the others
    // keep their values.
    SETTINGS_DATA setting = fixture.Setting();
    setting.nTailLines = 77;
    fixture.TakeSettings(setting);
    // The spy counts only signals sent after it is connected, so it has to exist before the close.
    QSignalSpy destroyed(window, &QObject::destroyed);
    window->close();
    QVERIFY(!window->isVisible());
    // Following the log ends with the close itself and does not wait for the window object to be
    // deleted.
    QVERIFY(!window->FollowerRunning());
    // The settings have the window's place at once; the object goes with the event loop.
    const SETTINGS_DATA stored = fixture.Setting();
    // The two stored values have different sources: the rectangle is the window's latest place,
    // although the settings handed over still held the old one, while the 77 comes from those
    // settings.
    QCOMPARE(StoredRect(stored), QRect(70, 80, 640, 480));
    QCOMPARE(stored.nTailLines, 77u);
    QCOMPARE(destroyed.size(), 0);
    // The window is still a valid object up to here; after this call the pointer must not be used.
    RunDeferredDeletes();
    QCOMPARE(destroyed.size(), 1);
    QVERIFY(!fixture.window);
}

void TestMainWindow::clearKeepsNumbering() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "one\ntwo\nthree\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    window->OpenLogAt(log.toStdString());
    QVERIFY(WaitForTail(window));
    QTRY_COMPARE(ViewOf(window)->Text(),
                 QStringLiteral("[00001] one\n[00002] two\n[00003] three\n"));
    Command(window, "clearCommand")->trigger();
    QVERIFY(ViewOf(window)->Text().isEmpty());
    // Clearing empties only the view. The log stays open and followed, which the line appended
    // below relies on.
    QVERIFY(window->LogOpen());
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write("four\n");
    // Closing flushes QFile's buffer; until then the new line might not be in the file for the
    // window to find.
    file.close();
    // Three lines were numbered before the clear, so the next is 00004. A restarted count would
    // give 00001, and a reread of the file would bring the first three lines back.
    QTRY_COMPARE(ViewOf(window)->Text(), QStringLiteral("[00004] four\n"));
}

// After every dialog and message box the main window is active again with the focus in the
// view, also when the window manager gave the activation elsewhere as the dialog closed (as
// it does under a screen reader): here another window takes it just before.
void TestMainWindow::focusBackInTheViewAfterEveryDialog_data() {
    QTest::addColumn<QString>("command");
    // An empty command marks the one row that is not started from the menu.
    QTest::newRow("a message box (two files dropped)") << QString();
    QTest::newRow("the open dialog") << QStringLiteral("openLogCommand");
    QTest::newRow("the settings dialog") << QStringLiteral("settingsCommand");
    QTest::newRow("the version dialog") << QStringLiteral("versionCommand");
}

void TestMainWindow::focusBackInTheViewAfterEveryDialog() {
    QFETCH(QString, command);
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    // The other window has to be on the screen before it can take the activation away.
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    bool closed = false;
    // The watcher must exist before the command is triggered: a modal dialog runs its own event
    // loop, so the code after the trigger is not reached until something closes it.
    ModalWatcher watcher([&](QWidget* modal) {
        // Activation moves away first and the dialog closes second; the other way round, the main
        // window could get the focus back without any work of its own.
        elsewhere.activateWindow();
        modal->close();
        closed = true;
    });
    if (command.isEmpty()) {
        window->OnDropFiles({"a.log", "b.log"});
    } else {
        Command(window, command)->trigger();
    }
    // Shows that a dialog really came up. Without this, a command that opened nothing could pass
    // the focus checks.
    QVERIFY(closed);
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ViewOf(window)));
}

// The moc output is included after this line because the Q_OBJECT class is declared in this source
// file and not in a header.
QUORVEL_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
