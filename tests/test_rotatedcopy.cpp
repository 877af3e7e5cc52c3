// Which names beside a log are taken for the copy that copy-truncate rotation leaves.
#include <QTest>

#include "logfile/rotatedcopy.h"

// Each row of copyNames_data reaches copyNames as one call with the fixed log name app.log, so a
// row has to spell out the whole file name and not just its ending.
class TestRotatedCopy : public QObject {
    Q_OBJECT

  private slots:
    void copyNames_data();
    void copyNames();
};

void TestRotatedCopy::copyNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("isCopy");

    // What follows the log's name is a dot or a hyphen and then digits, and zero counts as a
    // number too.
    QTest::newRow(".1") << QByteArray("app.log.1") << true;
    QTest::newRow(".0") << QByteArray("app.log.0") << true;
    QTest::newRow(".12") << QByteArray("app.log.12") << true;
    QTest::newRow("dateext") << QByteArray("app.log-20261220") << true;
    QTest::newRow("date and seconds") << QByteArray("app.log-20261220-1766234567") << true;
    // Inside the ending, groups of digits may be joined by a hyphen or an underscore.
    QTest::newRow("dotted date") << QByteArray("app.log.2026-12-20") << true;
    QTest::newRow("date with underscores") << QByteArray("app.log-2026_12_20") << true;
    QTest::newRow("the log itself") << QByteArray("app.log") << false;
    // A compressed copy is refused even where the part before its last dot would pass: app.log.1
    // is a copy, app.log.1.gz is not.
    QTest::newRow("gzip") << QByteArray("app.log.1.gz") << false;
    QTest::newRow("xz after a date") << QByteArray("app.log-20261220.xz") << false;
    QTest::newRow("zstd") << QByteArray("app.log.2.zst") << false;
    QTest::newRow("bare separator") << QByteArray("app.log.") << false;
    QTest::newRow("two separators") << QByteArray("app.log..1") << false;
    // A joint needs digits on both sides, so neither two in a row nor one at the end will do.
    QTest::newRow("doubled joint") << QByteArray("app.log-2026--12") << false;
    QTest::newRow("trailing joint") << QByteArray("app.log.1-") << false;
    QTest::newRow("letters") << QByteArray("app.log.old") << false;
    QTest::newRow("other separator") << QByteArray("app.log_1") << false;
    QTest::newRow("longer log name") << QByteArray("app.logx.1") << false;
    QTest::newRow("other log") << QByteArray("xapp.log.1") << false;
}

void TestRotatedCopy::copyNames() {
    QFETCH(QByteArray, name);
    QFETCH(bool, isCopy);
    QCOMPARE(logfile::IsRotatedCopyName(name.toStdString(), "app.log"), isCopy);
}

QTEST_GUILESS_MAIN(TestRotatedCopy)

#include "test_rotatedcopy.moc"
