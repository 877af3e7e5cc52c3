/*
 * Shows a CQuorvelDlg and checks what the accessibility interface of its LogView answers and which
 * events it sends. One update handler, installed before the first test, turns the events of the
 * watched object into strings in a shared list. A test sets up its text, clears that list, acts,
 * and compares the list with the one it expects, so an event too many fails as surely as one
 * missing. The boundary tests make their calls through a helper guarded by a second thread, which
 * ends the process when a call does not return. Offsets are UTF-16 code units of the whole text,
 * with a line feed between display lines.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "logview/FindBar.h"
#include "logview/LogView.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"

namespace {

// The accessibility events of the view, as "<kind> <offset> <text>". An inserted text that is
// not where the interface's whole text has it is recorded as "misplaced".
QStringList g_events;
// The object whose events are recorded. It is set once the dialog is on the screen and null again
// before the dialog goes; one test points it at the find field instead.
QObject* g_watched = nullptr;

// Works as the process-wide update handler, so it sees the events of all widgets. Each kind kept
// becomes one string, which lets a test compare order, offsets and text in a single list
// comparison.
void RecordEvent(QAccessibleEvent* event) {
    // Other widgets of the dialog send events too; their entries would break the comparisons of
    // whole lists.
    if (event->object() != g_watched) {
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            // The event type decides the class of the event object, so the cast down is valid only
            // under its own case label.
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            const int at = inserted->changePosition();
            g_events.append(QStringLiteral("inserted %1 %2").arg(at).arg(inserted->textInserted()));
            // Asked while the event is being delivered, as a screen reader may do: the text must
            // already be in place by then. For "cd\n" added to "one\nab" the event says 6, and
            // text(6, 9) must be "cd\n". A mismatch adds an entry that no expected list holds, so
            // the comparison fails.
            QAccessibleTextInterface* text = event->accessibleInterface()->textInterface();
            if (text->text(at, at + static_cast<int>(inserted->textInserted().size())) !=
                inserted->textInserted()) {
                g_events.append(QStringLiteral("misplaced"));
            }
            break;
        }
        case QAccessible::TextRemoved: {
            // Offset and text come from the event alone; unlike for an insertion, nothing is
            // looked up in the interface.
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            g_events.append(QStringLiteral("removed %1 %2")
                                .arg(removed->changePosition())
                                .arg(removed->textRemoved()));
            break;
        }
        case QAccessible::TextSelectionChanged: {
            // A dropped selection is recorded as an empty range, such as "selection 16 16".
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            g_events.append(QStringLiteral("selection %1 %2")
                                .arg(selection->selectionStart())
                                .arg(selection->selectionEnd()));
            break;
        }
        // Recorded without an offset: only its place among the other entries matters. A test that
        // gives the view the focus must do so before it clears the list.
        case QAccessible::Focus:
            g_events.append(QStringLiteral("focus"));
            break;
        case QAccessible::TextCaretMoved:
            g_events.append(
                QStringLiteral("caret %1")
                    .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
            break;
        // Other kinds leave no entry, so the expected lists need not name them.
        default:
            break;
    }
}

// Ends the test with a message when a call it guards has not returned in time, instead of
// leaving the test, and the view's thread, hanging.
class Watchdog {
  public:
    // The limit holds for each armed call by itself, not for the life of the object. The thread
    // starts here, disarmed, and waits until Arm.
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { Watch(); }) {}
    // The lock is released before the join, since Watch needs the mutex to wake up and see
    // m_bStop. Without the join, destroying a running std::thread would end the program.
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    // The thread holds a pointer to this object, so a copy could not share it.
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Guards the call described until Disarm.
    void Arm(const QString& what) {
        {
            const std::lock_guard lock(m_mutex);
            // Kept as bytes of its own, so that the other thread can print it with %s while the
            // guarded call still hangs. Description, deadline and flag change under one lock, so
            // Watch sees all of them or none.
            m_what = what.toStdString();
            m_deadline = std::chrono::steady_clock::now() + m_limit;
            m_bArmed = true;
        }
        // Wakes the thread from its wait without a deadline, so that it starts to count down to
        // the new one.
        m_changed.notify_one();
    }
    // Needs no notify: a thread asleep until the old deadline wakes, finds the flag down and goes
    // back to waiting. If another call was armed meanwhile, it finds the later deadline and waits
    // for that one.
    void Disarm() {
        const std::lock_guard lock(m_mutex);
        m_bArmed = false;
    }

  private:
    // Runs on m_thread and looks at the flags anew after each wake, so a spurious or late wake
    // does no harm. Both waits release the mutex while they sleep, which is what lets Arm, Disarm
    // and the destructor in.
    void Watch() {
        std::unique_lock lock(m_mutex);
        while (!m_bStop) {
            if (!m_bArmed) {
                m_changed.wait(lock);
            } else if (std::chrono::steady_clock::now() < m_deadline) {
                m_changed.wait_until(lock, m_deadline);
            } else {
                // The guarded call blocks the test's own thread, so no QVERIFY there could report
                // it. qFatal ends the whole process from this thread and names the call that
                // hangs.
                qFatal("FAIL: %s did not return within %lld s", m_what.c_str(),
                       static_cast<long long>(m_limit.count()));
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_what;
    // Holds a meaningful time only while m_bArmed is set. The steady clock keeps a change of the
    // system time from cutting the limit short or stretching it.
    std::chrono::steady_clock::time_point m_deadline;
    bool m_bArmed = false;
    bool m_bStop = false;
    // Must stay the last member: members are initialised in the order of their declaration, and
    // the thread uses the mutex, the condition variable and both flags as soon as it starts.
    std::thread m_thread;
};

// One answer of textAtOffset, textBeforeOffset or textAfterOffset.
struct Answer {
    QString text;
    // The item covers start up to, but not including, end. Both are -1 when there is no such item.
    int start;
    int end;
};

// The order matters: AskFor uses the value as an index into its table of names, and the data rows
// carry it as an int.
enum class Ask { At, Before, After };

// Makes one boundary call under the watchdog, with a description of its arguments for the message.
// Tests should ask through here, since a call that loops forever would otherwise hang the run.
Answer AskFor(Watchdog& watchdog, QAccessibleTextInterface* text, Ask ask, int offset,
              QAccessible::TextBoundaryType type) {
    static const char* const kAsks[] = {"textAtOffset", "textBeforeOffset", "textAfterOffset"};
    watchdog.Arm(QStringLiteral("%1(%2, boundary %3)")
                     .arg(QLatin1String(kAsks[static_cast<int>(ask)]))
                     .arg(offset)
                     .arg(static_cast<int>(type)));
    // -2 is neither an offset nor the -1 that means no item, so a call that leaves its out
    // parameters unwritten is told apart from one that found nothing.
    Answer answer{QString(), -2, -2};
    switch (ask) {
        case Ask::At:
            answer.text = text->textAtOffset(offset, type, &answer.start, &answer.end);
            break;
        case Ask::Before:
            answer.text = text->textBeforeOffset(offset, type, &answer.start, &answer.end);
            break;
        case Ask::After:
            answer.text = text->textAfterOffset(offset, type, &answer.start, &answer.end);
            break;
    }
    watchdog.Disarm();
    return answer;
}

// A log line in the view as the follower shows it.
QString LogLine(int number) {
    return QStringLiteral("[%1] 2026-12-20 12:00:00 東京でエラー line %2\n")
        .arg(number, 5, 10, QLatin1Char('0'))
        .arg(number);
}

// The attributes as key and value, without their order.
QMap<QString, QString> Attributes(const QString& attributes) {
    // Splits "key:value;key:value;" into a map. Only the first colon separates, so "a:b:c" gives
    // the key a with the value b:c. The empty part behind a closing semicolon is skipped, and a
    // repeated key keeps its last value.
    QMap<QString, QString> map;
    for (const QString& attribute : attributes.split(u';', Qt::SkipEmptyParts)) {
        map.insert(attribute.section(u':', 0, 0), attribute.section(u':', 1));
    }
    return map;
}

}  // namespace

// Qt Test runs init and cleanup around each row of a _data function, so every row starts with a
// new dialog and an empty view. The update handler and the event list are shared by all of them.
class TestLogViewAccessible : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roleStateAndName();
    void textCaretAndCount();
    void selectionThroughTheInterface_data();
    void selectionThroughTheInterface();
    void attributesAsQtsOwnTextWidgets_data();
    void attributesAsQtsOwnTextWidgets();
    void eventsAsLinesArrive_data();
    void eventsAsLinesArrive();
    void eventsAsLinesGo_data();
    void eventsAsLinesGo();
    void caretEventsFromKeys_data();
    void caretEventsFromKeys();
    void caretKeyWhileFollowing_data();
    void caretKeyWhileFollowing();
    void caretEventsThroughTheInterface_data();
    void caretEventsThroughTheInterface();
    void boundariesAnswerAtAnyOffset_data();
    void boundariesAnswerAtAnyOffset();
    void boundaryItems_data();
    void boundaryItems();
    void boundariesWalkTheWholeText_data();
    void boundariesWalkTheWholeText();
    void otherCallsOutOfRange();
    void findFieldTellsOfItsFocusFirst();

  private:
    // The text interface of the current dialog's view, or null when the view has none. Qt keeps
    // the interface object; the caller must not delete it.
    QAccessibleTextInterface* Text() const;

    // Declared before the dialog, which is built on it, so that the dialog is destroyed first;
    // cleanup keeps the same order.
    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestLogViewAccessible::initTestCase() {
    // Installed once and left in place for the whole run; g_watched decides what is recorded.
    QAccessible::installUpdateHandler(RecordEvent);
    // Qt turns its accessibility on once it has reached the AT-SPI bus; until then it sends
    // no event at all.
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(),
                              "no AT-SPI bus: run this test through tests/scripts/atspi_session.sh",
                              60000);
}

void TestLogViewAccessible::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    // Set only after the window is exposed, so that what the view sends while it is created and
    // shown is not recorded. The clear that follows drops what the previous test left.
    g_watched = ViewOf(m_dlg.get());
    g_events.clear();
}

void TestLogViewAccessible::cleanup() {
    // Must come before the dialog goes: the pointer would otherwise be left on a deleted view, and
    // a later object at the same address would match it.
    g_watched = nullptr;
    m_dlg.reset();
    m_store.reset();
}

QAccessibleTextInterface* TestLogViewAccessible::Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ViewOf(m_dlg.get()));
    return accessible ? accessible->textInterface() : nullptr;
}

void TestLogViewAccessible::roleStateAndName() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ViewOf(m_dlg.get()));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    // The role alone would promise a text the user can type into; the state takes that back, while
    // caret and selection remain.
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().multiLine);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("ログ"));
    QVERIFY(accessible->textInterface());
}

void TestLogViewAccessible::textCaretAndCount() {
    ViewOf(m_dlg.get())->Append(u"[00001] one\n[00002] two\n", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    // Each line is 12 characters with its line feed: 7 for the bracketed number, a blank, 3
    // letters and the feed. The caret at 24 is on the empty display line behind the last feed.
    QCOMPARE(text->characterCount(), 24);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("[00001] one\n[00002] two\n"));
    // The end offset is not included: 8 to 10 are "one", 11 is the line feed and 12 to 14 are
    // "[00".
    QCOMPARE(text->text(8, 15), QStringLiteral("one\n[00"));
    QCOMPARE(text->cursorPosition(), 24);
    QCOMPARE(QAccessible::queryAccessibleInterface(ViewOf(m_dlg.get()))->text(QAccessible::Value),
             ViewOf(m_dlg.get())->Text());
}

void TestLogViewAccessible::selectionThroughTheInterface_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("events");
    // In "alpha\nbeta\ngamma" the line feeds are at 5 and 10, and the end is 16. So 3 to 8 is
    // "ha", the feed and "be".
    QTest::newRow("added across a line break")
        << true << 3 << 8 << "ha\nbe" << 8 << QStringList{"selection 3 8", "caret 8"};
    // The caret goes to the second offset given, here 3, while the event and the selection name
    // the range in ascending order.
    QTest::newRow("set backwards")
        << false << 8 << 3 << "ha\nbe" << 3 << QStringList{"selection 3 8", "caret 3"};
    // 99 is cut to 16. The caret event comes although the caret stood at 16 already, since a new
    // selection was made.
    QTest::newRow("set past the end")
        << false << 12 << 99 << "amma" << 16 << QStringList{"selection 12 16", "caret 16"};
}

void TestLogViewAccessible::selectionThroughTheInterface() {
    QFETCH(bool, add);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, selected);
    QFETCH(int, caret);
    QFETCH(QStringList, events);
    LogView* view = ViewOf(m_dlg.get());
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    QCOMPARE(text->selectionCount(), 0);
    // The append above was recorded as an insertion; only the events of the selection are to be
    // compared.
    g_events.clear();
    if (add) {
        text->addSelection(start, end);
    } else {
        // Index 0 is accepted although no selection exists yet; the call then makes one.
        text->setSelection(0, start, end);
    }
    QCOMPARE(g_events, events);
    QCOMPARE(view->SelectedText(), selected);
    QCOMPARE(text->selectionCount(), 1);
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(text->text(from, to), selected);
    QCOMPARE(text->cursorPosition(), caret);
    // Copied as the user copies it.
    QGuiApplication::clipboard()->clear();
    view->setFocus();
    // The clipboard was emptied first because two rows select the same "ha\nbe": without that, the
    // copy of the earlier row could pass for this one.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);

    g_events.clear();
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), caret);
    // Dropping the selection is said as an empty range at the caret, "selection 8 8" for a caret
    // at 8, and the caret stays. value(0) gives an empty string when nothing was recorded, so the
    // comparison fails instead of reading past the list.
    QCOMPARE(g_events.value(0), QStringLiteral("selection %1 %1").arg(caret));
}

void TestLogViewAccessible::attributesAsQtsOwnTextWidgets_data() {
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("background");
    QTest::newRow("own size and background") << 14.0 << true;
    QTest::newRow("the view's size, no background") << 0.0 << false;
}

void TestLogViewAccessible::attributesAsQtsOwnTextWidgets() {
    QFETCH(double, pointSize);
    QFETCH(bool, background);
    // An invalid colour means that the run has no background of its own, and a size of 0 that it
    // takes the size of the view's font.
    const LogRunStyle style{QColor(0x11, 0x22, 0x33),
                            background ? QColor(0x44, 0x55, 0x66) : QColor(), pointSize};
    // A first run in another style makes the range worth checking: it fills 0 to 8, so the run
    // under test is 8 to 12, and offset 10 lies inside it.
    ViewOf(m_dlg.get())->Append(u"[00001] ", LogRunStyle{QColor(Qt::red), QColor(), 0});
    ViewOf(m_dlg.get())->Append(u"text", style);

    // Qt's own editor with the same run, in the same font.
    QPlainTextEdit edit;
    // Without the same font the family, and the size in the row that sets none, would differ for
    // reasons that have nothing to do with the view.
    edit.setFont(ViewOf(m_dlg.get())->font());
    QTextCharFormat format;
    format.setForeground(style.text);
    if (background) {
        format.setBackground(style.back);
    }
    if (pointSize > 0) {
        format.setFontPointSize(pointSize);
    }
    QTextCursor(edit.document()).insertText(QStringLiteral("text"), format);
    int start = -1;
    int end = -1;
    const QMap<QString, QString> expected = Attributes(
        QAccessible::queryAccessibleInterface(&edit)->textInterface()->attributes(1, &start, &end));

    const QMap<QString, QString> attributes = Attributes(Text()->attributes(10, &start, &end));
    QCOMPARE(start, 8);
    QCOMPARE(end, 12);
    // Only these four keys are compared; the editor may report others. A key absent on both sides
    // compares equal as an empty value, so the two checks after the loop say which must be there.
    for (const QString key : {"color", "background-color", "font-size", "font-family"}) {
        QCOMPARE(attributes.value(key), expected.value(key));
    }
    QVERIFY(attributes.contains(QStringLiteral("font-size")));
    QCOMPARE(attributes.contains(QStringLiteral("background-color")), background);
}

// The caret follows the text to its end without a word: a screen reader hears only what was
// inserted, and finds the caret where it asks for it.
void TestLogViewAccessible::eventsAsLinesArrive_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("caret");
    QTest::newRow("a line into the empty view")
        << QStringList() << QStringList{"one\n"} << QStringList{"inserted 0 one\n"} << 4;
    // "one\nab" is 6 characters long, so the rest of the line goes in at 6 and the caret ends at 6
    // + 3 = 9.
    QTest::newRow("a line continued")
        << QStringList{"one\nab"} << QStringList{"cd\n"} << QStringList{"inserted 6 cd\n"} << 9;
    // The two runs are appended separately but reported as one text of 10 characters from offset
    // 4, which puts the caret at 14.
    QTest::newRow("runs of one batch, one event")
        << QStringList{"one\n"} << QStringList{"two", "\nthree\n"}
        << QStringList{"inserted 4 two\nthree\n"} << 14;
    // A lone CR starts a display line: the text has a line feed there.
    QTest::newRow("a lone CR") << QStringList{"one\n"} << QStringList{"a\rb\n"}
                               << QStringList{"inserted 4 a\nb\n"} << 8;
    // Offsets count UTF-16 code units, as Qt's own text widgets do.
    QTest::newRow("beyond the BMP")
        << QStringList{"\U0001F600\n"} << QStringList{"\u00e9\U0001F600\n"}
        << QStringList{"inserted 3 \u00e9\U0001F600\n"} << 7;
}

void TestLogViewAccessible::eventsAsLinesArrive() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, batch);
    QFETCH(QStringList, events);
    QFETCH(int, caret);
    LogView* view = ViewOf(m_dlg.get());
    for (const QString& text : before) {
        view->Append(text, LogRunStyle());
    }
    g_events.clear();
    // The appends between BeginBatch and EndBatch are to reach a screen reader as one insertion,
    // however many runs they hold. The list is read only after EndBatch.
    view->BeginBatch();
    for (const QString& text : batch) {
        // Another style than the text before, so that a continued line is made of two runs and is
        // still reported from the right offset.
        view->Append(text, LogRunStyle{QColor(Qt::blue), QColor(), 0});
    }
    view->EndBatch();
    QCOMPARE(g_events, events);
    QCOMPARE(Text()->cursorPosition(), caret);
}

void TestLogViewAccessible::eventsAsLinesGo_data() {
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<bool>("following");
    // -1 leaves the caret where the append put it, at the end.
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QStringList>("events");
    // With the empty last line this fills the view to its limit, so each further line pushes one
    // out at the top.
    const qsizetype full = LogModel::kMaxLines - 1;
    // The whole text of the full view: full lines "x" and the empty last line.
    const int end = static_cast<int>(2 * full);
    // An empty appended text clears the view.
    QTest::newRow("cleared") << qsizetype(3) << true << -1 << QString()
                             << QStringList{"removed 0 x\nx\nx\n", "caret 0"};
    // The caret is at 0 before and after, so no caret event follows the removal.
    QTest::newRow("cleared with the caret at its start")
        << qsizetype(3) << false << 0 << QString() << QStringList{"removed 0 x\nx\nx\n"};
    QTest::newRow("an empty view cleared")
        << qsizetype(0) << true << -1 << QString() << QStringList();
    // The removal is said first. It takes the 2 characters of "x\n" from the top, so the new line
    // goes in at end - 2, not at the old end.
    QTest::newRow("the bound drops the oldest line")
        << full << true << -1 << "yy\n"
        << QStringList{"removed 0 x\n", QStringLiteral("inserted %1 yy\n").arg(end - 2)};
    // Three lines of 2 characters go in one event, and the insertion is said at end - 6.
    QTest::newRow("the bound drops three lines at once")
        << full << true << -1 << "a\nb\nc\n"
        << QStringList{"removed 0 x\nx\nx\n", QStringLiteral("inserted %1 a\nb\nc\n").arg(end - 6)};
    // Paused, the caret stays on its text, which the dropped line moves closer to the start;
    // a reader asks for its offset anew when it needs it.
    QTest::newRow("paused, the bound moves the caret's offset")
        << full << false << 6 << "yy\n"
        << QStringList{"removed 0 x\n", QStringLiteral("inserted %1 yy\n").arg(end - 2)};
    // Three lines "x\n" make 6 characters, so the new text goes in at 6. The view is below its
    // limit and the caret at 2 does not move.
    QTest::newRow("paused, a line arrives") << qsizetype(3) << false << 2 << "yy\n"
                                            << QStringList{"inserted 6 yy\n"};
}

void TestLogViewAccessible::eventsAsLinesGo() {
    QFETCH(qsizetype, lines);
    QFETCH(bool, following);
    QFETCH(int, caret);
    QFETCH(QString, appended);
    QFETCH(QStringList, events);
    LogView* view = ViewOf(m_dlg.get());
    view->Append(QStringLiteral("x\n").repeated(lines), LogRunStyle());
    view->SetPinnedToEnd(following);
    if (caret >= 0) {
        // Done after the pinning is set and before the list is cleared, so that the caret event of
        // this setup is not compared.
        Text()->setCursorPosition(caret);
    }
    g_events.clear();
    if (appended.isEmpty()) {
        view->Clear();
    } else {
        view->Append(appended, LogRunStyle());
    }
    QCOMPARE(g_events, events);
}

void TestLogViewAccessible::caretEventsFromKeys_data() {
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QStringList>("events");
    // The text is "alpha\nbeta\ngamma", the caret at its end (16).
    QTest::newRow("Ctrl+Home") << QList{QKeyCombination(Qt::ControlModifier, Qt::Key_Home)}
                               << QStringList{"caret 0"};
    // From 16 Left goes to 15, and Home goes to the start of "gamma" at 11.
    QTest::newRow("Left, Home") << QList{QKeyCombination(Qt::Key_Left),
                                         QKeyCombination(Qt::Key_Home)}
                                << QStringList{"caret 15", "caret 11"};
    // The caret is behind the fifth letter of "gamma", but "beta" has only four, so it stops at
    // the end of that line, at 10.
    QTest::newRow("Up to the shorter line")
        << QList{QKeyCombination(Qt::Key_Up)} << QStringList{"caret 10"};
    QTest::newRow("Shift+Left selects") << QList{QKeyCombination(Qt::ShiftModifier, Qt::Key_Left)}
                                        << QStringList{"selection 15 16", "caret 15"};
    // Down returns to 16, not 15: the caret keeps the place across that it had in "gamma",
    // although "beta" was too short for it. The dropped selection is said before the caret, as an
    // empty range at the new place.
    QTest::newRow("Shift+Up, then Down drops the selection")
        << QList{QKeyCombination(Qt::ShiftModifier, Qt::Key_Up), QKeyCombination(Qt::Key_Down)}
        << QStringList{"selection 10 16", "caret 10", "selection 16 16", "caret 16"};
    QTest::newRow("End at the end moves nothing")
        << QList{QKeyCombination(Qt::Key_End), QKeyCombination(Qt::ControlModifier, Qt::Key_End)}
        << QStringList();
}

void TestLogViewAccessible::caretEventsFromKeys() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QStringList, events);
    LogView* view = ViewOf(m_dlg.get());
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    // Comes before the clear, since a focus event of the view would be recorded too.
    view->setFocus();
    g_events.clear();
    for (const QKeyCombination key : keys) {
        QTest::keyClick(view, key.key(), key.keyboardModifiers());
    }
    QCOMPARE(g_events, events);
    // The expected caret is read from the last entry: "caret 11" gives 11. So a row's list must
    // either end with a caret entry or be empty, in which case the caret is still at 16.
    QCOMPARE(Text()->cursorPosition(),
             events.isEmpty() ? 16 : events.constLast().section(u' ', 1).toInt());
}

// After a caret key, the lines that arrive bring the caret back to the end without a caret
// event: a screen reader reads what the key asked for, once, and nothing after it.
void TestLogViewAccessible::caretKeyWhileFollowing_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QStringList>("events");
    // The text is "alpha\nbeta\n", the caret at its end (11); two lines arrive after the key.
    QTest::newRow("Up") << QKeyCombination(Qt::Key_Up)
                        << QStringList{"caret 6", "inserted 11 gamma\n", "inserted 17 delta\n"};
    QTest::newRow("Ctrl+Home") << QKeyCombination(Qt::ControlModifier, Qt::Key_Home)
                               << QStringList{"caret 0", "inserted 11 gamma\n",
                                              "inserted 17 delta\n"};
    // The key says the selection from 6 to 11. The first line to arrive drops it with no selection
    // event, so the list goes straight on to the insertions.
    QTest::newRow("Shift+Up, the selection dropped unsaid")
        << QKeyCombination(Qt::ShiftModifier, Qt::Key_Up)
        << QStringList{"selection 6 11", "caret 6", "inserted 11 gamma\n", "inserted 17 delta\n"};
}

void TestLogViewAccessible::caretKeyWhileFollowing() {
    QFETCH(QKeyCombination, key);
    QFETCH(QStringList, events);
    LogView* view = ViewOf(m_dlg.get());
    view->Append(u"alpha\nbeta\n", LogRunStyle());
    view->setFocus();
    g_events.clear();
    QTest::keyClick(view, key.key(), key.keyboardModifiers());
    // Two appends outside a batch are two insertions, at 11 and at 11 + 6 = 17. Both go to the end
    // of the text, not to where the key left the caret.
    view->Append(u"gamma\n", LogRunStyle());
    view->Append(u"delta\n", LogRunStyle());
    QCOMPARE(g_events, events);
    // 11 + 6 + 6: the caret is at the end again, although no event said so.
    QCOMPARE(Text()->cursorPosition(), 23);
    QVERIFY(!view->HasSelection());
}

void TestLogViewAccessible::caretEventsThroughTheInterface_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<TextPosition>("caret");
    QTest::newRow("into the first line") << 3 << QStringList{"caret 3"} << TextPosition{0, 3};
    QTest::newRow("after a line break") << 6 << QStringList{"caret 6"} << TextPosition{1, 0};
    QTest::newRow("past the end, to the end") << 99 << QStringList() << TextPosition{2, 5};
    QTest::newRow("before the start, to it") << -4 << QStringList{"caret 0"} << TextPosition{0, 0};
}

void TestLogViewAccessible::caretEventsThroughTheInterface() {
    QFETCH(int, position);
    QFETCH(QStringList, events);
    QFETCH(TextPosition, caret);
    LogView* view = ViewOf(m_dlg.get());
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    g_events.clear();
    Text()->setCursorPosition(position);
    QCOMPARE(g_events, events);
    QCOMPARE(view->CaretPosition(), caret);
    QVERIFY(!view->HasSelection());
}

void TestLogViewAccessible::boundariesAnswerAtAnyOffset_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("type");
    const QList<QPair<const char*, QAccessible::TextBoundaryType>> types{
        {"character", QAccessible::CharBoundary},    {"word", QAccessible::WordBoundary},
        {"sentence", QAccessible::SentenceBoundary}, {"paragraph", QAccessible::ParagraphBoundary},
        {"line", QAccessible::LineBoundary},         {"no boundary", QAccessible::NoBoundary}};
    // The full view holds as many lines as it keeps, the last one empty.
    for (const int lines : {1, 3, int(LogModel::kMaxLines) - 1}) {
        for (const auto& [name, type] : types) {
            // The name is formatted as by printf, giving rows such as "3 lines, word". The type
            // travels as an int, and the test casts it back.
            QTest::addRow("%d lines, %s", lines, name) << lines << int(type);
        }
    }
}

// Every call answers, at the offsets a screen reader asks for and beyond: the item holds the
// offset, the item before ends where it starts and the one after starts where it ends, each
// answer's text is the text between its offsets, and an offset out of range is answered with
// nothing at -1.
void TestLogViewAccessible::boundariesAnswerAtAnyOffset() {
    QFETCH(int, lines);
    QFETCH(int, type);
    const auto boundary = static_cast<QAccessible::TextBoundaryType>(type);
    QString log;
    for (int number = 1; number <= lines; ++number) {
        log += LogLine(number);
    }
    ViewOf(m_dlg.get())->Append(log, LogRunStyle());
    QAccessibleTextInterface* text = Text();
    const int count = text->characterCount();
    // The line feed behind the last line is counted too, and characters outside ASCII count by
    // code unit, not by byte.
    QCOMPARE(count, log.size());
    Watchdog watchdog(std::chrono::seconds(20));
    for (const int offset :
         {0, 1, count / 2, count - 1, count, -1, count + 1, INT_MAX, -2, INT_MIN}) {
        // -1 stands for the end of the text. The other negative offsets stay as they are and count
        // as out of range.
        const int place = offset == -1 ? count : offset;
        const Answer at = AskFor(watchdog, text, Ask::At, offset, boundary);
        const Answer before = AskFor(watchdog, text, Ask::Before, offset, boundary);
        const Answer after = AskFor(watchdog, text, Ask::After, offset, boundary);
        const QString where = QStringLiteral("offset %1").arg(offset);
        // Holds for all three answers: either nothing, with both offsets -1 and no text, or a
        // range inside the text whose text matches it. The -2 that AskFor starts with fails the
        // range check.
        for (const Answer* answer : {&at, &before, &after}) {
            if (answer->start == -1) {
                QVERIFY2(answer->end == -1 && answer->text.isEmpty(), qPrintable(where));
            } else {
                QVERIFY2(0 <= answer->start && answer->start <= answer->end && answer->end <= count,
                         qPrintable(where));
                QCOMPARE(answer->text, text->text(answer->start, answer->end));
            }
        }
        if (place < 0 || place > count) {
            QVERIFY2(at.start == -1 && before.start == -1 && after.start == -1, qPrintable(where));
            continue;
        }
        // Characters are the one boundary with nothing at the end of the text; the others give an
        // item there, which may be empty.
        if (place == count && boundary == QAccessible::CharBoundary) {
            QVERIFY2(at.start == -1, "no character at the end");
        } else {
            QVERIFY2(at.start <= place && place <= at.end, qPrintable(where));
            // An item's end belongs to the next item, so the offset must lie before it. Only at
            // the end of the text may the two be equal, as in the empty last line.
            QVERIFY2(place < at.end || place == count, qPrintable(where));
        }
        // The whole text is the one item, so nothing can come before or after it.
        if (boundary == QAccessible::NoBoundary) {
            QCOMPARE(at.text.size(), count);
            QVERIFY(before.start == -1 && after.start == -1);
            continue;
        }
        // Where no character stands at the end, the neighbours are checked as if an empty item
        // stood there: the one before must end at count, and there is none after.
        const int atStart = at.start == -1 ? count : at.start;
        const int atEnd = at.start == -1 ? count : at.end;
        // An item before is missing exactly when this one starts the text, and when there is one
        // it must touch this one and not be empty. The checks of the item after mirror this at the
        // other end.
        QCOMPARE(before.start == -1, atStart == 0);
        if (before.start != -1) {
            QCOMPARE(before.end, atStart);
            QVERIFY(before.start < before.end);
        }
        QCOMPARE(after.start == -1, atEnd >= count);
        if (after.start != -1) {
            QCOMPARE(after.start, atEnd);
            QVERIFY(after.start < after.end);
        }
    }
}

void TestLogViewAccessible::boundaryItems_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("ask");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    const int at = int(Ask::At);
    const int before = int(Ask::Before);
    const int after = int(Ask::After);
    const int character = QAccessible::CharBoundary;
    const int word = QAccessible::WordBoundary;
    const int line = QAccessible::LineBoundary;
    // Offsets in this text: "[" 0, the number 1 to 5, "]" 6, a blank 7, "one" 8 to 10, a blank 11,
    // "line" 12 to 15 and the line feed 16. The end is 17.
    const QString one = QStringLiteral("[00001] one line\n");
    QTest::newRow("the word at the start of a one-line log") << one << at << word << 0 << "[" << 0;
    QTest::newRow("the number") << one << at << word << 3 << "00001" << 1;
    QTest::newRow("the word after the number") << one << after << word << 1 << "]" << 6;
    QTest::newRow("the blank before a word") << one << before << word << 9 << " " << 7;
    QTest::newRow("a line break is a word of its own") << one << at << word << 16 << "\n" << 16;
    // Behind a final line feed the item is empty but has a place, 17 to 17, which is not the same
    // as no item at -1.
    QTest::newRow("the end, behind the last line break") << one << at << word << 17 << "" << 17;
    QTest::newRow("the word before the end") << one << before << word << -1 << "\n" << 16;
    QTest::newRow("the line at the start") << one << at << line << 0 << one << 0;
    QTest::newRow("the line at its break") << one << at << line << 16 << one << 0;
    QTest::newRow("the empty line at the end") << one << at << line << 17 << "" << 17;
    QTest::newRow("the line before the end") << one << before << line << 17 << one << 0;
    QTest::newRow("the sentence is the line")
        << one << at << int(QAccessible::SentenceBoundary) << 5 << one << 0;
    QTest::newRow("the paragraph is the line")
        << one << at << int(QAccessible::ParagraphBoundary) << 5 << one << 0;
    // The line reaches 17, the end of the text, so the empty display line behind it is not offered
    // as a next item.
    QTest::newRow("nothing after the last line") << one << after << line << 3 << "" << -1;
    QTest::newRow("the whole text") << one << at << int(QAccessible::NoBoundary) << 5 << one << 0;
    // The second line starts at 14 and its words at 22: 東京都 is 22 to 24, に 25, 行 26 and きました 27 to
    // 30. With no line feed behind it, the end at 31 belongs to the last word and the last line.
    const QString two = QStringLiteral("[00001] first\n[00002] 東京都に行きました");
    QTest::newRow("the next line")
        << two << after << line << 2 << "[00002] 東京都に行きました" << 14;
    QTest::newRow("the line before") << two << before << line << 20 << "[00001] first\n" << 0;
    QTest::newRow("a run of kanji") << two << at << word << 23 << "東京都" << 22;
    QTest::newRow("the hiragana after it") << two << after << word << 22 << "に" << 25;
    QTest::newRow("the word a caret at the end stands behind")
        << two << at << word << -1 << "きました" << 27;
    QTest::newRow("a line break before the first word of a line")
        << two << before << word << 14 << "\n"
        << 13;
    QTest::newRow("a kanji") << two << at << character << 23 << "京" << 23;
    QTest::newRow("no character at the end") << two << at << character << 31 << "" << -1;
    QTest::newRow("the last character") << two << before << character << 31 << "た" << 30;
    // Offset 1 is the accent itself; the answer goes back to the letter and covers both code
    // units, 0 to 2. The surrogate pair in the next row works the same way.
    QTest::newRow("a letter with its combining accent")
        << QStringLiteral("e\u0301x") << at << character << 1 << "e\u0301" << 0;
    QTest::newRow("both halves of a surrogate pair")
        << QStringLiteral("\U0001F600x") << at << character << 1 << "\U0001F600" << 0;
    // With no text at all there is not even an empty item: the answer is -1.
    QTest::newRow("an empty view") << QString() << at << word << 0 << "" << -1;
}

void TestLogViewAccessible::boundaryItems() {
    QFETCH(QString, log);
    QFETCH(int, ask);
    QFETCH(int, type);
    QFETCH(int, offset);
    QFETCH(QString, item);
    QFETCH(int, start);
    ViewOf(m_dlg.get())->Append(log, LogRunStyle());
    Watchdog watchdog(std::chrono::seconds(20));
    const Answer answer = AskFor(watchdog, Text(), static_cast<Ask>(ask), offset,
                                 static_cast<QAccessible::TextBoundaryType>(type));
    QCOMPARE(answer.text, item);
    QCOMPARE(answer.start, start);
    // The end follows from the start and the length: "00001" at 1 ends at 6, and an empty item
    // ends where it starts.
    QCOMPARE(answer.end, start == -1 ? -1 : start + int(item.size()));
}

void TestLogViewAccessible::boundariesWalkTheWholeText_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("characters") << int(QAccessible::CharBoundary);
    QTest::newRow("words") << int(QAccessible::WordBoundary);
    QTest::newRow("lines") << int(QAccessible::LineBoundary);
}

// Item after item from the start, and item before item from the end, a screen reader reads
// the whole text, each piece once.
void TestLogViewAccessible::boundariesWalkTheWholeText() {
    QFETCH(int, type);
    const auto boundary = static_cast<QAccessible::TextBoundaryType>(type);
    // Holds what could trip a walk: an empty line, a surrogate pair, Arabic beside Latin, and a
    // last line without a line feed.
    const QString log = LogLine(1) + QStringLiteral("\n\U0001F600 خطأ: file مفقود\n") + LogLine(3) +
                        QStringLiteral("partial");
    ViewOf(m_dlg.get())->Append(log, LogRunStyle());
    QAccessibleTextInterface* text = Text();
    Watchdog watchdog(std::chrono::seconds(20));
    Answer answer = AskFor(watchdog, text, Ask::At, 0, boundary);
    QString forward = answer.text;
    // The start of the item just read is the offset for the next question, so the answer must be
    // the item that follows it. A gap or an overlap between two items shows in the joined text.
    while ((answer = AskFor(watchdog, text, Ask::After, answer.start, boundary)).start != -1) {
        forward += answer.text;
    }
    QCOMPARE(forward, log);
    // From the end: the item there, if any (no character is there), then those before it.
    answer = AskFor(watchdog, text, Ask::At, -1, boundary);
    // Starting from an empty item at the end makes the first question backwards ask for what
    // precedes the end, the last character.
    if (answer.start == -1) {
        answer = Answer{QString(), text->characterCount(), text->characterCount()};
    }
    QString backward = answer.text;
    while ((answer = AskFor(watchdog, text, Ask::Before, answer.start, boundary)).start != -1) {
        backward.prepend(answer.text);
    }
    QCOMPARE(backward, log);
}

// The other calls at offsets out of range: nothing, and no crash.
void TestLogViewAccessible::otherCallsOutOfRange() {
    ViewOf(m_dlg.get())->Append(u"[00001] one\n[00002] two", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    const int count = text->characterCount();
    QCOMPARE(text->text(5, 2), QString());
    // A start below 0 is cut to 0, so this is 0 to 3. An end past the text is cut in the same way
    // in the next check.
    QCOMPARE(text->text(-5, 3), QStringLiteral("[00"));
    QCOMPARE(text->text(count - 3, INT_MAX), QStringLiteral("two"));
    for (const int offset : {-3, count + 1, INT_MAX}) {
        QCOMPARE(text->characterRect(offset), QRect());
        // Set to 0 so that the -1 expected below must have been written by the call.
        int start = 0;
        int end = 0;
        QCOMPARE(text->attributes(offset, &start, &end), QString());
        QCOMPARE(start, -1);
        QCOMPARE(end, -1);
    }
    int start = 0;
    int end = 0;
    // The end itself is still in range: it is answered with the last run, which ends there.
    QVERIFY(!text->attributes(count, &start, &end).isEmpty());
    QCOMPARE(end, count);
    const QRect view = ViewOf(m_dlg.get())->viewport()->rect();
    // offsetAtPoint takes screen coordinates, so the point is mapped from the viewport, then moved
    // 1000 pixels below its lower edge.
    const QPoint below =
        ViewOf(m_dlg.get())->viewport()->mapToGlobal(view.bottomLeft()) + QPoint(0, 1000);
    QCOMPARE(text->offsetAtPoint(below), -1);
    QCOMPARE(text->offsetAtPoint(ViewOf(m_dlg.get())->viewport()->mapToGlobal(QPoint(5, 6))), 0);
    // A selection and a caret out of range are kept to the text.
    text->setSelection(0, INT_MIN, INT_MAX);
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, count);
    // There is no selection with index 1. end still holds count from the call before, so the 0
    // must come from this one.
    text->selection(1, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);
    text->setCursorPosition(INT_MAX);
    QCOMPARE(text->cursorPosition(), count);
    // Placing the caret dropped the selection of the whole text made above.
    QCOMPARE(text->selectionCount(), 0);
    text->setCursorPosition(-7);
    QCOMPARE(text->cursorPosition(), 0);
}

// A screen reader told of the field's caret before its focus takes the focus as not moved,
// and does not say the field's name: Ctrl+F gives the focus first, then selects the text
// there was.
void TestLogViewAccessible::findFieldTellsOfItsFocusFirst() {
    // Keyboard focus takes effect only in an active window, and the test checks
    // QApplication::focusWidget.
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QLineEdit* field = m_dlg->findChild<FindBar*>()->Field();
    ViewOf(m_dlg.get())->setFocus();
    // A first round leaves "abc" in the field and closes the bar with Escape, so that the second
    // Ctrl+F finds text to select.
    QTest::keyClick(ViewOf(m_dlg.get()), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Escape);
    // Switched only now, so that the typing and the first focus are not recorded and the list
    // starts with the second Ctrl+F.
    g_watched = field;
    g_events.clear();
    QTest::keyClick(ViewOf(m_dlg.get()), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), field);
    // The list is tested for being empty first, since constFirst may not be called on an empty
    // one.
    QVERIFY2(!g_events.isEmpty() && g_events.constFirst() == QLatin1String("focus"),
             qPrintable(g_events.join(u'|')));
    // 0 to 3 is the whole of "abc". The check above puts the focus first, so the selection can
    // only come after it.
    QVERIFY2(g_events.contains(QStringLiteral("selection 0 3")), qPrintable(g_events.join(u'|')));
}

QUORVEL_TEST_MAIN(TestLogViewAccessible)

#include "test_logviewaccessible.moc"
