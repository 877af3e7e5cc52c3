// The real logrotate rotates a log by copy-truncate while a separate writer appends to it at
// 100 lines a second through a 4 KiB stream buffer, and the follower runs on its real timer.
// Each rotation comes once the view shows more than a buffer of the log the last one cut: what
// the follower had not read at a cut is only in the copy, and must all be shown from the copy
// before the cut log's line 1. Skips when logrotate is not installed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

constexpr int kRotations = 10;
constexpr int kLinesPerSecond = 100;
// The rows of the cut log the view shows before the next rotation, and after the last one
// before the writer stops: more than the writer's buffer holds (some 80 lines).
constexpr int kRowsBetweenCuts = 100;
// How long the follower may take to leave a copy (a quiet second) and show the writer's next
// rows, under the sanitizers on a busy machine of two cores; a fault shows as a wait that
// never ends.
constexpr int kPatienceMs = 60000;
const QString kCutNotice = QStringLiteral("—— ログが切り詰められました。1 行目から表示します");

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}  // namespace

class TestLogrotate : public QObject {
    Q_OBJECT

  private slots:
    void copyTruncateLosesNoLine();
};

void TestLogrotate::copyTruncateLosesNoLine() {
    QString logrotate = QStandardPaths::findExecutable(QStringLiteral("logrotate"));
    if (logrotate.isEmpty()) {
        logrotate = QStandardPaths::findExecutable(
            QStringLiteral("logrotate"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    if (logrotate.isEmpty()) {
        QSKIP("logrotate is not installed");
    }
    StoreInTempDir store;
    const QString log = store.FilePath("app.log");
    QFile config(store.FilePath("logrotate.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Numbered copies, kept uncompressed so that the test can read what logrotate kept.
    config.write("\"" + QFile::encodeName(log) + "\" {\n  copytruncate\n  rotate " +
                 QByteArray::number(kRotations + 5) + "\n  nocompress\n  missingok\n}\n");
    config.close();
    QVERIFY(config.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::ReadOther));
    QFile created(log);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();

    CQuorvelDlg dlg(store.Store());
    QVERIFY(dlg.Create());
    SETTINGS_DATA setting = store.Store();
    setting.bFilter = 0;
    setting.nTailLines = 100;
    TakeSettings(dlg, store.Store(), setting);
    dlg.OpenLogAt(QFile::encodeName(log).toStdString());
    QVERIFY(WaitForTail(&dlg));

    // The cuts the view has said, and the rows it shows after the last of them.
    const auto cutsSaid = [&dlg] {
        return NoticeRows(DisplayLines(ViewOf(&dlg))).count(kCutNotice);
    };
    const auto rowsAfterLastCut = [&dlg] {
        const QStringList rows = UntimedRows(DisplayLines(ViewOf(&dlg)));
        return rows.size() - 1 - rows.lastIndexOf(kCutNotice);
    };
    const auto cutLogShown = [&](int cuts) {
        return QTest::qWaitFor(
            [&] { return cutsSaid() == cuts && rowsAfterLastCut() >= kRowsBetweenCuts; },
            kPatienceMs);
    };

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral(BUFFERED_WRITER), {log, QString::number(kLinesPerSecond)});
    QVERIFY(writer.waitForStarted());
    for (int rotation = 1; rotation <= kRotations; ++rotation) {
        QVERIFY2(cutLogShown(rotation - 1),
                 qPrintable(QStringLiteral("before rotation %1: %2 cuts said, %3 rows after")
                                .arg(rotation)
                                .arg(cutsSaid())
                                .arg(rowsAfterLastCut())));
        QProcess rotate;
        rotate.setProcessChannelMode(QProcess::ForwardedChannels);
        rotate.start(logrotate, {"-f", "-s", store.FilePath("logrotate.state"), config.fileName()});
        QVERIFY(rotate.waitForFinished(30000));
        QCOMPARE(rotate.exitCode(), 0);
    }
    // The writer goes on for a while after the last rotation.
    QVERIFY2(
        cutLogShown(kRotations),
        qPrintable(
            QStringLiteral("%1 cuts said, %2 rows after").arg(cutsSaid()).arg(rowsAfterLastCut())));
    writer.terminate();
    QVERIFY(writer.waitForFinished(kPatienceMs));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);

    // What logrotate kept, oldest copy first (it loses what the writer writes between its
    // copy and its cut, which no reader can show). Where a copy ends inside a line, the rest
    // of that line starts the cut log, and so a display line of its own.
    QString kept;
    qsizetype keptCount = 0;
    for (int copy = kRotations; copy >= 0; --copy) {
        QString text = ReadText(copy == 0 ? log : log + "." + QString::number(copy));
        keptCount += text.count('\n');
        if (!text.isEmpty() && !text.endsWith('\n')) {
            text += '\n';
        }
        kept += text;
    }
    // The writer numbers its lines, and its last one is in the log itself.
    const int written = kept.section('\n', -2, -2).mid(5, 6).toInt();
    qInfo("%d lines written, %d kept by logrotate", written, int(keptCount));
    QVERIFY(keptCount > written / 2);
    const auto shownText = [&dlg] {
        QString text;
        for (const QString& line : LogRows(DisplayLines(ViewOf(&dlg)))) {
            text += line.section(QLatin1Char(' '), 1) + '\n';
        }
        return text;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownText().size() >= kept.size(), kPatienceMs);
    QCOMPARE(shownText(), kept);

    // Numbers run on through each copy and start at 1 in each cut log.
    const QStringList shown = LogRows(DisplayLines(ViewOf(&dlg)));
    int restarts = 0;
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const int number = shown[i].mid(1, 5).toInt();
        if (number == 1) {
            ++restarts;
        } else {
            QCOMPARE(number, shown[i - 1].mid(1, 5).toInt() + 1);
        }
    }
    QCOMPARE(restarts, kRotations);
    // Each rotation was said: the copy's lines, then the cut.
    QCOMPARE(cutsSaid(), kRotations);
}

QUORVEL_TEST_MAIN(TestLogrotate)

#include "test_logrotate.moc"
