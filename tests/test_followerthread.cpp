// The follower on its thread, as the window drives it: lines from a writer process that is
// faster than a tick, a large tail, and opening, closing, dropping, clearing and new settings
// while lines arrive.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"
#include "logview/CornerSign.h"
#include "logview/FindBar.h"
#include "logview/LogModel.h"
#include "logview/LogView.h"
#include "support/announcements.h"
#include "support/hungfile.h"
#include "support/modal.h"
#include "support/steppedclock.h"
#include "support/styledview.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "support/threadcount.h"
#include "support/windowfixture.h"
#include "tail/BackgroundTailScan.h"
#include "tail/FollowerThread.h"
#include "tail/LogReader.h"
#include "ui/CColorDlg.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

// How long a check waits for what a writer process or the follower thread brings: under the
// sanitizers on a busy machine of two cores that takes seconds. A fault shows as a wait that
// never ends, not as a slow one.
constexpr int kPatienceMs = 30000;

// Appends "<prefix> 1" ... "<prefix> count" to path, each line in two writes, as fast as a
// shell can, in a process of its own; count 0 writes until killed.
void StartWriter(QProcess& writer, const QString& path, const QString& prefix, int count) {
    const QString script = QStringLiteral(
        "i=1; while [ \"$3\" -eq 0 ] || [ $i -le \"$3\" ]; do printf '%s %d' \"$2\" $i;"
        " printf '\\n'; i=$((i+1)); done >> \"$1\"");
    writer.start(QStringLiteral("/bin/sh"),
                 {"-c", script, "sh", path, prefix, QString::number(count)});
    QVERIFY(writer.waitForStarted());
}

// Whether every row of the view is "[number] <prefix> number" and the numbers follow one
// another; the view's row count when so, else -1. The last row may still be being written,
// and the first be the rest of a line whose start was emptied away.
qsizetype ConsecutiveRows(const LogView* view, const QString& prefix) {
    QStringList rows = DisplayLines(view);
    if (view->LineCount() > 0 && !view->LineText(view->LineCount() - 1).isEmpty()) {
        rows.removeLast();
    }
    qint64 previous = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows[i];
        const qsizetype blank = row.indexOf(u' ');
        const qint64 number =
            row.startsWith(u'[') && blank > 2 ? row.mid(1, blank - 2).toLongLong() : -1;
        const QString text = row.mid(blank + 1);
        const QString whole = prefix + " " + QString::number(number);
        const bool shown = text == whole || (i == 0 && !text.isEmpty() && whole.endsWith(text));
        if (number < 0 || !shown || (previous >= 0 && number != previous + 1)) {
            return -1;
        }
        previous = number;
    }
    return rows.size();
}

int FollowerThreads() { return ThreadCount(FollowerThread::kThreadName); }

// The clock of the windows whose followers' ticks and waits a test steps (UseTestClock). It
// lives to the end of the process: a follower thread left in a hung read may look at it after
// its test has ended.
SteppedClock& TestClock() {
    static SteppedClock* const clock = new SteppedClock;
    return *clock;
}

// The follower on the test's clock does one tick, and has handed its batch once this returns.
bool Tick() {
    return TestClock().StepToWake(kPatienceMs) && TestClock().WaitForSleeper(kPatienceMs);
}

// From now on the file's reads hang, and it holds content; true once the follower, on the
// test's clock, waits in the read of its next tick (the file is read straight, so each read
// asked is one the follower waits in).
bool HangRead(HungFile& hung, const std::string& content) {
    hung.SetReads(HungFile::Replies::Hang);
    const int readsBefore = hung.ReadCount();
    hung.SetContent(content);
    return TestClock().StepToWake(kPatienceMs) &&
           QTest::qWaitFor([&hung, readsBefore] { return hung.ReadCount() > readsBefore; },
                           kPatienceMs);
}

// Whether the settings dialog of window opens, as ever; it is cancelled.
bool SettingsDialogOpens(CQuorvelDlg* window) {
    bool shown = false;
    ModalWatcher watcher([&shown](QWidget* widget) {
        if (auto* dialog = qobject_cast<CColorDlg*>(widget)) {
            shown = true;
            dialog->reject();
        }
    });
    window->OnSetting();
    return shown;
}

int OpenThreads() { return ThreadCount(BackgroundTailScan::kOpenThreadName); }

// What hangs of the file from now on ("open", or "look": the look at its status that follows
// the open), and how it is met.
void MeetOpen(HungFile& hung, const QString& what, HungFile::Replies replies) {
    if (what == "open") {
        hung.SetOpens(replies);
    } else {
        hung.SetLooks(replies);
    }
}

}  // namespace

class TestFollowerThread : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fastWriterIsShownWhole();
    void largeTailAppearsWhole();
    void openCloseReopenAndDrop();
    void clearAndSettingsWhileLinesArrive();
    void hungReadShowsASignAndGoesOn();
    void windowAnswersWhileAReadHangs();
    void hungOpenShowsASignUntilItAnswers_data();
    void hungOpenShowsASignUntilItAnswers();
    void windowAnswersWhileAnOpenHangs();
    void failingReadsAreToldAndReadingGoesOn_data();
    void failingReadsAreToldAndReadingGoesOn();
    void failureWhileOpeningIsTold();
    void renamedLogIsLeftOnTheWindowsClock();
    void aWindowBehindHoldsTheFollowerBack();

  private:
    // A window whose follower is paced by clock, the one made anew.
    void MakeWindow(const Clock& clock);
    // The window made anew on the test's clock: its follower ticks only when the test steps it.
    void UseTestClock() { MakeWindow(TestClock()); }
    bool Follow(const QString& path);
    // A file system of the test's own in the temporary folder, its reads answered; null, the
    // test skipped, where none can be mounted.
    std::unique_ptr<HungFile> Mount();
    // The rows of the view, notices as "—— <text>" without their time.
    QStringList Rows() const { return UntimedRows(View()); }
    CornerSign* StallSign() const { return m_dlg->findChild<CornerSign*>("stallSign"); }
    // Steps the window's clock over the second the hung file is given: true when the sign was
    // hidden just before and says "応答がありません (hung.log)" just after.
    bool SignShowsAfterASecond() const;
    QStringList View() const { return DisplayLines(ViewOf(m_dlg.get())); }

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
    QString m_path;
};

void TestFollowerThread::init() {
    m_store = std::make_unique<StoreInTempDir>();
    MakeWindow(Clock::Steady());
    m_path = m_store->FilePath("app.log");
    QFile(m_path).open(QIODevice::WriteOnly);
}

void TestFollowerThread::MakeWindow(const Clock& clock) {
    m_dlg.reset();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store(), nullptr, clock);
    QVERIFY(m_dlg->Create());
    SETTINGS_DATA setting = m_store->Store();
    setting.bFilter = 0;
    TakeSettings(*m_dlg, m_store->Store(), setting);
}

void TestFollowerThread::cleanup() {
    m_dlg.reset();
    m_store.reset();
}

bool TestFollowerThread::Follow(const QString& path) {
    m_dlg->OpenLogAt(QFile::encodeName(path).toStdString());
    return WaitForTail(m_dlg.get());
}

void TestFollowerThread::fastWriterIsShownWhole() {
    m_dlg->resize(400, 300);
    m_dlg->show();
    QVERIFY(Follow(m_path));
    QProcess writer;
    StartWriter(writer, m_path, "line", 5000);
    QVERIFY(writer.waitForFinished(60000));
    QTRY_COMPARE_WITH_TIMEOUT(View().size(), 5000, 30000);
    QCOMPARE(ConsecutiveRows(ViewOf(m_dlg.get()), "line"), 5000);
    QCOMPARE(View().first(), QStringLiteral("[00001] line 1"));
    LogView* view = ViewOf(m_dlg.get());
    QCOMPARE(view->CaretPosition(), (TextPosition{view->LineCount() - 1, 0}));
    QVERIFY(view->viewport()->rect().contains(view->CaretRect()));
}

void TestFollowerThread::largeTailAppearsWhole() {
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 12000; ++i) {
        file.write("line " + QByteArray::number(i) + "\n");
    }
    file.close();
    SETTINGS_DATA setting = m_store->Store();
    setting.nTailLines = 10000;
    TakeSettings(*m_dlg, m_store->Store(), setting);
    QVERIFY(Follow(m_path));
    QTRY_COMPARE_WITH_TIMEOUT(View().size(), 10000, kPatienceMs);
    QCOMPARE(View().first(), QStringLiteral("[02001] line 2001"));
    QCOMPARE(ConsecutiveRows(ViewOf(m_dlg.get()), "line"), 10000);
}

void TestFollowerThread::openCloseReopenAndDrop() {
    QProcess writer;
    StartWriter(writer, m_path, "a", 0);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(Follow(m_path));
        QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 21, kPatienceMs);
        QVERIFY(ConsecutiveRows(ViewOf(m_dlg.get()), "a") >= 20);
        m_dlg->CloseLog();
        QVERIFY(View().isEmpty());
        // One thread for the file, however often it is opened again.
        QVERIFY(FollowerThreads() <= 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(FollowerThreads(), 0, kPatienceMs);
    QVERIFY(View().isEmpty());

    QVERIFY(Follow(m_path));
    QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 20, kPatienceMs);
    const QString other = m_store->FilePath("other.log");
    QFile(other).open(QIODevice::WriteOnly);
    QProcess otherWriter;
    StartWriter(otherWriter, other, "b", 0);
    m_dlg->OnDropFiles({QFile::encodeName(other).toStdString()});
    QVERIFY(WaitForTail(m_dlg.get()));
    QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 21, kPatienceMs);
    QVERIFY(ConsecutiveRows(ViewOf(m_dlg.get()), "b") >= 20);
    QTRY_COMPARE_WITH_TIMEOUT(FollowerThreads(), 1, kPatienceMs);
    writer.kill();
    otherWriter.kill();
    writer.waitForFinished();
    otherWriter.waitForFinished();
}

void TestFollowerThread::clearAndSettingsWhileLinesArrive() {
    QProcess writer;
    StartWriter(writer, m_path, "line", 0);
    QVERIFY(Follow(m_path));
    QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 20, kPatienceMs);
    for (int clear = 0; clear < 5; ++clear) {
        m_dlg->OnClear();
        // Rows of a line whose start was cleared away start with its number too.
        QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 6, kPatienceMs);
        QVERIFY2(ConsecutiveRows(ViewOf(m_dlg.get()), "line") >= 5,
                 qPrintable(View().join('\n').left(400)));
    }

    // The filter, with keyword "7", for the lines read from now on.
    SETTINGS_DATA setting = m_store->Store();
    SetStyle(setting, true, {"7"});
    TakeSettings(*m_dlg, m_store->Store(), setting);
    QTRY_VERIFY_WITH_TIMEOUT(Runs(ViewOf(m_dlg.get())).join('\n').contains(QStringLiteral("K:7")),
                             kPatienceMs);
    m_dlg->OnClear();
    QTRY_VERIFY_WITH_TIMEOUT(View().size() >= 5, kPatienceMs);
    for (const QString& row : Runs(ViewOf(m_dlg.get()))) {
        QVERIFY2(row.contains(QStringLiteral("|K:7")), qPrintable(row));
    }
    writer.kill();
    writer.waitForFinished();
}

bool TestFollowerThread::SignShowsAfterASecond() const {
    TestClock().Step(999);
    m_dlg->OnTimer();
    const bool hiddenBefore = StallSign()->isHidden();
    TestClock().Step(2);
    m_dlg->OnTimer();
    return hiddenBefore && !StallSign()->isHidden() &&
           StallSign()->text() == QStringLiteral("応答がありません (hung.log)");
}

std::unique_ptr<HungFile> TestFollowerThread::Mount() {
    const QString folder = m_store->FilePath("mount");
    QDir().mkdir(folder);
    auto hung = std::make_unique<HungFile>(QFile::encodeName(folder).toStdString(),
                                           HungFile::Replies::Answer);
    return hung->Mounted() ? std::move(hung) : nullptr;
}

// A read that does not return shows the sign once it has waited more than a second; once the
// file answers, the sign goes and following goes on where it was.
void TestFollowerThread::hungReadShowsASignAndGoesOn() {
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    UseTestClock();
    hung->SetContent("line 1\nline 2\n");
    // Shown, so that the sign and its announcement can appear.
    m_dlg->show();
    QVERIFY(Follow(QString::fromStdString(hung->Path())));
    QTRY_COMPARE_WITH_TIMEOUT(View(), (QStringList{"[00001] line 1", "[00002] line 2"}),
                              kPatienceMs);
    QVERIFY(StallSign()->isHidden());

    const Announcements announcements;
    QVERIFY(HangRead(*hung, "line 1\nline 2\nline 3\n"));
    QVERIFY(SignShowsAfterASecond());
    // Said once as it appears, however long the read hangs.
    for (int look = 0; look < 5; ++look) {
        TestClock().Step(60000);
        m_dlg->OnTimer();
        QVERIFY(!StallSign()->isHidden());
    }
    QCOMPARE(announcements.said, QStringList{StallSign()->text()});

    // The window's own watch takes the sign away.
    hung->SetReads(HungFile::Replies::Answer);
    QTRY_VERIFY_WITH_TIMEOUT(StallSign()->isHidden(), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        View(), (QStringList{"[00001] line 1", "[00002] line 2", "[00003] line 3"}), kPatienceMs);
    hung->SetContent("line 1\nline 2\nline 3\nline 4\n");
    QVERIFY(Tick());
    QTRY_COMPARE_WITH_TIMEOUT(View().last(), QStringLiteral("[00004] line 4"), kPatienceMs);
    QCOMPARE(View().size(), 4);
}

// While a read hangs the window's dialogs and menu work, and another log is followed; the
// hung file, opened again, takes no second thread.
void TestFollowerThread::windowAnswersWhileAReadHangs() {
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    UseTestClock();
    hung->SetContent("line 1\n");
    const QString hungPath = QString::fromStdString(hung->Path());
    QVERIFY(Follow(hungPath));
    QTRY_COMPARE_WITH_TIMEOUT(View().size(), 1, kPatienceMs);
    QVERIFY(HangRead(*hung, "line 1\nline 2\n"));
    TestClock().Step(2000);
    m_dlg->OnTimer();
    QVERIFY(!StallSign()->isHidden());

    QVERIFY(SettingsDialogOpens(m_dlg.get()));

    QFile(m_path).open(QIODevice::WriteOnly);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("other 1\n");
    file.close();
    m_dlg->OnDropFiles({QFile::encodeName(m_path).toStdString()});
    QVERIFY(WaitForTail(m_dlg.get()));
    QTRY_COMPARE_WITH_TIMEOUT(View(), QStringList{"[00001] other 1"}, kPatienceMs);
    QVERIFY(StallSign()->isHidden());

    for (int opening = 0; opening < 2; ++opening) {
        m_dlg->OnDropFiles({QFile::encodeName(hungPath).toStdString()});
        QVERIFY(m_dlg->LogOpen());
        // The other log's thread ends once it sees it was closed, at its next tick; the hung
        // file's stays the only one.
        QTRY_COMPARE_WITH_TIMEOUT(FollowerThreads(), 1, kPatienceMs);
    }
    m_dlg->CloseLog();
    hung->SetReads(HungFile::Replies::Answer);
    QTRY_COMPARE_WITH_TIMEOUT(FollowerThreads(), 0, kPatienceMs);
}

void TestFollowerThread::hungOpenShowsASignUntilItAnswers_data() {
    QTest::addColumn<QString>("what");  // what hangs: the open, or the look that follows it
    QTest::addColumn<bool>("fails");    // once it no longer hangs: it fails, or it answers
    QTest::newRow("open, then answered") << "open" << false;
    QTest::newRow("open, then failed") << "open" << true;
    QTest::newRow("look, then answered") << "look" << false;
    QTest::newRow("look, then failed") << "look" << true;
}

// An open that does not answer shows the sign once it has waited more than a second on the
// window's clock, the title showing the path meanwhile; when it answers, the log is followed,
// or "LogFile Open Error" says why not and the window is as before.
void TestFollowerThread::hungOpenShowsASignUntilItAnswers() {
    QFETCH(QString, what);
    QFETCH(bool, fails);
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    UseTestClock();
    hung->SetContent("line 1\nline 2\n");
    const QString path = QString::fromStdString(hung->Path());
    MeetOpen(*hung, what, HungFile::Replies::Hang);
    // Shown, so that the sign and its announcement can appear.
    m_dlg->show();
    const Announcements announcements;
    m_dlg->OpenLogAt(hung->Path());
    QTRY_COMPARE_WITH_TIMEOUT(what == "open" ? hung->OpenCount() : hung->LookCount(), 1,
                              kPatienceMs);
    QCOMPARE(m_dlg->windowTitle(), path);
    QVERIFY(m_dlg->LogOpen());
    QVERIFY(!m_dlg->FollowerRunning());

    QVERIFY(SignShowsAfterASecond());
    QCOMPARE(announcements.said, QStringList{StallSign()->text()});

    BoxCatcher catcher;
    MeetOpen(*hung, what, fails ? HungFile::Replies::Fail : HungFile::Replies::Answer);
    if (fails) {
        QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes.size(), 1, kPatienceMs);
        QCOMPARE(catcher.boxes[0].text,
                 "LogFile Open Error\n" + path + ": " + QString::fromLocal8Bit(std::strerror(EIO)));
        QVERIFY(catcher.boxes[0].hasOwner);
        QVERIFY(!m_dlg->LogOpen());
        QVERIFY(m_dlg->LogPath().empty());
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(StallSign()->isHidden());
    } else {
        QVERIFY(WaitForTail(m_dlg.get()));
        QTRY_COMPARE_WITH_TIMEOUT(View(), (QStringList{"[00001] line 1", "[00002] line 2"}),
                                  kPatienceMs);
        m_dlg->OnTimer();
        QVERIFY(StallSign()->isHidden());
        QCOMPARE(m_dlg->windowTitle(), path);
        QVERIFY(catcher.boxes.isEmpty());
    }
}

// While an open hangs the window's keys and dialogs work, the log is closed at once, opened
// again without a second thread, and another log is followed; the hung open, given up, is
// never said and never followed once it returns. Exit is at once too.
void TestFollowerThread::windowAnswersWhileAnOpenHangs() {
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    UseTestClock();
    // Active, so that the window's keys reach it.
    m_dlg->show();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    hung->SetOpens(HungFile::Replies::Hang);
    m_dlg->OpenLogAt(hung->Path());
    QTRY_COMPARE_WITH_TIMEOUT(hung->OpenCount(), 1, kPatienceMs);
    TestClock().Step(2000);
    m_dlg->OnTimer();
    QVERIFY(!StallSign()->isHidden());

    // Ctrl+F opens the find bar with the focus in its field; Esc closes it.
    LogView* view = ViewOf(m_dlg.get());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    auto* bar = m_dlg->findChild<FindBar*>();
    QVERIFY(bar->isVisible());
    QTest::keyClick(bar->findChild<QLineEdit*>("findField"), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(SettingsDialogOpens(m_dlg.get()));

    m_dlg->CloseLog();
    QVERIFY(!m_dlg->LogOpen());
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Quorvel"));
    QVERIFY(StallSign()->isHidden());
    m_dlg->OpenLogAt(hung->Path());
    QVERIFY(m_dlg->LogOpen());
    // The second open waits behind the first, on its thread.
    QCOMPARE(OpenThreads(), 1);

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::Append) && file.write("other 1\n") == 8);
    file.close();
    BoxCatcher catcher;
    m_dlg->OnDropFiles({QFile::encodeName(m_path).toStdString()});
    QVERIFY(WaitForTail(m_dlg.get()));
    QTRY_COMPARE_WITH_TIMEOUT(View(), QStringList{"[00001] other 1"}, kPatienceMs);

    // The hung open fails: its thread ends, the open waiting behind it is dropped unasked, and
    // nothing of either reaches the window.
    hung->SetOpens(HungFile::Replies::Fail);
    QTRY_COMPARE_WITH_TIMEOUT(OpenThreads(), 0, kPatienceMs);
    QCoreApplication::processEvents();
    QCOMPARE(hung->OpenCount(), 1);
    QVERIFY(catcher.boxes.isEmpty());
    QCOMPARE(m_dlg->windowTitle(), m_path);
    QVERIFY(m_dlg->FollowerRunning());

    hung->SetOpens(HungFile::Replies::Hang);
    m_dlg->OnDropFiles({hung->Path()});
    QTRY_COMPARE_WITH_TIMEOUT(hung->OpenCount(), 2, kPatienceMs);
    // The window deletes itself once it has gone.
    const QPointer<CQuorvelDlg> window = m_dlg.release();
    window->OnExit();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->LogOpen());
    RunDeferredDeletes();
    QVERIFY(!window);
    hung->SetOpens(HungFile::Replies::Answer);
    QTRY_COMPARE_WITH_TIMEOUT(OpenThreads(), 0, kPatienceMs);
}

void TestFollowerThread::failingReadsAreToldAndReadingGoesOn_data() {
    QTest::addColumn<bool>("filter");  // on with the keyword "KEY"
    QTest::newRow("filter off") << false;
    QTest::newRow("filter on") << true;
}

// Reads that fail for a while are said once, and again when they work; nothing is lost or
// shown twice.
void TestFollowerThread::failingReadsAreToldAndReadingGoesOn() {
    QFETCH(bool, filter);
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    SETTINGS_DATA setting = m_store->Store();
    SetStyle(setting, filter, {"KEY"});
    TakeSettings(*m_dlg, m_store->Store(), setting);
    hung->SetContent("KEY 1\n");
    QVERIFY(Follow(QString::fromStdString(hung->Path())));
    QTRY_COMPARE_WITH_TIMEOUT(View().size(), 1, kPatienceMs);

    hung->SetReads(HungFile::Replies::Fail);
    hung->SetContent("KEY 1\nother\nKEY 3\n");
    const QString failed = "—— 読み込みエラー: " + QString::fromLocal8Bit(std::strerror(EIO));
    QTRY_COMPARE_WITH_TIMEOUT(NoticeRows(View()), QStringList{failed}, kPatienceMs);
    const int readsBefore = hung->ReadCount();
    // Tried again at every tick, said once.
    QTRY_VERIFY_WITH_TIMEOUT(hung->ReadCount() >= readsBefore + 3, kPatienceMs);
    QCOMPARE(NoticeRows(View()), QStringList{failed});

    hung->SetReads(HungFile::Replies::Answer);
    QStringList rows{"[00001] KEY 1", failed, QStringLiteral("—— 読み込みを再開しました")};
    if (!filter) rows.append("[00002] other");
    rows.append("[00003] KEY 3");
    QTRY_COMPARE_WITH_TIMEOUT(Rows(), rows, kPatienceMs);
}

// A read that fails while the log is counted on opening is told too; the lines come once the
// file answers.
void TestFollowerThread::failureWhileOpeningIsTold() {
    const std::unique_ptr<HungFile> hung = Mount();
    if (!hung) QSKIP("cannot mount a FUSE file system here");
    hung->SetContent("line 1\nline 2\n");
    hung->SetReads(HungFile::Replies::Fail);
    QVERIFY(Follow(QString::fromStdString(hung->Path())));
    const QString failed = "—— 読み込みエラー: " + QString::fromLocal8Bit(std::strerror(EIO));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(), QStringList{failed}, kPatienceMs);
    hung->SetReads(HungFile::Replies::Answer);
    QTRY_COMPARE_WITH_TIMEOUT(Rows(),
                              (QStringList{failed, QStringLiteral("—— 読み込みを再開しました"),
                                           "[00001] line 1", "[00002] line 2"}),
                              kPatienceMs);
}

// The second a renamed log must stay quiet before the new file is followed passes on the
// window's clock: the old file is read on while that clock has gone a second since the old
// file last grew; once it has gone more than a second, the next tick follows the new file from
// line 1, however little the system's clock has gone meanwhile.
void TestFollowerThread::renamedLogIsLeftOnTheWindowsClock() {
    UseTestClock();
    const auto append = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
    };
    QVERIFY(append(m_path, "old 1\n"));
    QVERIFY(Follow(m_path));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(), QStringList{"[00001] old 1"}, kPatienceMs);
    // The first tick is done: the next one finds the log renamed.
    QVERIFY(TestClock().WaitForSleeper(kPatienceMs));
    const QString renamed = m_path + ".1";
    QVERIFY(QFile::rename(m_path, renamed));
    QVERIFY(append(m_path, "new 1\n"));
    // The tick that finds the rename, and a second of ticks in which the old file does not grow.
    for (int tick = 0; tick <= 10; ++tick) {
        QVERIFY(Tick());
    }
    QVERIFY(append(renamed, "old 2\n"));
    QVERIFY(Tick());
    QTRY_COMPARE_WITH_TIMEOUT(Rows(), (QStringList{"[00001] old 1", "[00002] old 2"}), kPatienceMs);

    TestClock().Step(1001);
    QTRY_COMPARE_WITH_TIMEOUT(
        Rows(),
        (QStringList{"[00001] old 1", "[00002] old 2", "—— 新しいログファイルに切り替えました",
                     "[00001] new 1"}),
        kPatienceMs);
}

// A window that takes a batch only every 300 ms, far slower than a tick reads 40 MiB: the
// follower waits for it instead of reading on, so its mailbox stays within the bound, and
// every line still arrives once, in order.
void TestFollowerThread::aWindowBehindHoldsTheFollowerBack() {
    const std::string name = QFile::encodeName(m_path).toStdString();
    std::unique_ptr<logfile::TextStream> stream = logfile::TextStream::Open(name);
    QVERIFY(stream);
    const logfile::TailScan scan =
        logfile::ScanTail(stream->Descriptor(), logfile::LineCount{0}, logfile::ByteCount{9190});
    QObject receiver;
    auto reader = std::make_unique<LogReader>(
        std::move(stream), name, FilterStyleOf(m_store->Store()), std::size_t(LogModel::kMaxLines),
        text::CodePage::User(), Clock::Steady());
    FollowerThread follower(
        std::move(reader), scan, &receiver, [] {}, Clock::Steady());
    QVERIFY(follower.Started());

    constexpr int kLineCount = 400000;  // of 100 bytes: 40 MiB, ten ticks' reads
    QFile log(m_path);
    QVERIFY(log.open(QIODevice::Append));
    for (int i = 1; i <= kLineCount; ++i) {
        log.write(QByteArray::number(i).leftJustified(99, '.') + '\n');
    }
    log.close();

    // One tick reads at most 4 MiB: 41 944 lines, as text with their numbers under 10 MiB.
    constexpr std::size_t kOneBatchBound = std::size_t{10} << 20;
    std::size_t largest = 0;
    int next = 1;
    QString shown;  // what was taken of line next
    QElapsedTimer patience;
    patience.start();
    while (next <= kLineCount && !patience.hasExpired(kPatienceMs * 4)) {
        QThread::msleep(300);
        largest = std::max(largest, follower.MailboxByteCount());
        QVERIFY2(largest <= FollowerThread::kMailboxByteLimit + kOneBatchBound,
                 QByteArray::number(qulonglong(largest)));
        std::optional<FollowBatch> batch = follower.TakeBatch();
        if (!batch) continue;
        for (const follow::Item& item : batch->items) {
            // Nothing happens to the log but lines.
            const auto* record = std::get_if<follow::LineRecord>(&item);
            QVERIFY(record);
            QCOMPARE(record->number, next);
            QCOMPARE(record->continues, !shown.isEmpty());
            shown += record->text;
            if (record->ends) {
                QCOMPARE(shown.left(shown.indexOf(u'.')), QString::number(next));
                ++next;
                shown.clear();
            }
        }
    }
    QCOMPARE(next, kLineCount + 1);
    // The window was behind: the mailbox filled up to its bound at least once.
    QVERIFY(largest >= FollowerThread::kMailboxByteLimit);
}

QUORVEL_TEST_MAIN(TestFollowerThread)

#include "test_followerthread.moc"
