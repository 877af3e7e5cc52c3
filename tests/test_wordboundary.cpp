/*
 * Checks how WordBoundary cuts a line into runs and how a caret position picks a run or moves to
 * the next. Each test takes its rows from the function of the same name ending in _data, and QTest
 * calls it once for each row. One table lists a line's expected words, from which the test works
 * out the caret stops itself; the other gives a caret position and the text a double-click there
 * must select. Columns and lengths count UTF-16 units throughout.
 */
#include <QTest>

#include "logview/WordBoundary.h"

namespace {

// The words of text, in order, as RunAt finds them.
QStringList WordsOf(const QString& text) {
    QStringList words;
    // The loop has no step of its own: it ends only because each run reaches past the column it
    // was asked for. In "foo_bar=baz" the first run covers 0 to 7, so the next question is about
    // column 7.
    for (qsizetype column = 0; column < text.size();) {
        const WordBoundary::Run run = WordBoundary::RunAt(text, column);
        if (run.word) {
            words.append(text.sliced(run.start, run.end - run.start));
        }
        column = run.end;
    }
    return words;
}

}  // namespace

class TestWordBoundary : public QObject {
    Q_OBJECT

  private slots:
    void wordsOfEveryScript_data();
    void wordsOfEveryScript();
    void doubleClickSelects_data();
    void doubleClickSelects();
};

void TestWordBoundary::wordsOfEveryScript_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("a log line") << QStringLiteral(
                                       "[00001] 2026-12-20 12:00:01 GET /api/v1?id=42 ok")
                                << QStringList{"00001", "2026", "12", "20", "12", "00", "01",
                                               "GET",   "api",  "v1", "id", "42", "ok"};
    QTest::newRow("identifiers and dots")
        << QStringLiteral("foo_bar=baz.qux;  done") << QStringList{"foo_bar", "baz", "qux", "done"};
    // A change of script ends a word even with no blank between, so one sentence gives four words
    // here.
    QTest::newRow("kanji, then hiragana")
        << QStringLiteral("東京都に行きました") << QStringList{"東京都", "に", "行", "きました"};
    QTest::newRow("katakana with a long vowel, hiragana, kanji")
        << QStringLiteral("ラーメンを食べる") << QStringList{"ラーメン", "を", "食", "べる"};
    QTest::newRow("a long vowel after hiragana")
        << QStringLiteral("すごーい！ほんとー") << QStringList{"すごーい", "ほんとー"};
    QTest::newRow("half-width katakana")
        << QStringLiteral("ｴﾗｰ発生ｶﾞ") << QStringList{"ｴﾗｰ", "発生", "ｶﾞ"};
    QTest::newRow("a combining voicing mark")
        << QStringLiteral("か\u3099き カ\u3099") << QStringList{"か\u3099き", "カ\u3099"};
    QTest::newRow("an iteration mark and a middle dot")
        << QStringLiteral("人々・テスト") << QStringList{"人々", "テスト"};
    QTest::newRow("Japanese and ASCII mixed")
        << QStringLiteral("エラー: ファイルが見つかりません (code 404)")
        << QStringList{"エラー", "ファイル", "が", "見", "つかりません", "code", "404"};
    QTest::newRow("ideographic space and full-width letters")
        << QStringLiteral("ＥＲＲＯＲ\u3000１２３：ｏｋ")
        << QStringList{"ＥＲＲＯＲ", "１２３", "ｏｋ"};
    QTest::newRow("Arabic with Arabic-Indic digits")
        << QStringLiteral("خطأ في الملف ٤٠٤،") << QStringList{"خطأ", "في", "الملف", "٤٠٤"};
    QTest::newRow("Arabic with vowel marks")
        << QStringLiteral("كَتَبَ الدَّرْسَ.") << QStringList{"كَتَبَ", "الدَّرْسَ"};
    QTest::newRow("Persian with a zero-width non-joiner")
        << QStringLiteral("می\u200Cخواهم بروم") << QStringList{"می\u200Cخواهم", "بروم"};
    QTest::newRow("Arabic and Latin mixed") << QStringLiteral("[00007] خطأ: file مفقود")
                                            << QStringList{"00007", "خطأ", "file", "مفقود"};
    // Each of these characters takes two UTF-16 units, so a run must not end between the halves of
    // a pair. The emoji is a pair as well but counts as no word.
    QTest::newRow("beyond the BMP") << QStringLiteral("\U00020000\U0002000B ok \U0001F600 done")
                                    << QStringList{"\U00020000\U0002000B", "ok", "done"};
    QTest::newRow("no word") << QStringLiteral(" -- ... ") << QStringList();
    QTest::newRow("empty") << QString() << QStringList();
}

// Double-click selects each word; Ctrl+Right goes from word start to word start and on to the
// line's end, Ctrl+Left back again to the line's start.
void TestWordBoundary::wordsOfEveryScript() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(WordsOf(text), words);

    QList<qsizetype> starts;
    for (qsizetype from = 0, at = 0; from < words.size(); ++from) {
        // The search resumes behind the previous word, so a repeated word is found at its own
        // place. In the log line "12" is found at 13, and the second "12", searched for from 18,
        // at 19.
        at = text.indexOf(words[from], at);
        starts.append(at);
        at += words[from].size();
        // Wherever in the word the caret is, a double-click takes the word.
        for (const qsizetype column : {starts.back(), at - 1}) {
            // The last column tried can be a combining mark or the second half of a surrogate
            // pair, and it must still give the whole word.
            const WordBoundary::Run run = WordBoundary::RunAtCursor(text, column);
            QCOMPARE(text.sliced(run.start, run.end - run.start), words[from]);
        }
    }
    // Ctrl+Right stops at every word start after the line's start, then at its end.
    QList<qsizetype> forward;
    for (qsizetype position = 0; position < text.size();) {
        position = WordBoundary::NextWordStart(text, position);
        forward.append(position);
    }
    QList<qsizetype> stops;
    for (const qsizetype start : starts) {
        // The walk begins at column 0, so a word that starts there is no stop.
        if (start > 0) {
            stops.append(start);
        }
    }
    // The line's end is a stop even without words: " -- ... " gives the single stop 8. An empty
    // line gives none, as the walk never begins.
    if (!text.isEmpty()) {
        stops.append(text.size());
    }
    QCOMPARE(forward, stops);

    // Ctrl+Left stops at every word start, then at the line's start.
    QList<qsizetype> backward;
    for (qsizetype position = text.size(); position > 0;) {
        position = WordBoundary::PreviousWordStart(text, position);
        // Prepending turns the right-to-left walk into ascending order, the order of starts.
        backward.prepend(position);
    }
    stops = starts;
    // Zero is added only when no word starts there, or it would be listed twice.
    if (!text.isEmpty() && (starts.isEmpty() || starts.front() > 0)) {
        stops.prepend(0);
    }
    QCOMPARE(backward, stops);
}

void TestWordBoundary::doubleClickSelects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("selected");
    // Position 3 touches both the word and the blank, and the word wins. Against a dash or another
    // script, as in the rows below, the run after the caret wins instead.
    QTest::newRow("the word ending before a blank") << "abc def" << 3 << "abc";
    QTest::newRow("the word after a blank") << "abc def" << 4 << "def";
    QTest::newRow("inside blanks") << "a   b" << 2 << "   ";
    QTest::newRow("a dash between numbers") << "2026-12" << 4 << "-";
    QTest::newRow("the word ending at the line's end") << "[00001] done" << 12 << "done";
    QTest::newRow("punctuation ending the line") << "done." << 5 << "";
    QTest::newRow("an empty line") << "" << 0 << "";
    QTest::newRow("kanji before hiragana") << "東京都に" << 3 << "に";
}

void TestWordBoundary::doubleClickSelects() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, selected);
    const WordBoundary::Run run = WordBoundary::RunAtCursor(text, position);
    QCOMPARE(text.sliced(run.start, run.end - run.start), selected);
    // Both ends count as inside, since a word picked from its end has run.end equal to position.
    // For an empty selection this pins the run to the caret itself.
    QVERIFY(run.start <= position && position <= run.end);
}

QTEST_APPLESS_MAIN(TestWordBoundary)

#include "test_wordboundary.moc"
