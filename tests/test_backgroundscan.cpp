#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#include "logfile/textstream.h"
#include "support/hungfile.h"
#include "support/selfrun.h"
#include "support/threadcount.h"
#include "tail/BackgroundTailScan.h"

namespace {

constexpr char kOpenHungAndEnd[] = "open-hung-and-end";
constexpr char kHungFolderVariable[] = "QUORVEL_TEST_HUNG_FOLDER";

// Threads of this process that scan for a tail, and that open a log.
int ScanThreadCount() { return ThreadCount(BackgroundTailScan::kThreadName); }
int OpenThreadCount() { return ThreadCount(BackgroundTailScan::kOpenThreadName); }

std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Starts opening the log at path and looking for its last line; counts the scans done, and
// the answers of every kind when told.
std::unique_ptr<BackgroundTailScan> StartScan(const std::string& path, QObject& receiver,
                                              int& doneCount, int* answerCount = nullptr) {
    const auto answered = [answerCount](int) {
        if (answerCount) ++*answerCount;
    };
    return std::make_unique<BackgroundTailScan>(
        path, 1, &receiver,
        BackgroundTailScan::Answers{
            answered,
            [&doneCount, answered](std::unique_ptr<logfile::TextStream>, const logfile::TailScan&) {
                ++doneCount;
                answered(0);
            },
            answered});
}

// Writes a log of two lines in dir and scans it; true once the scan has run to its end.
bool OtherLogIsScanned(const QTemporaryDir& dir, QObject& receiver) {
    const QString path = dir.filePath(QStringLiteral("other.log"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("a\nb\n") != 4) return false;
    file.close();
    int doneCount = 0;
    const auto scan = StartScan(Std(path), receiver, doneCount);
    return QTest::qWaitFor([&doneCount] { return doneCount == 1; }, 5000);
}

// In a copy of this executable: starts a scan of the hung file in the folder the environment
// names, waits until the scan's read hangs, and ends.
int OpenHungAndEnd() {
    const std::string folder = qEnvironmentVariable(kHungFolderVariable).toStdString();
    QObject receiver;
    int doneCount = 0;
    const auto scan = StartScan(folder + "/hung.log", receiver, doneCount);
    for (int wait = 0; wait < 3000; ++wait) {
        struct stat asked;
        if (::stat((folder + "/asked").c_str(), &asked) == 0 && asked.st_size > 0) return 0;
        QThread::msleep(10);
    }
    return 2;
}

}  // namespace

class TestBackgroundScan : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void hungFileHoldsOneThread();
    void scanWaitingBehindAHungOneRunsWhenItEnds();
    void hungOpenHoldsOneThread_data();
    void hungOpenHoldsOneThread();
    void programEndsWhileAReadHangs();

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HungFile> m_hung;
};

void TestBackgroundScan::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("mount")));
    m_hung = std::make_unique<HungFile>(Std(m_dir->filePath(QStringLiteral("mount"))));
    if (!m_hung->Mounted()) QSKIP("cannot mount a FUSE file system here");
}

void TestBackgroundScan::cleanup() {
    m_hung.reset();
    m_dir.reset();
}

// Opened, dropped and opened again while its first read hangs, the file keeps one thread and
// one read; another file is scanned meanwhile; the thread ends once the read fails.
void TestBackgroundScan::hungFileHoldsOneThread() {
    QObject receiver;
    int hungDone = 0;
    for (int opening = 1; opening <= 4; ++opening) {
        auto scan = StartScan(m_hung->Path(), receiver, hungDone);
        QTRY_COMPARE(m_hung->ReadCount(), 1);
        scan.reset();
        QCOMPARE(ScanThreadCount(), 1);
    }

    QVERIFY(OtherLogIsScanned(*m_dir, receiver));

    // Once the read fails the thread ends; the openings dropped behind it never read.
    m_hung->SetReads(HungFile::Replies::Fail);
    QTRY_COMPARE(ScanThreadCount(), 0);
    QCOMPARE(m_hung->ReadCount(), 1);
    m_hung.reset();
    QCoreApplication::processEvents();
    QCOMPARE(hungDone, 0);
}

// A scan that is still wanted waits for the hung one and runs once its read fails.
void TestBackgroundScan::scanWaitingBehindAHungOneRunsWhenItEnds() {
    QObject receiver;
    int firstDone = 0;
    int secondDone = 0;
    const auto first = StartScan(m_hung->Path(), receiver, firstDone);
    QTRY_COMPARE(m_hung->ReadCount(), 1);
    const auto second = StartScan(m_hung->Path(), receiver, secondDone);
    // A scan of another file started after it has run to its end: by then the second would
    // have read, had it not waited.
    QVERIFY(OtherLogIsScanned(*m_dir, receiver));
    QCOMPARE(m_hung->ReadCount(), 1);
    m_hung.reset();
    QTRY_COMPARE(firstDone, 1);
    QTRY_COMPARE(secondDone, 1);
}

void TestBackgroundScan::hungOpenHoldsOneThread_data() {
    QTest::addColumn<bool>("look");  // the look at the file's status hangs, not its open
    QTest::newRow("open") << false;
    QTest::newRow("look") << true;
}

// Opened, dropped and opened again while its open, or the first look at the file, hangs, the
// name keeps one thread and one open; another log is opened and scanned meanwhile; the thread
// ends once the open fails, and the openings dropped behind it never open, nor are told.
void TestBackgroundScan::hungOpenHoldsOneThread() {
    QFETCH(bool, look);
    if (look) {
        m_hung->SetLooks(HungFile::Replies::Hang);
    } else {
        m_hung->SetOpens(HungFile::Replies::Hang);
    }
    QObject receiver;
    int hungDone = 0;
    int hungAnswers = 0;
    for (int opening = 1; opening <= 4; ++opening) {
        auto scan = StartScan(m_hung->Path(), receiver, hungDone, &hungAnswers);
        QTRY_COMPARE(m_hung->OpenCount(), 1);
        scan.reset();
        QCOMPARE(OpenThreadCount(), 1);
    }

    QVERIFY(OtherLogIsScanned(*m_dir, receiver));

    if (look) {
        m_hung->SetLooks(HungFile::Replies::Fail);
    } else {
        m_hung->SetOpens(HungFile::Replies::Fail);
    }
    QTRY_COMPARE(OpenThreadCount(), 0);
    QCOMPARE(m_hung->OpenCount(), 1);
    QCOMPARE(m_hung->ReadCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(hungAnswers, 0);
}

// The program's end does not wait for a read that hangs.
void TestBackgroundScan::programEndsWhileAReadHangs() {
    const selfrun::Output child = selfrun::Run(QString::fromLatin1(kOpenHungAndEnd),
                                               {QString::fromLatin1(kHungFolderVariable)},
                                               {m_dir->filePath(QStringLiteral("mount"))});
    // 0: the copy's read was hanging when it ended, and its end did not wait for it.
    QCOMPARE(child.exitCode, 0);
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == kOpenHungAndEnd) return OpenHungAndEnd();
    QCoreApplication app(argc, argv);
    TestBackgroundScan test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_backgroundscan.moc"
