// The README's keyboard table, row by row: each key pressed on the control that has the focus
// in the real main window and its dialogs, and what it does there.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "logview/FindBar.h"
#include "logview/LogView.h"
#include "support/announcements.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "ui/CColorDlg.h"
#include "ui/CQuorvelDlg.h"
#include "ui/CVersionDlg.h"

namespace {

// As shown: "[00002] two error" holds "error" at column 12, "[00004] error four" at 8; line 5
// is the empty line behind the last line feed, where the caret stands while following.
const char kLog[] =
    "one\n"
    "two error\n"
    "three\n"
    "error four\n"
    "last\n";

// An F1 row expects one message box with exactly this text, meaning that help is not installed.
// Verify compares the whole list of caught boxes with it, so a second box fails the row as much as
// a missing one.
const QString kHelpText = QStringLiteral("ヘルプはインストールされていません。");

// Presses keys, separated by blanks, in the portable text of QKeySequence ("Ctrl+F",
// "Shift+F3", "ScrollLock"), on the open menu or else the focused control; "type:TEXT" types
// TEXT there.
void Press(const QString& keys) {
    // The target is looked up again for each word, because a key can move the focus or open a
    // menu. In "Alt+F O" the first word goes to the view and the O to the File menu; in
    // "type:error Esc Ctrl+Home" the text and Esc go to the find field, Ctrl+Home to the view. The
    // blank is the separator, so typed text cannot hold one. An empty string presses nothing.
    for (const QString& word : keys.split(u' ', Qt::SkipEmptyParts)) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                            : QApplication::focusWidget();
        // Without a popup or a focused control there is nowhere to send the key; the failure names
        // the word that got stuck.
        QVERIFY2(target, qPrintable(word));
        if (word.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(target, word.mid(5));
            continue;
        }
        // Portable text reads the same in every locale. "Return" is the main key and "Enter" the
        // keypad's, two different key codes, which is why the table has a row for either.
        const QKeySequence sequence = QKeySequence::fromString(word, QKeySequence::PortableText);
        // Only the first key of the sequence is sent below, so a word that parses into several
        // keys, or none, must fail here.
        QVERIFY2(sequence.count() == 1, qPrintable(word));
        QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

// Positions take the form the table uses, line before column and both counted from 0: the "e" of
// "error four" is 3:8.
QString Written(TextPosition position) {
    return QStringLiteral("%1:%2").arg(position.line).arg(position.column);
}

}  // namespace

// Each row of the table gets a fresh window. QtTest calls init, which opens the five-line log with
// the focus in the view; theKeyboardTable then runs Focus, the row's preparing keys, the key under
// test and Verify; cleanup takes everything down again. The columns are plain strings: Focus
// interprets "where", Press interprets "before" and "key", and Verify interprets "does", so a new
// word in the table needs its branch in one of these.
class TestKeyboard : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void theKeyboardTable_data();
    void theKeyboardTable();

  private:
    // Puts the focus where the row says: "view", "find field", "view, the bar open" (after
    // Ctrl+F, as a click in the view puts it), "settings dialog" (with the filter on and the
    // focus on the control named after it: "ok button", "cancel button", "keyword entry"),
    // "version dialog".
    void Focus(const QString& where);
    // Checks the state the key left behind. The boxes are passed in because they are caught, and
    // gone from the screen, by the time this runs.
    void Verify(const QString& does, const QList<SeenBox>& boxes);

    // The raw pointers below are borrowed from the window this opens, and are good from init until
    // cleanup resets it.
    std::unique_ptr<WindowFixture> m_fixture;
    CQuorvelDlg* m_window = nullptr;
    LogView* m_view = nullptr;
    FindBar* m_bar = nullptr;
    // Owned here although its parent is the main window. Declared after m_fixture, it is also
    // destroyed before it, so the parent does not delete it first.
    std::unique_ptr<QDialog> m_dialog;
    // Lives as long as the test object, across all rows, so its list has to be emptied between
    // them.
    Announcements m_said;
};

void TestKeyboard::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->OpenActive();
    QVERIFY(m_window);
    m_view = ViewOf(m_window);
    m_bar = m_window->findChild<FindBar*>();
    QVERIFY(m_bar);
    const QString log = m_fixture->WriteFile(QStringLiteral("app.log"), kLog);
    // The window takes the path as bytes, so the name is encoded the way the file system expects
    // it.
    m_window->OpenLogAt(QFile::encodeName(log).toStdString());
    QVERIFY(WaitForTail(m_window));
    // Five lines of text and the empty one behind the last line feed make six. The caret rows
    // count on all of them being shown, with the caret on the last.
    QTRY_COMPARE(m_view->LineCount(), 6);
    // Focus only checks this for a "view" row; it does not set it again.
    m_view->setFocus();
    // The Ctrl+C and Ctrl+Insert rows expect the same text, so what one row copied would let the
    // next pass without copying anything.
    QGuiApplication::clipboard()->clear();
    m_said.said.clear();
}

void TestKeyboard::cleanup() {
    // The dialog goes before the window: as its child it would otherwise be deleted by the window,
    // and then a second time by m_dialog.
    m_dialog.reset();
    m_fixture.reset();
    RunDeferredDeletes();
}

// Brings the focus about as a user would, with Ctrl+F for the bar, and checks that it arrived
// before any key of the row is pressed.
void TestKeyboard::Focus(const QString& where) {
    if (where == QLatin1String("view")) {
        QCOMPARE(QApplication::focusWidget(), m_view);
    } else if (where == QLatin1String("find field")) {
        Press(QStringLiteral("Ctrl+F"));
        QCOMPARE(QApplication::focusWidget(), m_bar->Field());
    } else if (where == QLatin1String("view, the bar open")) {
        Press(QStringLiteral("Ctrl+F"));
        // The bar stays open when the focus leaves it this way, which is the state the rows for
        // Ctrl+F and Esc in the view start from.
        m_view->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), m_view);
    } else if (where.startsWith(QLatin1String("settings dialog"))) {
        auto* dialog = new CColorDlg(m_fixture->Setting(), m_window);
        m_dialog.reset(dialog);
        // Unlike exec, open returns at once, so the test itself can go on pressing keys while the
        // dialog is modal.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The names are the object names of the dialog's controls. Any other ending than these two
        // stands for the OK button, so a new control needs a case here.
        const char* name = where.endsWith(QLatin1String("cancel button"))   ? "cancelButton"
                           : where.endsWith(QLatin1String("keyword entry")) ? "keywordEntry"
                                                                            : "okButton";
        // The keyword controls take the focus only with the filter on.
        dialog->findChild<QCheckBox*>(QStringLiteral("filterCheck"))->setChecked(true);
        QWidget* control = dialog->findChild<QWidget*>(QLatin1String(name));
        control->setFocus(Qt::TabFocusReason);
        // The focus is polled for, as the dialog may take a turn of the event loop to hand it
        // over.
        QTRY_COMPARE(QApplication::focusWidget(), control);
    } else {
        // Catches a misspelt "where" too, since whatever no branch above matched ends up here.
        QCOMPARE(where, QStringLiteral("version dialog"));
        m_dialog = std::make_unique<CVersionDlg>(m_window);
        m_dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        // Any control of the dialog will do: the version rows ask only that keys reach this
        // window.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == m_dialog.get());
    }
}

// The "where" and "does" columns hold fixed phrases, some with an argument after them, such as
// "caret 4:8" or "menu File(&F)". The text in "before" and "key" follows the rules of Press, and
// an empty "before" leaves the state as Focus made it.
void TestKeyboard::theKeyboardTable_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("before");  // keys that bring the row's state about
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("does");

    // main window | Alt+F, then O / C / X; Alt+S; Alt+H
    QTest::newRow("Alt+F opens the File menu") << "view"
                                               << ""
                                               << "Alt+F"
                                               << "menu File(&F)";
    // With a log already open, the command answers with a message box. A file dialog instead would
    // be closed and listed among the other windows, failing the row.
    QTest::newRow("Alt+F, O opens a log (one is open)") << "view"
                                                        << ""
                                                        << "Alt+F O"
                                                        << "says すでにログファイルを開いています";
    QTest::newRow("Alt+F, C closes the log") << "view"
                                             << ""
                                             << "Alt+F C"
                                             << "log closed";
    QTest::newRow("Alt+F, X exits") << "view"
                                    << ""
                                    << "Alt+F X"
                                    << "window closed";
    QTest::newRow("Alt+S opens the Setting menu") << "view"
                                                  << ""
                                                  << "Alt+S"
                                                  << "menu Setting(&S)";
    QTest::newRow("Alt+H opens the Help menu") << "view"
                                               << ""
                                               << "Alt+H"
                                               << "menu Help(&H)";
    // main window, settings dialog, version dialog | F1
    QTest::newRow("F1 in the main window") << "view"
                                           << ""
                                           << "F1"
                                           << "help";
    QTest::newRow("F1 in the find field") << "find field"
                                          << ""
                                          << "F1"
                                          << "help";
    // With a modifier F1 is a different key: this row and the two below expect no help box and an
    // unchanged view.
    QTest::newRow("Shift+F1") << "view"
                              << ""
                              << "Shift+F1"
                              << "nothing";
    QTest::newRow("Ctrl+F1") << "view"
                             << ""
                             << "Ctrl+F1"
                             << "nothing";
    QTest::newRow("Alt+F1") << "view"
                            << ""
                            << "Alt+F1"
                            << "nothing";
    QTest::newRow("F1 in the settings dialog") << "settings dialog: ok button"
                                               << ""
                                               << "F1"
                                               << "help";
    QTest::newRow("Shift+F1 in the settings dialog") << "settings dialog: ok button"
                                                     << ""
                                                     << "Shift+F1"
                                                     << "settings open";
    QTest::newRow("F1 in the version dialog") << "version dialog"
                                              << ""
                                              << "F1"
                                              << "help";
    // main window | Enter, Esc
    QTest::newRow("Enter in the main window") << "view"
                                              << ""
                                              << "Return"
                                              << "nothing";
    QTest::newRow("keypad Enter in the main window") << "view"
                                                     << ""
                                                     << "Enter"
                                                     << "nothing";
    QTest::newRow("Esc in the main window") << "view"
                                            << ""
                                            << "Esc"
                                            << "nothing";
    // log view | arrows, Home, End, PgUp, PgDn, Ctrl+Home, Ctrl+End, Ctrl+←/→
    QTest::newRow("Up") << "view"
                        << ""
                        << "Up"
                        << "caret 4:0";
    // From 5:0 the caret steps back over the line feed to the end of "[00005] last": 8 columns of
    // number and 4 of text make column 12.
    QTest::newRow("Left") << "view"
                          << ""
                          << "Left"
                          << "caret 4:12";
    QTest::newRow("Home") << "view"
                          << "Up"
                          << "Home"
                          << "caret 4:0";
    QTest::newRow("End") << "view"
                         << "Up Home"
                         << "End"
                         << "caret 4:12";
    // The six lines fit within one page, so a single PgUp from 5:0 reaches the first line.
    QTest::newRow("PgUp") << "view"
                          << ""
                          << "PgUp"
                          << "caret 0:0";
    QTest::newRow("PgDown") << "view"
                            << "Ctrl+Home"
                            << "PgDown"
                            << "caret 5:0";
    QTest::newRow("Ctrl+Home") << "view"
                               << ""
                               << "Ctrl+Home"
                               << "caret 0:0";
    // Up and End put the caret at 4:12, behind "last"; the word begins at column 8, after the
    // number.
    QTest::newRow("Ctrl+Left") << "view"
                               << "Up End"
                               << "Ctrl+Left"
                               << "caret 4:8";
    // The opening bracket of "[00001]" counts as a word of its own, so the next stop is column 1,
    // before the digits.
    QTest::newRow("Ctrl+Right") << "view"
                                << "Ctrl+Home"
                                << "Ctrl+Right"
                                << "caret 0:1";
    QTest::newRow("Shift+Up selects") << "view"
                                      << ""
                                      << "Shift+Up"
                                      << "selected last\n";
    // log view | Ctrl+A; Ctrl+C or Ctrl+Insert
    QTest::newRow("Ctrl+A") << "view"
                            << ""
                            << "Ctrl+A"
                            << "selected all";
    QTest::newRow("Ctrl+C") << "view"
                            << "Shift+Up"
                            << "Ctrl+C"
                            << "copied last\n";
    QTest::newRow("Ctrl+Insert") << "view"
                                 << "Shift+Up"
                                 << "Ctrl+Ins"
                                 << "copied last\n";
    // main window | Scroll Lock
    QTest::newRow("Scroll Lock in the view") << "view"
                                             << ""
                                             << "ScrollLock"
                                             << "paused";
    // Opening the bar has already stopped the following, so here the same key turns it on again,
    // where in the view it pauses.
    QTest::newRow("Scroll Lock in the find field") << "find field"
                                                   << ""
                                                   << "ScrollLock"
                                                   << "following, the bar open";
    QTest::newRow("Scroll Lock again") << "view"
                                       << "ScrollLock"
                                       << "ScrollLock"
                                       << "following";
    // log view | Ctrl+End
    QTest::newRow("Ctrl+End follows again") << "view"
                                            << "ScrollLock Up"
                                            << "Ctrl+End"
                                            << "following";
    // log view | Alt+End
    QTest::newRow("Alt+End reads the last line") << "view"
                                                 << "Ctrl+Home"
                                                 << "Alt+End"
                                                 << "said [00005] last";
    // main window | Ctrl+F
    QTest::newRow("Ctrl+F opens the find bar") << "view"
                                               << ""
                                               << "Ctrl+F"
                                               << "find field";
    // The bar is open but the focus is in the view; the key has to bring it back to the field.
    QTest::newRow("Ctrl+F with the bar open") << "view, the bar open"
                                              << ""
                                              << "Ctrl+F"
                                              << "find field";
    // main window | F3, Shift+F3 (the bar closed)
    QTest::newRow("F3 repeats towards older lines") << "find field"
                                                    << "type:error Esc"
                                                    << "F3"
                                                    << "match 3:8";
    QTest::newRow("Shift+F3 repeats towards newer lines") << "find field"
                                                          << "type:error Esc Ctrl+Home"
                                                          << "Shift+F3"
                                                          << "match 1:12";
    // With no search text to repeat, the key opens the bar and asks for one.
    QTest::newRow("F3 before any search") << "view"
                                          << ""
                                          << "F3"
                                          << "find field";
    // find bar | Enter, F3 / Shift+Enter, Shift+F3
    QTest::newRow("Enter in the bar") << "find field"
                                      << "type:error"
                                      << "Return"
                                      << "match 3:8";
    // Return finds the match nearest the end, 3:8, and F3 goes on to the older one at 1:12.
    QTest::newRow("F3 in the bar") << "find field"
                                   << "type:error Return"
                                   << "F3"
                                   << "match 1:12";
    // Two Returns lead from 3:8 to 1:12; with Shift the search turns round and is back at 3:8.
    QTest::newRow("Shift+Enter in the bar") << "find field"
                                            << "type:error Return Return"
                                            << "Shift+Return"
                                            << "match 3:8";
    QTest::newRow("Shift+F3 in the bar") << "find field"
                                         << "type:error Return Return"
                                         << "Shift+F3"
                                         << "match 3:8";
    // find bar, or the view while the bar is open | Esc
    QTest::newRow("Esc in the bar") << "find field"
                                    << ""
                                    << "Esc"
                                    << "bar closed";
    QTest::newRow("Esc in the view, the bar open") << "view, the bar open"
                                                   << ""
                                                   << "Esc"
                                                   << "bar closed";
    // The find field keeps the keys it edits its text with.
    QTest::newRow("Home in the find field") << "find field"
                                            << "type:error"
                                            << "Home"
                                            << "field caret 0";
    // The field's caret stands behind the five typed letters, so one step left is 4. The view's
    // own caret keys must not take it.
    QTest::newRow("Left in the find field") << "find field"
                                            << "type:error"
                                            << "Left"
                                            << "field caret 4";
    QTest::newRow("Ctrl+A in the find field") << "find field"
                                              << "type:error Home"
                                              << "Ctrl+A"
                                              << "field selected error";
    // The expected text is the bare word without a line number, which shows that it came from the
    // field and not from the view.
    QTest::newRow("Ctrl+C in the find field") << "find field"
                                              << "type:error Ctrl+A"
                                              << "Ctrl+C"
                                              << "copied error";
    // settings dialog | Enter; Esc
    QTest::newRow("Enter on OK") << "settings dialog: ok button"
                                 << ""
                                 << "Return"
                                 << "settings accepted";
    // Return presses the button that has the focus, not the dialog's OK button.
    QTest::newRow("Enter on Cancel") << "settings dialog: cancel button"
                                     << ""
                                     << "Return"
                                     << "settings rejected";
    // Here Return adds the keyword and must not also accept the dialog, which Verify checks by its
    // still being visible.
    QTest::newRow("Enter in the keyword entry") << "settings dialog: keyword entry"
                                                << "type:ERROR"
                                                << "Return"
                                                << "keyword added ERROR";
    // settings dialog | Tab, Shift+Tab
    QTest::newRow("Tab from the keyword entry") << "settings dialog: keyword entry"
                                                << ""
                                                << "Tab"
                                                << "focus addButton";
    // The order runs from the entry to Add to the list: the first Tab, in "before", reaches Add,
    // and the tested one the list.
    QTest::newRow("Tab from Add") << "settings dialog: keyword entry"
                                  << "Tab"
                                  << "Tab"
                                  << "focus keywordList";
    QTest::newRow("Shift+Tab from the list") << "settings dialog: keyword entry"
                                             << "Tab Tab"
                                             << "Shift+Tab"
                                             << "focus addButton";
    QTest::newRow("Esc in the settings dialog") << "settings dialog: ok button"
                                                << ""
                                                << "Esc"
                                                << "settings rejected";
    // version dialog | Esc
    QTest::newRow("Esc in the version dialog") << "version dialog"
                                               << ""
                                               << "Esc"
                                               << "version closed";
}

void TestKeyboard::theKeyboardTable() {
    QFETCH(QString, where);
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, does);
    Focus(where);
    Press(before);
    // Drops what opening the log and the preparing keys announced, so that a "said" row sees the
    // key's own announcements alone.
    m_said.said.clear();
    QList<SeenBox> boxes;
    // Declared outside the block, since the watcher's callback writes to it and the check after
    // the block reads it.
    QStringList others;
    {
        BoxCatcher catcher;
        // No key brings up another window; one that does is closed, so that the test goes on.
        ModalWatcher other([this, &others](QWidget* modal) {
            // The dialog that Focus opened is meant to be there, and message boxes are the
            // catcher's business; anything else modal is unexpected.
            if (modal != m_dialog.get() && !qobject_cast<QMessageBox*>(modal)) {
                others << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        Press(key);
        // Gives the event loop a turn while the catcher and the watcher still exist, so that what
        // the key only queued is seen as well.
        QTest::qWait(0);
        boxes = catcher.boxes;
    }
    // Compared as a list, so that a failure prints the class names of the windows that came up.
    QCOMPARE(others, QStringList());
    Verify(does, boxes);
    // Closed only after Verify, which needs the menu open to read its title. Left open, it would
    // be the target of later keys, as Press prefers a popup to the focused control.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

void TestKeyboard::Verify(const QString& does, const QList<SeenBox>& boxes) {
    // Returns what follows the given prefix, or an empty string when "does" does not start with
    // it, so each branch can test and fetch its argument in one go: for "caret 4:8" the prefix
    // "caret " gives "4:8". The blank at the end of a prefix belongs to it.
    const auto argument = [&does](QLatin1String name) {
        return does.startsWith(name) ? does.mid(name.size()) : QString();
    };
    QStringList said;
    for (const SeenBox& box : boxes) {
        said << box.text;
    }
    if (does == QLatin1String("help")) {
        QCOMPARE(said, QStringList{kHelpText});
        return;
    }
    if (const QString text = argument(QLatin1String("says ")); !text.isEmpty()) {
        QCOMPARE(said, QStringList{text});
        return;
    }
    // No other key brings a box.
    QCOMPARE(said, QStringList());
    if (const QString title = argument(QLatin1String("menu ")); !title.isEmpty()) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), title);
    } else if (does == QLatin1String("log closed")) {
        // A view without a log still counts one empty line, and the title has lost the name of the
        // file.
        QCOMPARE(m_view->LineCount(), 1);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quorvel"));
    } else if (does == QLatin1String("window closed")) {
        // The window may be destroyed or just hidden by now, so it is asked for through the
        // fixture, whose pointer can be null, and not through m_window.
        QVERIFY(!m_fixture->window || !m_fixture->window->isVisible());
    } else if (does == QLatin1String("nothing")) {
        // The state init left, point by point: window shown, following the end, bar closed, caret
        // on the empty last line, all six lines there. A "nothing" row must therefore not change
        // any of it in "before".
        QVERIFY(m_window->isVisible());
        QVERIFY(m_view->IsPinnedToEnd());
        QVERIFY(!m_bar->isVisible());
        QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("5:0"));
        QCOMPARE(m_view->LineCount(), 6);
    } else if (const QString at = argument(QLatin1String("caret ")); !at.isEmpty()) {
        QCOMPARE(Written(m_view->CaretPosition()), at);
        QVERIFY(!m_view->HasSelection());
    } else if (const QString text = argument(QLatin1String("selected ")); !text.isEmpty()) {
        // The view's text includes the line numbers it shows. The table leaves the number out, so
        // "last\n" is compared as "[00005] last\n", line feed included.
        QCOMPARE(m_view->SelectedText(),
                 text == QLatin1String("all")
                     ? QString::fromUtf8("[00001] one\n[00002] two error\n[00003] "
                                         "three\n[00004] error four\n[00005] last\n")
                     : QStringLiteral("[00005] ") + text);
    } else if (const QString text = argument(QLatin1String("copied ")); !text.isEmpty()) {
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, text == QLatin1String("error") ? text : QStringLiteral("[00005] ") + text);
    } else if (does == QLatin1String("paused")) {
        QVERIFY(!m_view->IsPinnedToEnd());
    } else if (does.startsWith(QLatin1String("following"))) {
        // Following means more than the scroll position: the caret is back on the empty last line,
        // and no selection is left over.
        QVERIFY(m_view->IsPinnedToEnd());
        QCOMPARE(m_bar->isVisible(), does.endsWith(QLatin1String("the bar open")));
        QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("5:0"));
        QVERIFY(!m_view->HasSelection());
    } else if (does == QLatin1String("bar closed")) {
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_view);
        // Opening the bar stopped the following; closing it without a search has to start it
        // again.
        QVERIFY(m_view->IsPinnedToEnd());
    } else if (const QString text = argument(QLatin1String("said ")); !text.isEmpty()) {
        // Exactly one announcement is allowed, and reading the last line aloud must leave the
        // caret where Ctrl+Home put it.
        QCOMPARE(m_said.said, QStringList{text});
        QCOMPARE(Written(m_view->CaretPosition()), QStringLiteral("0:0"));
    } else if (does == QLatin1String("find field")) {
        QVERIFY(m_bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_bar->Field());
        // Opening the bar holds the view still, so that new lines do not scroll it away during a
        // search.
        QVERIFY(!m_view->IsPinnedToEnd());
    } else if (const QString at = argument(QLatin1String("match ")); !at.isEmpty()) {
        // Polled, as the match may be selected only after the key has been handled.
        QTRY_COMPARE(m_view->SelectedText(), QStringLiteral("error"));
        // The caret can be at either end of the selection, depending on how the match was
        // selected. The smaller of the two positions is its start, ordered by line and then by
        // column: 3:8 and 3:13 give 3:8 either way round.
        const TextPosition from = std::min(
            m_view->AnchorPosition(), m_view->CaretPosition(), [](TextPosition a, TextPosition b) {
                return std::pair(a.line, a.column) < std::pair(b.line, b.column);
            });
        QCOMPARE(Written(from), at);
        QVERIFY(!m_view->IsPinnedToEnd());
    } else if (const QString at = argument(QLatin1String("field caret ")); !at.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), m_bar->Field());
        QCOMPARE(QString::number(m_bar->Field()->cursorPosition()), at);
        // The rows for the field's caret type "error" first; the key may move within that text but
        // must not change it, nor select in the view.
        QCOMPARE(m_bar->Text(), QStringLiteral("error"));
        QVERIFY(!m_view->HasSelection());
    } else if (const QString text = argument(QLatin1String("field selected ")); !text.isEmpty()) {
        QCOMPARE(m_bar->Field()->selectedText(), text);
        QVERIFY(!m_view->HasSelection());
    } else if (does == QLatin1String("settings open")) {
        QVERIFY(m_dialog->isVisible());
    } else if (const QString text = argument(QLatin1String("keyword added ")); !text.isEmpty()) {
        QVERIFY(m_dialog->isVisible());
        auto* list = m_dialog->findChild<QListWidget*>(QStringLiteral("keywordList"));
        // One entry and no more: the list starts out empty, and Return must add the keyword just
        // once.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), text);
        // Adding empties the entry, ready for the next keyword.
        QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("keywordEntry"))->text(),
                 QString());
    } else if (const QString name = argument(QLatin1String("focus ")); !name.isEmpty()) {
        QVERIFY(m_dialog->isVisible());
        // Compared by object name, so a failure tells which control has the focus instead.
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    } else if (does == QLatin1String("settings accepted")) {
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(!m_dialog->isVisible());
    } else if (does == QLatin1String("settings rejected") ||
               does == QLatin1String("version closed")) {
        // Leaving either dialog by Esc, or the settings by Cancel, ends with the same result.
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QVERIFY(!m_dialog->isVisible());
    } else {
        // A misspelt or new phrase in the table fails here rather than passing with nothing
        // checked.
        QFAIL(qPrintable(QStringLiteral("no check for: ") + does));
    }
}

QUORVEL_TEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
