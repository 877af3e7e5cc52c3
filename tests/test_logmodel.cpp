/*
 * Checks how LogModel splits appended text into display lines and styled runs, maps character
 * offsets to lines and drops the oldest lines at its limits. Styles are written as single letters:
 * StyleOf turns a letter into a style for Append, and TagOf turns the stored style back. Described
 * renders a whole model as strings, so an expected result can be written as a plain list. Each
 * test builds its own model, so the tests share no state and can run in any order.
 */
#include <QTest>

#include "logview/LogModel.h"

namespace {

// The styles of the table, by letter.
LogRunStyle StyleOf(QChar tag) {
    // 'a' and 'b' differ in the first colour alone, 'b' and 'c' in the number alone, so a
    // comparison of styles that skipped either field would show up as a wrong letter.
    switch (tag.unicode()) {
        case u'a':
            return {QColor(Qt::red), QColor(Qt::white), 10};
        case u'b':
            return {QColor(Qt::blue), QColor(Qt::white), 10};
        default:
            return {QColor(Qt::blue), QColor(Qt::white), 0};
    }
}

QChar TagOf(const LogRunStyle& style) {
    // The first match wins; a style that equals none of the three gives '?', which no expected row
    // contains.
    for (const QChar tag : {u'a', u'b', u'c'}) {
        if (StyleOf(tag) == style) {
            return tag;
        }
    }
    return u'?';
}

// Each display line as "<style>:<text>" runs joined by '|'.
QStringList Described(const LogModel& model) {
    QStringList lines;
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        QStringList runs;
        const QString text = model.LineText(line);
        qsizetype covered = 0;
        // A run refers to its style by index, which is looked up through the model. An empty line
        // without runs comes out as an empty string.
        for (const LogRun& run : model.Runs(line)) {
            runs.append(QString(TagOf(model.Style(run.style))) + ":" +
                        text.mid(run.start, run.length));
            covered += run.length;
        }
        // The marker makes the comparison fail when the run lengths do not add up to the text, or
        // LineLength disagrees with it.
        if (covered != text.size() || model.LineLength(line) != text.size()) {
            runs.append(QStringLiteral("<runs do not cover the line>"));
        }
        lines.append(runs.join('|'));
    }
    return lines;
}

void AppendLines(LogModel& model, int first, int last, qsizetype width = 0) {
    for (int i = first; i <= last; ++i) {
        const QString number = QString::number(i);
        // A width no larger than the number gives a zero or negative count, for which QString
        // makes an empty string, so the default of 0 adds no padding.
        model.Append(number + QString(width - number.size(), u'x') + u'\n', StyleOf(u'a'));
    }
}

}  // namespace

class TestLogModel : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs this with appends() by the _data suffix and runs appends() once for each row.
    void appends_data();
    void appends();
    void offsetsOfLines();
    void keepsAtMostTheLineLimit();
    void keepsAtMostTheCharacterLimit();
    void clearEmptiesAndNumbersGoOn();
    void droppedTextIsGatheredOnlyWhenAsked();
};

void TestLogModel::appends_data() {
    // Each append as "<style letter><text>".
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing") << QStringList{} << QStringList{""};
    QTest::newRow("one run") << QStringList{"aone"} << QStringList{"a:one"};
    QTest::newRow("empty text changes nothing") << QStringList{"aone", "b"} << QStringList{"a:one"};
    QTest::newRow("runs of one style are one run")
        << QStringList{"aon", "ae", "bt"} << QStringList{"a:one|b:t"};
    // The second append joins the open line as a new run, and its style goes on past the line feed
    // to "cd".
    QTest::newRow("a run of a line carries the same style on")
        << QStringList{"a[1] ", "bab\ncd\n"} << QStringList{"a:[1] |b:ab", "b:cd", ""};
    QTest::newRow("line feed at the end starts an empty line")
        << QStringList{"aone\n"} << QStringList{"a:one", ""};
    QTest::newRow("lone CR starts a display line")
        << QStringList{"aab\rcd"} << QStringList{"a:ab", "a:cd"};
    QTest::newRow("CR LF makes two line starts")
        << QStringList{"aab\r\ncd"} << QStringList{"a:ab", "", "a:cd"};
    QTest::newRow("paragraph and line separators")
        << QStringList{QStringLiteral(u"aa\u2029b\u2028c")} << QStringList{"a:a", "a:b", "a:c"};
    // Three appends without a line break stay on one line of 4 + 65536 + 1 characters, and the
    // three in style b count as one run.
    QTest::newRow("cut mark closes a 64 KiB piece")
        << QStringList{"a[1] ", "b" + QString(65536, u'w'), QStringLiteral(u"b…"), "b\n"}
        << QStringList{"a:[1] |b:" + QString(65536, u'w') + QStringLiteral(u"…"), ""};
    QTest::newRow("characters beyond Latin-1 are kept")
        << QStringList{QStringLiteral(u"aé日本\U0001F600\n"), QStringLiteral(u"bÿ")}
        << QStringList{QStringLiteral(u"a:é日本\U0001F600"), QStringLiteral(u"b:ÿ")};
}

void TestLogModel::appends() {
    QFETCH(QStringList, appends);
    QFETCH(QStringList, lines);
    LogModel model;
    for (const QString& append : appends) {
        // The first character picks the style and the rest is the text, so "b" alone appends an
        // empty text.
        model.Append(QStringView(append).sliced(1), StyleOf(append[0]));
    }
    QCOMPARE(Described(model), lines);
    qint64 characters = 0;
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        // Each line counts one more than its length, the last one included, so an empty model has
        // a count of 1.
        characters += model.LineLength(line) + 1;
    }
    QCOMPARE(model.CharacterCount(), characters);
}

void TestLogModel::offsetsOfLines() {
    LogModel model;
    model.Append(u"ab\n\ncde\nf", StyleOf(u'a'));
    const QList<qint64> starts{0, 3, 4, 8};
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        QCOMPARE(model.LineOffset(line), starts[line]);
        QCOMPARE(model.LineAtOffset(starts[line]), line);
        // The offset just past a line's text still belongs to that line: 2 is in "ab", and 3
        // starts the empty line.
        QCOMPARE(model.LineAtOffset(starts[line] + model.LineLength(line)), line);
    }
    // An offset beyond the end gives the last line.
    QCOMPARE(model.LineAtOffset(100), 3);
}

void TestLogModel::keepsAtMostTheLineLimit() {
    LogModel model;
    AppendLines(model, 1, 100010);
    // The last display line, the one written to, is one of the 100 000.
    QCOMPARE(model.LineCount(), LogModel::kMaxLines);
    QCOMPARE(model.LineText(0), QStringLiteral("12"));
    QCOMPARE(model.LineText(model.LineCount() - 2), QStringLiteral("100010"));
    // 100010 line feeds make 100011 display lines, so 11 go. Numbers start at 0, hence the first
    // kept line has number 11 and the text "12".
    QCOMPARE(model.DroppedCount(), 11);
    QCOMPARE(model.LineNumber(0), 11);
    // Offsets count from the first kept line.
    QCOMPARE(model.LineOffset(0), 0);
    QCOMPARE(model.LineOffset(1), 3);
    QCOMPARE(model.LineAtOffset(3), 1);
}

void TestLogModel::keepsAtMostTheCharacterLimit() {
    LogModel model;
    constexpr qsizetype kWidth = 65000;
    AppendLines(model, 1, 300, kWidth);
    QVERIFY(model.CharacterCount() <= LogModel::kMaxCharacters);
    // Whole lines went, no more than needed.
    QVERIFY(model.CharacterCount() > LogModel::kMaxCharacters - kWidth - 1);
    const qsizetype kept = model.LineCount() - 1;
    // The last display line is empty and so not counted in kept. The 'x' ends the number, so that
    // 2 cannot match 25.
    QVERIFY(model.LineText(0).startsWith(QString::number(300 - kept + 1) + u'x'));
    QCOMPARE(model.LineText(0).size(), kWidth);
}

void TestLogModel::clearEmptiesAndNumbersGoOn() {
    LogModel model;
    AppendLines(model, 1, 3);
    model.Append(u"open", StyleOf(u'b'));
    const qint64 lastNumber = model.LineNumber(model.LineCount() - 1);
    model.Clear();
    QCOMPARE(Described(model), QStringList{""});
    QCOMPARE(model.CharacterCount(), 1);
    QCOMPARE(model.StyleCount(), 0);
    // Three full lines and "open" have the numbers 0 to 3, so the empty line left by Clear gets 4.
    QCOMPARE(model.LineNumber(0), lastNumber + 1);
    model.Append(u"again\n", StyleOf(u'c'));
    QCOMPARE(Described(model), (QStringList{"c:again", ""}));
    QCOMPARE(model.LineOffset(1), 6);
}

void TestLogModel::droppedTextIsGatheredOnlyWhenAsked() {
    LogModel model;
    // Lines 1 and 2 go; the last display line, still empty, counts too.
    AppendLines(model, 1, LogModel::kMaxLines + 1);
    QCOMPARE(model.LineText(0), QStringLiteral("3"));
    QVERIFY(model.TakeDroppedText().isEmpty());
    model.GatherDroppedText(true);
    AppendLines(model, 1, 2);
    // Two more lines push out "3" and "4", each gathered with its line feed. Taking the text also
    // empties it, as the next check shows.
    QCOMPARE(model.TakeDroppedText(), QStringLiteral("3\n4\n"));
    QVERIFY(model.TakeDroppedText().isEmpty());
}

// The model needs no application and no display.
QTEST_APPLESS_MAIN(TestLogModel)

#include "test_logmodel.moc"
