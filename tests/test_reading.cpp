#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "logview/FindBar.h"
#include "logview/LogScrollBar.h"
#include "logview/LogView.h"
#include "logview/PauseSign.h"
#include "support/announcements.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "ui/CQuorvelDlg.h"

namespace {

// The log of the find cases. As shown, with number runs: "ERROR" at column 14 of line 0,
// "error" at 8 and "Error" at 18 of line 2, "エラー" at 12 of line 3; line 5 is the empty
// line behind the last line feed, where the caret stands while following.
const char kFindLog[] =
    "start ERROR one\n"
    "nothing here\n"
    "error two Error\n"
    "日本語のエラー表示\n"
    "last\n";

// Keys as words: "Return", "S-Return" (with Shift), "F3", "S-F3", "Esc".
void PressKeys(const QString& keys) {
    // The focused widget is looked up again for each word, because a key can move the focus: after
    // the Esc of "Return Esc" the bar is closed and the next key belongs to the view.
    for (const QString& word : keys.split(u' ', Qt::SkipEmptyParts)) {
        // "S-F3" gives shift and the name "F3"; "F3" has no prefix and is taken whole.
        const bool shift = word.startsWith(QLatin1String("S-"));
        const QString name = shift ? word.mid(2) : word;
        // A word other than "F3" and "Esc" is pressed as Return, a misspelt one too, so a new key
        // word needs its own branch here.
        const Qt::Key key = name == QLatin1String("F3")    ? Qt::Key_F3
                            : name == QLatin1String("Esc") ? Qt::Key_Escape
                                                           : Qt::Key_Return;
        QTest::keyClick(QApplication::focusWidget(), key,
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// Needs a focused widget, which OpenLog provides; a later Ctrl+F moves the focus to the find
// field, and the same call then presses keys there.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Types text into the focused control: Latin text key by key, other text as an input method
// commits it.
void Type(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    bool latin = true;
    for (QChar c : text) {
        // One code unit from 0x80 up sends the whole text as a commit: "エラー" fails at its first
        // character, and a mixed text is not split between the two ways.
        latin = latin && c.unicode() < 0x80;
    }
    if (latin) {
        QTest::keyClicks(focused, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(focused, &commit);
}

// Where the caret or anchor stands, as "line:column".
QString Written(TextPosition position) {
    // Positions are compared as text so that a data row can hold "2:18" and a failed comparison
    // prints both places readably. Lines and columns count from 0, and the columns include the
    // number run.
    return QStringLiteral("%1:%2").arg(position.line).arg(position.column);
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row, so no row
// sees the window, focus or search text of another.
class TestReading : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void readingKeepsTheViewWhileLinesArrive_data();
    void readingKeepsTheViewWhileLinesArrive();
    void findFromTheCaret_data();
    void findFromTheCaret();
    void aFoundMatchIsThePrimarySelection();
    void aLongTextOverLinesRepeatingItsTail_data();
    void aLongTextOverLinesRepeatingItsTail();
    void escStopsASearchGoingOn();
    void theCountFollowsTheView_data();
    void theCountFollowsTheView();
    void theBoundDropsCountedLines();
    void aMarkBesideTheBarGoesToItsMatch();
    void typingOnlyMarksTheRowsShown();
    void escReturnsToFollowingUnlessScrollLockWasOn_data();
    void escReturnsToFollowingUnlessScrollLockWasOn();
    void f3RepeatsTheLastSearchWithTheBarClosed();
    void scrollLockFromTheFindField();
    void whatEmptiesTheViewEndsReading_data();
    void whatEmptiesTheViewEndsReading();
    void whatAScreenReaderIsTold_data();
    void whatAScreenReaderIsTold();

  private:
    // Opens log, which holds bytes, and waits until its last line is shown.
    void OpenLog(const QByteArray& bytes);
    // Appends bytes to the log and waits until the view has lines more display lines.
    void AppendToLog(const QByteArray& bytes, qsizetype lines);
    // Scroll Lock's reading, and its sign, are on; the view follows no more.
    void VerifyReading(qsizetype arrived);
    // Following again: caret at the end, no selection, the end in sight, no sign.
    void VerifyFollowing();
    TextPosition End() const;

    // Set up by init and dropped by cleanup; the plain pointers below are looked up from its
    // window and must not be used once it is reset.
    std::unique_ptr<WindowFixture> m_fixture;
    CQuorvelDlg* m_window = nullptr;
    LogView* m_view = nullptr;
    PauseSign* m_sign = nullptr;
    FindBar* m_bar = nullptr;
    // Path of the file that OpenLog wrote last. AppendToLog writes to it, so OpenLog has to come
    // first.
    QString m_log;
};

// A failed check in init makes Qt Test skip the test function, so the tests use the sign and the
// bar without checking them again.
void TestReading::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->OpenActive();
    QVERIFY(m_window);
    m_view = ViewOf(m_window);
    m_sign = m_view->findChild<PauseSign*>();
    m_bar = m_window->findChild<FindBar*>();
    QVERIFY(m_sign);
    QVERIFY(m_bar);
}

// The fixture goes first and the put-off deletions run after it, so that what its end leaves to be
// deleted does not live on into the next row.
void TestReading::cleanup() {
    m_fixture.reset();
    RunDeferredDeletes();
}

void TestReading::OpenLog(const QByteArray& bytes) {
    m_log = m_fixture->WriteFile(QStringLiteral("app.log"), bytes);
    m_window->OpenLogAt(QFile::encodeName(m_log).toStdString());
    QVERIFY(WaitForTail(m_window));
    QTRY_COMPARE(m_view->LineCount(), bytes.count('\n') + 1);
    m_view->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_view);
}

// The lines argument is the net change of the line count. With 0, for a piece without a line feed
// or a view at its bound, the wait at the end is over at once and the caller has to wait for an
// effect of its own.
void TestReading::AppendToLog(const QByteArray& bytes, qsizetype lines) {
    const qsizetype before = m_view->LineCount();
    QFile file(m_log);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
    // QFile buffers what is written; closing it puts the bytes into the file before the wait for
    // them begins.
    file.close();
    QTRY_COMPARE(m_view->LineCount(), before + lines);
}

// The place behind the last character of the last display line, where the caret stands while
// following: 5:0 for kFindLog.
TextPosition TestReading::End() const {
    const qsizetype last = m_view->LineCount() - 1;
    return {last, m_view->LineText(last).size()};
}

void TestReading::VerifyReading(qsizetype arrived) {
    QVERIFY(!m_view->IsPinnedToEnd());
    QVERIFY(m_sign->isVisible());
    const QString sign = QStringLiteral("一時停止中 (+%1 行) — Scroll Lock で再開").arg(arrived);
    QCOMPARE(m_sign->text(), sign);
    // A screen reader finds the sign among what the view holds.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(m_view);
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        names << view->child(i)->text(QAccessible::Name);
    }
    QVERIFY2(names.contains(sign), qPrintable(names.join(u'|')));
}

void TestReading::VerifyFollowing() {
    QVERIFY(m_view->IsPinnedToEnd());
    QVERIFY(!m_sign->isVisible());
    QCOMPARE(Written(m_view->CaretPosition()), Written(End()));
    QCOMPARE(Written(m_view->AnchorPosition()), Written(End()));
    QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    QCOMPARE(m_view->horizontalScrollBar()->value(), 0);
}

void TestReading::readingKeepsTheViewWhileLinesArrive_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // The key travels as an int and is turned back into a Qt::Key where it is pressed. Both rows
    // are ways to end the same pause and must leave the same state.
    QTest::newRow("Scroll Lock again") << int(Qt::Key_ScrollLock) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestReading::readingKeepsTheViewWhileLinesArrive() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // Lines wider than the view, more of them than it shows.
    QByteArray log;
    // Gives 101 display lines with the empty one at the end, each text line over 300 characters
    // wide, so that both scroll bars have somewhere to go.
    for (int i = 1; i <= 100; ++i) {
        log += "line " + QByteArray::number(i) + ' ' + QByteArray(300, 'x') + '\n';
    }
    OpenLog(log);
    Press(Qt::Key_ScrollLock);
    VerifyReading(0);

    // The reader goes up a page, to the end of a line and selects three characters.
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_PageDown);
    Press(Qt::Key_End);
    // From the end of the line, three steps left with Shift leave the anchor at the end and the
    // caret three columns before it, so a swap of the two would show later.
    for (int i = 0; i < 3; ++i) {
        Press(Qt::Key_Left, Qt::ShiftModifier);
    }
    const TextPosition caret = m_view->CaretPosition();
    const TextPosition anchor = m_view->AnchorPosition();
    const int vertical = m_view->verticalScrollBar()->value();
    const int sideways = m_view->horizontalScrollBar()->value();
    QCOMPARE(m_view->SelectedText(), QStringLiteral("xxx"));
    // The view has to stand between the two ends and away from the left edge; at an end, a jump to
    // that end when lines arrive would pass unnoticed.
    QCOMPARE_GT(vertical, 0);
    QCOMPARE_LT(vertical, m_view->verticalScrollBar()->maximum());
    QCOMPARE_GT(sideways, 0);

    // Two ticks' worth, the last line in two pieces: a piece starts no display line.
    QByteArray more;
    for (int i = 101; i <= 120; ++i) {
        more += "line " + QByteArray::number(i) + '\n';
    }
    // Twenty line feeds take the count from 101 to 121, with "unfinished" on the last line. The
    // next write completes that line and begins one more, 122, which makes the 21 of the sign.
    AppendToLog(more + "unfinished", 20);
    AppendToLog(" line\n", 1);
    QCOMPARE(Written(m_view->CaretPosition()), Written(caret));
    QCOMPARE(Written(m_view->AnchorPosition()), Written(anchor));
    QCOMPARE(m_view->verticalScrollBar()->value(), vertical);
    QCOMPARE(m_view->horizontalScrollBar()->value(), sideways);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("xxx"));
    VerifyReading(21);

    Press(Qt::Key(key), modifiers);
    VerifyFollowing();
    // One more line shows that following really goes on: the caret and the scroll bar have to move
    // to the new end.
    AppendToLog("after\n", 1);
    VerifyFollowing();
}

void TestReading::findFromTheCaret_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("caret");
    QTest::addColumn<QString>("status");

    QTest::newRow("older from the end") << "error"
                                        << "Return"
                                        << "2:23"
                                        << "2:18"
                                        << "2 / 2 行";
    QTest::newRow("F3 as Enter") << "error"
                                 << "F3"
                                 << "2:23"
                                 << "2:18"
                                 << "2 / 2 行";
    // The second match lies in the same line, so the caret moves from 18 to 8 while the status
    // stays at 2 / 2.
    QTest::newRow("older, older") << "error"
                                  << "Return Return"
                                  << "2:13"
                                  << "2:8"
                                  << "2 / 2 行";
    QTest::newRow("older over a line without it") << "error"
                                                  << "Return Return Return"
                                                  << "0:19"
                                                  << "0:14"
                                                  << "1 / 2 行";
    QTest::newRow("older wraps at the first line") << "error"
                                                   << "Return Return Return Return"
                                                   << "2:23"
                                                   << "2:18"
                                                   << "2 / 2 行 — 末尾から続けて検索しました";
    // Nothing is newer than 5:0, so the search goes on at the first line. Towards newer lines the
    // selection runs forwards, with the caret at the end of the match.
    QTest::newRow("newer from the end wraps") << "error"
                                              << "S-Return"
                                              << "0:14"
                                              << "0:19"
                                              << "1 / 2 行 — 先頭から続けて検索しました";
    // Three steps back select 0:14 to 0:19 with the caret at 14. The newer search has to pass over
    // this selected match, or it would find it again instead of going on to 2:8.
    QTest::newRow("newer after older") << "error"
                                       << "Return Return Return S-F3"
                                       << "2:8"
                                       << "2:13"
                                       << "2 / 2 行";
    QTest::newRow("Japanese") << "エラー"
                              << "Return"
                              << "3:15"
                              << "3:12"
                              << "1 / 1 行";
    // The number run is part of the searched text: "[00003] " takes columns 0 to 7, so the eight
    // characters from column 1 end at 9, inside the "e" of "error" folded to lower case.
    QTest::newRow("in the number run") << "00003] E"
                                       << "Return"
                                       << "2:9"
                                       << "2:1"
                                       << "1 / 1 行";
    // A search without a match leaves the caret and anchor where they stood, at the end.
    QTest::newRow("no match") << "zebra"
                              << "Return"
                              << "5:0"
                              << "5:0"
                              << "見つかりません";
}

void TestReading::findFromTheCaret() {
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QString, anchor);
    QFETCH(QString, caret);
    QFETCH(QString, status);

    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_bar->Field());
    QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("検索"));
    Type(text);
    PressKeys(keys);
    QCOMPARE(Written(m_view->AnchorPosition()), anchor);
    QCOMPARE(Written(m_view->CaretPosition()), caret);
    // Read without waiting: in a log this small, the search and the count are done by the time the
    // key returns.
    QCOMPARE(m_bar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(), status);
    // Still in the field for the next Enter, and lines arriving leave the match selected.
    QCOMPARE(QApplication::focusWidget(), m_bar->Field());
    AppendToLog("more error\n", 1);
    QCOMPARE(Written(m_view->CaretPosition()), caret);
    VerifyReading(1);
}

void TestReading::aFoundMatchIsThePrimarySelection() {
    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("two"));
    Press(Qt::Key_Return);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("two"));
    QClipboard* clipboard = QApplication::clipboard();
    // Not every platform has a selection clipboard besides the ordinary one; where there is none,
    // the selected text alone is checked.
    if (clipboard->supportsSelection()) {
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("two"));
    }
}

void TestReading::aLongTextOverLinesRepeatingItsTail_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("status");

    // The text is "b" and 4 999 "a"; line 0 holds it at column 8, the 50 lines behind it are
    // 9 000 "a" each: a search that skipped by the character under the text's end alone
    // compared nearly the whole text at each of their characters, for seconds.
    QTest::newRow("older from the end") << "Return" << 0 << "1 / 1 行";
    QTest::newRow("older again wraps to it")
        << "Return F3" << 0 << "1 / 1 行 — 末尾から続けて検索しました";
    QTest::newRow("newer from the end wraps")
        << "S-Return" << 0 << "1 / 1 行 — 先頭から続けて検索しました";
}

void TestReading::aLongTextOverLinesRepeatingItsTail() {
    QFETCH(QString, keys);
    QFETCH(int, line);
    QFETCH(QString, status);

    // The needle is typed in capitals and the log holds small letters, so the comparison has to
    // fold case over all 5 000 characters.
    const QByteArray needle = 'b' + QByteArray(4999, 'a');
    QByteArray log = needle + '\n';
    for (int i = 0; i < 50; ++i) {
        log += QByteArray(9000, 'a') + '\n';
    }
    OpenLog(log);
    Press(Qt::Key_F, Qt::ControlModifier);
    // Sent as one commit, because Type would press 5 000 keys for Latin text and change the search
    // text at each of them.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromLatin1(needle.toUpper()));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    // Keys pressed while a search goes on wait for it.
    PressKeys(keys);
    // The search may outlast the key press that began it, so the status is waited for; the
    // selection is compared once the final status stands.
    QTRY_COMPARE(m_bar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(), status);
    QCOMPARE(m_view->SelectedText(), QString::fromLatin1(needle));
    QCOMPARE(m_view->CaretPosition().line, line);
}

void TestReading::escStopsASearchGoingOn() {
    OpenLog("first\n");
    // The view at its bound of characters in Deseret letters, beyond the first plane, which
    // fold the most slowly, and the text searched for, in another case, only in line 1: the
    // search towards older lines reads nearly all of them, which takes several times longer
    // than its first slice of time.
    const auto repeated = [](char32_t letter, qsizetype count) {
        QString text;
        for (qsizetype i = 0; i < count; ++i) {
            text += QChar::fromUcs4(letter);
        }
        return text;
    };
    const QString line = repeated(U'\U00010400', LogModel::kMaxCharacters / 2000 - 1);
    m_view->BeginBatch();
    m_view->Append(repeated(U'\U00010401', 1) + line + u'\n', {});
    for (int i = 0; i < 989; ++i) {
        m_view->Append(line + u'\n', {});
    }
    m_view->EndBatch();
    m_view->setFocus();
    const Announcements announcements;
    Press(Qt::Key_F, Qt::ControlModifier);
    QInputMethodEvent commit;
    commit.setCommitString(repeated(U'\U00010429', 1) + repeated(U'\U00010428', 2500));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    auto* status = m_bar->findChild<QLabel*>(QStringLiteral("findStatus"));
    Press(Qt::Key_Return);
    QVERIFY2(status->text().endsWith(QStringLiteral("検索中…")), qPrintable(status->text()));
    Press(Qt::Key_Escape);
    QVERIFY(!m_bar->isVisible());
    VerifyFollowing();

    // Without the bar, F3's search stops at Esc in the view and the view keeps reading.
    Press(Qt::Key_F3);
    QVERIFY(!m_bar->isVisible());
    Press(Qt::Key_Escape);
    QVERIFY(!m_view->HasSelection());
    VerifyFollowing();

    // A search for the first line's word, towards older lines through all the others, run to
    // its end: the two stopped searches, had they gone on, would have ended before it,
    // selecting their match and telling a screen reader of it.
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("first"));
    Press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->SelectedText(), QStringLiteral("first"), 30000);
    const QString stoppedMatch = m_view->LineText(1);
    QVERIFY(stoppedMatch.startsWith(QChar::fromUcs4(U'\U00010401')));
    QVERIFY(
        std::none_of(announcements.said.cbegin(), announcements.said.cend(),
                     [&stoppedMatch](const QString& said) { return said.endsWith(stoppedMatch); }));
}

void TestReading::theCountFollowsTheView_data() {
    QTest::addColumn<QString>("text");
    // Words: "Return" and "F3" as keys, "+bytes" appends bytes to the log (\\n a line feed),
    // "clear" clears the view, "reopen" closes and opens the bar.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("status");

    QTest::newRow("none") << "zebra" << QStringList() << "見つかりません";
    QTest::newRow("one") << "two" << QStringList() << "1 行";
    QTest::newRow("many, counted as lines") << "error" << QStringList() << "2 行";
    QTest::newRow("the selected one") << "error" << QStringList{"Return"} << "2 / 2 行";
    QTest::newRow("the selected one moving")
        << "error" << QStringList{"Return", "Return", "Return"} << "1 / 2 行";
    QTest::newRow("a line with it arrives while paused")
        << "error" << QStringList{"Return", "+late error\\n"} << "2 / 3 行";
    QTest::newRow("a line without it arrives")
        << "error" << QStringList{"Return", "+nothing\\n"} << "2 / 2 行";
    QTest::newRow("it arrives split between two writes")
        << "error" << QStringList{"+late err", "+or\\n"} << "3 行";
    QTest::newRow("a line grows into holding it")
        << "two" << QStringList{"+x tw", "+o y"} << "2 行";
    // The paused caret stays at 5:0 while "late" arrives on that same line, so the match is newer
    // than the caret and is reached without going round.
    QTest::newRow("found in the newest line")
        << "late" << QStringList{"+late", "S-Return"} << "1 / 1 行";
    // Clearing closes the bar. Opened again, it still holds "error" without new typing and counts
    // just the line that came after the clearing.
    QTest::newRow("clearing, then lines arrive")
        << "error" << QStringList{"clear", "+one error\\n", "reopen"} << "1 行";
}

void TestReading::theCountFollowsTheView() {
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    QFETCH(QString, status);

    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(text);
    for (const QString& step : steps) {
        if (step.startsWith(u'+')) {
            QByteArray bytes = step.mid(1).toUtf8();
            bytes.replace("\\n", "\n");
            AppendToLog(bytes, bytes.count('\n'));
            if (!bytes.endsWith('\n')) {
                // A piece that ends no line goes on the last display line.
                QTRY_VERIFY(
                    m_view->LineText(m_view->LineCount() - 1)
                        .endsWith(QString::fromUtf8(bytes.mid(bytes.lastIndexOf('\n') + 1))));
            }
        } else if (step == QLatin1String("clear")) {
            Command(m_window, "clearCommand")->trigger();
            QVERIFY(!m_bar->isVisible());
        } else if (step == QLatin1String("reopen")) {
            Press(Qt::Key_F, Qt::ControlModifier);
        } else {
            PressKeys(step);
        }
    }
    auto* label = m_bar->findChild<QLabel*>(QStringLiteral("findStatus"));
    QTRY_COMPARE(label->text(), status);
    // What a screen reader reads.
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), status);
}

void TestReading::theBoundDropsCountedLines() {
    OpenLog("first\n");
    // The view full: every tenth line holds the text, the oldest among them.
    m_view->BeginBatch();
    for (qsizetype i = 0; m_view->LineCount() < LogModel::kMaxLines; ++i) {
        m_view->Append(i % 10 == 0 ? u"a hit\n" : u"a miss\n", {});
    }
    m_view->EndBatch();
    m_view->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("hit"));
    auto* label = m_bar->findChild<QLabel*>(QStringLiteral("findStatus"));
    QTRY_COMPARE(label->text(), QStringLiteral("10000 行"));
    // Twelve lines more push the twelve oldest off the top, two of them hits; one holds it.
    QByteArray more;
    for (int i = 0; i < 11; ++i) {
        more += "late\n";
    }
    // At the bound each new line pushes one off, so the count does not change and 0 is passed. The
    // twelve dropped are "first" and i = 0 to 10 with their two hits: 10000 - 2 + 1 = 9999.
    AppendToLog(more + "late hit\n", 0);
    QTRY_COMPARE(label->text(), QStringLiteral("9999 行"));
}

void TestReading::aMarkBesideTheBarGoesToItsMatch() {
    QByteArray log;
    for (int i = 1; i <= 90; ++i) {
        log += i == 30 ? "the needle\n" : "hay\n";
    }
    OpenLog(log);
    auto* bar = qobject_cast<LogScrollBar*>(m_view->verticalScrollBar());
    QVERIFY(bar);
    // The scroll area shows its bar on a later turn of the event loop than the range grew.
    QTRY_VERIFY(bar->isVisible());
    const QImage plain = bar->grab().toImage();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("needle"));
    QTRY_COMPARE(bar->MarkRows().size(), std::size_t{1});
    // At its line's place along the groove: line 29 of 91.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar);
    const int row = bar->MarkRows().front();
    QVERIFY(std::abs(row - (groove.top() + 29 * groove.height() / 90)) <= 2);
    const QImage marked = bar->grab().toImage();
    const qreal ratio = marked.devicePixelRatio();
    const QPoint pixel(qRound(bar->width() / 2 * ratio), qRound((row + 1) * ratio));
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    QVERIFY(marked.pixelColor(pixel) != plain.pixelColor(pixel));
    QVERIFY(bar->SelectedMarkRow() < 0);

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, row + 1));
    QCOMPARE(m_view->SelectedText(), QStringLiteral("needle"));
    QCOMPARE(m_view->CaretPosition().line, 29);
    QCOMPARE(m_bar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(),
             QStringLiteral("1 / 1 行"));
    VerifyReading(0);
    // The selected match's mark is the stronger, in the highlight colour itself.
    QCOMPARE(bar->SelectedMarkRow(), row);
    QTRY_COMPARE(bar->grab().toImage().pixelColor(pixel), highlight);

    Press(Qt::Key_Escape);
    QVERIFY(bar->MarkRows().empty());
    QTRY_COMPARE(bar->grab().toImage().pixelColor(pixel), plain.pixelColor(pixel));
}

void TestReading::typingOnlyMarksTheRowsShown() {
    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    // Grabs the strip of one display line, found through the position of its first column and one
    // font height tall.
    const auto rowImage = [this](qsizetype line) {
        const QPoint top = m_view->PointAt({line, 0});
        const QRect row(0, top.y(), m_view->viewport()->width(), m_view->fontMetrics().height());
        return m_view->viewport()->grab(row).toImage();
    };
    // Both pictures are taken with the bar already open, so that typing is all that differs
    // between them and the next ones.
    const QImage matchedBefore = rowImage(0);
    const QImage otherBefore = rowImage(1);

    Type(QStringLiteral("Error"));
    QCOMPARE(Written(m_view->CaretPosition()), Written(End()));
    QCOMPARE(Written(m_view->AnchorPosition()), Written(End()));
    QVERIFY(rowImage(0) != matchedBefore);
    QCOMPARE(rowImage(1), otherBefore);

    Press(Qt::Key_Escape);
    QCOMPARE(rowImage(0), matchedBefore);
}

void TestReading::escReturnsToFollowingUnlessScrollLockWasOn_data() {
    QTest::addColumn<bool>("scrollLockFirst");
    QTest::addColumn<bool>("fromTheView");

    QTest::newRow("Ctrl+F alone") << false << false;
    QTest::newRow("Scroll Lock, then Ctrl+F") << true << false;
    QTest::newRow("Esc in the view") << false << true;
}

void TestReading::escReturnsToFollowingUnlessScrollLockWasOn() {
    QFETCH(bool, scrollLockFirst);
    QFETCH(bool, fromTheView);

    OpenLog(kFindLog);
    if (scrollLockFirst) {
        Press(Qt::Key_ScrollLock);
    }
    Press(Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F pauses by itself, without Scroll Lock, so both kinds of row are reading from here on.
    VerifyReading(0);
    Type(QStringLiteral("two"));
    Press(Qt::Key_Return);
    if (fromTheView) {
        m_view->setFocus();
    }
    Press(Qt::Key_Escape);
    QVERIFY(!m_bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_view);
    // A pause begun with Scroll Lock outlives the bar and keeps the match selected; one begun by
    // Ctrl+F ends with the bar and drops the selection.
    if (scrollLockFirst) {
        AppendToLog("more\n", 1);
        VerifyReading(1);
        QCOMPARE(m_view->SelectedText(), QStringLiteral("two"));
    } else {
        VerifyFollowing();
    }
}

void TestReading::f3RepeatsTheLastSearchWithTheBarClosed() {
    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("error"));
    // Esc puts the caret back at the end, so the first F3 below finds 2:18 again rather than going
    // on from it to 2:8.
    PressKeys(QStringLiteral("Return Esc"));
    VerifyFollowing();

    Press(Qt::Key_F3);
    QVERIFY(!m_bar->isVisible());
    QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("2:18"));
    VerifyReading(0);
    Press(Qt::Key_F3);
    QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("2:8"));
    Press(Qt::Key_F3, Qt::ShiftModifier);
    // Shift with F3 turns towards newer lines: from the match at 8 it goes to the one at 18 and
    // leaves the caret behind it, at 23.
    QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("2:23"));
    QCOMPARE(QApplication::focusWidget(), m_view);
}

void TestReading::scrollLockFromTheFindField() {
    OpenLog(kFindLog);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("two"));
    Press(Qt::Key_Return);
    VerifyReading(0);
    // Following again with the bar left open; the next match pauses it again, for the bar.
    Press(Qt::Key_ScrollLock);
    VerifyFollowing();
    QVERIFY(m_bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_bar->Field());
    Press(Qt::Key_Return);
    VerifyReading(0);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("two"));
    // Scroll Lock ended a pause here and did not begin one, so the pause of the last match belongs
    // to the bar and Esc ends it.
    Press(Qt::Key_Escape);
    VerifyFollowing();
}

void TestReading::whatEmptiesTheViewEndsReading_data() {
    QTest::addColumn<QString>("what");

    QTest::newRow("clear") << "clear";
    QTest::newRow("close") << "close";
    QTest::newRow("drop") << "drop";
    QTest::newRow("settings OK") << "settings";
}

void TestReading::whatEmptiesTheViewEndsReading() {
    QFETCH(QString, what);

    OpenLog(kFindLog);
    Press(Qt::Key_ScrollLock);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("two"));
    Press(Qt::Key_Return);
    QVERIFY(m_view->HasSelection());
    if (what == QLatin1String("clear")) {
        Command(m_window, "clearCommand")->trigger();
    } else if (what == QLatin1String("close")) {
        Command(m_window, "closeLogCommand")->trigger();
    } else if (what == QLatin1String("drop")) {
        const QString other = m_fixture->WriteFile(QStringLiteral("other.log"), "other\n");
        m_window->OnDropFiles({QFile::encodeName(other).toStdString()});
        QVERIFY(WaitForTail(m_window));
    } else {
        const ModalWatcher watcher([](QWidget* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        m_window->OnSetting();
    }
    QVERIFY(!m_bar->isVisible());
    VerifyFollowing();
}

// Keys as a blind user presses them, and what the window announces for them: nothing for the
// keys that a screen reader reads by itself (caret keys, the find field's focus).
void TestReading::whatAScreenReaderIsTold_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("said");
    // The log is kFindLog; "+2" appends two lines, "clear" empties the view by its command.
    const QString paused = QStringLiteral("一時停止中 (+0 行) — Scroll Lock で再開");
    QTest::newRow("caret keys, following") << "Up Ctrl+Home" << QStringList();
    QTest::newRow("Scroll Lock pauses") << "ScrollLock" << QStringList{paused};
    QTest::newRow("Scroll Lock again, with the lines that came")
        << "ScrollLock +2 ScrollLock" << QStringList{paused, QStringLiteral("追従を再開 (+2 行)")};
    QTest::newRow("Ctrl+End follows again")
        << "ScrollLock +2 Ctrl+End" << QStringList{paused, QStringLiteral("追従を再開 (+2 行)")};
    QTest::newRow("clearing follows again")
        << "ScrollLock +2 clear" << QStringList{paused, QStringLiteral("追従を再開 (+2 行)")};
    // The pause that Ctrl+F begins is not announced, since the focus moves to the find field; the
    // return to following is.
    QTest::newRow("Esc after Ctrl+F follows again")
        << "Ctrl+F Esc" << QStringList{QStringLiteral("追従を再開 (+0 行)")};
    QTest::newRow("no match") << "Ctrl+F type:nowhere Return"
                              << QStringList{QStringLiteral("見つかりません")};
    QTest::newRow("the matched line, with its number")
        << "Ctrl+F type:two Return"
        << QStringList{QStringLiteral("1 / 1 行 [00003] error two Error")};
    // "last" occurs once, so the second Return goes round to the same line; it is announced again,
    // with the notice of going round put before the line.
    QTest::newRow("going on from the other end")
        << "Ctrl+F type:last Return Return"
        << QStringList{QStringLiteral("1 / 1 行 [00005] last"),
                       QStringLiteral("1 / 1 行 — 末尾から続けて検索しました [00005] last")};
    // The last line with text is read, not the empty display line behind the last line feed.
    QTest::newRow("Alt+End, the last line") << "Alt+End" << QStringList{"[00005] last"};
    QTest::newRow("Alt+End, the line that came last")
        << "+2 Alt+End" << QStringList{"[00007] seven"};
}

void TestReading::whatAScreenReaderIsTold() {
    QFETCH(QString, keys);
    QFETCH(QStringList, said);
    OpenLog(kFindLog);
    const TextPosition caret = m_view->CaretPosition();
    Announcements announcements;
    for (const QString& word : keys.split(u' ')) {
        if (word == QLatin1String("+2")) {
            AppendToLog("six\nseven\n", 2);
        } else if (word == QLatin1String("clear")) {
            Command(m_window, "clearCommand")->trigger();
        } else if (word.startsWith(QLatin1String("type:"))) {
            Type(word.mid(5));
        } else {
            const QKeySequence sequence(word);
            QVERIFY2(sequence[0].key() != Qt::Key_unknown, qPrintable(word));
            Press(sequence[0].key(), sequence[0].keyboardModifiers());
        }
    }
    QCOMPARE(announcements.said, said);
    if (keys.startsWith(QLatin1String("Alt+End"))) {
        // Heard, not moved: the caret stays and following goes on.
        QCOMPARE(Written(m_view->CaretPosition()), Written(caret));
        QVERIFY(m_view->IsPinnedToEnd());
    }
}

QUORVEL_TEST_MAIN(TestReading)
#include "test_reading.moc"
