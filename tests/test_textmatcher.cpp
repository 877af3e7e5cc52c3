/*
 * Checks a text search that ignores case, both within one line and from a position across lines,
 * towards older (lower) or newer (higher) line numbers. Tables give hand-worked positions in the
 * number-prefixed sample lines. A seeded random run then compares the results with plain QString
 * searches over case-folded text. The last tests cover a search that is stopped by its deadline
 * and run again, and a search with no lines at all.
 */
#include <QStringList>

#include "logview/TextMatcher.h"
#include "support/testmain.h"

namespace {

using Direction = TextMatcher::Direction;

// Matches as "start+length" words, for one readable comparison.
QString Written(const QList<QPair<qsizetype, qsizetype>>& matches) {
    // No matches give an empty string, so a table row writes "" where nothing must be found.
    QStringList words;
    for (const auto& [start, length] : matches) {
        words << QStringLiteral("%1+%2").arg(start).arg(length);
    }
    return words.join(u' ');
}

// Four display lines as the window shows them, number runs included. In line 0 "ERROR"
// starts at 14; in line 2 "error" at 8 and 18.
const QStringList kLines = {
    QStringLiteral("[00001] start ERROR one"),
    QStringLiteral("[00002] nothing"),
    QStringLiteral("[00003] error two error"),
    QStringLiteral("[00004] last"),
};

}  // namespace

// The direction travels through the test table as a QVariant. The macro specializes a global
// template, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(Direction)

class TestTextMatcher : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself; it
    // fills the table for the slot of the same name, which then runs once per row.
    void matchesInALine_data();
    void matchesInALine();
    void findNext_data();
    void findNext();
    void agreesWithAPlainSearch_data();
    void agreesWithAPlainSearch();
    void aSearchGoesOnAfterItsDeadline();
    void noLinesNoMatch();
};

void TestTextMatcher::matchesInALine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("matches");

    // Positions and lengths in matches count UTF-16 units, in the form that Written gives.
    struct Case {
        const char* name;
        const char* line;
        const char* text;
        const char* matches;
    };
    // Lengths follow the searched text. The character outside the basic plane takes two units,
    // hence "1+2". In "aaaaa" the search for "aa" goes on behind each match, giving 0 and 2 and
    // leaving the last letter over. A sharp s does not match "SS", so folding here never turns one
    // character into two.
    const Case cases[] = {
        {"Latin letters in any case", "Error ERROR error", "eRrOr", "0+5 6+5 12+5"},
        {"Japanese", "エラー: 接続エラー", "エラー", "0+3 7+3"},
        {"Japanese beside Latin in another case", "接続Error発生", "続ERROR発", "1+7"},
        {"katakana is not hiragana", "えらー", "エラー", ""},
        {"full-width letters in another case", "ＥＲＲＯＲ", "ｅｒｒｏｒ", "0+5"},
        {"full-width is not half-width", "ＥＲＲＯＲ error", "error", "6+5"},
        {"half-width katakana is not full-width", "ｴﾗｰ エラー", "エラー", "4+3"},
        {"Greek final sigma", "ΣΊΣΥΦΟΣ", "σίσυφος", "0+7"},
        {"Kelvin sign and long s", "\u212Aey ſet", "key set", "0+7"},
        {"micro sign and Greek capital mu", "xΜ", "µ", "1+1"},
        {"outside the basic plane", "x\U00010400y", "\U00010428", "1+2"},
        {"sharp s is not ss", "STRASSE", "straße", ""},
        {"in the number run", "[00012] text", "0001", "1+4"},
        {"across the number run", "[00012] text", "] T", "6+3"},
        {"each match behind the one before", "aaaaa", "aa", "0+2 2+2"},
        {"plain text, not a pattern", "abc a.c a*c", "a.c", "4+3"},
        {"brackets are plain too", "[0-9] 5", "[0-9]", "0+5"},
        {"at the very start", "xyz abc", "XYZ", "0+3"},
        {"at the very end", "abc xyz", "XYZ", "4+3"},
        {"text longer than the line", "ab", "abc", ""},
        {"after near misses", "aababcabcd", "abcd", "6+4"},
        {"characters alike in their low byte", "x¢アyア", "yア", "3+2"},
        {"empty text", "anything", "", ""},
    };
    for (const Case& c : cases) {
        QTest::newRow(c.name) << QString::fromUtf8(c.line) << QString::fromUtf8(c.text)
                              << QString::fromUtf8(c.matches);
    }
}

void TestTextMatcher::matchesInALine() {
    QFETCH(QString, line);
    QFETCH(QString, text);
    QFETCH(QString, matches);

    QCOMPARE(Written(TextMatcher(text).MatchesIn(line)), matches);
}

void TestTextMatcher::findNext_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Direction>("direction");
    // The span the search starts from, as line and column of both ends.
    QTest::addColumn<int>("fromLine");
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("toLine");
    QTest::addColumn<int>("toColumn");
    // -1 for no match.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("wrapped");

    const auto older = Direction::Older;
    const auto newer = Direction::Newer;
    QTest::newRow("older from the caret at the end")
        << "error" << older << 3 << 12 << 3 << 12 << 2 << 18 << false;
    QTest::newRow("older from a selected match")
        << "error" << older << 2 << 18 << 2 << 23 << 2 << 8 << false;
    QTest::newRow("older over a line without it")
        << "error" << older << 2 << 8 << 2 << 13 << 0 << 14 << false;
    QTest::newRow("older skips a match the caret is inside")
        << "error" << older << 2 << 10 << 2 << 10 << 0 << 14 << false;
    QTest::newRow("older wraps at the first line")
        << "error" << older << 0 << 14 << 0 << 19 << 2 << 18 << true;
    QTest::newRow("newer from a selected match")
        << "error" << newer << 0 << 14 << 0 << 19 << 2 << 8 << false;
    QTest::newRow("newer wraps at the last line")
        << "error" << newer << 2 << 18 << 2 << 23 << 0 << 14 << true;
    QTest::newRow("newer from the caret at the end wraps")
        << "error" << newer << 3 << 12 << 3 << 12 << 0 << 14 << true;
    QTest::newRow("newer from a selection over two lines")
        << "error" << newer << 0 << 14 << 2 << 10 << 2 << 18 << false;
    QTest::newRow("the only match wraps to itself")
        << "ONE" << older << 0 << 20 << 0 << 23 << 0 << 20 << true;
    QTest::newRow("in the number runs")
        << "00003" << older << 3 << 12 << 3 << 12 << 2 << 1 << false;
    QTest::newRow("not there") << "zebra" << older << 3 << 12 << 3 << 12 << -1 << 0 << false;
    QTest::newRow("not there, newer") << "zebra" << newer << 0 << 0 << 0 << 0 << -1 << 0 << false;
    QTest::newRow("empty text") << "" << older << 3 << 12 << 3 << 12 << -1 << 0 << false;
}

void TestTextMatcher::findNext() {
    QFETCH(QString, text);
    QFETCH(Direction, direction);
    QFETCH(int, fromLine);
    QFETCH(int, fromColumn);
    QFETCH(int, toLine);
    QFETCH(int, toColumn);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, wrapped);

    const auto match = TextMatcher(text).FindNext(
        kLines.size(), [](qsizetype index) { return kLines.at(index); }, {fromLine, fromColumn},
        {toLine, toColumn}, direction);
    // A row without a match ends here, before anything reads the empty result.
    if (line < 0) {
        QVERIFY(!match);
        return;
    }
    QVERIFY(match);
    QCOMPARE(match->line, line);
    QCOMPARE(match->column, column);
    QCOMPARE(match->length, text.size());
    QCOMPARE(match->wrapped, wrapped);
}

void TestTextMatcher::agreesWithAPlainSearch_data() {
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("textLength");

    // Few letters make texts that repeat the searched text's pieces, where a skip too far
    // would miss a match.
    QTest::newRow("two letters, short") << "ab" << 3;
    QTest::newRow("two letters, long") << "ab" << 9;
    QTest::newRow("three letters") << "abc" << 5;
    QTest::newRow("letters in two cases") << "aAbB" << 4;
    QTest::newRow("one letter") << "a" << 4;
}

void TestTextMatcher::agreesWithAPlainSearch() {
    QFETCH(QString, letters);
    QFETCH(int, textLength);

    // A fixed seed: the same texts on every run.
    quint32 seed = 12345;
    // A linear congruential generator whose unsigned product wraps at 32 bits. The upper 16 bits
    // are used because the low ones repeat after short periods. The result lies from 0 to bound -
    // 1, so bound must not be 0.
    const auto next = [&seed](qsizetype bound) {
        seed = seed * 1103515245 + 12345;
        return static_cast<qsizetype>((seed >> 16) % bound);
    };
    const auto random = [&](qsizetype length) {
        QString text;
        for (qsizetype i = 0; i < length; ++i) {
            text += letters[next(letters.size())];
        }
        return text;
    };
    for (int round = 0; round < 400; ++round) {
        // At least one letter: with an empty text the indexOf loop below would step by 0 and never
        // end.
        const QString text = random(1 + next(textLength));
        // From 0 to 59 letters, so empty lines and lines shorter than the text come up too.
        const QString line = random(next(60));
        // Folding these ASCII letters keeps the length, so positions in the folded copy hold for
        // the line itself.
        const QString foldedLine = line.toCaseFolded();
        const QString foldedText = text.toCaseFolded();
        QList<QPair<qsizetype, qsizetype>> expected;
        // Steps over the whole match, so that overlapping ones are left out.
        for (qsizetype at = foldedLine.indexOf(foldedText); at >= 0;
             at = foldedLine.indexOf(foldedText, at + text.size())) {
            expected.append({at, text.size()});
        }
        const TextMatcher matcher(text);
        QCOMPARE(Written(matcher.MatchesIn(line)), Written(expected));
        // Towards older lines the last match that ends by the column.
        const qsizetype column = next(line.size() + 1);
        // lastIndexOf takes the latest allowed start; a negative one would count from the line's
        // end, hence the guard. Overlaps count here: for "aa" in "aaaaa" with column 5, the latest
        // start is 3 and the match is at 3, though MatchesIn lists only 0 and 2.
        const qsizetype last =
            column < text.size() ? -1 : foldedLine.lastIndexOf(foldedText, column - text.size());
        const auto match = matcher.FindNext(
            1, [&line](qsizetype) { return line; }, {0, column}, {0, column}, Direction::Older);
        // A wrapped match lies beyond the column, where the plain search did not look, so it
        // counts as none.
        QCOMPARE(match && !match->wrapped ? match->column : -1, last);
    }
}

void TestTextMatcher::aSearchGoesOnAfterItsDeadline() {
    // Many lines, the match in the oldest: a search whose time is up stops on the way and,
    // run again, goes on to it.
    const QString filler(200, u'x');
    const auto lineText = [&filler](qsizetype index) {
        return index == 0 ? QStringLiteral("the needle") : filler;
    };
    constexpr qsizetype kLines = 20000;
    // Starts at the end of the newest line, so the whole filler lies between the caret and the
    // match.
    TextMatcher::Search search(TextMatcher(QStringLiteral("NEEDLE")), kLines, {kLines - 1, 200},
                               {kLines - 1, 200}, Direction::Older);
    // This deadline has already expired. Run returns false for an unfinished search, which must
    // not look like one that ended without a match.
    QVERIFY(!search.Run(lineText, QDeadlineTimer(0)));
    QVERIFY(!search.HasEnded());
    QVERIFY(!search.Result());
    QVERIFY(search.Run(lineText, QDeadlineTimer(QDeadlineTimer::Forever)));
    QVERIFY(search.Result());
    QCOMPARE(search.Result()->line, 0);
    QCOMPARE(search.Result()->column, 4);
    QCOMPARE(search.Result()->wrapped, false);
}

void TestTextMatcher::noLinesNoMatch() {
    // Any request for a line aborts the test run, so the search must see the count of 0 before it
    // reads.
    const auto noLine = [](qsizetype) -> QString {
        qFatal("no line to read");
        return {};
    };
    QVERIFY(!TextMatcher(QStringLiteral("x")).FindNext(0, noLine, {}, {}, Direction::Older));
}

QUORVEL_TEST_MAIN(TestTextMatcher)
#include "test_textmatcher.moc"
