// Opening and closing logs: the open dialog, drops, CloseLog and the exit command.
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstring>

#include "logview/LogView.h"
#include "settings/CSettings.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "ui/CQuorvelDlg.h"

namespace {

const QString kCaption = QStringLiteral("test_openclose");

// Drops the items on the window as a file manager would and lets the window handle them.
void Drop(CQuorvelDlg* window, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
    QCoreApplication::processEvents();
}

// Follows path in the window as a successful open does, once its tail is found.
bool Follow(CQuorvelDlg* window, const QString& path) {
    return window->OpenLogAt(QFile::encodeName(path).toStdString()) && WaitForTail(window);
}

void SetStartDir(CQuorvelDlg* window, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    SETTINGS_DATA setting = window->Setting();
    std::memset(setting.szStartDir, 0, sizeof setting.szStartDir);
    std::memcpy(setting.szStartDir, bytes.constData(), bytes.size());
    window->TakeSettings(setting);
}

// Handles the open dialog the window shows: checks what it shows, then picks choice or
// cancels when choice is empty.
struct OpenDialogHandler {
    QString choice;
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
    void closeLogResetsWindow_data();
    void closeLogResetsWindow();
    void exitClosesLogAndWindow();
};

void TestOpenClose::dropFollowsOneLogFile_data() {
    QTest::addColumn<QStringList>("items");  // paths in the folder, or whole URLs
    QTest::addColumn<QString>("message");    // empty: accepted without a word
    QTest::addColumn<bool>("opens");
    const QString oneOnly = QStringLiteral("オープン出来るファイルは１つだけです");
    const QString extension = QStringLiteral("オープン出来るファイルは .txt .log ファイルだけです");
    const QString openError = QStringLiteral("LogFile Open Error");
    QTest::newRow("dotted name") << QStringList{"logs/app.2003.log"} << QString() << true;
    QTest::newRow("dotted folder") << QStringList{"my.logs/app.log"} << QString() << true;
    QTest::newRow("text file") << QStringList{"logs/notes.txt"} << QString() << true;
    QTest::newRow("extension in capitals") << QStringList{"logs/APP.LOG"} << extension << false;
    QTest::newRow("capital T") << QStringList{"logs/notes.Txt"} << extension << false;
    QTest::newRow("log not at the end") << QStringList{"logs/app.log.bak"} << extension << false;
    QTest::newRow("no extension") << QStringList{"logs/README"} << extension << false;
    QTest::newRow("two logs") << QStringList{"logs/app.2003.log", "my.logs/app.log"} << oneOnly
                              << false;
    QTest::newRow("not a local file")
        << QStringList{"http://localhost/app.log"} << extension << false;
    QTest::newRow("folder named x.log") << QStringList{"x.log"} << openError << false;
    QTest::newRow("missing file") << QStringList{"logs/gone.log"} << openError << false;
}

void TestOpenClose::dropFollowsOneLogFile() {
    QFETCH(QStringList, items);
    QFETCH(QString, message);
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

    QCOMPARE(catcher.boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(catcher.boxes[0].text, message);
        QCOMPARE(catcher.boxes[0].caption, kCaption);
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(catcher.boxes[0].hasOwner);
    }
    const bool passedTest = message.isEmpty() || message == QStringLiteral("LogFile Open Error");
    if (opens) {
        // The old log was closed without a question and the new one followed from line 1.
        const QString path = fixture.Path(items.first());
        QCOMPARE(QString::fromStdString(window->LogPath()), path);
        QVERIFY(window->LogOpen());
        QCOMPARE(window->windowTitle(), path);
        QVERIFY(WaitForTail(window));
        QTRY_COMPARE(ViewOf(window)->Text(), QStringLiteral("[00001] new 1\n[00002] new 2\n"));
    } else if (passedTest) {
        // The old log is closed; the new path failed to open: No log.
        QVERIFY(!window->LogOpen());
        QVERIFY(window->LogPath().empty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!window->Following());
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
    mime.setText(QStringLiteral("/tmp/app.log"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(!enter.isAccepted());
}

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
    move.setDropAction(enter.dropAction());
    move.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents();

    const bool refused = taken == Qt::IgnoreAction;
    QCOMPARE(enter.isAccepted(), !refused);
    QCOMPARE(move.isAccepted(), !refused);
    QCOMPARE(drop.isAccepted(), !refused);
    if (!refused) {
        QCOMPARE(enter.dropAction(), taken);
        QCOMPARE(move.dropAction(), taken);
        QCOMPARE(drop.dropAction(), taken);
    }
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
    QVERIFY(!window->Following());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(QDir::currentPath(), QDir(fixture.Path(QString())).absolutePath());
}

void TestOpenClose::startDirectoryThatCannotBeEnteredIsReported() {
    WindowFixture fixture;
    const QString log = fixture.WriteFile(QStringLiteral("app.log"), "a\n");
    CQuorvelDlg* window = fixture.Open();
    QVERIFY(window);
    SetStartDir(window, fixture.Path(QStringLiteral("removed")));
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
    QVERIFY(!window->Following());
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
    QTRY_COMPARE(window->Setting().nLeft, 33);
    QSignalSpy destroyed(window, &QObject::destroyed);
    Command(window, "exitCommand")->trigger();
    QVERIFY(!window->LogOpen());
    QVERIFY(!window->Following());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QVERIFY(!window->isVisible());
    const SETTINGS_DATA stored = fixture.Store()->GetData();
    QCOMPARE(stored.nLeft, 33);
    QCOMPARE(stored.nTop, 44);
    QCOMPARE(std::memcmp(&stored, &window->Setting(), sizeof stored), 0);
    RunDeferredDeletes();
    QCOMPARE(destroyed.size(), 1);
}

QUORVEL_TEST_MAIN(TestOpenClose)
#include "test_openclose.moc"
