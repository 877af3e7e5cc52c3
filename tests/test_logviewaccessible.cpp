#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>

#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/LogView.h"

namespace {

// The accessibility events of the view, as "<kind> <offset> <text>". An inserted text that is
// not where the interface's whole text has it is recorded as "misplaced".
QStringList g_events;
QObject* g_watched = nullptr;

void RecordEvent(QAccessibleEvent* event) {
    if (event->object() != g_watched) {
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            const int at = inserted->changePosition();
            g_events.append(QStringLiteral("inserted %1 %2").arg(at).arg(inserted->textInserted()));
            QAccessibleTextInterface* text = event->accessibleInterface()->textInterface();
            if (text->text(at, at + static_cast<int>(inserted->textInserted().size())) !=
                inserted->textInserted()) {
                g_events.append(QStringLiteral("misplaced"));
            }
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            g_events.append(QStringLiteral("removed %1 %2")
                                .arg(removed->changePosition())
                                .arg(removed->textRemoved()));
            break;
        }
        case QAccessible::TextSelectionChanged: {
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            g_events.append(QStringLiteral("selection %1 %2")
                                .arg(selection->selectionStart())
                                .arg(selection->selectionEnd()));
            break;
        }
        case QAccessible::Focus:
            g_events.append(QStringLiteral("focus"));
            break;
        case QAccessible::TextCaretMoved:
            g_events.append(
                QStringLiteral("caret %1")
                    .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
            break;
        default:
            break;
    }
}

// The attributes as key and value, without their order.
QMap<QString, QString> Attributes(const QString& attributes) {
    QMap<QString, QString> map;
    for (const QString& attribute : attributes.split(u';', Qt::SkipEmptyParts)) {
        map.insert(attribute.section(u':', 0, 0), attribute.section(u':', 1));
    }
    return map;
}

}  // namespace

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
    void findFieldTellsOfItsFocusFirst();

  private:
    QAccessibleTextInterface* Text() const;

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestLogViewAccessible::initTestCase() {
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
    g_watched = m_dlg->m_pLogView;
    g_events.clear();
}

void TestLogViewAccessible::cleanup() {
    g_watched = nullptr;
    m_dlg.reset();
    m_store.reset();
}

QAccessibleTextInterface* TestLogViewAccessible::Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_dlg->m_pLogView);
    return accessible ? accessible->textInterface() : nullptr;
}

void TestLogViewAccessible::roleStateAndName() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_dlg->m_pLogView);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().multiLine);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("ログ"));
    QVERIFY(accessible->textInterface());
}

void TestLogViewAccessible::textCaretAndCount() {
    m_dlg->m_pLogView->Append(u"[00001] one\n[00002] two\n", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 24);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("[00001] one\n[00002] two\n"));
    QCOMPARE(text->text(8, 15), QStringLiteral("one\n[00"));
    QCOMPARE(text->cursorPosition(), 24);
    QCOMPARE(QAccessible::queryAccessibleInterface(m_dlg->m_pLogView)->text(QAccessible::Value),
             m_dlg->m_pLogView->Text());
}

void TestLogViewAccessible::selectionThroughTheInterface_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("added across a line break")
        << true << 3 << 8 << "ha\nbe" << 8 << QStringList{"selection 3 8", "caret 8"};
    QTest::newRow("set backwards")
        << false << 8 << 3 << "ha\nbe" << 3 << QStringList{"selection 3 8", "caret 3"};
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
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    QCOMPARE(text->selectionCount(), 0);
    g_events.clear();
    if (add) {
        text->addSelection(start, end);
    } else {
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
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);

    g_events.clear();
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), caret);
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
    const LogRunStyle style{QColor(0x11, 0x22, 0x33),
                            background ? QColor(0x44, 0x55, 0x66) : QColor(), pointSize};
    m_dlg->m_pLogView->Append(u"[00001] ", LogRunStyle{QColor(Qt::red), QColor(), 0});
    m_dlg->m_pLogView->Append(u"text", style);

    // Qt's own editor with the same run, in the same font.
    QPlainTextEdit edit;
    edit.setFont(m_dlg->m_pLogView->font());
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
    QTest::newRow("a line continued")
        << QStringList{"one\nab"} << QStringList{"cd\n"} << QStringList{"inserted 6 cd\n"} << 9;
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
    LogView* view = m_dlg->m_pLogView;
    for (const QString& text : before) {
        view->Append(text, LogRunStyle());
    }
    g_events.clear();
    view->BeginBatch();
    for (const QString& text : batch) {
        view->Append(text, LogRunStyle{QColor(Qt::blue), QColor(), 0});
    }
    view->EndBatch();
    QCOMPARE(g_events, events);
    QCOMPARE(Text()->cursorPosition(), caret);
}

void TestLogViewAccessible::eventsAsLinesGo_data() {
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<bool>("following");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QStringList>("events");
    const qsizetype full = LogModel::kMaxLines - 1;
    // The whole text of the full view: full lines "x" and the empty last line.
    const int end = static_cast<int>(2 * full);
    // An empty appended text clears the view.
    QTest::newRow("cleared") << qsizetype(3) << true << -1 << QString()
                             << QStringList{"removed 0 x\nx\nx\n", "caret 0"};
    QTest::newRow("cleared with the caret at its start")
        << qsizetype(3) << false << 0 << QString() << QStringList{"removed 0 x\nx\nx\n"};
    QTest::newRow("an empty view cleared")
        << qsizetype(0) << true << -1 << QString() << QStringList();
    QTest::newRow("the bound drops the oldest line")
        << full << true << -1 << "yy\n"
        << QStringList{"removed 0 x\n", QStringLiteral("inserted %1 yy\n").arg(end - 2)};
    QTest::newRow("the bound drops three lines at once")
        << full << true << -1 << "a\nb\nc\n"
        << QStringList{"removed 0 x\nx\nx\n", QStringLiteral("inserted %1 a\nb\nc\n").arg(end - 6)};
    // Paused, the caret stays on its text, which the dropped line moves closer to the start;
    // a reader asks for its offset anew when it needs it.
    QTest::newRow("paused, the bound moves the caret's offset")
        << full << false << 6 << "yy\n"
        << QStringList{"removed 0 x\n", QStringLiteral("inserted %1 yy\n").arg(end - 2)};
    QTest::newRow("paused, a line arrives") << qsizetype(3) << false << 2 << "yy\n"
                                            << QStringList{"inserted 6 yy\n"};
}

void TestLogViewAccessible::eventsAsLinesGo() {
    QFETCH(qsizetype, lines);
    QFETCH(bool, following);
    QFETCH(int, caret);
    QFETCH(QString, appended);
    QFETCH(QStringList, events);
    LogView* view = m_dlg->m_pLogView;
    view->Append(QStringLiteral("x\n").repeated(lines), LogRunStyle());
    view->SetFollowing(following);
    if (caret >= 0) {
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
    QTest::newRow("Left, Home") << QList{QKeyCombination(Qt::Key_Left),
                                         QKeyCombination(Qt::Key_Home)}
                                << QStringList{"caret 15", "caret 11"};
    QTest::newRow("Up to the shorter line")
        << QList{QKeyCombination(Qt::Key_Up)} << QStringList{"caret 10"};
    QTest::newRow("Shift+Left selects") << QList{QKeyCombination(Qt::ShiftModifier, Qt::Key_Left)}
                                        << QStringList{"selection 15 16", "caret 15"};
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
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    view->setFocus();
    g_events.clear();
    for (const QKeyCombination key : keys) {
        QTest::keyClick(view, key.key(), key.keyboardModifiers());
    }
    QCOMPARE(g_events, events);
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
    QTest::newRow("Shift+Up, the selection dropped unsaid")
        << QKeyCombination(Qt::ShiftModifier, Qt::Key_Up)
        << QStringList{"selection 6 11", "caret 6", "inserted 11 gamma\n", "inserted 17 delta\n"};
}

void TestLogViewAccessible::caretKeyWhileFollowing() {
    QFETCH(QKeyCombination, key);
    QFETCH(QStringList, events);
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"alpha\nbeta\n", LogRunStyle());
    view->setFocus();
    g_events.clear();
    QTest::keyClick(view, key.key(), key.keyboardModifiers());
    view->Append(u"gamma\n", LogRunStyle());
    view->Append(u"delta\n", LogRunStyle());
    QCOMPARE(g_events, events);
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
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    g_events.clear();
    Text()->setCursorPosition(position);
    QCOMPARE(g_events, events);
    QCOMPARE(view->CaretPosition(), caret);
    QVERIFY(!view->HasSelection());
}

// A screen reader told of the field's caret before its focus takes the focus as not moved,
// and does not say the field's name: Ctrl+F gives the focus first, then selects the text
// there was.
void TestLogViewAccessible::findFieldTellsOfItsFocusFirst() {
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QLineEdit* field = m_dlg->findChild<FindBar*>()->Field();
    m_dlg->m_pLogView->setFocus();
    QTest::keyClick(m_dlg->m_pLogView, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Escape);
    g_watched = field;
    g_events.clear();
    QTest::keyClick(m_dlg->m_pLogView, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY2(!g_events.isEmpty() && g_events.constFirst() == QLatin1String("focus"),
             qPrintable(g_events.join(u'|')));
    QVERIFY2(g_events.contains(QStringLiteral("selection 0 3")), qPrintable(g_events.join(u'|')));
}

QUORVEL_TEST_MAIN(TestLogViewAccessible)

#include "test_logviewaccessible.moc"
