/*
 * Checks how the bytes of a log line become coloured runs, along two paths. One writes a real
 * file, lets a LogReader read it into the dialog tick by tick and compares the runs of the view;
 * the other calls StyleLine with a BatchBuilder and compares the batch itself, so each row can
 * name its own codeset. Expected runs are written as a colour tag and the text, with L for the
 * line number, T for plain text and K for the keyword. The tests that go through a file share the
 * dialog, the path and m_readerSetting, and hand a change made between two ticks to the reader
 * with SetSettings.
 */
#include <QFile>
#include <cstring>
#include <memory>

#include "logfile/tailscan.h"
#include "logfile/textstream.h"
#include "logview/LogView.h"
#include "support/styledview.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "tail/BatchBuilder.h"
#include "tail/LineStyling.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"
#include "ui/SettingsOwner.h"

namespace {

const QByteArray kSo("\x83\x5C");  // katakana SO in CP932; its second byte is a backslash

// Every run carries the size and background it was appended with.
void VerifySizeAndBackground(const LogView* view, int pointSize, COLORREF back) {
    const LogModel& model = view->Model();
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        for (const LogRun& run : model.Runs(line)) {
            QCOMPARE(model.Style(run.style).pointSize, double(pointSize));
            QCOMPARE(model.Style(run.style).back, ToQColor(back));
        }
    }
}

// The text of each line record of batch as its runs, "<colour tag>:<text>", in the styles the
// batch gives; each style is checked to be one of the follower's.
QStringList Described(const FollowBatch& batch) {
    using Role = FollowBatch::RunRole;
    QStringList described;
    const auto describe = [&](QStringView text, Role role) {
        // The role is used as an index, so the order of RunRole must match the order of the
        // batch's styles.
        const TEXTSTYLE& style = batch.styles[static_cast<std::size_t>(role)];
        // An empty piece adds no entry, which is why a keyword at the start is expected as
        // "K:ERR", "T: x" without a leading "T:". The style check below still runs for it.
        if (!text.isEmpty()) described.append(ColorTag(style.crTextColor) + ":" + text.toString());
        if (style.nPointSize != kFontSize || style.crBackColor != kBackColor) {
            described.append(QStringLiteral("wrong style"));
        }
    };
    for (const follow::Item& item : batch.items) {
        // std::get throws if the item holds another alternative, so a batch given to this function
        // may contain line records only.
        const auto& record = std::get<follow::LineRecord>(item);
        const QStringView text(record.text);
        // The keyword's start and length cut the text into three pieces: "x ERR" with start 2 and
        // length 3 gives "x ", "ERR" and an empty rest. They count UTF-16 units of the decoded
        // text, not bytes of the log, so in "[ソ]" the keyword has start 1 and length 1 although it
        // takes two bytes in CP932.
        describe(text.first(record.keywordStart), Role::Text);
        describe(text.sliced(record.keywordStart, record.keywordLength), Role::Keyword);
        describe(text.sliced(record.keywordStart + record.keywordLength), Role::Text);
    }
    return described;
}

// WriteOnly alone empties an existing file, so adding a line needs Append as well. The file is
// closed on return, so the bytes are there for the reader's next tick. A failed check returns from
// this function, not from the test that called it.
void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around every data row, so each row gets a
// new store, dialog and log path.
class TestStyling : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shownLines_data();
    void shownLines();
    void settingsApplyFromNextLine();
    void fontSizeBelowOnePoint_data();
    void fontSizeBelowOnePoint();
    void runsOfALine_data();
    void runsOfALine();

  private:
    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
    // The settings the reader reads with.
    SETTINGS_DATA m_readerSetting{};
    QString m_path;
};

// Runs before any reader exists. The cp932 rows of shownLines name no codeset and rely on this
// setting; runsOfALine passes its codeset explicitly.
void TestStyling::initTestCase() {
    // Japanese Windows logs: bytes in code page 932, whether or not that locale is installed.
    qputenv("LC_ALL", "ja_JP.SJIS");
}

// m_readerSetting is not reset here and keeps what the previous row left in it, so each test that
// uses it calls SetStyle first.
void TestStyling::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_path = m_store->FilePath("app.log");
}

void TestStyling::cleanup() {
    // The dialog was built on the store, so it has to go first.
    m_dlg.reset();
    m_store.reset();
}

// firstNumber is the number that the first entry of lines has in the file; shown holds one string
// per display line, its runs joined by "|".
void TestStyling::shownLines_data() {
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QByteArrayList>("keywords");
    QTest::addColumn<int>("firstNumber");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("filter off: whole line, nothing highlighted")
        << false << QByteArrayList{"ERR"} << 1 << QByteArrayList{"ERR: timeout\n"}
        << QStringList{"L:[00001] |T:ERR: timeout"};
    // "timeout" is found at position 5 and "ERR" at 0, yet the slot order decides, not the
    // position in the line.
    QTest::newRow("lowest slot wins although further right")
        << true << QByteArrayList{"timeout", "ERR"} << 1 << QByteArrayList{"ERR: timeout\n"}
        << QStringList{"L:[00001] |T:ERR: |K:timeout"};
    QTest::newRow("second slot when the first does not occur")
        << true << QByteArrayList{"timeout", "ERR"} << 1 << QByteArrayList{"ERR: disk\n"}
        << QStringList{"L:[00001] |K:ERR|T:: disk"};
    // An empty keyword occurs in every text at position 0, so if it counted as a match it would
    // win over "ERR" and nothing would be highlighted.
    QTest::newRow("empty slot skipped")
        << true << QByteArrayList{"", "ERR"} << 1 << QByteArrayList{"an ERR\n"}
        << QStringList{"L:[00001] |T:an |K:ERR"};
    QTest::newRow("keyword twice: only the first highlighted")
        << true << QByteArrayList{"ab"} << 1 << QByteArrayList{"xab ab\n"}
        << QStringList{"L:[00001] |T:x|K:ab|T: ab"};
    QTest::newRow("other keywords stay in the text colour")
        << true << QByteArrayList{"b", "a"} << 1 << QByteArrayList{"a b a\n"}
        << QStringList{"L:[00001] |T:a |K:b|T: a"};
    QTest::newRow("case matters") << true << QByteArrayList{"err"} << 1 << QByteArrayList{"ERROR\n"}
                                  << QStringList{};
    QTest::newRow("keyword at the start")
        << true << QByteArrayList{"ERR"} << 1 << QByteArrayList{"ERR x\n"}
        << QStringList{"L:[00001] |K:ERR|T: x"};
    QTest::newRow("filter on, no keywords")
        << true << QByteArrayList{} << 1 << QByteArrayList{"ERR\n", "x\n"} << QStringList{};
    // The four lines are numbers 4 to 7. Hidden lines still count, so the hits keep their file
    // numbers 5 and 7.
    QTest::newRow("only lines with a keyword shown")
        << true << QByteArrayList{"hit"} << 4 << QByteArrayList{"a\n", "a hit\n", "b\n", "hit\n"}
        << QStringList{"L:[00005] |T:a |K:hit", "L:[00007] |K:hit"};
    QTest::newRow("number 7") << false << QByteArrayList{} << 7 << QByteArrayList{"x\n"}
                              << QStringList{"L:[00007] |T:x"};
    // Five digits are a minimum width: 7 is padded to 00007, while 123456 is shown in full.
    QTest::newRow("number 123456") << false << QByteArrayList{} << 123456 << QByteArrayList{"x\n"}
                                   << QStringList{"L:[123456] |T:x"};
    QTest::newRow("markup is shown as text")
        << false << QByteArrayList{} << 1 << QByteArrayList{"<b>x</b> &amp;\n"}
        << QStringList{"L:[00001] |T:<b>x</b> &amp;"};
    // The bytes are 83 5C, and 5C alone is the backslash. A plain byte search would match inside
    // the character and show the line.
    QTest::newRow("cp932: no backslash inside SO")
        << true << QByteArrayList{"\\"} << 1 << QByteArrayList{kSo + "\n"} << QStringList{};
    // The bytes are 83 5C 5C: the match must be the third byte, not the second, which belongs to
    // SO.
    QTest::newRow("cp932: backslash behind SO")
        << true << QByteArrayList{"\\"} << 1 << QByteArrayList{kSo + "\\\n"}
        << QStringList{QStringLiteral(u"L:[00001] |T:ソ|K:\\")};
    QTest::newRow("cp932: keyword SO")
        << true << QByteArrayList{kSo} << 1 << QByteArrayList{"[" + kSo + "]\n"}
        << QStringList{QStringLiteral(u"L:[00001] |T:[|K:ソ|T:]")};
}

void TestStyling::shownLines() {
    QFETCH(bool, filter);
    QFETCH(QByteArrayList, keywords);
    QFETCH(int, firstNumber);
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, shown);

    SetStyle(m_readerSetting, filter, keywords);
    // Filler lines bring the count up to firstNumber: 7 puts six "-" lines in front, 1 puts none.
    // The tail is as long as lines, so the reader starts behind the filler and yet has to number
    // it.
    Write(m_path, QByteArray("-\n").repeated(firstNumber - 1) + lines.join(), QIODevice::WriteOnly);
    const std::unique_ptr<LogReader> reader =
        ReaderAtTail(m_path, m_readerSetting, std::uint32_t(lines.size()));
    QVERIFY(reader);
    TickInto(m_dlg.get(), *reader);
    QCOMPARE(Runs(ViewOf(m_dlg.get())), shown);
    VerifySizeAndBackground(ViewOf(m_dlg.get()), kFontSize, kBackColor);
}

// The first line must keep its look after the change: restyled with the new keyword colour, it
// would lose its K tag. The second also contains "ERR" but comes out as one text run, because the
// filter is off by then.
void TestStyling::settingsApplyFromNextLine() {
    SetStyle(m_readerSetting, true, {"ERR"});
    Write(m_path, "ERR 1\n", QIODevice::WriteOnly);
    const std::unique_ptr<LogReader> reader = ReaderAtTail(m_path, m_readerSetting, 100);
    QVERIFY(reader);
    TickInto(m_dlg.get(), *reader);
    m_readerSetting.crKeyword = kOtherColor;
    m_readerSetting.bFilter = 0;
    reader->SetSettings(FilterStyleOf(m_readerSetting));
    Write(m_path, "ERR 2\n", QIODevice::WriteOnly | QIODevice::Append);
    TickInto(m_dlg.get(), *reader);
    QCOMPARE(Runs(ViewOf(m_dlg.get())),
             (QStringList{"L:[00001] |K:ERR|T: 1", "L:[00002] |T:ERR 2"}));
}

void TestStyling::fontSizeBelowOnePoint_data() {
    QTest::addColumn<int>("stored");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -4;
}

void TestStyling::fontSizeBelowOnePoint() {
    QFETCH(int, stored);
    SetStyle(m_readerSetting, false, {});
    // A line in another size first, so that a run merely keeping the size before it shows.
    Write(m_path, "big\n", QIODevice::WriteOnly);
    const std::unique_ptr<LogReader> reader = ReaderAtTail(m_path, m_readerSetting, 100);
    QVERIFY(reader);
    TickInto(m_dlg.get(), *reader);
    m_readerSetting.nFontSize = stored;
    // The size goes through the dialog into the store, and the reader then takes its style from
    // the store, as the next line shows.
    TakeSettings(*m_dlg, m_store->Store(), m_readerSetting);
    reader->SetSettings(FilterStyleOf(m_store->Store()));
    Write(m_path, "small\n", QIODevice::WriteOnly | QIODevice::Append);
    TickInto(m_dlg.get(), *reader);

    // The stored value stays as it was, -4 for instance; only the style made from it has size 0.
    QCOMPARE(m_store->Store().nFontSize, stored);
    const LogModel& model = ViewOf(m_dlg.get())->Model();
    QCOMPARE(model.LineText(1), QStringLiteral("[00002] small"));
    const std::vector<LogRun> runs = model.Runs(1);
    for (const LogRun& run : runs) {
        // A size of 0 is the view's own.
        QCOMPARE(model.Style(run.style).pointSize, 0.0);
    }
    // One run for the number and one for the text. The count also makes sure that the loop above
    // had runs to check.
    QCOMPARE(runs.size(), 2u);
}

// An empty runs list means that the line must not be shown at all.
void TestStyling::runsOfALine_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QByteArrayList>("keywords");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("runs");  // without the number run, which is the caller's

    QTest::newRow("cp932: backslash inside SO is no match")
        << QByteArray("CP932") << true << QByteArrayList{"\\"} << kSo << QStringList{};
    // In a single-byte code page 83 and 5C are two characters, so the bytes that must not match in
    // CP932 do match here at position 1.
    QTest::newRow("single byte: the same bytes match")
        << QByteArray("ISO-8859-1") << true << QByteArrayList{"\\"} << kSo
        << QStringList{QStringLiteral(u"T:\u0083"), "K:\\"};
    QTest::newRow("keyword at the start: empty Before run")
        << QByteArray("CP932") << true << QByteArrayList{"ERR"} << QByteArray("ERR x")
        << QStringList{"K:ERR", "T: x"};
    QTest::newRow("keyword at the end: empty After run")
        << QByteArray("CP932") << true << QByteArrayList{"ERR"} << QByteArray("x ERR")
        << QStringList{"T:x ", "K:ERR"};
    QTest::newRow("filter off: the whole line")
        << QByteArray("CP932") << false << QByteArrayList{"ERR"} << QByteArray("x ERR")
        << QStringList{"T:x ERR"};
    QTest::newRow("cp932: the line decoded")
        << QByteArray("CP932") << true << QByteArrayList{kSo} << "[" + kSo + "]"
        << QStringList{"T:[", QStringLiteral(u"K:ソ"), "T:]"};
}

// Leaves out file, reader and view. The order is fixed: BeginRecord opens the record, StyleLine
// fills it or rejects the line, and Take hands over the batch.
void TestStyling::runsOfALine() {
    QFETCH(QByteArray, codeset);
    QFETCH(bool, filter);
    QFETCH(QByteArrayList, keywords);
    QFETCH(QByteArray, line);
    QFETCH(QStringList, runs);

    SETTINGS_DATA setting{};
    SetStyle(setting, filter, keywords);
    const FilterStyle style = FilterStyleOf(setting);
    const text::CodePage codePage(codeset.toStdString());
    BatchBuilder builder;
    builder.BeginRecord(1, false);
    const bool shown = StyleLine(line.toStdString(), style, codePage, builder);
    // A shown but empty line would have no runs either, so this table has no way to express one.
    QCOMPARE(shown, !runs.isEmpty());
    text::LineDecoder decoder(codePage);
    // For a rejected line this also checks that the record begun above leaves nothing in the
    // batch.
    QCOMPARE(Described(builder.Take(style, decoder, 100)), runs);
}

QUORVEL_TEST_MAIN(TestStyling)

#include "test_styling.moc"
