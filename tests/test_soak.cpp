// A writer process writes a log for a while, with lines in random parts, long lines, CR LF,
// keywords, cuts with and without a copy beside the log, rename rotation with a late writer and
// removal (tests/helpers/soak_writer), with the keyword filter off and on;
// the follower runs on its real timer meanwhile. Whenever the writer is about to disturb the
// log, it waits until the test has compared every display line and number with what the bytes
// it wrote must show. QUORVEL_SOAK_SECONDS sets how long the writer writes (15 s unless set),
// QUORVEL_SOAK_SEED its random seed; a run of more than a few minutes needs a larger
// QTEST_FUNCTION_TIMEOUT (milliseconds) too.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>
#include <vector>

#include "logview/LogView.h"
#include "support/styledview.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

// Whether the view's last row holds text that no line feed has ended yet.
bool LastRowOpen(const LogView* view) {
    const LogModel& model = view->Model();
    return model.LineLength(model.LineCount() - 1) > 0;
}

constexpr int kShownLineLimit = 64 << 10;

// What the view must show of the files the log went through, read from the writer's journal:
// each complete line as "[%05d] " and its text without CR LF, cut after 64 KiB with "…"; with
// keywords given, only the lines whose shown part holds one of them.
class Model {
  public:
    Model(QString journal, QByteArrayList keywords)
        : m_journal(std::move(journal)), m_keywords(std::move(keywords)) {}

    // The display lines of everything journalled since the last call.
    QStringList NewLines() {
        QStringList lines;
        for (std::size_t generation = 1;; ++generation) {
            QFile file(m_journal + "/gen-" + QString::number(generation));
            if (!file.open(QIODevice::ReadOnly)) {
                break;
            }
            if (m_read.size() < generation) {
                m_read.push_back({});
            }
            Read& read = m_read[generation - 1];
            file.seek(read.offset);
            const QByteArray bytes = file.readAll();
            qsizetype start = 0;
            for (qsizetype end; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
                QByteArray text = bytes.mid(start, end - start);
                if (text.endsWith('\r')) {
                    text.chop(1);
                }
                ++read.lineCount;
                if (!m_keywords.isEmpty() && !HoldsKeyword(text.left(kShownLineLimit))) {
                    continue;
                }
                QString shown = QString::asprintf("[%05d] ", read.lineCount);
                shown += QString::fromLatin1(text.left(kShownLineLimit));
                if (text.size() > kShownLineLimit) {
                    shown += u'…';
                }
                lines.append(shown);
            }
            read.offset += start;
        }
        return lines;
    }

  private:
    bool HoldsKeyword(const QByteArray& text) const {
        return std::any_of(m_keywords.begin(), m_keywords.end(),
                           [&text](const QByteArray& keyword) { return text.contains(keyword); });
    }

    struct Read {
        qint64 offset = 0;
        int lineCount = 0;
    };
    QString m_journal;
    QByteArrayList m_keywords;
    std::vector<Read> m_read;
};

// How many display lines differ between the two lists, position by position.
qsizetype Differing(const QStringList& shown, const QStringList& expected) {
    qsizetype count = std::abs(shown.size() - expected.size());
    for (qsizetype i = 0; i < std::min(shown.size(), expected.size()); ++i) {
        count += shown[i] != expected[i] ? 1 : 0;
    }
    return count;
}

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT

  private slots:
    void followsAWriterThroughRotations_data();
    void followsAWriterThroughRotations();
};

void TestSoak::followsAWriterThroughRotations_data() {
    QTest::addColumn<QByteArrayList>("keywords");  // none: the filter is off
    QTest::newRow("filter off") << QByteArrayList{};
    QTest::newRow("filter on") << QByteArrayList{"FATAL", "ERROR"};
}

void TestSoak::followsAWriterThroughRotations() {
    QFETCH(QByteArrayList, keywords);
    StoreInTempDir store;
    CQuorvelDlg dlg(store.Store());
    QVERIFY(dlg.Create());
    SETTINGS_DATA setting = store.Store();
    SetKeywords(setting, keywords);
    setting.bFilter = keywords.isEmpty() ? 0 : 1;
    setting.nTailLines = 100;
    TakeSettings(dlg, store.Store(), setting);
    const QString log = store.FilePath("soak.log");
    const QString journal = store.FilePath("journal");
    QVERIFY(QDir().mkdir(journal));
    QFile created(log);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    dlg.OpenLogAt(QFile::encodeName(log).toStdString());

    const QString seconds = qEnvironmentVariable("QUORVEL_SOAK_SECONDS", "15");
    const QString seed = qEnvironmentVariable(
        "QUORVEL_SOAK_SEED", QString::number(QRandomGenerator::global()->generate()));
    // First, so that a run that hangs or crashes can still be repeated with its seed.
    qInfo("soak of %s s, seed %s (repeat with QUORVEL_SOAK_SEED=%s)", qPrintable(seconds),
          qPrintable(seed), qPrintable(seed));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(SOAK_WRITER), {log, journal, seconds, seed});
    QVERIFY(writer.waitForStarted());

    Model model(journal, keywords);
    int syncs = 0;
    qint64 comparedLines = 0;
    qsizetype mismatches = 0;
    QString firstMismatch;
    while (writer.state() != QProcess::NotRunning) {
        QTest::qWait(10);
        const QString sync = journal + "/sync-" + QString::number(syncs + 1);
        if (!QFile::exists(sync)) {
            continue;
        }
        ++syncs;
        const QStringList expected = model.NewLines();
        // Every line written is complete, so the follower must also have ended its display
        // line (the line feed behind a CR that was the last byte read comes a tick later).
        QDeadlineTimer deadline(30000);
        QStringList shown = LogRows(DisplayLines(ViewOf(&dlg)));
        while ((shown != expected || LastRowOpen(ViewOf(&dlg))) && !deadline.hasExpired()) {
            QTest::qWait(20);
            shown = LogRows(DisplayLines(ViewOf(&dlg)));
        }
        if (shown != expected || LastRowOpen(ViewOf(&dlg))) {
            mismatches += Differing(shown, expected);
            if (firstMismatch.isEmpty()) {
                for (qsizetype i = 0;; ++i) {
                    if (i >= shown.size() || i >= expected.size() || shown[i] != expected[i]) {
                        firstMismatch =
                            QStringLiteral("sync %1: shown \"%2\", expected \"%3\"")
                                .arg(syncs)
                                .arg(shown.value(i).left(80), expected.value(i).left(80));
                        break;
                    }
                }
            }
        }
        comparedLines += expected.size();
        // What was compared goes, so that each comparison stays short however long the run.
        dlg.OnClear();
        QFile ack(journal + "/ack-" + QString::number(syncs));
        QVERIFY(ack.open(QIODevice::WriteOnly));
    }
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    qInfo("writer %s; %lld display lines compared at %d checks, %lld mismatches",
          writer.readAllStandardOutput().trimmed().constData(),
          static_cast<long long>(comparedLines), syncs, static_cast<long long>(mismatches));
    QVERIFY2(mismatches == 0, qPrintable(firstMismatch));
    QVERIFY(comparedLines > 0);
}

QUORVEL_TEST_MAIN(TestSoak)

#include "test_soak.moc"
