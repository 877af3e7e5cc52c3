/*
 * Qt Test cases that drive a LogView inside a small parent window with key, mouse, wheel and
 * context menu events and then compare caret, selection, scroll bars and painted pixels with what
 * is expected. A test gets a fresh window and view from init, fills the view through Append, and
 * turns text positions into click points with PointAt before sending events to the viewport.
 * Painting is checked by grabbing widgets as images, by counting paint events, or by comparing
 * with a second view or a plain QScrollBar in the same state. Lines and columns count from 0, and
 * text that ends in a line break leaves an empty last line behind it.
 */
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTimer>
#include <memory>

#include "logview/LogScrollBar.h"
#include "logview/LogView.h"
#include "support/testmain.h"

namespace {

// The default QColor is invalid and stands for no background of its own.
// marksOutlineOutsideTheInkWithinTheRow takes this text colour as the colour of ink, so a change
// here changes which pixels count as ink there.
const LogRunStyle kPlain{QColor(Qt::black), QColor(), 10};

// Keys the view gets and leaves to its parent, but for the modifier keys alone.
class KeyRecorder : public QWidget {
  public:
    // Holds the modifiers along with the key, in order of arrival. It starts empty for every test
    // row because init makes a new window.
    QList<QKeyCombination> m_keys;

  protected:
    // Qt hands a key press that the focused child ignores on to its parent, which is how keys
    // arrive here. QTest::keyClick with a modifier first sends a press of the modifier key itself,
    // so Ctrl+F can arrive as two presses; dropping the first lets a test compare with a single
    // combination.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) {
            m_keys.append(event->keyCombination());
        }
    }
};

// A row of some 20 000 characters: words, and a word of 150 letters near its end.
QString LongRow() {
    // Words come to 11 characters with a one-digit number and to 14 with a four-digit one, and the
    // loop stops after the first word that reaches 20000. That is key1507, at a length of 20002.
    QString text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += QStringLiteral("key%1=value ").arg(i);
    }
    // With the 150 letters and the 11 characters after them the row is 20163 long, and the long
    // word takes columns 20002 to 20151. No other word holds a q, so a test can find it with
    // indexOf.
    return text + QString(150, u'q') + QStringLiteral(" status=200");
}

// Three display lines of several runs each: a log line's number and text in colours of their
// own, a notice row, and a last line without a line break.
const QStringList kClickLines{QStringLiteral("[00041] GET /index.html 200 12ms"),
                              QStringLiteral("—— 12:00:00 ログファイルが切り詰められました"),
                              QStringLiteral("[00042] POST /login 302")};

void AppendClickLines(LogView* view) {
    const LogRunStyle number{QColor(Qt::blue), QColor(), 10};
    const LogRunStyle notice{QColor(Qt::gray), QColor(), 10};
    view->Append(kClickLines[0].left(8), number);
    view->Append(kClickLines[0].mid(8) + u'\n', kPlain);
    view->Append(kClickLines[1] + u'\n', notice);
    view->Append(kClickLines[2].left(8), number);
    view->Append(kClickLines[2].mid(8), kPlain);
}

// Where a click on the left half of the first character of text in line lands.
QPoint PointOn(const LogView* view, int line, const QString& text) {
    return view->PointAt({line, kClickLines[line].indexOf(text)}) + QPoint(1, 3);
}

// A user's clicks at one place, the last press held: the second press comes, as Qt delivers
// it, with a double-click event.
void PressTimes(QWidget* viewport, QPoint at, int times) {
    // For three times the order is press, release, press, double-click event, release, press. The
    // caller goes on with a drag or has to release the button itself.
    for (int press = 1; press <= times; ++press) {
        // Releasing before the next press, not after each one, is what leaves the last press held.
        if (press > 1) {
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        }
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        if (press == 2) {
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        }
    }
}

QString Lines(int first, int last, int width = 0) {
    QString text;
    for (int i = first; i <= last; ++i) {
        const QString line = QStringLiteral("line %1").arg(i);
        text += line + QString(std::max<qsizetype>(0, width - line.size()), u'x') + u'\n';
    }
    return text;
}

}  // namespace

// Qt Test finds the private slots through moc and runs init and cleanup around each data row of
// each test. A slot ending in _data fills the table for the slot of the same name without that
// ending, so the two have to be renamed together.
class TestLogViewWidget : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void keysMoveTheCaret_data();
    void keysMoveTheCaret();
    void pagingMovesCaretAndView();
    void keysLeftToTheWindow_data();
    void keysLeftToTheWindow();
    void ctrlEndTellsOfTheEnd();
    void mouseSelects();
    void doubleClickSelectsAWord_data();
    void doubleClickSelectsAWord();
    void clicksSelect_data();
    void clicksSelect();
    void dragAfterClicksExtendsByWordsOrLines_data();
    void dragAfterClicksExtendsByWordsOrLines();
    void lineDragKeepsItsLineWhileLinesDropOffTheTop();
    void ctrlArrowsGoFromWordToWord();
    void selectsAcrossPiecesOfALongRow_data();
    void selectsAcrossPiecesOfALongRow();
    void caretStepsOverPiecesOfALongRow();
    void selectionInALongRowShownWhereItsTextIs();
    void copyAsPlainText_data();
    void copyAsPlainText();
    void selectAllAndPrimarySelection();
    void contextMenuCopiesAndSelectsAll();
    void appendWhileFollowing();
    void appendWhileNotFollowing();
    void droppedLinesMoveCaretAndSelection();
    void linesArrivedOncePerBatch();
    void barsShowAndHideAsNeeded();
    void runColoursArePaintedWhereTheTextIs();
    void runsAreLaidOutInTheirSize_data();
    void runsAreLaidOutInTheirSize();
    void rowsPaintAsAFreshViewAfter_data();
    void rowsPaintAsAFreshViewAfter();
    void markerMarksOnlyPaintedRows();
    void rowsAsTallAsTheFontsLineSpacing_data();
    void rowsAsTallAsTheFontsLineSpacing();
    void marksOutlineOutsideTheInkWithinTheRow();
    void wheelScrolls();
    void barWhileFollowing();
    void barRepaintsOnlyWhenItsLookChanges();
    void barHeldDownLooksAsQtDrawsIt_data();
    void barHeldDownLooksAsQtDrawsIt();
    void marksRepaintTheBarOnlyWhenTheyMove();
    void appendPaintsOnlyTheNewRows();
    void userScrollsFromTheEnd_data();
    void userScrollsFromTheEnd();

  private:
    // Owns the view too, as its Qt parent.
    std::unique_ptr<KeyRecorder> m_window;
    // Not owned here: it dangles once cleanup has reset m_window, until the next init sets it
    // again.
    LogView* m_view = nullptr;
    // Style hints belong to the whole application and outlive the window, so the value found by
    // init is kept here to be put back.
    int m_doubleClickInterval = 0;
};

// Order matters: the window is shown and exposed before the view takes the focus, since key tests
// need a focused view and painting tests a window that is on screen.
void TestLogViewWidget::init() {
    m_window = std::make_unique<KeyRecorder>();
    m_view = new LogView(m_window.get());
    m_view->setGeometry(0, 0, 320, 200);
    m_window->resize(320, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view->setFocus();
    // Has to be read before the long interval is set below, or cleanup would put back 60000
    // instead of the value found.
    m_doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Clicks count as one double or triple click however slowly a loaded machine runs the
    // test; a row that needs the interval to pass sets a short one.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
}

// Qt Test calls this after a failed check as well, so the 100 ms interval that one row of
// clicksSelect sets does not reach the tests after it.
void TestLogViewWidget::cleanup() {
    m_window.reset();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_doubleClickInterval);
}

void TestLogViewWidget::keysMoveTheCaret_data() {
    // A row gives where caret and anchor start together, the key with its modifiers, and where
    // caret and anchor must be afterwards. Keys and modifiers travel as int and are cast back in
    // the test.
    QTest::addColumn<TextPosition>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<TextPosition>("caret");
    QTest::addColumn<TextPosition>("anchor");

    // The text: "alpha beta" / "gam" / "delta epsilon" / "".
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    using P = TextPosition;
    // Without Shift the anchor follows the caret, so the last two positions are equal. With Shift
    // the anchor stays at the starting position.
    QTest::newRow("right") << P{0, 0} << int(Qt::Key_Right) << none << P{0, 1} << P{0, 1};
    QTest::newRow("right at a line end")
        << P{1, 3} << int(Qt::Key_Right) << none << P{2, 0} << P{2, 0};
    QTest::newRow("left at a line start")
        << P{2, 0} << int(Qt::Key_Left) << none << P{1, 3} << P{1, 3};
    QTest::newRow("left at the start")
        << P{0, 0} << int(Qt::Key_Left) << none << P{0, 0} << P{0, 0};
    QTest::newRow("shift right extends")
        << P{0, 2} << int(Qt::Key_Right) << shift << P{0, 3} << P{0, 2};
    QTest::newRow("ctrl right: next word")
        << P{0, 0} << int(Qt::Key_Right) << ctrl << P{0, 6} << P{0, 6};
    // Column 8 is inside "beta", which starts at column 6, so the caret stops at the start of the
    // word it is in and does not go on to "alpha".
    QTest::newRow("ctrl left: word start")
        << P{0, 8} << int(Qt::Key_Left) << ctrl << P{0, 6} << P{0, 6};
    QTest::newRow("down keeps the column where it can")
        << P{0, 2} << int(Qt::Key_Down) << none << P{1, 2} << P{1, 2};
    // "gam" has three characters, so from column 9 the caret lands at its end.
    QTest::newRow("down to a shorter line")
        << P{0, 9} << int(Qt::Key_Down) << none << P{1, 3} << P{1, 3};
    QTest::newRow("up at the top") << P{0, 4} << int(Qt::Key_Up) << none << P{0, 4} << P{0, 4};
    QTest::newRow("shift down extends")
        << P{0, 1} << int(Qt::Key_Down) << shift << P{1, 1} << P{0, 1};
    QTest::newRow("home") << P{2, 7} << int(Qt::Key_Home) << none << P{2, 0} << P{2, 0};
    QTest::newRow("end") << P{2, 1} << int(Qt::Key_End) << none << P{2, 13} << P{2, 13};
    QTest::newRow("shift end") << P{2, 1} << int(Qt::Key_End) << shift << P{2, 13} << P{2, 1};
    QTest::newRow("ctrl home") << P{2, 4} << int(Qt::Key_Home) << ctrl << P{0, 0} << P{0, 0};
    QTest::newRow("ctrl end") << P{0, 4} << int(Qt::Key_End) << ctrl << P{3, 0} << P{3, 0};
    // A selection made backwards leaves the caret before the anchor; the two are not put in order.
    QTest::newRow("ctrl shift home")
        << P{2, 4} << int(Qt::Key_Home) << (ctrl | shift) << P{0, 0} << P{2, 4};
}

void TestLogViewWidget::keysMoveTheCaret() {
    QFETCH(TextPosition, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(TextPosition, caret);
    QFETCH(TextPosition, anchor);
    m_view->Append(u"alpha beta\ngam\ndelta epsilon\n", kPlain);
    // The first argument is the anchor and the second the caret. Equal positions set a caret with
    // nothing selected.
    m_view->SetSelection(from, from);
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_view->CaretPosition(), caret);
    QCOMPARE(m_view->AnchorPosition(), anchor);
    // The view has to take these keys even where they move nothing, as with Left at the start or
    // Up in the first line. Otherwise the window would act on them.
    QVERIFY(m_window->m_keys.isEmpty());
}

void TestLogViewWidget::pagingMovesCaretAndView() {
    m_view->Append(Lines(1, 500), kPlain);
    QTest::keyClick(m_view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_view->verticalScrollBar()->value(), 0);
    const int page = m_view->verticalScrollBar()->pageStep();
    // With a page of one line, a page step could not be told from a single line step.
    QVERIFY(page > 1);
    QTest::keyClick(m_view, Qt::Key_PageDown);
    // Caret and first row shown move together by one page, which keeps the caret at the same
    // height in the view.
    QCOMPARE(m_view->CaretPosition().line, page);
    QCOMPARE(m_view->verticalScrollBar()->value(), page);
    QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    // Shift leaves the anchor where the first page step put it, while the caret goes a page
    // further.
    QTest::keyClick(m_view, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(m_view->AnchorPosition().line, page);
    QCOMPARE(m_view->CaretPosition().line, 2 * page);
    // A page step without Shift also gives up the selection, which the HasSelection check below
    // looks for.
    QTest::keyClick(m_view, Qt::Key_PageUp);
    QCOMPARE(m_view->CaretPosition().line, page);
    QVERIFY(!m_view->HasSelection());
    QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
}

void TestLogViewWidget::keysLeftToTheWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Scroll Lock") << int(Qt::Key_ScrollLock) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier);
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier);
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier);
}

// The view must neither act on these keys nor swallow them: the window gets exactly one
// combination, and the selection stays as it was.
void TestLogViewWidget::keysLeftToTheWindow() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    m_view->Append(u"text", kPlain);
    // Anchor and caret stand apart so that a move of either one, or a collapse of the two, shows
    // up below.
    m_view->SetSelection({0, 1}, {0, 2});
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_window->m_keys, QList<QKeyCombination>{QKeyCombination(
                                   Qt::KeyboardModifiers(modifiers), Qt::Key(key))});
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, 2}));
    QCOMPARE(m_view->AnchorPosition(), (TextPosition{0, 1}));
}

void TestLogViewWidget::ctrlEndTellsOfTheEnd() {
    m_view->Append(Lines(1, 100), kPlain);
    m_view->SetSelection({0, 0}, {0, 0});
    // Made after SetSelection, so just what the key presses cause is counted.
    QSignalSpy end(m_view, &LogView::caretMovedToEnd);
    QTest::keyClick(m_view, Qt::Key_End);
    QCOMPARE(end.count(), 0);
    QTest::keyClick(m_view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(end.count(), 1);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{100, 0}));
    QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
}

void TestLogViewWidget::mouseSelects() {
    m_view->Append(u"first line\nsecond line\nthird line", kPlain);
    QWidget* viewport = m_view->viewport();
    const QPoint start = m_view->PointAt({0, 2}) + QPoint(1, 3);
    const QPoint end = m_view->PointAt({1, 4}) + QPoint(1, 3);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, 2}));
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    QCOMPARE(m_view->AnchorPosition(), (TextPosition{0, 2}));
    QCOMPARE(m_view->CaretPosition(), (TextPosition{1, 4}));
    // The character at the caret's column is not part of the selection: columns 0 to 3 of "second
    // line" are taken, which is "seco".
    QCOMPARE(m_view->SelectedText(), QStringLiteral("rst line\nseco"));

    const QPoint further = m_view->PointAt({2, 3}) + QPoint(1, 3);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, further);
    QCOMPARE(m_view->AnchorPosition(), (TextPosition{0, 2}));
    QCOMPARE(m_view->CaretPosition(), (TextPosition{2, 3}));

    QTest::mouseClick(viewport, Qt::LeftButton, {}, start);
    QVERIFY(!m_view->HasSelection());
}

void TestLogViewWidget::doubleClickSelectsAWord_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("selected");
    // A click on the left half of the first character of clicked.
    QTest::newRow("letters") << "[00001] request handled"
                             << "quest"
                             << "request";
    // The hyphens bound the word, so a double click in a date takes one of its numbers and not the
    // whole date.
    QTest::newRow("digits of a date") << "[00001] 2026-12-20 ok"
                                      << "12-"
                                      << "12";
    // A change of script ends a word where there is no blank. The kanji stop before the hiragana
    // に, and in the next row the hiragana きました start after the kanji 行.
    QTest::newRow("kanji") << "[00002] 東京都に行きました"
                           << "京"
                           << "東京都";
    QTest::newRow("hiragana") << "[00002] 東京都に行きました"
                              << "ました"
                              << "きました";
    // The long vowel mark ー counts with the katakana around it, so ラーメン is one word, ended by を.
    QTest::newRow("katakana") << "[00003] ラーメンを食べる"
                              << "メン"
                              << "ラーメン";
}

// The text clicked need not start the word: "quest" puts the click in the middle of "request", so
// the selection has to grow to both sides.
void TestLogViewWidget::doubleClickSelectsAWord() {
    QFETCH(QString, line);
    QFETCH(QString, clicked);
    QFETCH(QString, selected);
    m_view->Append(line, kPlain);
    const QPoint inWord = m_view->PointAt({0, line.indexOf(clicked)}) + QPoint(1, 3);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, inWord);
    QCOMPARE(m_view->SelectedText(), selected);
}

void TestLogViewWidget::clicksSelect_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("clicks");
    // Where the third press goes, when not where the others went.
    QTest::addColumn<QString>("lastAt");
    // The third press comes after the double-click interval.
    QTest::addColumn<bool>("late");
    QTest::addColumn<QString>("selected");
    // The columns are the line, the text clicked, the number of clicks, the place of the third
    // press, whether it is late, and the text then selected.
    QTest::newRow("one click: nothing") << 0 << "index" << 1 << "" << false << "";
    QTest::newRow("double click: a word") << 0 << "index" << 2 << "" << false << "index";
    QTest::newRow("triple click: a line of several words")
        << 0 << "index" << 3 << "" << false << kClickLines[0];
    // The number is a run of its own, so this click shows that a line is taken whole across the
    // border between runs.
    QTest::newRow("triple click on the number")
        << 0 << "0041" << 3 << "" << false << kClickLines[0];
    QTest::newRow("triple click: a notice row")
        << 1 << "切り" << 3 << "" << false << kClickLines[1];
    QTest::newRow("triple click: the last line")
        << 2 << "login" << 3 << "" << false << kClickLines[2];
    // A third press that does not carry on the double click clears the word selected, as any plain
    // click does. The expected text is then empty and the test checks the caret instead.
    QTest::newRow("third press elsewhere: a click") << 0 << "index" << 3 << "12ms" << false << "";
    QTest::newRow("third press too late: a click") << 0 << "index" << 3 << "" << true << "";
}

// The first two clicks come from PressTimes and the third is sent apart from them, because it may
// come late or go to another place.
void TestLogViewWidget::clicksSelect() {
    QFETCH(int, line);
    QFETCH(QString, clicked);
    QFETCH(int, clicks);
    QFETCH(QString, lastAt);
    QFETCH(bool, late);
    QFETCH(QString, selected);
    AppendClickLines(m_view);
    QWidget* viewport = m_view->viewport();
    const QPoint at = PointOn(m_view, line, clicked);
    const QPoint last = lastAt.isEmpty() ? at : PointOn(m_view, line, lastAt);
    // Set before the first press, so that the interval holds for the whole series of clicks.
    // cleanup puts the old value back.
    if (late) {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(100);
    }
    PressTimes(viewport, at, std::min(clicks, 2));
    // PressTimes leaves the button down; without this release the third click would begin with the
    // button still held.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    if (clicks == 3) {
        if (late) {
            QElapsedTimer since;
            since.start();
            // QTRY_VERIFY runs the event loop while it waits, so timers in the view get to fire as
            // they would for a real pause.
            QTRY_VERIFY(since.elapsed() > 100);
        }
        QTest::mouseClick(viewport, Qt::LeftButton, {}, last);
    }
    QCOMPARE(m_view->SelectedText(), selected);
    // An empty selection alone would also result if the clicks had done nothing. The caret at the
    // character last pressed, column 28 for "12ms", shows that the press was taken as a click.
    if (selected.isEmpty()) {
        QCOMPARE(
            m_view->CaretPosition(),
            (TextPosition{line, kClickLines[line].indexOf(lastAt.isEmpty() ? clicked : lastAt)}));
    }
}

void TestLogViewWidget::dragAfterClicksExtendsByWordsOrLines_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("fromLine");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("toLine");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("selected");
    // No break follows the last line, as in the view itself, so a drag over all three lines must
    // give exactly this text.
    const QString all = kClickLines.join(u'\n');
    QTest::newRow("triple, down to the last line") << 3 << 0 << "index" << 2 << "login" << all;
    // Dragging upwards keeps the line that was triple-clicked whole as well, so the result is the
    // same as for the drag down.
    QTest::newRow("triple, up to the first line") << 3 << 2 << "POST" << 0 << "200" << all;
    QTest::newRow("triple, up one line")
        << 3 << 2 << "POST" << 1 << "ログ" << kClickLines.mid(1).join(u'\n');
    QTest::newRow("triple, within the line") << 3 << 1 << "ログ" << 1 << "12:" << kClickLines[1];
    // Both end words are taken whole, with what lies between them, even punctuation and blanks:
    // "index" dragged to "200" gives "index.html 200". The next row makes the same selection from
    // the other end.
    QTest::newRow("double, on to a later word") << 2 << 0 << "index" << 0 << "200"
                                                << "index.html 200";
    QTest::newRow("double, back to an earlier word") << 2 << 0 << "200" << 0 << "index"
                                                     << "index.html 200";
    // The drag ends in ログ, and the word there runs on to ログファイル, where the hiragana が bounds it.
    QTest::newRow("double, down a line") << 2 << 0 << "12ms" << 1 << "ログ"
                                         << "12ms\n—— 12:00:00 ログファイル";
}

// A drag that goes on from the press of a double or triple click selects whole words or
// whole lines, the one first selected always with them.
void TestLogViewWidget::dragAfterClicksExtendsByWordsOrLines() {
    QFETCH(int, clicks);
    QFETCH(int, fromLine);
    QFETCH(QString, from);
    QFETCH(int, toLine);
    QFETCH(QString, to);
    QFETCH(QString, selected);
    AppendClickLines(m_view);
    QWidget* viewport = m_view->viewport();
    const QPoint end = PointOn(m_view, toLine, to) + QPoint(2, 0);
    // Both points are worked out from kClickLines, and the last press stays held, so the move that
    // follows goes on from the double or triple click and does not start a drag of its own.
    PressTimes(viewport, PointOn(m_view, fromLine, from), clicks);
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    QCOMPARE(m_view->SelectedText(), selected);
}

// Paused with a full view, the line a triple click selected stays the first of the drag while
// the lines above it drop off the top.
void TestLogViewWidget::lineDragKeepsItsLineWhileLinesDropOffTheTop() {
    // One line short of the limit, plus the empty last line, makes a view that is exactly full: a
    // further line pushes one off the top.
    m_view->Append(Lines(1, LogModel::kMaxLines - 1), kPlain);
    // Following the end would scroll to the new lines and give up the selection on the next
    // append.
    m_view->SetPinnedToEnd(false);
    m_view->verticalScrollBar()->setValue(10);
    QWidget* viewport = m_view->viewport();
    PressTimes(viewport, m_view->PointAt({12, 0}) + QPoint(1, 3), 3);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("line 13"));
    // Lines 1 to 5 go.
    m_view->Append(Lines(LogModel::kMaxLines, LogModel::kMaxLines + 4), kPlain);
    const QPoint end = m_view->PointAt({9, 0}) + QPoint(1, 3);
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("line 13\nline 14\nline 15"));
}

// Ctrl+Right goes to the start of the next word, over the blanks and punctuation between, and
// Ctrl+Left back, word by word, as a line edit does.
void TestLogViewWidget::ctrlArrowsGoFromWordToWord() {
    const QString line = QStringLiteral("[00001] 2026-12-20 エラー発生 (code 7)");
    m_view->Append(line, kPlain);
    // Columns where a word starts: 1 is the number after the bracket, 8, 13 and 16 the parts of
    // the date, 19 エラー, 22 発生 (a change of script with no blank), 26 "code" and 31 the 7.
    const QList<qsizetype> starts{1, 8, 13, 16, 19, 22, 26, 31};
    m_view->SetSelection({0, 0}, {0, 0});
    for (const qsizetype start : starts) {
        QTest::keyClick(m_view, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(m_view->CaretPosition(), (TextPosition{0, start}));
    }
    // No word starts after column 31, so the caret goes over the closing bracket to the end of the
    // line.
    QTest::keyClick(m_view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, line.size()}));
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        QTest::keyClick(m_view, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(m_view->CaretPosition(), (TextPosition{0, *start}));
    }
    // From the first word, at column 1, there is no earlier word start, and the caret goes to the
    // start of the line.
    QTest::keyClick(m_view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, 0}));
}

void TestLogViewWidget::selectsAcrossPiecesOfALongRow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fromStart");
    // Columns from the row's end (or start), wider apart than a piece is long.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("drag at the end") << "drag" << false << 150 << 15;
    // A from smaller than to, counted from the end, makes a drag to the left, so anchor and caret
    // end up in reverse order.
    QTest::newRow("drag backwards at the end") << "drag" << false << 25 << 140;
    QTest::newRow("shift+click at the end") << "shift+click" << false << 145 << 3;
    QTest::newRow("drag at the start") << "drag" << true << 1 << 140;
    QTest::newRow("shift+click at the start") << "shift+click" << true << 150 << 7;
}

// A long row shown from its end has been laid out only there; from its start after Home.
// Selecting with the mouse over its pieces takes and copies exactly the characters between.
void TestLogViewWidget::selectsAcrossPiecesOfALongRow() {
    QFETCH(QString, how);
    QFETCH(bool, fromStart);
    QFETCH(int, from);
    QFETCH(int, to);
    // Clicks reach just what is in sight, so the view is made wide enough for some 150 characters;
    // the two checks on start and end below confirm it.
    m_window->resize(1200, 200);
    m_view->setGeometry(0, 0, 1200, 200);
    const QString text = LongRow();
    m_view->Append(text, kPlain);
    // The append left the view following the end of the row. Home brings the start into sight, so
    // the pieces there are laid out from that side.
    if (fromStart) {
        QTest::keyClick(m_view, Qt::Key_Home);
    } else {
        // From the row's end to a column: in a row of 20163 characters, 150 becomes column 20013
        // and 15 becomes 20148.
        from = static_cast<int>(text.size()) - from;
        to = static_cast<int>(text.size()) - to;
    }
    QWidget* viewport = m_view->viewport();
    const QPoint start = m_view->PointAt({0, from}) + QPoint(1, 3);
    const QPoint end = m_view->PointAt({0, to}) + QPoint(1, 3);
    QVERIFY(viewport->rect().contains(start));
    QVERIFY(viewport->rect().contains(end));
    if (how == QLatin1String("drag")) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    } else {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, start);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, end);
    }
    // The anchor is where the button went down and the caret where it came up, also when the drag
    // went to the left.
    QCOMPARE(m_view->AnchorPosition().column, from);
    QCOMPARE(m_view->CaretPosition().column, to);
    // Taking the smaller column and the distance makes the expected text the same for both
    // directions.
    const QString selected = text.mid(std::min(from, to), std::abs(to - from));
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), selected);

    // The long word near the end spans pieces; a double click in it takes all of it.
    if (!fromStart) {
        const qsizetype word = text.indexOf(u'q');
        // A hundred letters into a word of 150, so the selection has to reach far to the left as
        // well as to the right.
        const QPoint inWord = m_view->PointAt({0, word + 100}) + QPoint(1, 3);
        QVERIFY(viewport->rect().contains(inWord));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, inWord);
        QCOMPARE(m_view->SelectedText(), QString(150, u'q'));
    }
}

// The caret steps one character at a time over the pieces of a long row, and stays in sight.
void TestLogViewWidget::caretStepsOverPiecesOfALongRow() {
    const QString text = LongRow();
    m_view->Append(text, kPlain);
    const qsizetype length = text.size();
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, length}));
    QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    // 200 steps from the end go over " status=200" and the whole long word and on into the words
    // before it.
    for (qsizetype column = length - 1; column >= length - 200; --column) {
        QTest::keyClick(m_view, Qt::Key_Left);
        QCOMPARE(m_view->CaretPosition(), (TextPosition{0, column}));
        QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    }
    for (qsizetype column = length - 199; column <= length; ++column) {
        QTest::keyClick(m_view, Qt::Key_Right);
        QCOMPARE(m_view->CaretPosition(), (TextPosition{0, column}));
        QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    }
    QTest::keyClick(m_view, Qt::Key_Home);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, 0}));
    QCOMPARE(m_view->horizontalScrollBar()->value(), 0);
    for (qsizetype column = 1; column <= 200; ++column) {
        QTest::keyClick(m_view, Qt::Key_Right);
        QCOMPARE(m_view->CaretPosition(), (TextPosition{0, column}));
        QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    }
    QTest::keyClick(m_view, Qt::Key_End);
    QCOMPARE(m_view->CaretPosition(), (TextPosition{0, length}));
    QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
    // The caret is drawn right after the last character drawn: ink just left of it, none
    // right of it.
    const QRect caret = m_view->CaretRect();
    const QImage image = m_view->viewport()->grab().toImage();
    // Widget coordinates are logical pixels and the image has device pixels, so each point is
    // multiplied by the ratio before it is looked up.
    const qreal ratio = image.devicePixelRatio();
    const QColor base = image.pixelColor(QPoint(2, 2) * ratio);
    int inkLeft = 0;
    int inkRight = 0;
    // Leaves out the top and bottom two pixels of the row. The caret's own columns are left out
    // too: one loop ends just before it and the other starts just after it.
    for (int y = caret.top() + 2; y < caret.bottom() - 2; ++y) {
        for (int x = caret.left() - 8; x < caret.left(); ++x) {
            inkLeft += image.pixelColor(QPoint(x, y) * ratio) != base ? 1 : 0;
        }
        for (int x = caret.right() + 1; x < m_view->viewport()->width(); ++x) {
            inkRight += image.pixelColor(QPoint(x, y) * ratio) != base ? 1 : 0;
        }
    }
    QVERIFY(inkLeft > 0);
    QCOMPARE(inkRight, 0);
}

// A match in the middle of a long row shown from its end, selected as find selects it: the
// view scrolls sideways to it and paints the highlight where its characters are.
void TestLogViewWidget::selectionInALongRowShownWhereItsTextIs() {
    const QString text = LongRow();
    m_view->Append(text, kPlain);
    // This word starts at column 11590, far from both ends, so its x position cannot come from the
    // pieces laid out for the end of the row.
    const qsizetype from = text.indexOf(QStringLiteral("key900="));
    const qsizetype to = from + 30;
    m_view->SetSelection({0, from}, {0, to});
    const QPoint start = m_view->PointAt({0, from});
    const QPoint end = m_view->PointAt({0, to});
    QVERIFY(m_view->viewport()->rect().contains(start));
    QVERIFY(m_view->viewport()->rect().contains(end));
    // PointAt and PositionAt have to agree here: the point of a column, moved just inside its
    // character, leads back to the same column.
    QCOMPARE(m_view->PositionAt(start + QPoint(1, 3)), (TextPosition{0, from}));
    const QImage image = m_view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor highlight = m_view->palette().color(QPalette::Highlight);
    const int height = m_view->CaretRect().height();
    // Counts the points of the row between two x positions that have exactly the highlight colour,
    // one sample per logical pixel. The limits are cut to the viewport, as a lookup outside the
    // image would be invalid.
    const auto highlighted = [&](int left, int right) {
        int count = 0;
        for (int y = start.y() + 1; y < start.y() + height - 1; ++y) {
            for (int x = std::max(0, left); x < std::min(right, m_view->viewport()->width()); ++x) {
                count += image.pixelColor(QPoint(x, y) * ratio) == highlight ? 1 : 0;
            }
        }
        return count;
    };
    // The letters painted over the highlight take some of its pixels, so more than half of the
    // area is enough.
    QVERIFY(highlighted(start.x() + 1, end.x() - 1) > (end.x() - start.x()) * (height - 2) / 2);
    // The bands beside the selection must have no highlight at all. They keep one or two pixels
    // away from its edges, so rounding of the positions does not count.
    QCOMPARE(highlighted(start.x() - 40, start.x() - 1), 0);
    QCOMPARE(highlighted(end.x() + 2, end.x() + 40), 0);
}

void TestLogViewWidget::copyAsPlainText_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C);
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert);
}

// Tabs and angle brackets must come out just as they went in, with no trace of the runs' colours
// and sizes.
void TestLogViewWidget::copyAsPlainText() {
    QFETCH(int, key);
    m_view->Append(u"a\tb\n", kPlain);
    m_view->Append(u"<b>c</b>", {QColor(Qt::red), QColor(Qt::yellow), 14});
    // A text known beforehand shows that copying without a selection leaves the clipboard alone
    // and does not empty it.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(m_view, Qt::Key(key), Qt::ControlModifier);
    // Nothing selected: nothing copied.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Column 4 of the second line cuts the text after "<b>c", so the copy starts in one run and
    // ends inside another.
    m_view->SetSelection({0, 0}, {1, 4});
    QTest::keyClick(m_view, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a\tb\n<b>c"));
}

void TestLogViewWidget::selectAllAndPrimarySelection() {
    m_view->Append(u"one\ntwo", kPlain);
    QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("one\ntwo"));
    QCOMPARE(m_view->CaretPosition(), (TextPosition{1, 3}));
    QClipboard* clipboard = QApplication::clipboard();
    // Not every platform has a primary selection; where there is none, this part is skipped.
    if (clipboard->supportsSelection()) {
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("one\ntwo"));
    }
}

void TestLogViewWidget::contextMenuCopiesAndSelectsAll() {
    m_view->Append(u"menu text", kPlain);
    QStringList texts;
    // Starts as true, so the check at the end fails if the function below did not run or found
    // Copy enabled.
    bool copyEnabled = true;
    // sendEvent further down does not return until the menu is closed, so what is to be done with
    // the open menu has to be queued first. It then runs inside the menu's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                // A menu text may carry its shortcut after a tab; just the part before it is
                // compared.
                texts.append(action->text().section(u'\t', 0, 0));
            }
        }
        // Read before Select All is triggered, while nothing is selected yet.
        copyEnabled = menu->actions().first()->isEnabled();
        // Select All, then the menu is gone.
        menu->actions().last()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            m_view->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(m_view->viewport(), &event);
    // Qt's own texts: translated the same way as in Qt's own text widgets.
    QCOMPARE(texts, (QStringList{QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                 QCoreApplication::translate("QWidgetTextControl", "Select All")}));
    QVERIFY(!copyEnabled);
    QCOMPARE(m_view->SelectedText(), QStringLiteral("menu text"));
}

// Following wins over what the user's selection and scroll position were: an append gives up the
// selection, puts the caret at the end of the text and brings it into sight both ways.
void TestLogViewWidget::appendWhileFollowing() {
    m_view->Append(Lines(1, 200, 200), kPlain);
    QScrollBar* vertical = m_view->verticalScrollBar();
    m_view->SetSelection({0, 0}, {1, 2});
    // Moving the bars from code does not end the following, so the append below has to bring both
    // back.
    vertical->setValue(0);
    m_view->horizontalScrollBar()->setValue(0);
    m_view->Append(QStringLiteral("line 201 ends far to the right") + QString(300, u'y'), kPlain);
    QVERIFY(!m_view->HasSelection());
    QCOMPARE(m_view->CaretPosition(), (TextPosition{200, 330}));
    QCOMPARE(vertical->value(), vertical->maximum());
    QVERIFY(m_view->horizontalScrollBar()->value() > 0);
    QVERIFY(m_view->viewport()->rect().contains(m_view->CaretRect()));
}

// The counterpart of appendWhileFollowing: with the view not pinned to the end, an append must
// leave selection, caret and both bars alone.
void TestLogViewWidget::appendWhileNotFollowing() {
    m_view->Append(Lines(1, 200, 200), kPlain);
    m_view->SetPinnedToEnd(false);
    QVERIFY(!m_view->IsPinnedToEnd());
    m_view->SetSelection({3, 1}, {4, 2});
    m_view->verticalScrollBar()->setValue(2);
    m_view->horizontalScrollBar()->setValue(5);
    m_view->Append(Lines(201, 210), kPlain);
    QCOMPARE(m_view->AnchorPosition(), (TextPosition{3, 1}));
    QCOMPARE(m_view->CaretPosition(), (TextPosition{4, 2}));
    QCOMPARE(m_view->verticalScrollBar()->value(), 2);
    QCOMPARE(m_view->horizontalScrollBar()->value(), 5);
    QCOMPARE(m_view->LineText(209), QStringLiteral("line 210"));
}

void TestLogViewWidget::droppedLinesMoveCaretAndSelection() {
    m_view->Append(Lines(1, LogModel::kMaxLines - 1), kPlain);
    m_view->SetPinnedToEnd(false);
    // The anchor is in a line that will be dropped and the caret in one that will stay, so both
    // cases are checked at once.
    m_view->SetSelection({1, 2}, {20, 3});
    m_view->verticalScrollBar()->setValue(10);
    // Lines 1 to 5 go.
    m_view->Append(Lines(LogModel::kMaxLines, LogModel::kMaxLines + 4), kPlain);
    QCOMPARE(m_view->LineText(0), QStringLiteral("line 6"));
    QCOMPARE(m_view->AnchorPosition(), (TextPosition{0, 0}));
    QCOMPARE(m_view->CaretPosition(), (TextPosition{15, 3}));
    // The first row shown goes down by the five dropped lines as well, so the same text stays in
    // sight.
    QCOMPARE(m_view->verticalScrollBar()->value(), 5);
}

void TestLogViewWidget::linesArrivedOncePerBatch() {
    QSignalSpy arrived(m_view, &LogView::linesArrived);
    m_view->BeginBatch();
    m_view->Append(u"[1] ", kPlain);
    m_view->Append(u"a\nb", kPlain);
    m_view->Append(u"\n", kPlain);
    m_view->EndBatch();
    QCOMPARE(arrived.count(), 1);
    // The signal's argument counts the line breaks that arrived, here one after "a" and one after
    // "b", and not the appends. takeFirst also empties the spy for the next check.
    QCOMPARE(arrived.takeFirst().at(0).value<qsizetype>(), 2);
    m_view->BeginBatch();
    m_view->EndBatch();
    // A batch without an append tells nothing.
    QCOMPARE(arrived.count(), 0);
    m_view->Append(u"c", kPlain);
    // Outside a batch an append tells at once, and text without a line break counts as 0 lines.
    QCOMPARE(arrived.takeFirst().at(0).value<qsizetype>(), 0);
}

void TestLogViewWidget::barsShowAndHideAsNeeded() {
    QScrollBar* vertical = m_view->verticalScrollBar();
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QVERIFY(!vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    m_view->Append(Lines(1, 200, 10), kPlain);
    // Waits with the event loop running, as a bar may be shown or hidden after the call returns.
    QTRY_VERIFY(vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    // 400 letters are wider than the 320 pixel view, while the lines before them had just 10
    // characters. This line alone brings up the horizontal bar.
    m_view->Append(QString(400, u'w'), kPlain);
    QTRY_VERIFY(horizontal->isVisible());
    m_view->Clear();
    QTRY_VERIFY(!vertical->isVisible());
    QTRY_VERIFY(!horizontal->isVisible());
}

void TestLogViewWidget::runColoursArePaintedWhereTheTextIs() {
    const QColor base(0x20, 0x40, 0x60);
    const QColor text(0xFF, 0xFF, 0x00);
    const QColor back(0xC0, 0x00, 0x00);
    m_view->SetBackground(base);
    // A point size of 0 stands for the view's own size, so the line mixes two sizes.
    m_view->Append(u"plain ", {QColor(Qt::white), QColor(), 0});
    m_view->Append(u"WWWW", {text, back, 20});
    m_view->Append(u"\nnext", {QColor(Qt::white), QColor(), 0});
    const QImage image = m_view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Columns 6 to 10 are the four letters W. The rectangle stays one pixel inside the run and
    // about 20 pixels high, so at 20 points it does not reach out of the row.
    const QRect run(m_view->PointAt({0, 6}) + QPoint(1, 1),
                    m_view->PointAt({0, 10}) + QPoint(-1, 20));
    int backPixels = 0;
    int textPixels = 0;
    for (int y = run.top(); y < run.bottom(); ++y) {
        for (int x = run.left(); x < run.right(); ++x) {
            const QColor pixel = image.pixelColor(QPoint(x, y) * ratio);
            backPixels += pixel == back ? 1 : 0;
            textPixels += pixel == text ? 1 : 0;
        }
    }
    // Smoothed letter edges have neither of the two colours exactly, so the test asks for a share
    // of the area and not for every pixel.
    QVERIFY2(backPixels > run.width() * run.height() / 3, qPrintable(QString::number(backPixels)));
    QVERIFY2(textPixels > 10, qPrintable(QString::number(textPixels)));
    // Outside the run, the view's background.
    const QPoint below = m_view->PointAt({1, 0}) + QPoint(0, 40);
    QCOMPARE(image.pixelColor(below * ratio), base);
    QCOMPARE(image.pixelColor(QPoint(m_view->viewport()->width() - 2, 2) * ratio), base);
}

void TestLogViewWidget::runsAreLaidOutInTheirSize_data() {
    QTest::addColumn<QList<double>>("sizes");  // a run's point size; 0: the view's
    QTest::newRow("the view's size") << QList<double>{0, 0};
    QTest::newRow("one size of its own") << QList<double>{20, 20};
    QTest::newRow("its own and the view's") << QList<double>{20, 0};
    QTest::newRow("two of its own") << QList<double>{8, 20};
}

// A line is as wide as its runs' texts in their fonts, whether its runs share a size or not.
void TestLogViewWidget::runsAreLaidOutInTheirSize() {
    QFETCH(QList<double>, sizes);
    QFont viewFont = m_view->font();
    // Another size than the 8 and 20 of the runs, so a run laid out in the wrong one of the two
    // fonts changes the width.
    viewFont.setPointSizeF(11);
    m_view->setFont(viewFont);
    qreal expected = 0;
    for (const double size : sizes) {
        const QString text = QStringLiteral("Wide %1 ").arg(size);
        m_view->Append(text, {QColor(Qt::black), QColor(), size});
        QFont font = viewFont;
        if (size > 0) {
            font.setPointSizeF(size);
        }
        // Measured for the viewport as paint device, so that its resolution goes into the widths.
        expected += QFontMetricsF(font, m_view->viewport()).horizontalAdvance(text);
    }
    const qsizetype end = m_view->LineText(0).size();
    m_view->horizontalScrollBar()->setValue(0);
    const int width = m_view->PointAt({0, end}).x() - m_view->PointAt({0, 0}).x();
    // PointAt gives whole pixels while the widths add up as fractions, so a difference below two
    // pixels is let through.
    QVERIFY2(std::abs(width - expected) < 2,
             qPrintable(QStringLiteral("%1 %2").arg(width).arg(expected)));
}

// Ways to change what rows already painted have to look like; each must make the view give up or
// renew the layouts it has kept.
enum class Change { Restyle, Clear, DropOldLines, MarkOn, MarkOff, Select };

void TestLogViewWidget::rowsPaintAsAFreshViewAfter_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("the view's background changes") << Change::Restyle;
    QTest::newRow("clear and new text") << Change::Clear;
    QTest::newRow("old lines dropped") << Change::DropOldLines;
    QTest::newRow("find marks shown") << Change::MarkOn;
    QTest::newRow("find marks taken away") << Change::MarkOff;
    QTest::newRow("a selection") << Change::Select;
}

// The rows laid out for a paint are kept while in sight: after a change, the view paints what a
// view made afresh in the state after the change paints.
void TestLogViewWidget::rowsPaintAsAFreshViewAfter() {
    QFETCH(Change, change);
    const QColor white(Qt::white);
    const LogRunStyle onWhite{QColor(Qt::darkRed), white, 10};
    const LogRunStyle onYellow{QColor(Qt::blue), QColor(Qt::yellow), 12};
    // Gives start and length of the first "line" in a row, or an empty list for rows such as "tail
    // end".
    const LogView::Marker marker = [](QStringView line) {
        const qsizetype at = line.indexOf(u"line");
        return at < 0 ? QList<QPair<qsizetype, qsizetype>>()
                      : QList<QPair<qsizetype, qsizetype>>{{at, 4}};
    };
    // Both views get the same appends, the fresh one in the state after the change.
    const QColor dark(0x20, 0x40, 0x60);
    // With changed false this builds the state before the change; with true it goes straight to
    // the state after it. A new Change value needs a case here and the matching one in the switch
    // below.
    const auto fill = [&](LogView* view, bool changed) {
        view->SetBackground(changed && change == Change::Restyle ? dark : white);
        if (changed && change == Change::Clear) {
            view->Append(u"after the clear\n", onYellow);
        } else {
            view->Append(Lines(100, 120), onWhite);
            view->Append(u"tail ", onYellow);
            view->Append(u"end\n", onWhite);
        }
        if (changed && change == Change::DropOldLines) {
            // With the 22 lines before and the empty last line this comes to kMaxLines + 103
            // lines, so the first ones are dropped.
            view->Append(Lines(121, LogModel::kMaxLines + 200), onWhite);
        }
        if (changed && change == Change::MarkOn) {
            view->SetMarker(marker);
        }
        if (changed && change == Change::Select) {
            view->SetSelection({view->LineCount() - 3, 2}, {view->LineCount() - 2, 8});
        }
    };
    fill(m_view, false);
    // The marks must be there in the first paint, or taking them away would change nothing.
    if (change == Change::MarkOff) {
        m_view->SetMarker(marker);
    }
    // The fresh view is not given the focus, so this one gives it up, to keep the focus from
    // making a difference between the images.
    m_view->clearFocus();
    // Grabbing paints the rows and so fills what the view keeps of them. Without it no old layout
    // would be there to go wrong.
    const QImage before = m_view->viewport()->grab().toImage();
    switch (change) {
        case Change::Restyle:
            m_view->SetBackground(dark);
            break;
        case Change::Clear:
            m_view->Clear();
            m_view->Append(u"after the clear\n", onYellow);
            break;
        case Change::DropOldLines:
            m_view->Append(Lines(121, LogModel::kMaxLines + 200), onWhite);
            break;
        case Change::MarkOn:
            m_view->SetMarker(marker);
            break;
        case Change::MarkOff:
            m_view->SetMarker({});
            break;
        case Change::Select:
            m_view->SetSelection({m_view->LineCount() - 3, 2}, {m_view->LineCount() - 2, 8});
            break;
    }
    QCoreApplication::processEvents();
    LogView fresh(m_window.get());
    // The same size, so that as many rows are shown and the images can be compared as a whole.
    fresh.setGeometry(m_view->geometry());
    fresh.show();
    fill(&fresh, true);
    QCoreApplication::processEvents();
    QCOMPARE(fresh.PositionAt(QPoint(5, 5)).line, m_view->PositionAt(QPoint(5, 5)).line);
    const QImage after = m_view->viewport()->grab().toImage();
    // If the change did not show, the comparison with the fresh view would pass without proving
    // anything.
    QVERIFY(after != before);
    QCOMPARE(after, fresh.viewport()->grab().toImage());
}

void TestLogViewWidget::markerMarksOnlyPaintedRows() {
    m_view->Append(Lines(1, 1000), kPlain);
    QStringList asked;
    m_view->SetMarker([&asked](QStringView line) {
        asked.append(line.toString());
        return QList<QPair<qsizetype, qsizetype>>{{0, 4}};
    });
    const QImage marked = m_view->viewport()->grab().toImage();
    QVERIFY(!asked.isEmpty());
    // A view 200 pixels high shows well under 30 rows, against 1000 lines of text.
    QVERIFY(asked.size() < 30);
    QVERIFY(asked.contains(QStringLiteral("line 1000")));
    QVERIFY(!asked.contains(QStringLiteral("line 1")));
    m_view->SetMarker({});
    // Taking the marker away must repaint the rows without marks, not show them as kept from the
    // last paint.
    QVERIFY(m_view->viewport()->grab().toImage() != marked);
}

void TestLogViewWidget::rowsAsTallAsTheFontsLineSpacing_data() {
    QTest::addColumn<double>("pointSize");

    // 0: the view's own size.
    QTest::newRow("the view's size") << 0.0;
    QTest::newRow("10 pt") << 10.0;
    QTest::newRow("13 pt") << 13.0;
    QTest::newRow("24 pt") << 24.0;
}

void TestLogViewWidget::rowsAsTallAsTheFontsLineSpacing() {
    QFETCH(double, pointSize);

    // Also run under QT_SCALE_FACTOR=2 (CTest's test_logviewwidget_scale2).
    m_view->Append(u"Égypte gjpq\nsecond\nthird", {QColor(Qt::black), QColor(), pointSize});
    QFont font = m_view->font();
    if (pointSize > 0) {
        font.setPointSizeF(pointSize);
    }
    const int spacing = QFontMetrics(font, m_view->viewport()).lineSpacing();
    m_view->SetSelection({0, 0}, {0, 0});
    const QPoint first = m_view->PointAt({0, 0});
    const QPoint second = m_view->PointAt({1, 0});
    QVERIFY(!first.isNull() && !second.isNull());
    QCOMPARE(second.y() - first.y(), spacing);
    QCOMPARE(m_view->CaretRect().height(), spacing);
}

void TestLogViewWidget::marksOutlineOutsideTheInkWithinTheRow() {
    // Letters whose ink reaches high and low, on two rows one above the other, each marked.
    m_view->Append(u"xÉgjpq|Éx\nxÉgjpq|Éx\nend", kPlain);
    const QImage plain = m_view->viewport()->grab().toImage();
    m_view->SetMarker([](QStringView line) {
        // Seven characters from column 1: É to É, leaving the x at both ends of the row outside
        // the mark.
        return line.startsWith(u'x') ? QList<QPair<qsizetype, qsizetype>>{{1, 7}}
                                     : QList<QPair<qsizetype, qsizetype>>();
    });
    const QImage marked = m_view->viewport()->grab().toImage();
    m_view->SetMarker({});
    QCOMPARE(marked.size(), plain.size());
    const qreal ratio = marked.devicePixelRatio();
    const int rowTop = m_view->PointAt({0, 0}).y();
    const int rowHeight = m_view->PointAt({1, 0}).y() - rowTop;
    const QRgb ink = kPlain.text.rgb();
    int outlined = 0;
    // Goes through device pixels, unlike the checks that sample logical points. Pixels that are
    // the same in both images are passed over, so what is left is what the marks painted.
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixel(x, y) == plain.pixel(x, y)) {
                continue;
            }
            ++outlined;
            // Back to logical pixels, as the row's top and height are in those.
            const QPoint at(qFloor(x / ratio), qFloor(y / ratio));
            // Never over the ink; where a glyph's edge only half covers a pixel, the outline
            // shows through.
            QVERIFY2(plain.pixel(x, y) != ink,
                     qPrintable(QStringLiteral("over the ink at %1,%2").arg(x).arg(y)));
            // Within rows 0 and 1, never on a row's first pixel row, so that they do not touch.
            const int inRow = (at.y() - rowTop) % rowHeight;
            QVERIFY2(at.y() >= rowTop && at.y() < rowTop + 2 * rowHeight && inRow > 0,
                     qPrintable(QStringLiteral("outside the rows at %1,%2").arg(x).arg(y)));
        }
    }
    // Without a single changed pixel the loop above would have checked nothing.
    QVERIFY(outlined > 0);
}

void TestLogViewWidget::wheelScrolls() {
    m_view->Append(Lines(1, 300, 300), kPlain);
    QScrollBar* vertical = m_view->verticalScrollBar();
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    horizontal->setValue(0);
    const int top = vertical->value();
    const QPoint at(50, 50);
    // An angle delta of 120 is one notch of a wheel, and a positive one scrolls up. The view
    // follows the end, so there is room above it.
    QWheelEvent up(at, m_view->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &up);
    QVERIFY(vertical->value() < top);
    // With Shift held the same wheel moves the view sideways, a negative delta to the right; the
    // bar was set to 0 above, so a move shows as a value over 0.
    QWheelEvent sideways(at, m_view->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                         Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &sideways);
    QVERIFY(horizontal->value() > 0);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
  public:
    // Counting starts here, so events still waiting have to be processed before one of these is
    // made.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int m_nPaints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_nPaints += event->type() == QEvent::Paint ? 1 : 0;
        // Passes the event on; returning true would keep the widget from being painted.
        return false;
    }
};

// A line at a time, as when following: the bar stays at its end, looks as a bar set to the
// view's own range would, and is not repainted for lines that do not move its slider.
void TestLogViewWidget::barWhileFollowing() {
    QScrollBar* vertical = m_view->verticalScrollBar();
    m_view->Append(Lines(1, 2000), kPlain);
    QCoreApplication::processEvents();
    PaintCounter counter(vertical);
    for (int line = 2001; line <= 2100; ++line) {
        m_view->Append(Lines(line, line), kPlain);
        // Run after each line, as paints asked for in one go would be merged and the count would
        // prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(vertical->value(), vertical->maximum());
    }
    // A hundred lines added to 2000 move the slider very little, so most appends must do without a
    // paint. The count is read before the grabs below, which would add to it.
    QCOMPARE_LT(counter.m_nPaints, 10);
    QScrollBar exact(Qt::Vertical, m_window.get());
    exact.resize(vertical->size());
    exact.setPageStep(vertical->pageStep());
    // The exact range: 2101 lines with the empty last one, less one page.
    exact.setRange(0, static_cast<int>(m_view->LineCount()) - vertical->pageStep());
    exact.setValue(exact.maximum());
    QCOMPARE(vertical->grab().toImage(), exact.grab().toImage());
    QCOMPARE(m_view->PositionAt(QPoint(5, 5)).line, exact.maximum());
}

// The bar draws itself: a part held down by the mouse looks as in Qt's own bar, and as at rest
// once it is let go.
void TestLogViewWidget::barHeldDownLooksAsQtDrawsIt_data() {
    QTest::addColumn<int>("part");
    QTest::newRow("slider") << static_cast<int>(QStyle::SC_ScrollBarSlider);
    QTest::newRow("arrow up") << static_cast<int>(QStyle::SC_ScrollBarSubLine);
}

// The same press and release go to the view's bar and to a plain QScrollBar in the same state, and
// the two are compared by value and by picture while held and after.
void TestLogViewWidget::barHeldDownLooksAsQtDrawsIt() {
    QFETCH(int, part);
    QScrollBar* vertical = m_view->verticalScrollBar();
    m_view->Append(Lines(1, 2000), kPlain);
    QCoreApplication::processEvents();
    QScrollBar exact(Qt::Vertical, m_window.get());
    // The same size, so that one point hits the same part in both, and moved aside by one width so
    // that it does not cover the view's bar.
    exact.setGeometry(vertical->geometry().translated(vertical->width(), 0));
    exact.setPageStep(vertical->pageStep());
    exact.setRange(0, vertical->maximum());
    exact.setValue(vertical->value());
    exact.show();
    // The style can tell where a part of the bar is once it is given range, value and page. They
    // are filled in by hand here to match the bar exact.
    QStyleOptionSlider option;
    option.initFrom(&exact);
    option.orientation = Qt::Vertical;
    option.minimum = exact.minimum();
    option.maximum = exact.maximum();
    option.sliderPosition = option.sliderValue = exact.value();
    option.pageStep = exact.pageStep();
    const QPoint at = exact.style()
                          ->subControlRect(QStyle::CC_ScrollBar, &option,
                                           static_cast<QStyle::SubControl>(part), &exact)
                          .center();
    for (QScrollBar* bar : {vertical, &exact}) {
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
    }
    // A press on the arrow already moves the value by a step, so the pictures can match only if
    // both bars moved alike.
    QCOMPARE(vertical->value(), exact.value());
    QCOMPARE(vertical->grab().toImage(), exact.grab().toImage());
    for (QScrollBar* bar : {vertical, &exact}) {
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    }
    QCOMPARE(vertical->grab().toImage(), exact.grab().toImage());
}

// Paging through a long log moves the slider by less than a pixel at most steps: the bar is
// repainted only when it shows a change, and always looks as a bar set to the view's range.
void TestLogViewWidget::barRepaintsOnlyWhenItsLookChanges() {
    QScrollBar* vertical = m_view->verticalScrollBar();
    m_view->Append(Lines(1, 20000), kPlain);
    QCoreApplication::processEvents();
    // Builds a plain bar with the present size, range, page and value and compares the pictures.
    // It grabs the view's bar, so it also raises the paint count.
    const auto looksExact = [this, vertical] {
        QScrollBar exact(Qt::Vertical, m_window.get());
        exact.resize(vertical->size());
        exact.setPageStep(vertical->pageStep());
        exact.setRange(0, vertical->maximum());
        exact.setValue(vertical->value());
        return vertical->grab().toImage() == exact.grab().toImage();
    };
    PaintCounter counter(vertical);
    // The bar is at most 200 pixels high for 20001 lines, so one pixel stands for a hundred lines
    // or more, and a page is much less than that.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(m_view, Qt::Key_PageUp);
        QCoreApplication::processEvents();
    }
    // The bar's value must keep up with the view even at steps where the bar is not repainted.
    QCOMPARE(vertical->value(), m_view->PositionAt(QPoint(5, 5)).line);
    QCOMPARE_LT(counter.m_nPaints, 5);
    QVERIFY(looksExact());
    // looksExact has just painted the bar for its grab, so the count starts again before the next
    // step.
    counter.m_nPaints = 0;
    QTest::keyClick(m_view, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(vertical->value(), 0);
    // A jump from near the end to the top does move the slider, and this must cost exactly one
    // paint.
    QCOMPARE(counter.m_nPaints, 1);
    QVERIFY(looksExact());
}

// Marks stand per pixel row: lines of the same row, or the same lines again, paint nothing.
void TestLogViewWidget::marksRepaintTheBarOnlyWhenTheyMove() {
    auto* bar = qobject_cast<LogScrollBar*>(m_view->verticalScrollBar());
    m_view->Append(Lines(1, 20000), kPlain);
    QCoreApplication::processEvents();
    PaintCounter counter(bar);
    // The arguments are the marked lines, the number of lines they are placed among, here 20000
    // and the empty last one, and one line number set apart, where -1 stands for none.
    bar->SetMarks({0, 10000}, 20001, -1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.m_nPaints, 1);
    QCOMPARE(bar->MarkRows().size(), std::size_t{2});
    for (const std::vector<qsizetype>& lines :
         {std::vector<qsizetype>{0, 10000}, std::vector<qsizetype>{0, 1, 10001},
          std::vector<qsizetype>{1, 10000}}) {
        bar->SetMarks(lines, 20001, -1);
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.m_nPaints, 1);
    bar->SetMarks({0, 10000}, 20001, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(counter.m_nPaints, 2);
    bar->SetMarks({0, 15000}, 20001, -1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.m_nPaints, 3);
    bar->SetMarks({}, 20001, -1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.m_nPaints, 4);
}

// Rows of another height than the view's empty last row: an append while following moves
// the rows that stay, paints only the new ones, and the screen shows what a full paint shows.
void TestLogViewWidget::appendPaintsOnlyTheNewRows() {
    const LogRunStyle large{QColor(Qt::black), QColor(Qt::yellow), 15};
    m_view->Append(QStringLiteral("gjpqy\n") + Lines(2, 100), large);
    QStringList painted;
    m_view->SetMarker([&painted](QStringView line) {
        painted.append(line.toString());
        return QList<QPair<qsizetype, qsizetype>>();
    });
    // Gets the first full paint out of the way, so that its rows do not count for the appends.
    QCoreApplication::processEvents();
    for (int line = 101; line <= 103; ++line) {
        painted.clear();
        m_view->Append(QStringLiteral("gjpqy ") + Lines(line, line), large);
        QCoreApplication::processEvents();
        // The new text goes into what was the empty last row, and a new empty row comes after it.
        // These two are painted, and the rows above them are moved.
        QCOMPARE(painted, (QStringList{QStringLiteral("gjpqy line %1").arg(line), QString()}));
    }
    // Taken from the screen, this holds the rows as moved there, while the grab of the viewport
    // paints them all anew. A difference means that moving the rows left something wrong behind.
    const QImage shown = m_window->screen()->grabWindow(m_window->winId()).toImage();
    const QImage full = m_view->viewport()->grab().toImage();
    // Where the viewport lies in the picture of the window, in device pixels.
    const QRect viewport(
        m_view->viewport()->mapTo(m_window.get(), QPoint()) * full.devicePixelRatio(), full.size());
    // Images in different formats do not compare as equal, so the formats are matched first.
    QCOMPARE(shown.copy(viewport).convertToFormat(full.format()), full);
}

enum class Scroll { Wheel, PageUp, ClickAboveSlider, DragToTop };

void TestLogViewWidget::userScrollsFromTheEnd_data() {
    QTest::addColumn<Scroll>("scroll");
    QTest::addColumn<int>("linesUp");  // -1: to the top
    QTest::newRow("wheel") << Scroll::Wheel << QApplication::wheelScrollLines();
    // The 0 is filled in by the test, as the number of lines in a page is known there.
    QTest::newRow("PgUp") << Scroll::PageUp << 0;
    QTest::newRow("click above the slider") << Scroll::ClickAboveSlider << 0;
    QTest::newRow("drag the slider to the top") << Scroll::DragToTop << -1;
}

// After following, a scroll by the user starts from the end shown, and the bar then holds the
// view's exact range and first line.
void TestLogViewWidget::userScrollsFromTheEnd() {
    QFETCH(Scroll, scroll);
    QFETCH(int, linesUp);
    QScrollBar* vertical = m_view->verticalScrollBar();
    m_view->Append(Lines(1, 2000), kPlain);
    QCoreApplication::processEvents();
    // Lines that come while following may leave the bar behind the view's real range. The scroll
    // by the user must first bring it up to date, or it would start from the wrong line.
    for (int line = 2001; line <= 2050; ++line) {
        m_view->Append(Lines(line, line), kPlain);
    }
    QCoreApplication::processEvents();
    const int page = vertical->pageStep();
    // The first line shown at the end of the text: 2051 lines less one page.
    const int end = static_cast<int>(m_view->LineCount()) - page;
    QStyleOptionSlider option;
    option.initFrom(vertical);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    // Uses the exact end worked out above and not the bar's own maximum, so the slider is sought
    // where the exact range puts it.
    option.maximum = end;
    option.sliderPosition = option.sliderValue = end;
    option.pageStep = page;
    const QRect slider = vertical->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                           QStyle::SC_ScrollBarSlider, vertical);
    switch (scroll) {
        case Scroll::Wheel: {
            const QPoint at(50, 50);
            QWheelEvent up(at, m_view->viewport()->mapToGlobal(at), {}, QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_view->viewport(), &up);
            break;
        }
        case Scroll::PageUp:
            QTest::keyClick(m_view, Qt::Key_PageUp);
            linesUp = page;
            break;
        case Scroll::ClickAboveSlider:
            // The slider is short with 2051 lines, so 20 pixels above its centre is the groove
            // above it, where a click scrolls up by a page.
            QTest::mouseClick(vertical, Qt::LeftButton, {}, slider.center() - QPoint(0, 20));
            linesUp = page;
            break;
        case Scroll::DragToTop: {
            QTest::mousePress(vertical, Qt::LeftButton, {}, slider.center());
            const QPoint top(slider.center().x(), 0);
            // Built by hand so that the event tells of the left button as held during the move;
            // the slider follows such moves only.
            QMouseEvent drag(QEvent::MouseMove, top, vertical->mapToGlobal(top), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vertical, &drag);
            QTest::mouseRelease(vertical, Qt::LeftButton, {}, top);
            break;
        }
    }
    // With a page of 12 rows, say, end is 2039: a wheel notch of 3 lines leads to 2036 and a page
    // to 2027, while the drag goes to 0.
    const int top = linesUp < 0 ? 0 : end - linesUp;
    QCOMPARE(vertical->maximum(), end);
    QCOMPARE(vertical->value(), top);
    QCOMPARE(m_view->PositionAt(QPoint(5, 5)).line, top);
}

QUORVEL_TEST_MAIN(TestLogViewWidget)

#include "test_logviewwidget.moc"
