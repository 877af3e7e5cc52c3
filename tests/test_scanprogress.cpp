#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "logfile/textstream.h"
#include "support/scannedtail.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "tail/BackgroundTailScan.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ScanProgress.h"

namespace {

// A log of holeByteCount zeros and a few lines, taking almost none of the disk's room.
QString SparseLog(const QTemporaryDir& dir, qint64 holeByteCount) {
    const QString path = dir.filePath(QStringLiteral("big.log"));
    QFile file(path);
    // Resizing leaves the write position at the start, so without the seek the lines would land
    // before the hole. A failed step gives an empty path, which the caller checks.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(holeByteCount) ||
        !file.seek(holeByteCount) || file.write("\nlast 1\nlast 2\n") < 0) {
        return {};
    }
    return path;
}

}  // namespace

class TestScanProgress : public QObject {
    Q_OBJECT

  private slots:
    void showsHowFarTheScanIs();
    void quickOpenShowsNoBar();
};

// Once the quiet time is over the bar shows the share of the file read, without text, up to
// the whole file, and goes when the scan is done with.
void TestScanProgress::showsHowFarTheScanIs() {
    QTemporaryDir dir;
    const QString path = SparseLog(dir, qint64{256} << 20);
    QVERIFY(!path.isEmpty());
    QObject receiver;
    bool opened = false;
    bool found = false;
    const BackgroundTailScan scan(
        QFile::encodeName(path).toStdString(), 1, &receiver,
        {[&](int error) { opened = error == 0; },
         [&](std::unique_ptr<logfile::TextStream>, const logfile::TailScan& tail) {
             QCOMPARE(tail.skippedCount, tail.lineCount - logfile::LineCount{1});
             found = true;
         },
         [](int) {}});
    QTRY_VERIFY(opened);
    QCOMPARE(scan.FileByteCount(), (std::uint64_t{256} << 20) + 15);
    ScanProgress bar(nullptr, 0);
    QVERIFY(!bar.isVisible());
    bar.Watch(scan);
    QTRY_VERIFY(found);
    QVERIFY(scan.ScannedByteCount() >= scan.FileByteCount());
    QTRY_VERIFY(bar.isVisible());
    QTRY_COMPARE(bar.value(), bar.maximum());
    QVERIFY(!bar.isTextVisible());
    bar.Stop();
    QVERIFY(!bar.isVisible());
}

void TestScanProgress::quickOpenShowsNoBar() {
    StoreInTempDir store;
    CQuorvelDlg window(store.Store());
    QVERIFY(window.Create());
    window.show();
    const QString path = store.FilePath(QStringLiteral("small.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("a\nb\n") > 0);
    file.close();
    window.OpenLogAt(QFile::encodeName(path).toStdString());
    QVERIFY(WaitForTail(&window));
    auto* bar = window.findChild<ScanProgress*>(QStringLiteral("scanProgress"));
    QVERIFY(bar);
    // A bar that watches a scan it is never told the end of, with twice the window's quiet
    // time, started after the window's: once it shows, the window's would have shown too.
    QObject receiver;
    const BackgroundTailScan scan(
        QFile::encodeName(path).toStdString(), 1, &receiver,
        {[](int) {}, [](std::unique_ptr<logfile::TextStream>, const logfile::TailScan&) {},
         [](int) {}});
    ScanProgress control(nullptr, 2 * ScanProgress::kQuietMs);
    control.Watch(scan);
    QTRY_VERIFY_WITH_TIMEOUT(control.isVisible(), 30000);
    QVERIFY(!bar->isVisible());
    QCOMPARE(DisplayLines(ViewOf(&window)), QStringList({"[00001] a", "[00002] b"}));
}

QUORVEL_TEST_MAIN(TestScanProgress)
#include "test_scanprogress.moc"
