#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <cstring>
#include <ctime>
#include <memory>

#include "logview/LogView.h"
#include "support/announcements.h"
#include "support/hungfile.h"
#include "support/modal.h"
#include "support/steppedclock.h"
#include "support/styledview.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "support/threadcount.h"
#include "tail/BackgroundTailScan.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"
#include "ui/SettingsOwner.h"

namespace {

void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY2(file.open(mode), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

void Append(const QString& path, const QByteArray& bytes) {
    Write(path, bytes, QIODevice::WriteOnly | QIODevice::Append);
}

// Cuts the file in place and writes bytes from its start, as copy-truncate rotation does.
void Rewrite(const QString& path, const QByteArray& bytes) {
    Write(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

// "<prefix> first\n" up to "<prefix> last\n".
QByteArray Lines(const char* prefix, int first, int last) {
    QByteArray bytes;
    for (int i = first; i <= last; ++i) {
        bytes += prefix + (" " + QByteArray::number(i)) + "\n";
    }
    return bytes;
}

// How the view shows those lines when they carry the numbers from number on.
QStringList Shown(const char* prefix, int first, int last, int number) {
    QStringList shown;
    for (int i = first; i <= last; ++i, ++number) {
        shown.append(QString::asprintf("[%05d] %s %d", number, prefix, i));
    }
    return shown;
}

// Runs script with /bin/sh in a writer process of its own, arguments as $1, $2, ...
void StartShellWriter(QProcess& writer, const QString& script, const QStringList& arguments) {
    writer.start(QStringLiteral("/bin/sh"), QStringList{"-c", script, "sh"} + arguments);
    QVERIFY(writer.waitForStarted());
}

struct FileStamp {
    QByteArray bytes;
    timespec modified;
};

FileStamp Stamp(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return {file.readAll(), status.st_mtim};
}

// A log large enough to be counted in ranges on several threads, without taking the disk's
// room: a hole of zeros, then lines.
void WriteSparseLog(const QString& path, qint64 holeByteCount, const QByteArray& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(holeByteCount));
    QVERIFY(file.seek(holeByteCount));
    QCOMPARE(file.write(lines), lines.size());
}

}  // namespace

class TestFollower : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void tailSelection_data();
    void tailSelection();
    void everyLineReadInOneTick();
    void moreRowsInATickThanTheViewKeeps();
    void filteredLinesTakeNumbers();
    void lineShapes_data();
    void lineShapes();
    void everyByteShown_data();
    void everyByteShown();
    void filterDecidesPerLine_data();
    void filterDecidesPerLine();
    void longHeldLinesInOneTick();
    void longLinesInTheTail_data();
    void longLinesInTheTail();
    void clearInsideALine();
    void aTickReadsAFewMiB();
    void truncated_data();
    void truncated();
    void copyTruncate_data();
    void copyTruncate();
    void copyStillBeingWrittenAtTheCut_data();
    void copyStillBeingWrittenAtTheCut();
    void replaced_data();
    void replaced();
    void missingPathTriedAgain();
    void deleted_data();
    void deleted();
    void readsPastTheStatusSize_data();
    void readsPastTheStatusSize();
    void statusSmallerThanTheReads();
    void notices_data();
    void notices();
    void lostBytesAfterACut();
    void splitCharactersDecodedWhole_data();
    void splitCharactersDecodedWhole();
    void writerProcess();
    void ticksWhileModalDialogOpen();
    void tickShowsTheEndOnlyWhenLinesArrive();
    void linesWaitForTheTail();
    void scanOfALogLeftBehindIsDropped_data();
    void scanOfALogLeftBehindIsDropped();

  private:
    // The rows of the view, notices as "—— <text>" without their time.
    QStringList Rows() const { return UntimedRows(DisplayLines(ViewOf(m_dlg.get()))); }
    // Reads the log at path from the given tail with a reader whose ticks are driven by hand,
    // into the window's view; the first tick comes with the tail, as with a follower's thread.
    void Open(std::uint32_t tailLines);
    // Ticks of the reader, each under m_readerSetting as it is then.
    void Ticks(int count);
    // The log's rows of the view, without notices.
    QStringList View() const { return LogRows(DisplayLines(ViewOf(m_dlg.get()))); }

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
    // What the reader's waits are measured on; it moves only when the test steps it.
    SteppedClock m_clock;
    std::unique_ptr<LogReader> m_reader;
    // The settings the reader reads with; the window's own where it opens the log itself.
    SETTINGS_DATA m_readerSetting{};
    QString m_path;
};

void TestFollower::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_readerSetting = m_store->Store();
    m_readerSetting.bFilter = 0;
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    m_path = m_store->FilePath("app.log");
}

void TestFollower::cleanup() {
    m_reader.reset();
    m_dlg.reset();
    m_store.reset();
}

void TestFollower::Open(std::uint32_t tailLines) {
    m_readerSetting.nTailLines = tailLines;
    m_reader = ReaderAtTail(m_path, m_readerSetting, tailLines, text::CodePage::User(), m_clock);
    QVERIFY(m_reader);
    Ticks(1);
}

void TestFollower::Ticks(int count) {
    for (int i = 0; i < count; ++i) {
        m_reader->SetSettings(FilterStyleOf(m_readerSetting));
        TickInto(m_dlg.get(), *m_reader);
    }
}

void TestFollower::tailSelection_data() {
    QTest::addColumn<int>("fileLines");
    QTest::addColumn<std::uint32_t>("tailLines");
    QTest::addColumn<int>("firstShown");  // fileLines + 1 when nothing is shown

    QTest::newRow("exactly the tail") << 5 << 5u << 1;
    QTest::newRow("one line more") << 6 << 5u << 2;
    QTest::newRow("last line only") << 30 << 1u << 30;
    QTest::newRow("empty file") << 0 << 100u << 1;
    QTest::newRow("tail of 0") << 4 << 0u << 5;
    QTest::newRow("tail of 0x80000000") << 3 << 0x80000000u << 1;
    QTest::newRow("tail of 0xFFFFFFFF") << 3 << 0xFFFFFFFFu << 1;
}

void TestFollower::tailSelection() {
    QFETCH(int, fileLines);
    QFETCH(std::uint32_t, tailLines);
    QFETCH(int, firstShown);

    Rewrite(m_path, Lines("line", 1, fileLines));
    Open(tailLines);
    // The whole tail comes with the first tick.
    QCOMPARE(View(), Shown("line", firstShown, fileLines, firstShown));
    Ticks(1);
    QCOMPARE(View(), Shown("line", firstShown, fileLines, firstShown));

    Append(m_path, "new\n");
    Ticks(1);
    QCOMPARE(View().last(), QString::asprintf("[%05d] new", fileLines + 1));
}

void TestFollower::everyLineReadInOneTick() {
    Rewrite(m_path, "");
    Open(100);
    Append(m_path, Lines("line", 1, 200));
    Ticks(1);
    QCOMPARE(View(), Shown("line", 1, 200, 1));
    Append(m_path, "next\n");
    Ticks(1);
    QCOMPARE(View().last(), QStringLiteral("[00201] next"));
}

// More short lines in a tick than the view keeps: all are numbered, the last ones shown.
void TestFollower::moreRowsInATickThanTheViewKeeps() {
    Rewrite(m_path, "");
    Open(100);
    Append(m_path, QByteArray("x\n").repeated(150000));
    Ticks(1);
    const QStringList view = View();
    // The view's last row is the empty one behind the last line feed.
    QCOMPARE(view.size(), qsizetype(LogModel::kMaxLines - 1));
    QCOMPARE(view.first(), QStringLiteral("[50002] x"));
    QCOMPARE(view.last(), QStringLiteral("[150000] x"));
    Append(m_path, "next\n");
    Ticks(1);
    QCOMPARE(View().last(), QStringLiteral("[150001] next"));
}

void TestFollower::filteredLinesTakeNumbers() {
    Rewrite(m_path, "");
    Open(100);
    m_readerSetting.bFilter = 1;
    std::strcpy(m_readerSetting.szKeyword[0], "hit");
    QByteArray bytes;
    for (int i = 1; i <= 30; ++i) {
        bytes += (i % 3 == 0 ? "hit " : "miss ") + QByteArray::number(i) + "\n";
    }
    Append(m_path, bytes);

    Ticks(1);
    QStringList hits;
    for (int i = 3; i <= 30; i += 3) {
        hits.append(QString::asprintf("[%05d] hit %d", i, i));
    }
    QCOMPARE(View(), hits);
    Append(m_path, "miss\nhit 32\n");
    Ticks(1);
    QCOMPARE(View().mid(10), QStringList{"[00032] hit 32"});
}

void TestFollower::lineShapes_data() {
    QTest::addColumn<QByteArrayList>("writes");  // each followed by two ticks
    QTest::addColumn<QByteArray>("keyword");     // the filter's one keyword; empty: filter off
    QTest::addColumn<QStringList>("shown");

    const QByteArray none;
    QTest::newRow("20000-byte line: one number, and the next line the next")
        << QByteArrayList{QByteArray(19999, 'a') + "\nnext\n"} << none
        << QStringList{"[00001] " + QString(19999, 'a'), "[00002] next"};
    QTest::newRow("line written in two parts")
        << QByteArrayList{"first half", " second half\n", "next\n"} << none
        << QStringList{"[00001] first half second half", "[00002] next"};
    QTest::newRow("line written in three parts")
        << QByteArrayList{"one ", "two ", "three\r\nafter\n"} << none
        << QStringList{"[00001] one two three", "[00002] after"};
    QTest::newRow("unfinished last line, completed later")
        << QByteArrayList{"a\nb", "c\n", "d\n"} << none
        << QStringList{"[00001] a", "[00002] bc", "[00003] d"};
    QTest::newRow("line over 64 KiB shown cut")
        << QByteArrayList{QByteArray(100000, 'b') + "\nnext\n"} << none
        << QStringList{"[00001] " + QString(65536, 'b') + u'…', "[00002] next"};
    QTest::newRow("line of exactly 64 KiB shown whole")
        << QByteArrayList{QByteArray(65536, 'c') + "\r\n", "next\n"} << none
        << QStringList{"[00001] " + QString(65536, 'c'), "[00002] next"};
    QTest::newRow("64 KiB reached only by the part written next")
        << QByteArrayList{QByteArray(65536, 'd'), "e\n", "next\n"} << none
        << QStringList{"[00001] " + QString(65536, 'd') + u'…', "[00002] next"};
    QTest::newRow("cut before a character that crosses 64 KiB")
        << QByteArrayList{QByteArray(65535, 'f') + "\xC3\xA9\n"} << none
        << QStringList{"[00001] " + QString(65535, 'f') + u'…'};
    QTest::newRow("filter: keyword beyond 64 KiB is not shown")
        << QByteArrayList{QByteArray(70000, 'g') + "KEY\nKEY\n"} << QByteArray("KEY")
        << QStringList{"[00002] KEY"};
}

void TestFollower::lineShapes() {
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, keyword);
    QFETCH(QStringList, shown);
    Rewrite(m_path, "");
    Open(100);
    m_readerSetting.bFilter = keyword.isEmpty() ? 0 : 1;
    std::strcpy(m_readerSetting.szKeyword[0], keyword.constData());
    for (const QByteArray& bytes : writes) {
        Append(m_path, bytes);
        Ticks(2);
    }
    QCOMPARE(View(), shown);
}

void TestFollower::everyByteShown_data() {
    QTest::addColumn<bool>("atOpening");         // the first write is there when the log opens
    QTest::addColumn<QByteArrayList>("writes");  // each followed by two ticks
    QTest::addColumn<bool>("filter");            // on with the keyword "KEY"
    QTest::addColumn<QStringList>("runs");

    QList<char> controls;
    for (char byte = 0; byte < 0x20; ++byte) {
        if (byte != '\t' && byte != '\n') controls.append(byte);
    }
    controls.append('\x7F');
    // A line with the byte at its start, in its middle or at its end, "KEY" behind it where it
    // can be, then a line that shows that reading goes on.
    const QList<QPair<const char*, QByteArrayList>> positions{
        {"start", {"", "x KEY y"}}, {"middle", {"x", "KEY y"}}, {"end", {"x KEY y", ""}}};
    for (const char byte : controls) {
        const QChar picture(byte == '\x7F' ? char16_t(0x2421) : char16_t(0x2400 + byte));
        for (const auto& [position, parts] : positions) {
            const QByteArray line = parts[0] + byte + parts[1];
            // A CR before the line feed is a CR LF, shown as the line's end.
            const bool crLf = byte == '\r' && parts[1].isEmpty();
            const QString shown =
                QString::fromLatin1(parts[0]) + (crLf ? QString() : QString(picture)) + parts[1];
            const qsizetype at = parts[0].size();
            struct Delivery {
                const char* name;
                bool atOpening;
                QByteArrayList writes;
            };
            const Delivery deliveries[] = {
                {"at opening", true, {line + "\nnext KEY\n"}},
                {"appended", false, {line + "\nnext KEY\n"}},
                {"split before it", false, {line.left(at), line.mid(at) + "\nnext KEY\n"}},
                {"split after it", false, {line.left(at + 1), line.mid(at + 1) + "\nnext KEY\n"}}};
            for (const Delivery& delivery : deliveries) {
                for (const bool filter : {false, true}) {
                    const qsizetype key = shown.indexOf(QLatin1String("KEY"));
                    const QStringList runs =
                        filter
                            ? QStringList{"L:[00001] |T:" + shown.left(key) + "|K:KEY" +
                                              (key + 3 < shown.size() ? "|T:" + shown.mid(key + 3)
                                                                      : QString()),
                                          "L:[00002] |T:next |K:KEY"}
                            : QStringList{"L:[00001] |T:" + shown, "L:[00002] |T:next KEY"};
                    QTest::addRow("0x%02X at the %s, %s%s", byte, position, delivery.name,
                                  filter ? ", filter" : "")
                        << delivery.atOpening << delivery.writes << filter << runs;
                }
            }
        }
    }
}

// Every byte of a line is shown, a control byte as its picture in the text colour, wherever
// it stands and however the line was written; the filter judges the whole line.
void TestFollower::everyByteShown() {
    QFETCH(bool, atOpening);
    QFETCH(QByteArrayList, writes);
    QFETCH(bool, filter);
    QFETCH(QStringList, runs);
    SetStyle(m_readerSetting, filter, {"KEY"});
    Rewrite(m_path, atOpening ? writes.takeFirst() : QByteArray());
    Open(100);
    for (const QByteArray& bytes : writes) {
        Append(m_path, bytes);
        Ticks(2);
    }
    QCOMPARE(Runs(ViewOf(m_dlg.get())), runs);
}

void TestFollower::filterDecidesPerLine_data() {
    QTest::addColumn<QByteArrayList>("keywords");  // none: the filter is off
    QTest::addColumn<QByteArrayList>("writes");    // by a writer process, a pause after each
    QTest::addColumn<QList<QStringList>>("runs");  // the view's runs after each write

    const QByteArrayList error{"ERROR"};
    const QString x9188(9188, 'x');
    const QString x9189(9189, 'x');
    const QString x9190(9190, 'x');
    QTest::newRow("keyword split across two writes")
        << error << QByteArrayList{"user=bob ER", "ROR login failed\n"}
        << QList<QStringList>{{}, {"L:[00001] |T:user=bob |K:ERROR|T: login failed"}};
    QTest::newRow("keyword in the second write: the line from its start")
        << error << QByteArrayList{"info\nuser=bob ", "ERROR disk full\n"}
        << QList<QStringList>{{}, {"L:[00002] |T:user=bob |K:ERROR|T: disk full"}};
    QTest::newRow("keyword in the first write: the rest follows as it comes")
        << error << QByteArrayList{"(c) ERROR first part ", "second part\n", "next\n"}
        << QList<QStringList>{{"L:[00001] |T:(c) |K:ERROR|T: first part "},
                              {"L:[00001] |T:(c) |K:ERROR|T: first part second part"},
                              {"L:[00001] |T:(c) |K:ERROR|T: first part second part"}};
    QTest::newRow("keyword across byte 9190")
        << error << QByteArrayList{QByteArray(9188, 'x') + "ERROR tail\n"}
        << QList<QStringList>{{"L:[00001] |T:" + x9188 + "|K:ERROR|T: tail"}};
    QTest::newRow("keyword after byte 9190")
        << error << QByteArrayList{QByteArray(9190, 'x') + "ERROR tail\n"}
        << QList<QStringList>{{"L:[00001] |T:" + x9190 + "|K:ERROR|T: tail"}};
    QTest::newRow("keyword across a write at byte 9190")
        << error << QByteArrayList{QByteArray(9189, 'x') + "E", "RROR tail\n"}
        << QList<QStringList>{{}, {"L:[00001] |T:" + x9189 + "|K:ERROR|T: tail"}};
    QTest::newRow("two keywords in two pieces: the lowest slot wins")
        << QByteArrayList{"FATAL", "ERROR"}
        << QByteArrayList{"ERROR " + QByteArray(9190, 'x') + " FATAL end\n"}
        << QList<QStringList>{{"L:[00001] |T:ERROR " + x9190 + " |K:FATAL|T: end"}};
    QTest::newRow("held line that ends without a keyword is dropped")
        << error << QByteArrayList{"user=bob ", "login ok\n", "ERROR after\n"}
        << QList<QStringList>{{}, {}, {"L:[00002] |K:ERROR|T: after"}};
    QTest::newRow("line over 64 KiB decided on its first 64 KiB")
        << error << QByteArrayList{QByteArray(65000, 'x') + "ERROR" + QByteArray(10000, 'y') + "\n"}
        << QList<QStringList>{
               {"L:[00001] |T:" + QString(65000, 'x') + "|K:ERROR|T:" + QString(531, 'y') + u'…'}};
    QTest::newRow("filter off: each part shown as it comes")
        << QByteArrayList{} << QByteArrayList{"user=bob ER", "ROR login failed\n"}
        << QList<QStringList>{{"L:[00001] |T:user=bob ER"},
                              {"L:[00001] |T:user=bob ERROR login failed"}};
}

// A writer process appends each part, then pauses until the test has run ticks and compared
// what they showed.
void TestFollower::filterDecidesPerLine() {
    QFETCH(QByteArrayList, keywords);
    QFETCH(QByteArrayList, writes);
    QFETCH(QList<QStringList>, runs);
    Rewrite(m_path, "");
    Open(100);
    SetStyle(m_readerSetting, !keywords.isEmpty(), keywords);
    const QString folder = m_store->FilePath("writer");
    QVERIFY(QDir().mkdir(folder));
    for (qsizetype i = 0; i < writes.size(); ++i) {
        Write(folder + "/part-" + QString::number(i + 1), writes[i], QIODevice::WriteOnly);
    }
    const QString script = QStringLiteral(
        "i=1; while [ -e \"$1/part-$i\" ]; do cat \"$1/part-$i\" >> \"$2\";"
        " : > \"$1/wrote-$i\"; while [ ! -e \"$1/go-$i\" ]; do sleep 0.02; done;"
        " i=$((i+1)); done");
    QProcess writer;
    StartShellWriter(writer, script, {folder, m_path});
    QVERIFY(!QTest::currentTestFailed());
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const QString step = QString::number(i + 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/wrote-" + step), 60000);
        Ticks(2);
        QCOMPARE(Runs(ViewOf(m_dlg.get())), runs[i]);
        Write(folder + "/go-" + step, "", QIODevice::WriteOnly);
    }
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
}

void TestFollower::longHeldLinesInOneTick() {
    // Lines of three pieces each, held until their keyword shows: all in one tick.
    Rewrite(m_path, "");
    Open(100);
    SetStyle(m_readerSetting, true, {"ERROR"});
    QByteArray bytes;
    for (int i = 1; i <= 15; ++i) {
        bytes += QByteArray(20000, 'x') + " ERROR " + QByteArray::number(i) + "\n";
    }
    Append(m_path, bytes);
    Ticks(1);
    QCOMPARE(View().size(), 15);
    QCOMPARE(View().first(), "[00001] " + QString(20000, 'x') + " ERROR 1");
    QCOMPARE(View().last(), "[00015] " + QString(20000, 'x') + " ERROR 15");
}

void TestFollower::longLinesInTheTail_data() {
    QTest::addColumn<qint64>("holeByteCount");  // a line of zeros before the log, or none
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<std::uint32_t>("tailLines");
    QTest::addColumn<QStringList>("shown");

    const QByteArray around =
        Lines("short", 1, 50) + QByteArray(2 << 20, 'H') + "\n" + Lines("after", 1, 10);
    const QString cut = QString(65536, 'H') + u'…';
    QTest::newRow("2 MiB line among short ones, all in the tail")
        << qint64{0} << around << 100u
        << Shown("short", 1, 50, 1) + QStringList{"[00051] " + cut} + Shown("after", 1, 10, 52);
    QTest::newRow("tail starts with the 2 MiB line")
        << qint64{0} << around << 11u << QStringList{"[00051] " + cut} + Shown("after", 1, 10, 52);
    QTest::newRow("tail after the 2 MiB line")
        << qint64{0} << around << 10u << Shown("after", 1, 10, 52);
    QTest::newRow("1 MiB middle line of three")
        << qint64{0} << "one\n" + QByteArray(1 << 20, 'M') + "\nthree\n"
        << 100u
        << QStringList{"[00001] one", "[00002] " + QString(65536, 'M') + u'…', "[00003] three"};
    // Behind a line of 71 MiB the file is counted in ranges on all cores, and the 2 MiB line
    // crosses from one range into the next.
    QTest::newRow("2 MiB line among short ones, counted on all cores")
        << (qint64{71} << 20) << "\n" + around << 61u
        << Shown("short", 1, 50, 2) + QStringList{"[00052] " + cut} + Shown("after", 1, 10, 53);
}

// The window shows the last lines of the log it opens, each line one row with its number in
// the file, however long the lines in the tail are.
void TestFollower::longLinesInTheTail() {
    QFETCH(qint64, holeByteCount);
    QFETCH(QByteArray, lines);
    QFETCH(std::uint32_t, tailLines);
    QFETCH(QStringList, shown);
    WriteSparseLog(m_path, holeByteCount, lines);
    m_readerSetting.nTailLines = tailLines;
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    m_dlg->OpenLogAt(QFile::encodeName(m_path).toStdString());
    QVERIFY(WaitForTail(m_dlg.get()));
    QTRY_COMPARE(View(), shown);
}

void TestFollower::clearInsideALine() {
    Rewrite(m_path, "");
    Open(100);
    Append(m_path, "one\nfirst half");
    Ticks(1);
    m_dlg->OnClear();
    Append(m_path, " second half\ntwo\n");
    Ticks(1);
    QCOMPARE(View(), (QStringList{"[00002]  second half", "[00003] two"}));
}

void TestFollower::aTickReadsAFewMiB() {
    // A line of 40 MiB: its first 64 KiB are shown at once, the rest is skipped a few MiB a
    // tick, and the line after it appears only once all of it was read.
    Rewrite(m_path, "");
    Open(100);
    Append(m_path, QByteArray(40 << 20, 'z') + "\nnext\n");
    Ticks(1);
    QCOMPARE(View(), QStringList{"[00001] " + QString(65536, 'z') + u'…'});
    int ticks = 1;
    while (View().size() < 2 && ticks < 100) {
        Ticks(1);
        ++ticks;
    }
    QCOMPARE(View().last(), QStringLiteral("[00002] next"));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestFollower::truncated_data() {
    QTest::addColumn<QByteArray>("old");        // the file's content before the cut
    QTest::addColumn<QStringList>("before");    // what the view shows of it
    QTest::addColumn<QByteArray>("rewritten");  // the file's content right after the cut
    QTest::addColumn<QByteArray>("appended");   // what the writer adds after one tick
    QTest::addColumn<QStringList>("shown");     // what follows the lines shown before

    const QByteArray none;
    const QByteArray three = Lines("old", 1, 3);
    const QStringList threeShown = Shown("old", 1, 3, 1);
    QTest::newRow("shorter content at once")
        << three << threeShown << QByteArray("x\n") << none << QStringList{"[00001] x"};
    QTest::newRow("emptied, then written") << three << threeShown << none << QByteArray("y\nz\n")
                                           << QStringList{"[00001] y", "[00002] z"};
    QTest::newRow("emptied, nothing written")
        << three << threeShown << none << none << QStringList{};
    QTest::newRow("written anew past the old end within a tick")
        << three << threeShown << Lines("new", 1, 5) << none << Shown("new", 1, 5, 1);
    QTest::newRow("unfinished line, then written anew past it")
        << three + "old 4" << threeShown + QStringList{"[00004] old 4"} << Lines("new", 1, 5)
        << none << Shown("new", 1, 5, 1);
    // The writer starts again: its first line differs, the last bytes read before the old end
    // are the same heartbeats.
    const QByteArray heartbeat("heartbeat\n");
    QStringList oldShown{"[00001] start pid=111"};
    QStringList newShown{"[00001] start pid=222"};
    for (int number = 2; number <= 31; ++number) {
        if (number <= 11) oldShown.append(QString::asprintf("[%05d] heartbeat", number));
        newShown.append(QString::asprintf("[%05d] heartbeat", number));
    }
    QTest::newRow("written anew with the same last bytes before the old end")
        << "start pid=111\n" + heartbeat.repeated(10) << oldShown
        << "start pid=222\n" + heartbeat.repeated(30) << none << newShown;
}

void TestFollower::truncated() {
    QFETCH(QByteArray, old);
    QFETCH(QStringList, before);
    QFETCH(QByteArray, rewritten);
    QFETCH(QByteArray, appended);
    QFETCH(QStringList, shown);

    Rewrite(m_path, old);
    Open(100);
    Ticks(1);
    QCOMPARE(View(), before);

    Rewrite(m_path, rewritten);
    Ticks(1);
    Append(m_path, appended);
    Ticks(2);
    QCOMPARE(View(), before + shown);
}

void TestFollower::copyTruncate_data() {
    QTest::addColumn<QStringList>("copies");  // "<name>:<kind>" beside the log at the cut
    QTest::addColumn<bool>("fromCopy");       // whether the backlog is read from a copy

    QTest::newRow("copy .1") << QStringList{"app.log.1:copy"} << true;
    QTest::newRow("dated copy") << QStringList{"app.log-20261220:copy"} << true;
    QTest::newRow("one copy that matches among others")
        << QStringList{"app.log.1:differs", "app.log.2:copy", "app.log.3:old"} << true;
    QTest::newRow("no copy") << QStringList{} << false;
    QTest::newRow("two copies") << QStringList{"app.log.1:copy", "app.log-20261220:copy"} << false;
    QTest::newRow("copy whose bytes differ") << QStringList{"app.log.1:differs"} << false;
    QTest::newRow("only a compressed copy") << QStringList{"app.log.1.gz:copy"} << false;
    QTest::newRow("copy modified long ago") << QStringList{"app.log.1:old"} << false;
    QTest::newRow("link to a copy elsewhere") << QStringList{"app.log.1:link"} << false;
    QTest::newRow("other name") << QStringList{"app.log.old:copy"} << false;
}

// Copy-truncate rotation cuts the log while 20 of its lines were not read yet.
void TestFollower::copyTruncate() {
    QFETCH(QStringList, copies);
    QFETCH(bool, fromCopy);
    Rewrite(m_path, Lines("old", 1, 31));
    Open(100);
    QCOMPARE(View(), Shown("old", 1, 31, 1));
    Append(m_path, Lines("old", 32, 51));

    QByteArray old = Lines("old", 1, 51);
    QByteArray differing = old;
    differing.replace("old 30", "0ld 30");
    QVERIFY(QDir().mkdir(m_store->FilePath("elsewhere")));
    for (const QString& copy : copies) {
        const QString name = copy.section(':', 0, 0);
        const QString kind = copy.section(':', 1);
        const QString path = m_store->FilePath(name);
        if (kind == "link") {
            const QString target = m_store->FilePath("elsewhere/" + name);
            Write(target, old, QIODevice::WriteOnly);
            QVERIFY(QFile::link(target, path));
            continue;
        }
        Write(path, kind == "differs" ? differing : old, QIODevice::WriteOnly);
        if (kind == "old") {
            const timespec longAgo[2] = {{std::time(nullptr) - 120, 0},
                                         {std::time(nullptr) - 120, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), longAgo, 0), 0);
        }
    }
    Rewrite(m_path, Lines("new", 1, 3));
    Ticks(2);
    QCOMPARE(View(), Shown("old", 1, fromCopy ? 51 : 31, 1) +
                         (fromCopy ? QStringList() : Shown("new", 1, 3, 1)));
    // A copy is left for the cut log once it has been a second without growing.
    m_clock.Step(1100);
    Ticks(2);
    QCOMPARE(View(), Shown("old", 1, fromCopy ? 51 : 31, 1) + Shown("new", 1, 3, 1));
}

void TestFollower::copyStillBeingWrittenAtTheCut_data() {
    QTest::addColumn<int>("padding");         // bytes the lines appended before the cut are longer
    QTest::addColumn<bool>("readBeforeCut");  // a tick reads what it may of them before the cut
    QTest::addColumn<int>("copyEnd");         // the copy ends in the middle of this line
    QTest::addColumn<bool>("restArrives");    // the copy is written to its end 0.3 s later

    QTest::newRow("written to its end within the second") << 0 << false << 11001 << true;
    QTest::newRow("never finished") << 0 << false << 11001 << false;
    // The tick before the cut read 4 MiB of them: the log was seen to hold more than the copy.
    QTest::newRow("never finished, more of the log seen") << 4000 << true << 11501 << false;
}

// Lines 1 to 10000 are followed; while the follower is held up, lines up to 12000 are
// appended, rotation copies the log up to the middle of a line, cuts it and the writer writes
// 100 lines anew.
void TestFollower::copyStillBeingWrittenAtTheCut() {
    QFETCH(int, padding);
    QFETCH(bool, readBeforeCut);
    QFETCH(int, copyEnd);
    QFETCH(bool, restArrives);
    const auto line = [padding](int number) {
        return "line " + QByteArray::number(number) + QByteArray(number > 10000 ? padding : 0, '.');
    };
    const auto shown = [&line](int first, int last) {
        QStringList rows;
        for (int number = first; number <= last; ++number) {
            rows.append(QString::asprintf("[%05d] ", number) + QString::fromLatin1(line(number)));
        }
        return rows;
    };
    QByteArray all;
    qsizetype copyByteCount = 0;
    for (int number = 1; number <= 12000; ++number) {
        if (number == copyEnd) copyByteCount = all.size() + 8;
        all += line(number) + "\n";
        if (number == 10000) {
            Rewrite(m_path, all);
            Open(100);
        }
    }
    Append(m_path, all.mid(Stamp(m_path).bytes.size()));
    if (readBeforeCut) Ticks(1);
    QStringList rows = Rows();
    const int lastShown = rows.last().mid(1, 5).toInt();
    QVERIFY(lastShown < copyEnd - 1);
    const QString copy = m_store->FilePath("app.log.1");
    Write(copy, all.left(copyByteCount), QIODevice::WriteOnly);
    Rewrite(m_path, Lines("new", 1, 100));

    // The copy's whole lines are shown at once; the start of its last line waits for its rest.
    Ticks(1);
    rows += shown(lastShown + 1, copyEnd - 1);
    QCOMPARE(Rows(), rows);
    m_clock.Step(300);
    Ticks(2);
    QCOMPARE(Rows(), rows);
    if (restArrives) {
        Append(copy, all.mid(copyByteCount));
        Ticks(1);
        rows += shown(copyEnd, 12000);
        QCOMPARE(Rows(), rows);
        // More than a second since the cut, but not since the copy grew.
        m_clock.Step(900);
        Ticks(1);
        QCOMPARE(Rows(), rows);
    } else {
        rows.append(QString::asprintf("[%05d] ", copyEnd) +
                    QString::fromLatin1(line(copyEnd).left(8)));
    }
    m_clock.Step(1100);
    Ticks(2);
    rows.append(QStringLiteral("—— ローテーション: app.log.1 から %1 行を表示しました")
                    .arg((restArrives ? 12000 : copyEnd) - lastShown));
    if (readBeforeCut) {
        rows.append(QStringLiteral("—— 切り詰め前の未読 %1 バイトは読めませんでした")
                        .arg(all.size() - copyByteCount));
    }
    rows.append(QStringLiteral("—— ログが切り詰められました。1 行目から表示します"));
    QCOMPARE(Rows(), rows + Shown("new", 1, 100, 1));
}

void TestFollower::replaced_data() {
    QTest::addColumn<int>("oldLinesLeft");  // written to the old file after its rename
    QTest::addColumn<bool>("oldRemoved");   // removed once they were written
    QTest::newRow("one line left in the old file") << 1 << false;
    QTest::newRow("many lines left in the old file") << 15 << false;
    QTest::newRow("old file removed") << 3 << true;
}

void TestFollower::replaced() {
    QFETCH(int, oldLinesLeft);
    QFETCH(bool, oldRemoved);

    Rewrite(m_path, Lines("old", 1, 2));
    Open(100);
    Ticks(1);
    const QString rotated = m_store->FilePath("app.log.1");
    QVERIFY(QFile::rename(m_path, rotated));
    Rewrite(m_path, Lines("new", 1, 2));
    Append(rotated, Lines("old", 3, 2 + oldLinesLeft));
    if (oldRemoved) {
        QVERIFY(QFile::remove(rotated));
    } else {
        // The writer still appends to the old file for a while; it is left once quiet.
        Ticks(3);
        Append(rotated, Lines("old", 3 + oldLinesLeft, 3 + oldLinesLeft));
        Ticks(2);
        ++oldLinesLeft;
        QCOMPARE(View(), Shown("old", 1, 2 + oldLinesLeft, 1));
        m_clock.Step(1100);
    }
    Ticks(3);
    QCOMPARE(View(), Shown("old", 1, 2 + oldLinesLeft, 1) + Shown("new", 1, 2, 1));

    Append(m_path, "new 3\n");
    Ticks(1);
    QCOMPARE(View().last(), QStringLiteral("[00003] new 3"));
}

void TestFollower::missingPathTriedAgain() {
    Rewrite(m_path, Lines("a", 1, 1));
    Open(100);
    Ticks(1);
    const QString moved = m_store->FilePath("moved.log");
    QVERIFY(QFile::rename(m_path, moved));
    Ticks(3);
    QCOMPARE(View(), Shown("a", 1, 1, 1));

    // The old file is still followed while the path names nothing.
    Append(moved, Lines("a", 2, 2));
    Ticks(1);
    QCOMPARE(View(), Shown("a", 1, 2, 1));

    Rewrite(m_path, Lines("b", 1, 1));
    Ticks(1);
    QCOMPARE(View(), Shown("a", 1, 2, 1));
    m_clock.Step(1100);
    Ticks(1);
    QCOMPARE(View(), Shown("a", 1, 2, 1) + Shown("b", 1, 1, 1));
}

void TestFollower::deleted_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("atOnce");  // no name leads to the file any more
    QTest::newRow("removed") << "remove" << true;
    QTest::newRow("renamed away, then removed") << "rename remove" << true;
    QTest::newRow("name removed, another kept") << "link remove" << false;
    QTest::newRow("renamed away") << "rename" << false;
}

// The log is deleted while its writer holds it open and writes on; later a new log is made.
void TestFollower::deleted() {
    QFETCH(QString, how);
    QFETCH(bool, atOnce);
    const QString deleted = QStringLiteral("—— ログファイルが削除されました");
    Rewrite(m_path, Lines("old", 1, 2));
    Open(100);
    QFile writer(m_path);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    const QByteArray name = QFile::encodeName(m_path);
    const QByteArray other = QFile::encodeName(m_store->FilePath("kept.log"));
    if (how.startsWith("rename")) QCOMPARE(::rename(name, other), 0);
    if (how.startsWith("link")) QCOMPARE(::link(name, other), 0);
    if (how == "remove" || how == "link remove") QCOMPARE(::unlink(name), 0);
    if (how == "rename remove") QCOMPARE(::unlink(other), 0);
    QCOMPARE(writer.write("old 3\n"), 6);
    Ticks(1);
    // What the file held is shown first. A name that is gone only for a moment may be a
    // rotation's: it is a deletion once gone for a second.
    QStringList rows = Shown("old", 1, 3, 1);
    QCOMPARE(Rows(), atOnce ? rows + QStringList{deleted} : rows);
    for (int tick = 0; tick < 3; ++tick) {
        m_clock.Step(1100);
        Ticks(1);
    }
    rows.append(deleted);
    QCOMPARE(Rows(), rows);

    // The deleted file is read on until a new log is there, which is followed as after a
    // rotation.
    QCOMPARE(writer.write("old 4\n"), 6);
    Ticks(1);
    rows.append("[00004] old 4");
    QCOMPARE(Rows(), rows);
    Rewrite(m_path, "new 1\n");
    Ticks(1);
    m_clock.Step(1100);
    Ticks(1);
    QCOMPARE(Rows(),
             rows + (QStringList{"—— 新しいログファイルに切り替えました", "[00001] new 1"}));
}

void TestFollower::readsPastTheStatusSize_data() {
    QTest::addColumn<bool>("rotated");  // the link is put in the log's place by a rename rotation
    QTest::newRow("opened through a link") << false;
    QTest::newRow("left by a rename rotation") << true;
}

// A file of /proc says it is empty and reads as a few lines. Followed through a link, it is
// shown once, never taken for cut at the ticks that follow; a rotation to it and away from it
// is followed as any other.
void TestFollower::readsPastTheStatusSize() {
    QFETCH(bool, rotated);
    const QString proc = QStringLiteral("/proc/self/limits");
    QFile file(proc);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) rows.append(QString::asprintf("[%05d] ", int(rows.size()) + 1) + line);
    }
    QVERIFY(rows.size() > 1);
    QStringList before;
    if (rotated) {
        Rewrite(m_path, "old 1\n");
        Open(100);
        QVERIFY(QFile::rename(m_path, m_store->FilePath("app.log.1")));
        QVERIFY(QFile::link(proc, m_path));
        Ticks(1);
        m_clock.Step(1100);
        before = QStringList{"[00001] old 1", "—— 新しいログファイルに切り替えました"};
    } else {
        QVERIFY(QFile::link(proc, m_path));
        Open(100);
    }
    for (int tick = 0; tick < 5; ++tick) {
        Ticks(1);
        m_clock.Step(100);
    }
    QCOMPARE(Rows(), before + rows);

    const QString next = m_store->FilePath("next.log");
    Rewrite(next, "new 1\n");
    QCOMPARE(::rename(QFile::encodeName(next), QFile::encodeName(m_path)), 0);
    Ticks(1);
    m_clock.Step(1100);
    Ticks(1);
    QCOMPARE(Rows(), before + rows +
                         (QStringList{"—— 新しいログファイルに切り替えました", "[00001] new 1"}));
}

// A file on a network file system whose status says for 350 ms that it holds 100 bytes,
// while its reads give all of it: nothing is shown again, and what is appended meanwhile is
// shown. Once it reads shorter than the place read up to, it was cut.
void TestFollower::statusSmallerThanTheReads() {
    const QString folder = m_store->FilePath("mount");
    QVERIFY(QDir().mkdir(folder));
    HungFile file(QFile::encodeName(folder).toStdString(), HungFile::Replies::Answer);
    if (!file.Mounted()) QSKIP("cannot mount a FUSE file system here");
    QByteArray content = Lines("line", 1, 5000);
    file.SetContent(content.toStdString());
    m_path = QFile::decodeName(file.Path().c_str());
    Open(10000);
    QCOMPARE(View(), Shown("line", 1, 5000, 1));
    file.SetStatusSize(100);
    for (int tick = 0; tick < 3; ++tick) {
        m_clock.Step(100);
        Ticks(1);
    }
    content += "line 5001\n";
    file.SetContent(content.toStdString());
    Ticks(1);
    file.SetStatusSize(std::nullopt);
    Ticks(2);
    QCOMPARE(Rows(), Shown("line", 1, 5001, 1));

    file.SetContent(Lines("new", 1, 2).toStdString());
    Ticks(1);
    QCOMPARE(Rows(), Shown("line", 1, 5001, 1) +
                         (QStringList{"—— ログが切り詰められました。1 行目から表示します",
                                      "[00001] new 1", "[00002] new 2"}));
    // Its reads are no more answered once the file system ends.
    m_reader.reset();
}

void TestFollower::notices_data() {
    QTest::addColumn<QString>("change");  // what becomes of the log after its first lines
    QTest::addColumn<bool>("filter");     // on with the keyword "KEY"
    // The rows of the view; those marked "?" only with the filter off.
    QTest::addColumn<QStringList>("rows");

    const QString cut = QStringLiteral("—— ログが切り詰められました。1 行目から表示します");
    const QStringList before{"[00001] KEY old 1", "?[00002] other", "[00003] KEY old 3"};
    for (const bool filter : {false, true}) {
        const char* const on = filter ? " (filter on)" : "";
        QTest::newRow(qPrintable(QStringLiteral("cut%1").arg(on)))
            << "cut" << filter << before + QStringList{cut, "[00001] KEY new 1"};
        QTest::newRow(qPrintable(QStringLiteral("copy-truncate with a copy%1").arg(on)))
            << "copy" << filter
            << before + QStringList{"[00004] KEY old 4", "?[00005] other",
                                    "—— ローテーション: app.log.1 から 2 行を表示しました", cut,
                                    "[00001] KEY new 1"};
        QTest::newRow(qPrintable(QStringLiteral("copy-truncate without a copy%1").arg(on)))
            << "no copy" << filter << before + QStringList{cut, "[00001] KEY new 1"};
        QTest::newRow(qPrintable(QStringLiteral("rename%1").arg(on)))
            << "rename" << filter
            << before + QStringList{"[00004] KEY old 4", "—— 新しいログファイルに切り替えました",
                                    "[00001] KEY new 1"};
        QTest::newRow(qPrintable(QStringLiteral("cut inside a line%1").arg(on)))
            << "cut inside a line" << filter
            << before + QStringList{"[00004] KEY half", cut, "[00001] KEY new 1"};
    }
}

// Each event leaves its notice among the rows, in the view's muted style, with no number.
void TestFollower::notices() {
    QFETCH(QString, change);
    QFETCH(bool, filter);
    QFETCH(QStringList, rows);
    SetStyle(m_readerSetting, filter, {"KEY"});
    Rewrite(m_path, "KEY old 1\nother\nKEY old 3\n");
    Open(100);
    // A hidden window announces nothing: its notification cannot show.
    m_dlg->show();
    const Announcements announcements;
    const QString copy = m_store->FilePath("app.log.1");
    if (change == "cut" || change == "no copy") {
        Rewrite(m_path, "KEY new 1\n");
    } else if (change == "copy") {
        Append(m_path, "KEY old 4\nother\n");
        QVERIFY(QFile::copy(m_path, copy));
        Rewrite(m_path, "KEY new 1\n");
    } else if (change == "rename") {
        QVERIFY(QFile::rename(m_path, copy));
        Rewrite(m_path, "KEY new 1\n");
        Append(copy, "KEY old 4\n");
        QVERIFY(QFile::remove(copy));
    } else if (change == "cut inside a line") {
        Append(m_path, "KEY half");
        Ticks(1);
        Rewrite(m_path, "KEY new 1\n");
    }
    // A copy is left for the cut log once it has been a second without growing.
    Ticks(1);
    m_clock.Step(1100);
    Ticks(2);
    QStringList expected;
    for (const QString& row : rows) {
        if (!row.startsWith(u'?')) {
            expected.append(row);
        } else if (!filter) {
            expected.append(row.mid(1));
        }
    }
    QCOMPARE(Rows(), expected);
    // A notice takes no number: the next line is numbered on.
    Append(m_path, "KEY new 2\n");
    Ticks(1);
    QCOMPARE(Rows().last(), QStringLiteral("[00002] KEY new 2"));
    // Notices are drawn in the muted style of the view, not in any line colour.
    const LogModel& model = ViewOf(m_dlg.get())->Model();
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        if (!model.LineText(line).startsWith(QStringLiteral("—— "))) continue;
        const std::vector<LogRun> runs = model.Runs(line);
        QCOMPARE(runs.size(), 1u);
        QCOMPARE(model.Style(runs[0].style), m_dlg->NoticeStyle());
        QVERIFY(model.Style(runs[0].style).text != ToQColor(kTextColor));
    }
    // A screen reader is told each notice as the view shows it, time and all.
    QStringList notices;
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        if (model.LineText(line).startsWith(QStringLiteral("—— "))) notices << model.LineText(line);
    }
    QCOMPARE(announcements.said, notices);
}

// After a cut, what the file held beyond what a tick had read yet is told lost.
void TestFollower::lostBytesAfterACut() {
    Rewrite(m_path, "");
    Open(100);
    // More than a tick reads: 4 MiB of it is read, the rest not yet.
    Append(m_path, QByteArray(6 << 20, 'x') + "\n");
    Ticks(1);
    const qint64 delivered = 457 * 9190;  // the whole pieces of the first 4 MiB
    Rewrite(m_path, "new 1\n");
    Ticks(1);
    QCOMPARE(NoticeRows(DisplayLines(ViewOf(m_dlg.get()))),
             (QStringList{QStringLiteral("—— 切り詰め前の未読 %1 バイトは読めませんでした")
                              .arg((6 << 20) + 1 - delivered),
                          QStringLiteral("—— ログが切り詰められました。1 行目から表示します")}));
    QCOMPARE(View().last(), QStringLiteral("[00001] new 1"));
}

void TestFollower::splitCharactersDecodedWhole_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("split");  // "writes", "ticks" or "piece" (across byte 9190)
    QTest::addColumn<int>("at");         // bytes of the character before the split
    QTest::addColumn<bool>("filter");    // on with the keyword "a", which starts the line

    const QList<QPair<QByteArray, QString>> characters{
        {"UTF-8", QStringLiteral(u"é")},  {"UTF-8", QStringLiteral(u"テ")},
        {"UTF-8", QStringLiteral(u"𝄞")},  {"EUC-JP", QStringLiteral(u"テ")},
        {"EUC-JP", QStringLiteral(u"ｱ")}, {"EUC-JP", QStringLiteral(u"丂")}};
    for (const auto& [codeset, character] : characters) {
        const qsizetype length =
            text::CodePage(codeset.toStdString()).FromUnicode(character).size();
        for (const char* split : {"writes", "ticks", "piece"}) {
            for (int at = 1; at < length; ++at) {
                for (const bool filter : {false, true}) {
                    QTest::addRow("%s %s, %s after byte %d%s", codeset.constData(),
                                  qPrintable(character), split, at, filter ? ", filter" : "")
                        << codeset << character << QString::fromLatin1(split) << at << filter;
                }
            }
        }
    }
}

void TestFollower::splitCharactersDecodedWhole() {
    QFETCH(QByteArray, codeset);
    QFETCH(QString, character);
    QFETCH(QString, split);
    QFETCH(int, at);
    QFETCH(bool, filter);
    const text::CodePage codePage(codeset.toStdString());
    const QByteArray bytes = codePage.FromUnicode(character);
    SetStyle(m_readerSetting, filter, {"a"});
    Rewrite(m_path, "");
    m_reader = ReaderAtTail(m_path, m_readerSetting, 100, codePage, m_clock);
    QVERIFY(m_reader);
    // A line "a<character>b", or with x before it, so that the character straddles byte 9190.
    const QByteArray before = split == "piece" ? "a" + QByteArray(9190 - 1 - at, 'x') : "a";
    const QByteArray first = before + bytes.left(at);
    const QByteArray second = bytes.mid(at) + "b\n";
    Append(m_path, first);
    if (split == "ticks") {
        Ticks(1);
    }
    Append(m_path, second);
    Ticks(1);
    const QString shown = "[00001] " + QString::fromLatin1(before) + character + "b";
    QCOMPARE(View(), QStringList{shown});
    QVERIFY(!ViewOf(m_dlg.get())->Text().contains(QChar(0xFFFD)));
}

void TestFollower::writerProcess() {
    Rewrite(m_path, "");
    m_readerSetting.nTailLines = 100;
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    m_dlg->OpenLogAt(QFile::encodeName(m_path).toStdString());

    // A separate writer: lines one write at a time, a pause, then half a line that it
    // finishes only once the test has seen the first half, so that a tick falls between.
    const QString go = m_store->FilePath("go");
    const QString script = QStringLiteral(
        "i=1; while [ $i -le 25 ]; do printf 'line %d\\n' $i >> \"$1\";"
        " [ $i -eq 10 ] && sleep 0.3; i=$((i+1)); done;"
        " printf 'half' >> \"$1\";"
        " while [ ! -e \"$2\" ]; do sleep 0.05; done;"
        " printf ' done\\r\\n' >> \"$1\"; printf 'after\\n' >> \"$1\"");
    QProcess writer;
    StartShellWriter(writer, script, {m_path, go});
    QVERIFY(!QTest::currentTestFailed());

    const QStringList first = Shown("line", 1, 25, 1) + QStringList{"[00026] half"};
    QTRY_COMPARE_WITH_TIMEOUT(View(), first, 60000);
    Write(go, "", QIODevice::WriteOnly);
    const QStringList all =
        Shown("line", 1, 25, 1) + QStringList{"[00026] half done", "[00027] after"};
    QTRY_COMPARE_WITH_TIMEOUT(View(), all, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(writer.state(), QProcess::NotRunning, 60000);
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);

    const FileStamp written = Stamp(m_path);
    QCOMPARE(written.bytes, Lines("line", 1, 25) + "half done\r\nafter\n");
    QTest::qWait(300);  // a few more ticks at the end of the file
    m_dlg.reset();
    const FileStamp afterReading = Stamp(m_path);
    QCOMPARE(afterReading.bytes, written.bytes);
    QCOMPARE(afterReading.modified.tv_sec, written.modified.tv_sec);
    QCOMPARE(afterReading.modified.tv_nsec, written.modified.tv_nsec);
}

void TestFollower::ticksWhileModalDialogOpen() {
    Rewrite(m_path, "");
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    m_dlg->OpenLogAt(QFile::encodeName(m_path).toStdString());

    // Lines written while a modal dialog of the window runs its own loop still appear.
    QDialog modal(m_dlg.get());
    bool written = false;
    ModalWatcher watcher([&](QWidget* widget) {
        if (widget != &modal) {
            return;
        }
        if (!written) {
            Append(m_path, Lines("line", 1, 3));
            written = true;
        } else if (View().size() == 3) {
            modal.accept();
        }
    });
    QTimer::singleShot(60000, &modal, &QDialog::reject);
    QCOMPARE(modal.exec(), int(QDialog::Accepted));
    QCOMPARE(View(), Shown("line", 1, 3, 1));
}

void TestFollower::tickShowsTheEndOnlyWhenLinesArrive() {
    m_dlg->resize(400, 300);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    Rewrite(m_path, Lines("line", 1, 100));
    Open(100);
    QCOMPARE(View().size(), 100);
    LogView* view = ViewOf(m_dlg.get());
    view->SetSelection({0, 0}, {0, view->LineText(0).size()});
    view->verticalScrollBar()->setValue(0);

    // Nothing new: the user's selection and scroll position stay.
    Ticks(1);
    QCOMPARE(view->SelectedText(), QStringLiteral("[00001] line 1"));
    QCOMPARE(view->verticalScrollBar()->value(), 0);

    Append(m_path, Lines("line", 101, 105));
    Ticks(1);
    QVERIFY(!view->HasSelection());
    QCOMPARE(view->CaretPosition(), (TextPosition{view->LineCount() - 1, 0}));
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QVERIFY(view->viewport()->rect().contains(view->CaretRect()));
}

// The title shows the path at once; the lines wait until the tail is found.
void TestFollower::linesWaitForTheTail() {
    WriteSparseLog(m_path, qint64{256} << 20, "\n" + Lines("line", 1, 5));
    m_readerSetting.nTailLines = 3;
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    m_dlg->OpenLogAt(QFile::encodeName(m_path).toStdString());
    QCOMPARE(m_dlg->windowTitle(), m_path);
    QVERIFY(!m_dlg->FollowerRunning());
    QVERIFY(View().isEmpty());
    QVERIFY(WaitForTail(m_dlg.get()));
    // Numbered behind the line of zeros.
    QTRY_COMPARE(View(), Shown("line", 3, 5, 4));
}

void TestFollower::scanOfALogLeftBehindIsDropped_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("closed") << "closed";
    QTest::newRow("another dropped") << "dropped";
    QTest::newRow("window gone") << "window gone";
}

// What the scan of a log finds is never applied once that log is closed or replaced, whether
// the scan was still reading or its result already waited in the queue.
void TestFollower::scanOfALogLeftBehindIsDropped() {
    QFETCH(QString, how);
    WriteSparseLog(m_path, qint64{256} << 20, Lines("old", 1, 500));
    const QString other = m_store->FilePath("other.log");
    Write(other, Lines("new", 1, 2), QIODevice::WriteOnly);
    m_readerSetting.nTailLines = 100;
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    for (const int wait : {0, 1, 2, 5, 20}) {
        m_dlg->OpenLogAt(QFile::encodeName(m_path).toStdString());
        QTest::qWait(wait);
        if (how == "closed") {
            m_dlg->CloseLog();
        } else if (how == "dropped") {
            m_dlg->OnDropFiles({QFile::encodeName(other).toStdString()});
            QVERIFY(WaitForTail(m_dlg.get()));
            QTRY_COMPARE(View(), Shown("new", 1, 2, 1));
            m_dlg->CloseLog();
        } else {
            m_dlg.reset();
            m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
            QVERIFY(m_dlg->Create());
        }
        // Once no thread opens or scans any more, what an opening found has been told, if
        // anything.
        QTRY_VERIFY_WITH_TIMEOUT(ThreadCount(BackgroundTailScan::kOpenThreadName) == 0 &&
                                     ThreadCount(BackgroundTailScan::kThreadName) == 0,
                                 30000);
        QCoreApplication::processEvents();
        QVERIFY(!m_dlg->FollowerRunning());
        QVERIFY(View().isEmpty());
        QVERIFY(!m_dlg->LogOpen());
    }
}

QUORVEL_TEST_MAIN(TestFollower)

#include "test_follower.moc"
