// Start-up and shutdown of the application object: the order of InitInstance, the failures
// that end the program, the help key, the orderly ends on signals and session end, and the
// command-line options the real program answers without a window.
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/CQuorvelApp.h"
#include "desktop/messagebox.h"
#include "logview/LogView.h"
#include "support/filesizelimit.h"
#include "support/hungfile.h"
#include "support/modal.h"
#include "support/stderrcapture.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "support/threadcount.h"
#include "tail/BackgroundTailScan.h"
#include "tail/FollowerThread.h"
#include "text/codepage.h"
#include "ui/CColorDlg.h"
#include "ui/CQuorvelDlg.h"
#include "ui/CVersionDlg.h"
#include "ui/VersionText.h"

namespace {

const QString kCaption = QStringLiteral("test_app");
const QString kHelpText = QStringLiteral("ヘルプはインストールされていません。");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The start-up folder of one run of the program, current while the fixture lives.
class StartFolder {
  public:
    StartFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~StartFolder() { QDir::setCurrent(m_previous); }
    QString Settings() const { return m_dir.filePath(QStringLiteral("Quorvel.ini")); }

  private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Runs the event loop until it has looked at the descriptors it watches: a pipe of our own,
// readable from the start, has been reported. A descriptor that was readable before then, such
// as the one a caught signal writes to, has been reported by the same look.
bool RunUntilDescriptorsLookedAt() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || write(fds[1], "x", 1) != 1) {
        return false;
    }
    bool reported = false;
    {
        QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&reported, &notifier] {
            reported = true;
            notifier.setEnabled(false);
        });
        reported = QTest::qWaitFor([&reported] { return reported; }, 20000);
    }
    close(fds[0]);
    close(fds[1]);
    // What the reports posted.
    QCoreApplication::sendPostedEvents();
    return reported;
}

// Runs the event loop until the program ends it; false when it had to be stopped from
// outside because the program did not end within the time.
bool RunUntilEnd() {
    bool stopped = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stopped] {
        stopped = true;
        QCoreApplication::exit(1);
    });
    guard.start(20000);
    QCoreApplication::exec();
    return !stopped;
}

// Records whether the settings file was there when the main window was first shown.
class ShowWatcher : public QObject {
  public:
    explicit ShowWatcher(QString settings) : m_settings(std::move(settings)) {
        qApp->installEventFilter(this);
    }
    bool shown = false;
    bool fileWasThere = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown &&
            watched->objectName() == QStringLiteral("mainWindow")) {
            shown = true;
            fileWasThere = QFile::exists(m_settings);
        }
        return false;
    }

  private:
    QString m_settings;
};

// Moves the running main window to a place no default has, so a saved file shows it.
void MoveMainWindow() {
    CQuorvelDlg* window = CQuorvelApp::Instance()->m_pMainWnd;
    window->move(111, 99);
    QTRY_COMPARE(window->WindowRect().left(), 111);
}

bool SavedMovedWindow(const QString& settings) {
    const QByteArray bytes = ReadAll(settings);
    return bytes.contains("left = 111\r\n") && bytes.contains("top = 99\r\n");
}

// Whether the process has a handler of its own for SIGTERM: the kernel shows the caught
// signals in the process's status.
bool CatchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
    }
    return false;
}

}  // namespace

class TestApp : public QObject {
    Q_OBJECT

  private slots:
    void firstStartWritesDefaultsBeforeWindowShows();
    void closingWindowEndsLoopAndSavesOnceAtExit();
    void storeNotReadyEndsStart();
    void helpKey_data();
    void helpKey();
    void terminationSignalClosesInOrder_data();
    void terminationSignalClosesInOrder();
    void terminationStormEndsInOrder();
    void terminationWhileTheLogHangs_data();
    void terminationWhileTheLogHangs();
    void terminationSignalWhileModalIsOpen_data();
    void terminationSignalWhileModalIsOpen();
    void sessionEndClosesInOrder_data();
    void sessionEndClosesInOrder();
    void failedSaveAtEnd_data();
    void failedSaveAtEnd();
    void signalWhileFinalWarningShows();
    void answersWithoutWindow_data();
    void answersWithoutWindow();
    void versionIsTheDialogsRelease();
};

void TestApp::firstStartWritesDefaultsBeforeWindowShows() {
    StartFolder folder;
    ShowWatcher watcher(folder.Settings());
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    QVERIFY(app->m_setting);
    CQuorvelDlg* window = app->m_pMainWnd;
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(watcher.shown);
    QVERIFY(watcher.fileWasThere);
    QTRY_COMPARE(window->frameGeometry(), QRect(0, 0, 640, 480));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QVERIFY(!window->GetMenu()->findChild<QAction*>(QStringLiteral("topmostCommand"))->isChecked());
    window->close();
    QVERIFY(RunUntilEnd());
    QCOMPARE(app->ExitInstance(), 0);
    QVERIFY(!app->m_setting);
}

void TestApp::closingWindowEndsLoopAndSavesOnceAtExit() {
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    const QByteArray defaults = ReadAll(folder.Settings());
    QVERIFY(defaults.contains("left = 0\r\n"));
    MoveMainWindow();
    QTimer::singleShot(0, app->m_pMainWnd, &QWidget::close);
    QVERIFY(RunUntilEnd());
    // The loop ended because the window is gone; the file is untouched until the final save.
    QVERIFY(!app->m_pMainWnd);
    QCOMPARE(ReadAll(folder.Settings()), defaults);
    QCOMPARE(app->ExitInstance(), 0);
    QVERIFY(SavedMovedWindow(folder.Settings()));
}

void TestApp::storeNotReadyEndsStart() {
    const QString previous = QDir::currentPath();
    QString removed;
    {
        QTemporaryDir dir;
        removed = dir.path();
        QDir::setCurrent(removed);
    }
    QVERIFY(!QFile::exists(removed));
    CQuorvelApp* app = CQuorvelApp::Instance();
    bool started = true;
    {
        BoxCatcher catcher;
        started = app->InitInstance();
        QCOMPARE(catcher.boxes.size(), 2);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("起動ディレクトリ読み出し失敗"));
        QCOMPARE(catcher.boxes[0].caption, kCaption);
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(catcher.boxes[1].text, QStringLiteral("設定クラス生成失敗"));
        QCOMPARE(catcher.boxes[1].caption, QStringLiteral("エラー"));
        QCOMPARE(catcher.boxes[1].icon, QMessageBox::Warning);
        QVERIFY(!catcher.boxes[1].hasOwner);
    }
    QVERIFY(!started);
    QVERIFY(!app->m_pMainWnd);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY(!qobject_cast<CQuorvelDlg*>(widget));
    }
    QCOMPARE(app->ExitInstance(), 0);
    QVERIFY(!app->m_setting);
    QDir::setCurrent(previous);
}

void TestApp::helpKey_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("help");
    QTest::newRow("main window") << QStringLiteral("mainWindow") << int(Qt::NoModifier) << true;
    QTest::newRow("main window, Shift")
        << QStringLiteral("mainWindow") << int(Qt::ShiftModifier) << false;
    QTest::newRow("main window, Ctrl")
        << QStringLiteral("mainWindow") << int(Qt::ControlModifier) << false;
    QTest::newRow("main window, Alt")
        << QStringLiteral("mainWindow") << int(Qt::AltModifier) << false;
    QTest::newRow("main window, keypad")
        << QStringLiteral("mainWindow") << int(Qt::KeypadModifier) << true;
    QTest::newRow("settings dialog")
        << QStringLiteral("settingsDialog") << int(Qt::NoModifier) << true;
    QTest::newRow("settings dialog, Ctrl")
        << QStringLiteral("settingsDialog") << int(Qt::ControlModifier) << false;
    QTest::newRow("version dialog")
        << QStringLiteral("versionDialog") << int(Qt::NoModifier) << true;
    QTest::newRow("version dialog, Shift")
        << QStringLiteral("versionDialog") << int(Qt::ShiftModifier) << false;
}

void TestApp::helpKey() {
    QFETCH(QString, window);
    QFETCH(int, modifiers);
    QFETCH(bool, help);
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    CQuorvelDlg* main = app->m_pMainWnd;
    QVERIFY(QTest::qWaitForWindowExposed(main));
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("settingsDialog")) {
        dialog = std::make_unique<CColorDlg>(*app->m_setting, main);
    } else if (window == QLatin1String("versionDialog")) {
        dialog = std::make_unique<CVersionDlg>(main);
    }
    QWidget* target = ViewOf(main);
    if (dialog) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        target = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
    }
    {
        BoxCatcher catcher;
        QTest::keyClick(target, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(catcher.boxes.size(), help ? 1 : 0);
        if (help) {
            QCOMPARE(catcher.boxes[0].text, kHelpText);
            QCOMPARE(catcher.boxes[0].caption, kCaption);
            QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        }
    }
    dialog.reset();
    main->close();
    QVERIFY(RunUntilEnd());
    app->ExitInstance();
}

void TestApp::terminationSignalClosesInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestApp::terminationSignalClosesInOrder() {
    QFETCH(int, signal);
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    MoveMainWindow();
    QTimer::singleShot(0, [signal] { raise(signal); });
    QVERIFY(RunUntilEnd());
    QVERIFY(!app->m_pMainWnd);
    app->ExitInstance();
    QVERIFY(SavedMovedWindow(folder.Settings()));
    // A late one, while the program ends, can no longer kill it; nor does it end the next run.
    raise(signal);
    QVERIFY(app->InitInstance());
    QVERIFY(RunUntilDescriptorsLookedAt());
    QVERIFY(!desktop::NobodyWatching());
    QVERIFY(app->m_pMainWnd);
    QTimer::singleShot(0, app->m_pMainWnd, &QWidget::close);
    QVERIFY(RunUntilEnd());
    app->ExitInstance();
}

void TestApp::terminationWhileTheLogHangs_data() {
    QTest::addColumn<bool>("open");  // the open hangs, not a read of the followed log
    QTest::newRow("a read") << false;
    QTest::newRow("the open") << true;
}

// A read of the followed log, or the open of a log, that does not return holds neither the
// window nor the end: the settings are saved and the window is gone at once; the thread goes
// once the file system fails.
void TestApp::terminationWhileTheLogHangs() {
    QFETCH(bool, open);
    StartFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("mount")));
    HungFile hung(
        QFile::encodeName(QDir::current().filePath(QStringLiteral("mount"))).toStdString(),
        HungFile::Replies::Answer);
    if (!hung.Mounted()) QSKIP("cannot mount a FUSE file system here");
    hung.SetContent("line 1\n");
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    MoveMainWindow();
    CQuorvelDlg* window = app->m_pMainWnd;
    const char* const hungThread =
        open ? BackgroundTailScan::kOpenThreadName : FollowerThread::kThreadName;
    if (open) {
        hung.SetOpens(HungFile::Replies::Hang);
        window->OpenLogAt(hung.Path());
        QTRY_COMPARE(hung.OpenCount(), 1);
    } else {
        window->OpenLogAt(hung.Path());
        QTRY_COMPARE(ViewOf(window)->LineText(0), QStringLiteral("[00001] line 1"));
        hung.SetReads(HungFile::Replies::Hang);
        hung.SetContent("line 1\nline 2\n");
        const int readsBefore = hung.ReadCount();
        QTRY_VERIFY(hung.ReadCount() > readsBefore);
    }
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    QElapsedTimer ending;
    ending.start();
    QVERIFY(RunUntilEnd());
    QVERIFY(!app->m_pMainWnd);
    app->ExitInstance();
    qInfo("ended %lld ms after SIGTERM", ending.elapsed());
    QVERIFY(SavedMovedWindow(folder.Settings()));
    QCOMPARE(ThreadCount(hungThread), 1);
    hung.SetReads(HungFile::Replies::Fail);
    hung.SetOpens(HungFile::Replies::Fail);
    QTRY_COMPARE(ThreadCount(hungThread), 0);
}

void TestApp::terminationStormEndsInOrder() {
    // The real program in a process of its own, run after run. A burst of ten signals ends it;
    // then one more comes every millisecond until it has ended, so that every moment of its
    // end, the save and the last steps after it, meets one whatever the speed of the machine.
    constexpr int kRuns = 10;
    constexpr int kMostSignals = 20000;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("Quorvel.ini"));
        // A complete file with a key the program does not keep, which the save at the end drops.
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[SCREEN]\r\nleft = 0\r\nright = 640\r\ntop = 0\r\nbottom = 480\r\nstale = 1\r\n");
        file.close();
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUORVEL_BINARY), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(program.processId()), 30000);
        constexpr int kBurst = 10;
        int sent = 0;
        while (sent < kBurst && ::kill(pid_t(program.processId()), SIGTERM) == 0) {
            ++sent;
        }
        while (sent < kMostSignals && ::kill(pid_t(program.processId()), SIGTERM) == 0) {
            ++sent;
            if (program.waitForFinished(1)) {
                break;
            }
        }
        QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(30000));
        QVERIFY2(
            program.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("run %1 was killed after %2 signals").arg(run).arg(sent)));
        QCOMPARE(program.exitCode(), 0);
        const QByteArray saved = ReadAll(settings);
        QVERIFY2(saved.contains("[SCREEN]\r\n") && !saved.contains("stale"), saved.constData());
    }
}

void TestApp::terminationSignalWhileModalIsOpen_data() {
    QTest::addColumn<bool>("ownDialog");
    // The open dialog waits in a loop nested in a handler of the main window.
    QTest::newRow("open dialog of the main window") << true;
    // A box without owner: hiding the main window would not take it along.
    QTest::newRow("box without owner") << false;
}

void TestApp::terminationSignalWhileModalIsOpen() {
    QFETCH(bool, ownDialog);
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    MoveMainWindow();
    bool raised = false;
    // Leaves the modal window open and asks the program to end instead.
    ModalWatcher watcher([&raised](QWidget*) {
        if (!raised) {
            raised = true;
            raise(SIGTERM);
        }
    });
    QTimer::singleShot(0, [app, ownDialog] {
        if (ownDialog) {
            app->m_pMainWnd->findChild<QAction*>(QStringLiteral("openLogCommand"))->trigger();
        } else {
            desktop::ShowPlainMessage(QStringLiteral("open"), QStringLiteral("caption"));
        }
    });
    QVERIFY(RunUntilEnd());
    QVERIFY(raised);
    QVERIFY(!QApplication::activeModalWidget());
    app->ExitInstance();
    QVERIFY(!app->m_pMainWnd);
    QVERIFY(SavedMovedWindow(folder.Settings()));
}

void TestApp::sessionEndClosesInOrder_data() {
    QTest::addColumn<bool>("quitEvent");
    // The session manager's last word reaches the program as a Quit event.
    QTest::newRow("Quit event") << true;
    QTest::newRow("event loop ended by other means") << false;
}

void TestApp::sessionEndClosesInOrder() {
    QFETCH(bool, quitEvent);
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    MoveMainWindow();
    if (quitEvent) {
        QTimer::singleShot(0, app, [app] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(app, &quit);
        });
    } else {
        QTimer::singleShot(0, app, &QCoreApplication::quit);
    }
    QVERIFY(RunUntilEnd());
    app->ExitInstance();
    QVERIFY(!app->m_pMainWnd);
    QVERIFY(SavedMovedWindow(folder.Settings()));
}

void TestApp::failedSaveAtEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("watched");  // the end was asked for in the window
    QTest::newRow("closed from the title bar") << "close" << true;
    QTest::newRow("SIGTERM") << "SIGTERM" << false;
    QTest::newRow("SIGHUP") << "SIGHUP" << false;
    QTest::newRow("end of the session") << "session" << false;
}

void TestApp::failedSaveAtEnd() {
    QFETCH(QString, end);
    QFETCH(bool, watched);
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    const QByteArray defaults = ReadAll(folder.Settings());
    MoveMainWindow();
    QTimer::singleShot(0, app, [app, end] {
        if (end == "close") {
            app->m_pMainWnd->close();
        } else if (end == "session") {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(app, &quit);
        } else {
            raise(end == "SIGTERM" ? SIGTERM : SIGHUP);
        }
    });
    QVERIFY(RunUntilEnd());
    BoxCatcher catcher;
    StandardErrorCapture capture;
    {
        // No file may grow: the save fails as on a full disk.
        FileSizeLimit full(0);
        QCOMPARE(app->ExitInstance(), 0);
    }
    const QByteArray reported = capture.Stop();
    // No file may grow, so the write failed with EFBIG: the warning's line, then the file and
    // the reason on a line of their own, in the box and on standard error alike.
    const QString warning = QStringLiteral("設定ファイルが作成できませんでした\n") +
                            QDir::current().filePath(QStringLiteral("Quorvel.ini")) + ": " +
                            QString::fromLocal8Bit(std::strerror(EFBIG));
    QCOMPARE(catcher.boxes.size(), watched ? 1 : 0);
    if (watched) {
        QCOMPARE(catcher.boxes[0].text, warning);
        QCOMPARE(catcher.boxes[0].caption, QStringLiteral("警告"));
    }
    QCOMPARE(QString::fromLocal8Bit(reported), QStringLiteral("警告: ") + warning + u'\n');
    QCOMPARE(ReadAll(folder.Settings()), defaults);
    QCOMPARE(QDir(QFileInfo(folder.Settings()).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Quorvel.ini"});
}

void TestApp::signalWhileFinalWarningShows() {
    StartFolder folder;
    CQuorvelApp* app = CQuorvelApp::Instance();
    QVERIFY(app->InitInstance());
    QTimer::singleShot(0, app->m_pMainWnd, &QWidget::close);
    QVERIFY(RunUntilEnd());
    bool raised = false;
    int pollsAfter = 0;
    constexpr int kPatience = 400;  // polls of 5 ms
    // Leaves the warning open and sends SIGTERM; closes it only when it waits on regardless.
    ModalWatcher watcher([&](QWidget* modal) {
        if (!raised) {
            raised = true;
            raise(SIGTERM);
        } else if (++pollsAfter > kPatience) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        }
    });
    {
        FileSizeLimit full(0);
        QCOMPARE(app->ExitInstance(), 0);
    }
    QVERIFY(raised);
    QVERIFY2(pollsAfter <= kPatience, "the warning waited on after SIGTERM");
    QVERIFY(!app->m_setting);
}

void TestApp::answersWithoutWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");  // LC_ALL
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // the start of standard output, in the locale's bytes
    QTest::addColumn<QString>("err");   // all of standard error
    QTest::addColumn<bool>("display");  // false: no display of any kind to connect to
    const QString usage = QStringLiteral("Usage: quorvel [OPTION]... [FILE]\n");
    const QString usageJa = QStringLiteral("使い方: quorvel [オプション]... [ファイル]\n");
    const QString version = QStringLiteral("Quorvel " QUORVEL_VERSION "\n");
    const auto unknown = [](const QString& option) {
        return "quorvel: unknown option '" + option +
               "'\nTry 'quorvel --help' for more information.\n";
    };
    QTest::newRow("--help") << QStringList{"--help"} << "C.UTF-8" << 0 << usage << "" << true;
    QTest::newRow("-h") << QStringList{"-h"} << "C.UTF-8" << 0 << usage << "" << true;
    QTest::newRow("--help, after a file")
        << QStringList{"a.log", "--help"} << "C" << 0 << usage << "" << true;
    QTest::newRow("--help, Japanese")
        << QStringList{"--help"} << "ja_JP.UTF-8" << 0 << usageJa << "" << true;
    QTest::newRow("--help, Japanese in EUC-JP")
        << QStringList{"--help"} << "ja_JP.eucJP" << 0 << usageJa << "" << true;
    QTest::newRow("--version") << QStringList{"--version"} << "C.UTF-8" << 0 << version << ""
                               << true;
    QTest::newRow("--version, Qt's option before it")
        << QStringList{"-style", "fusion", "--version"} << "C.UTF-8" << 0 << version << "" << true;
    QTest::newRow("--version, Japanese")
        << QStringList{"--version"} << "ja_JP.UTF-8" << 0 << version << "" << true;
    QTest::newRow("--help without a display")
        << QStringList{"--help"} << "C.UTF-8" << 0 << usage << "" << false;
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << "C.UTF-8" << 0 << version << "" << false;
    QTest::newRow("unknown long option")
        << QStringList{"--follow"} << "C.UTF-8" << 2 << "" << unknown("--follow") << true;
    QTest::newRow("unknown short option")
        << QStringList{"-f"} << "C" << 2 << "" << unknown("-f") << true;
    QTest::newRow("--help with a value")
        << QStringList{"--help=all"} << "C.UTF-8" << 2 << "" << unknown("--help=all") << true;
    QTest::newRow("unknown option after a file")
        << QStringList{"a.log", "-x"} << "C.UTF-8" << 2 << "" << unknown("-x") << true;
    QTest::newRow("unknown option without a display")
        << QStringList{"--bogus"} << "C.UTF-8" << 2 << "" << unknown("--bogus") << false;
    QTest::newRow("unknown option after a file, without a display")
        << QStringList{"a.log", "-x"} << "C" << 2 << "" << unknown("-x") << false;
    QTest::newRow("unknown option behind Qt's, which gives the display")
        << QStringList{"-platform", "offscreen", "--bogus"} << "C.UTF-8" << 2 << ""
        << unknown("--bogus") << false;
    QTest::newRow("unknown option, Japanese")
        << QStringList{"--follow"} << "ja_JP.UTF-8" << 2 << ""
        << QStringLiteral(
               "quorvel: 解釈できないオプションです: '--follow'\n"
               "使い方は 'quorvel --help' で表示されます。\n")
        << true;
}

void TestApp::answersWithoutWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, display);
    QTemporaryDir folder;
    // Without a runtime folder of its own Qt would remark on that on standard error.
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.remove(QStringLiteral("LANGUAGE"));
    if (!display) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(QString::fromLatin1(name));
        }
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(QUORVEL_BINARY), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const text::CodePage codePage(locale.endsWith(QLatin1String("eucJP")) ? "EUC-JP" : "UTF-8");
    const QByteArray output = program.readAllStandardOutput();
    QVERIFY2(output.startsWith(codePage.FromUnicode(out)) && out.isEmpty() == output.isEmpty(),
             output.constData());
    QCOMPARE(program.readAllStandardError(), codePage.FromUnicode(err));
    // Neither were the settings loaded nor a window made: no settings file was written.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestApp::versionIsTheDialogsRelease() {
    // --version prints the project's version; the version dialog's banner names its release.
    const QString release = QStringLiteral(QUORVEL_VERSION).section(u'.', 0, 2);
    const QString banner = QString::fromUtf8(kVersionText.data(), kVersionText.size());
    QVERIFY2(banner.startsWith(QStringLiteral(" --- Quorvel  ver") + release + u' '),
             qPrintable(release));
}

QUORVEL_TEST_MAIN(TestApp)
#include "test_app.moc"
