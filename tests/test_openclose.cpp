// Opening and closing logs: the open dialog, drops, the command line, what a failed open says,
// CloseLog and the exit command.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "desktop/currentdir.h"
#include "desktop/messagebox.h"
#include "logview/LogView.h"
#include "support/modal.h"
#include "support/stderrcapture.h"
#include "support/testmain.h"
#include "support/unprivileged.h"
#include "support/windowfixture.h"
#include "text/codepage.h"
#include "ui/CQuorvelDlg.h"

namespace {

// Brings logs into the window by drop, open dialog or direct call, and takes them out again by
// closing the log or exiting. Drop sends Qt's drag events, Follow opens a path and waits for its
// tail, and OpenDialogHandler answers the file dialog while the tested command is still running.
// Handlers and box catchers are therefore set up before the command, and their records are read
// after it. The tests keep the path, the open state and the title apart, because closing a log
// keeps its path while a failed open empties it.
const QString kCaption = QStringLiteral("test_openclose");

// Drops the items on the window as a file manager would and lets the window handle them.
void Drop(CQuorvelDlg* window, const QList<QUrl>& urls) {
    // The events hold a pointer to this object and do not own it, so it must outlive both.
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(window->width() / 2, window->height() / 2);
    // The enter event comes first, as in a real drag: the window decides there whether it wants
    // the data at all.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
    // The window may answer the drop first and open the file later from the event loop. Running
    // the pending events lets that work finish before the caller looks at the result.
    QCoreApplication::processEvents();
}

// Follows path in the window as a successful open does, once its tail is found.
bool Follow(CQuorvelDlg* window, const QString& path) {
    window->OpenLogAt(QFile::encodeName(path).toStdString());
    return WaitForTail(window);
}

void SetStartDir(WindowFixture& fixture, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    SETTINGS_DATA setting = fixture.Setting();
    std::memset(setting.szStartDir, 0, sizeof setting.szStartDir);
    std::memcpy(setting.szStartDir, bytes.constData(), bytes.size());
    fixture.TakeSettings(setting);
}

// The system's words for error, as the program gives them: in the locale's language.
QByteArray Reason(int error) { return QByteArray(std::strerror(error)); }

// What the window says, under heading, when it does not follow the log it shows as path: the
// box's text.
QString NotFollowedText(const QString& heading, const QString& path, int error) {
    return heading + u'\n' + path + QStringLiteral(": ") +
           text::CodePage::User().ToUnicode(Reason(error).toStdString());
}

// What the window says when it cannot open the log it shows as path.
QString OpenErrorText(const QString& path, int error) {
    return NotFollowedText(QStringLiteral("LogFile Open Error"), path, error);
}

// The soft limit of the processes and threads the user may have, for as long as it lives; the
// earlier limit comes back at its end. Binds a user other than root only.
class ThreadLimit {
  public:
    explicit ThreadLimit(rlim_t limit) {
        m_set = ::getrlimit(RLIMIT_NPROC, &m_before) == 0;
        rlimit lowered = m_before;
        lowered.rlim_cur = limit;
        m_set = m_set && ::setrlimit(RLIMIT_NPROC, &lowered) == 0;
    }
    ~ThreadLimit() {
        if (m_set) ::setrlimit(RLIMIT_NPROC, &m_before);
    }
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;
    bool Set() const { return m_set; }

  private:
    rlimit m_before{};
    bool m_set = false;
};

// Writes bytes to the file name in the folder open at folder, as a relative name however long
// the folder's own path is; true when all were written.
bool WriteAt(int folder, const char* name, const QByteArray& bytes, int flags = O_TRUNC) {
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (file < 0) {
        return false;
    }
    const bool written = ::write(file, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(file) == 0 && written;
}

// Handles the open dialog the window shows: checks what it shows, then picks choice or
// cancels when choice is empty.
struct OpenDialogHandler {
    QString choice;
    // Counts file dialogs only, so 0 means that the window showed none.
    int shown = 0;
    QString title;
    QString shownFilter;
    QStringList patterns;
    QString fileName;
    QString directory;
    bool widgetDialog = false;
    bool existingOnly = false;

    void operator()(QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            return;
        }
        ++shown;
        title = dialog->windowTitle();
        widgetDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        existingOnly = dialog->fileMode() == QFileDialog::ExistingFile;
        shownFilter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        patterns = dialog->findChild<QFileSystemModel*>()->nameFilters();
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        fileName = nameField->text();
        directory = dialog->directory().absolutePath();
        if (choice.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the name field, as a user does: the dialog leaves a field that has
            // the focus alone when a file is selected for it.
            nameField->setText(choice);
            static_cast<QDialog*>(dialog)->accept();
        }
    }
};

}  // namespace

class TestOpenClose : public QObject {
    Q_OBJECT

  private slots:
    void dropFollowsOneLogFile_data();
    void dropFollowsOneLogFile();
    void dragOfOtherDataIsRefused();
    void dropIsTakenAsCopyOrLinkNeverMove_data();
    void dropIsTakenAsCopyOrLinkNeverMove();
    void openWhileFollowingIsRefused();
    void openDialogChoosesLog();
    void openDialogStartsWithLastPath();
    void cancelledOpenDialogOpensNothing();
    void startDirectoryThatCannotBeEnteredIsReported();
    void openErrorSaysWhy_data();
    void openErrorSaysWhy();
    void threadThatCannotStartIsSaid();
    void relativeNameInALongStartFolder_data();
    void relativeNameInALongStartFolder();
    void closeLogResetsWindow_data();
    void closeLogResetsWindow();
    void exitClosesLogAndWindow();
};

void TestOpenClose::dropFollowsOneLogFile_data() {
    QTest::addColumn<QStringList>("items");  // paths in the folder, or whole URLs
    QTest::addColumn<QString>("message");    // empty: accepted without a word
    QTest::addColumn<int>("error");          // why the open failed, for "LogFile Open Error"
    QTest::addColumn<bool>("opens");
    const QString oneOnly = QStringLiteral("オープン出来るファイルは１つだけです");
    const QString extension = QStringLiteral("オープン出来るファイルは .txt .log ファイルだけです");
    const QString openError = QStringLiteral("LogFile Open Error");
    QTest::newRow("dotted name") << QStringList{"logs/app.2003.log"} << QString() << 0 << true;
    QTest::newRow("dotted folder") << QStringList{"my.logs/app.log"} << QString() << 0 << true;
    QTest::newRow("text file") << QStringList{"logs/notes.txt"} << QString() << 0 << true;
    QTest::newRow("extension in capitals")
        << QStringList{"logs/APP.LOG"} << extension << 0 << false;
    QTest::newRow("capital T") << QStringList{"logs/notes.Txt"} << extension << 0 << false;
    QTest::newRow("log not at the end")
        << QStringList{"logs/app.log.bak"} << extension << 0 << false;
    QTest::newRow("no extension") << QStringList{"logs/README"} << extension << 0 << false;
    QTest::newRow("two logs") << QStringList{"logs/app.2003.log", "my.logs/app.log"} << oneOnly << 0
                              << false;
    QTest::newRow("not a local file")
        << QStringList{"http://localhost/app.log"} << extension << 0 << false;
    QTest::newRow("folder named x.log") << QStringList{"x.log"} << openError << EISDIR << false;
    QTest::newRow("missing file") << QStringList{"logs/gone.log"} << openError << ENOENT << false;
}

void TestOpenClose::dropFollowsOneLogFile() {
    QFETCH(QStringList, items);
    QFETCH(QString, message);
    QFETCH(int, error);
    QFETCH(bool, opens);
    WindowFixture fixture;
    for (const char* name : {"logs/app.2003.log", "my.logs/app.log", "logs/notes.txt",
                             "logs/APP.LOG", "logs/notes.Txt", "logs/app.log.bak", "logs/README"}) {
        QVERIFY(!fixture.WriteFile(QString::fromUtf8(name), "new 1\nnew 2\n").isEmpty());
    }
    QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("x.log"))));
    const QString current = fixture.WriteFile(QStringLiteral("current.log"), "old 1\nold 2\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QVERIFY(Follow(window, current));
    QTRY_COMPARE(ViewOf(window)->Text(), QStringLiteral("[00001] old 1\n[00002] old 2\n"));
    const QString shownBefore = ViewOf(window)->Text();

    QList<QUrl> urls;
    for (const QString& item : items) {
        urls << (item.contains(QLatin1Char(':')) ? QUrl(item)
                                                 : QUrl::fromLocalFile(fixture.Path(item)));
    }
    BoxCatcher catcher;
    Drop(window, urls);
    // A refusal is said at once; an open is answered by the worker that opens.
    if (opens) {
        QVERIFY(WaitForTail(window));
    } else if (error) {
        QTRY_COMPARE(catcher.boxes.size(), 1);
    }

    QCOMPARE(catcher.boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(catcher.boxes[0].text,
                 error ? OpenErrorText(fixture.Path(items.first()), error) : message);
        QCOMPARE(catcher.boxes[0].caption, kCaption);
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(catcher.boxes[0].hasOwner);
    }
    const bool passedTest = message.isEmpty() || error != 0;
    if (opens) {
        // The old log was closed without a question and the new one followed from line 1.
        const QString path = fixture.Path(items.first());
        QCOMPARE(QString::fromStdString(window->LogPath()), path);
        QVERIFY(window->LogOpen());
        QCOMPARE(window->windowTitle(), path);
        QTRY_COMPARE(ViewOf(window)->Text(), QStringLiteral("[00001] new 1\n[00002] new 2\n"));
    } else if (passedTest) {
        // The old log is closed; the new path failed to open: No log.
        QVERIFY(!window->LogOpen());
        QVERIFY(window->LogPath().empty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!window->FollowerRunning());
        QVERIFY(ViewOf(window)->Text().isEmpty());
    } else {
        // Refused: the followed log goes on as before.
        QCOMPARE(QString::fromStdString(window->LogPath()), current);
        QVERIFY(window->LogOpen());
        QCOMPARE(window->windowTitle(), current);
        QCOMPARE(ViewOf(window)->Text(), shownBefore);
        QVERIFY(
            !fixture.WriteFile(QStringLiteral("current.log"), "old 1\nold 2\nold 3\n").isEmpty());
        QTRY_COMPARE(ViewOf(window)->Text(), shownBefore + QStringLiteral("[00003] old 3\n"));
    }
}

void TestOpenClose::dragOfOtherDataIsRefused() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QMimeData mime;
    // Text that looks like a path is still plain text: the data holds no list of URLs, so the
    // window must not take it.
    mime.setText(QStringLiteral("/tmp/app.log"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so an accepted event could only be the window's doing.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(!enter.isAccepted());
}

// The rows show the order of choice: copy if it is offered, otherwise link. A move is not taken
// even when it is the only offer, and then the drop is refused.
void TestOpenClose::dropIsTakenAsCopyOrLinkNeverMove_data() {
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("taken");  // IgnoreAction: the drop is refused
    QTest::newRow("copy or move, move proposed")
        << Qt::DropActions(Qt::CopyAction | Qt::MoveAction) << Qt::CopyAction;
    QTest::newRow("every action") << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                                  << Qt::CopyAction;
    QTest::newRow("link or move") << (Qt::LinkAction | Qt::MoveAction) << Qt::LinkAction;
    QTest::newRow("link only") << Qt::DropActions(Qt::LinkAction) << Qt::LinkAction;
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
}

// What the window answers the source is what a file manager acts on: a move would delete the
// log the window has just opened.
void TestOpenClose::dropIsTakenAsCopyOrLinkNeverMove() {
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "one\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(log)});
    const QPoint at(window->width() / 2, window->height() / 2);
    // Shift asks for a move, as a user may while dragging.
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    // The move event starts from the window's answer to the enter event, as it does during a real
    // drag.
    move.setDropAction(enter.dropAction());
    move.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    // The drop gets no such help: the window has to accept it and choose the action anew.
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents();

    const bool refused = taken == Qt::IgnoreAction;
    QCOMPARE(enter.isAccepted(), !refused);
    QCOMPARE(move.isAccepted(), !refused);
    QCOMPARE(drop.isAccepted(), !refused);
    // The action left in a refused event has no meaning for the source, so it is compared for
    // accepted ones only.
    if (!refused) {
        QCOMPARE(enter.dropAction(), taken);
        QCOMPARE(move.dropAction(), taken);
        QCOMPARE(drop.dropAction(), taken);
    }
    // No log was opened earlier, so the path is empty exactly when the drop was refused.
    QCOMPARE(window->LogPath().empty(), refused);
    QVERIFY(QFile::exists(log));
}

void TestOpenClose::openWhileFollowingIsRefused() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "one\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QVERIFY(Follow(window, log));
    OpenDialogHandler handler;
    ModalWatcher dialogs(std::ref(handler));
    BoxCatcher catcher;
    Command(window, "openLogCommand")->trigger();
    QCOMPARE(handler.shown, 0);
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QStringLiteral("すでにログファイルを開いています"));
    QCOMPARE(catcher.boxes[0].caption, kCaption);
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(catcher.boxes[0].hasOwner);
    QVERIFY(window->LogOpen());
    QCOMPARE(window->windowTitle(), log);
}

void TestOpenClose::openDialogChoosesLog() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("logs/app.log"), "a\nb\nc\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    // The dialog may leave the process in the chosen folder; the window goes back.
    QDir::setCurrent(fixture.Path(QStringLiteral("logs")));
    OpenDialogHandler handler;
    handler.choice = log;
    ModalWatcher dialogs(std::ref(handler));
    BoxCatcher catcher;
    Command(window, "openLogCommand")->trigger();
    QCOMPARE(handler.shown, 1);
    QCOMPARE(handler.title, QStringLiteral("tailするログファイル名を指定"));
    QVERIFY(handler.widgetDialog);
    QVERIFY(handler.existingOnly);
    QCOMPARE(handler.shownFilter, QStringLiteral("ログファイル(*.txt, *.log)"));
    QCOMPARE(handler.patterns, (QStringList{"*.txt", "*.log"}));
    QVERIFY(handler.fileName.isEmpty());
    QCOMPARE(catcher.boxes.size(), 0);
    QCOMPARE(QString::fromStdString(window->LogPath()), log);
    QVERIFY(window->LogOpen());
    QCOMPARE(window->windowTitle(), log);
    QCOMPARE(QDir::currentPath(), QDir(fixture.Path(QString())).absolutePath());
}

void TestOpenClose::openDialogStartsWithLastPath() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("logs/app.log"), "a\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QVERIFY(Follow(window, log));
    Command(window, "closeLogCommand")->trigger();
    QCOMPARE(QString::fromStdString(window->LogPath()), log);
    OpenDialogHandler handler;
    ModalWatcher dialogs(std::ref(handler));
    window->OnFileOpen();
    QCOMPARE(handler.shown, 1);
    QCOMPARE(handler.fileName, QStringLiteral("app.log"));
    QCOMPARE(handler.directory, fixture.Path(QStringLiteral("logs")));
}

void TestOpenClose::cancelledOpenDialogOpensNothing() {
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QDir::setCurrent(QDir::tempPath());
    OpenDialogHandler handler;
    ModalWatcher dialogs(std::ref(handler));
    BoxCatcher catcher;
    window->OnFileOpen();
    QCOMPARE(handler.shown, 1);
    QCOMPARE(catcher.boxes.size(), 0);
    QVERIFY(!window->LogOpen());
    QVERIFY(!window->FollowerRunning());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(QDir::currentPath(), QDir(fixture.Path(QString())).absolutePath());
}

void TestOpenClose::startDirectoryThatCannotBeEnteredIsReported() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "a\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    SetStartDir(fixture, fixture.Path(QStringLiteral("removed")));
    OpenDialogHandler handler;
    handler.choice = log;
    ModalWatcher dialogs(std::ref(handler));
    BoxCatcher catcher;
    window->OnFileOpen();
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, QStringLiteral("カレントディレクトリ再設定失敗"));
    QCOMPARE(catcher.boxes[0].caption, kCaption);
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(catcher.boxes[0].hasOwner);
    // The chosen log is still followed.
    QVERIFY(window->LogOpen());
    QCOMPARE(window->windowTitle(), log);
}

void TestOpenClose::openErrorSaysWhy_data() {
    QTest::addColumn<QString>("kind");  // what stands at the name in the start folder
    QTest::addColumn<QString>("name");  // as the command line names it
    QTest::addColumn<int>("error");     // the reason given, an errno value
    QTest::newRow("missing file") << QString("nothing") << QString("gone.log") << ENOENT;
    QTest::newRow("a file on the way") << QString("file") << QString("file.log/app.log") << ENOTDIR;
    QTest::newRow("folder") << QString("folder") << QString("folder.log") << EISDIR;
    QTest::newRow("fifo") << QString("fifo") << QString("fifo.log") << ESPIPE;
    QTest::newRow("socket") << QString("socket") << QString("socket.log") << ENXIO;
    QTest::newRow("device") << QString("device") << QString("/dev/null") << ESPIPE;
    QTest::newRow("no read permission") << QString("unreadable") << QString("secret.log") << EACCES;
}

// However the open is asked for, it ends in OpenLog: the command line stands for them all here.
void TestOpenClose::openErrorSaysWhy() {
    QFETCH(QString, name);
    QFETCH(int, error);
    const auto body = [name, error](const QString& folder) {
        WindowFixture fixture;
        CQuorvelDlg* window = fixture.Open();
        QVERIFY(window);
        SetStartDir(fixture, folder);
        const int start = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY);
        QVERIFY(start >= 0);
        window->setWindowTitle(QStringLiteral("before"));
        const QString shown = name.startsWith(u'/') ? name : folder + u'/' + name;
        BoxCatcher catcher;
        StandardErrorCapture capture;
        window->OnCommandLine({QFile::encodeName(name).toStdString()}, start);
        // While the open waits, the title shows the path, as it does once the log is open.
        QCOMPARE(window->windowTitle(), shown);
        QTRY_COMPARE(catcher.boxes.size(), 1);
        const QByteArray said = capture.Stop();
        ::close(start);
        QCOMPARE(catcher.boxes[0].text, OpenErrorText(shown, error));
        QCOMPARE(catcher.boxes[0].caption, desktop::ApplicationName());
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(catcher.boxes[0].hasOwner);
        QCOMPARE(said, QFile::encodeName(shown) + ": " + Reason(error) + '\n');
        QVERIFY(window->LogPath().empty());
        QVERIFY(!window->LogOpen());
        QVERIFY(!window->FollowerRunning());
        QCOMPARE(window->windowTitle(), QStringLiteral("before"));
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    int socketDescriptor = -1;
    if (kind == "file") {
        QFile file(dir.filePath(QStringLiteral("file.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == "socket") {
        socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(encoded.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, encoded.constData(), encoded.size());
        QCOMPARE(::bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address),
                 0);
    }
    if (kind == "unreadable") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("secret\n") == 7);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        // The folder is open to the user without the powers that pass file permissions.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        unprivileged::Run(QTest::currentTestFunction() + QByteArray(":") + QTest::currentDataTag(),
                          dir.path(), body);
    } else {
        body(dir.path());
    }
    if (socketDescriptor >= 0) {
        ::close(socketDescriptor);
    }
}

// A thread that cannot be started for the log (the user may start no more) is said, with the
// log's path and the system's reason, also on standard error, and the log is not shown as
// followed; once threads can be started again, the log opens as ever.
void TestOpenClose::threadThatCannotStartIsSaid() {
    const auto body = [](const QString& folder) {
        WindowFixture fixture;
        CQuorvelDlg* window = fixture.Open();
        QVERIFY(window);
        const QString log = folder + QStringLiteral("/app.log");
        QVERIFY(WriteAt(AT_FDCWD, QFile::encodeName(log).constData(), "one\n"));
        BoxCatcher catcher;
        StandardErrorCapture capture;
        {
            const ThreadLimit none(0);
            QVERIFY(none.Set());
            window->OpenLogAt(QFile::encodeName(log).toStdString());
            QCOMPARE(window->windowTitle(), log);
            QTRY_COMPARE(catcher.boxes.size(), 1);
        }
        QCOMPARE(capture.Stop(), QFile::encodeName(log) + ": " + Reason(EAGAIN) + '\n');
        QCOMPARE(catcher.boxes[0].text,
                 NotFollowedText(QStringLiteral("ログを追うスレッドを開始できませんでした"), log,
                                 EAGAIN));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(catcher.boxes[0].hasOwner);
        QVERIFY(!window->LogOpen());
        QVERIFY(!window->FollowerRunning());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        QCOMPARE(QString::fromStdString(window->LogPath()), log);

        window->OpenLog();
        QVERIFY(WaitForTail(window));
        QTRY_COMPARE(ViewOf(window)->Text(), QStringLiteral("[00001] one\n"));
        QCOMPARE(catcher.boxes.size(), 1);
    };
    if (unprivileged::InChild()) {
        body(unprivileged::ChildFolder());
        return;
    }
    // Root may start threads beyond any limit: the body runs as another user, in a folder it
    // may write.
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther));
    unprivileged::Run(QTest::currentTestFunction(), dir.path(), body);
}

void TestOpenClose::relativeNameInALongStartFolder_data() {
    QTest::addColumn<bool>("renamed");  // the rotation: renamed away, or copied and cut
    QTest::newRow("renamed away") << true;
    QTest::newRow("copied and cut") << false;
}

// A start folder whose path is nearly as long as a path may be: joined to it, "app.log" would be
// too long for the system, but a name relative to the folder is only as long as itself. The log
// is opened, followed and found again after a rotation by its name in that folder alone.
void TestOpenClose::relativeNameInALongStartFolder() {
    QFETCH(bool, renamed);
    WindowFixture fixture;
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    constexpr int kFolderByteCount = 4090;
    QString folder = QDir(fixture.Path(QString())).absolutePath();
    // Made a step at a time, each name at most 200 bytes.
    while (folder.size() < kFolderByteCount) {
        const QString step(std::min<qsizetype>(200, kFolderByteCount - folder.size() - 1), u'd');
        QVERIFY(QDir(folder).mkdir(step));
        folder += u'/' + step;
    }
    QCOMPARE(QFile::encodeName(folder).size(), kFolderByteCount);
    QVERIFY(QDir::setCurrent(folder));
    const int start = desktop::OpenCurrentDirectory();
    QVERIFY(start >= 0);
    QVERIFY(WriteAt(start, "app.log", "one\ntwo\n"));
    // Joined to the folder as text, the name is longer than the system takes.
    QCOMPARE(::access(QFile::encodeName(folder + QStringLiteral("/app.log")).constData(), F_OK),
             -1);
    QCOMPARE(errno, ENAMETOOLONG);
    SetStartDir(fixture, folder);
    BoxCatcher catcher;
    window->OnCommandLine({"app.log"}, start);
    QVERIFY(WaitForTail(window));
    QCOMPARE(catcher.boxes.size(), 0);
    QCOMPARE(window->windowTitle(), folder + QStringLiteral("/app.log"));
    QTRY_COMPARE(UntimedRows(DisplayLines(ViewOf(window))),
                 (QStringList{"[00001] one", "[00002] two"}));

    if (renamed) {
        QCOMPARE(::renameat(start, "app.log", start, "app.log.1"), 0);
        QVERIFY(WriteAt(start, "app.log", "new 1\n"));
    } else {
        // The copy holds a line the window had not read yet when the log was cut.
        QVERIFY(WriteAt(start, "app.log.1", "one\ntwo\nthree\n"));
        QVERIFY(WriteAt(start, "app.log", "new 1\n"));
    }
    const QStringList after =
        renamed
            ? QStringList{"—— 新しいログファイルに切り替えました", "[00001] new 1"}
            : QStringList{"[00003] three", "—— ローテーション: app.log.1 から 1 行を表示しました",
                          "—— ログが切り詰められました。1 行目から表示します", "[00001] new 1"};
    QTRY_COMPARE_WITH_TIMEOUT(UntimedRows(DisplayLines(ViewOf(window))),
                              QStringList({"[00001] one", "[00002] two"}) + after, 10000);
    window->CloseLog();
    // The files' full paths are too long for the temporary folder's clean-up.
    for (const char* name : {"app.log", "app.log.1"}) {
        QCOMPARE(::unlinkat(start, name, 0), 0);
    }
    ::close(start);
    QVERIFY(QDir::setCurrent(fixture.Path(QString())));
}

void TestOpenClose::closeLogResetsWindow_data() {
    QTest::addColumn<bool>("following");
    QTest::newRow("following a log") << true;
    QTest::newRow("no log") << false;
}

void TestOpenClose::closeLogResetsWindow() {
    QFETCH(bool, following);
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "a\nb\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    if (following) {
        QVERIFY(Follow(window, log));
        QTRY_VERIFY(!ViewOf(window)->Text().isEmpty());
    } else {
        ViewOf(window)->Append(u"left over", LogRunStyle());
        window->setWindowTitle(QStringLiteral("left over"));
    }
    BoxCatcher catcher;
    Command(window, "closeLogCommand")->trigger();
    QCOMPARE(catcher.boxes.size(), 0);
    QVERIFY(!window->LogOpen());
    QVERIFY(!window->FollowerRunning());
    QVERIFY(ViewOf(window)->Text().isEmpty());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(QString::fromStdString(window->LogPath()), following ? log : QString());
    QVERIFY(window->isVisible());
}

void TestOpenClose::exitClosesLogAndWindow() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "a\nb\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    QVERIFY(Follow(window, log));
    window->move(33, 44);
    QTRY_COMPARE(window->WindowRect().left(), 33);
    QSignalSpy destroyed(window, &QObject::destroyed);
    Command(window, "exitCommand")->trigger();
    QVERIFY(!window->LogOpen());
    QVERIFY(!window->FollowerRunning());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QVERIFY(!window->isVisible());
    const SETTINGS_DATA& stored = fixture.Setting();
    QCOMPARE(stored.nLeft, 33);
    QCOMPARE(stored.nTop, 44);
    QCOMPARE(QRect(stored.nLeft, stored.nTop, stored.nRight - stored.nLeft,
                   stored.nBottom - stored.nTop),
             window->WindowRect());
    RunDeferredDeletes();
    QCOMPARE(destroyed.size(), 1);
}

QUORVEL_TEST_MAIN(TestOpenClose)
#include "test_openclose.moc"
