#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>

#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/LogView.h"

namespace {

// The accessibility events of the view, as "<kind> <offset> <text>".
QStringList g_events;
QObject* g_watched = nullptr;

void RecordEvent(QAccessibleEvent* event) {
    if (event->object() != g_watched) {
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            g_events.append(QStringLiteral("inserted %1 %2")
                                .arg(inserted->changePosition())
                                .arg(inserted->textInserted()));
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            g_events.append(QStringLiteral("removed %1 %2")
                                .arg(removed->changePosition())
                                .arg(removed->textRemoved().size()));
            break;
        }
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
    void selectionThroughTheInterface();
    void attributesAsQtsOwnTextWidgets_data();
    void attributesAsQtsOwnTextWidgets();
    void eventsAsLinesArriveAndGo();

  private:
    QAccessibleTextInterface* Text() const;

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestLogViewAccessible::initTestCase() { QAccessible::installUpdateHandler(RecordEvent); }

void TestLogViewAccessible::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    // As a screen reader would, once the window is there.
    QAccessible::setActive(true);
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

void TestLogViewAccessible::selectionThroughTheInterface() {
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"alpha\nbeta\ngamma", LogRunStyle());
    QAccessibleTextInterface* text = Text();
    QCOMPARE(text->selectionCount(), 0);
    text->setSelection(0, 3, 8);
    QCOMPARE(view->SelectedText(), QStringLiteral("ha\nbe"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 3);
    QCOMPARE(end, 8);
    // The caret is where the selection ends.
    QCOMPARE(text->cursorPosition(), 8);
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    text->setCursorPosition(12);
    QCOMPARE(view->CaretPosition(), (TextPosition{2, 1}));
    QVERIFY(!view->HasSelection());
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

void TestLogViewAccessible::eventsAsLinesArriveAndGo() {
    if (!QAccessible::isActive()) {
        QSKIP("Qt's accessibility cannot be switched on without an accessibility bus here");
    }
    LogView* view = m_dlg->m_pLogView;
    view->Append(u"one\n", LogRunStyle());
    QCOMPARE(g_events, (QStringList{"inserted 0 one\n", "caret 4"}));
    g_events.clear();
    view->BeginBatch();
    view->Append(u"two", LogRunStyle());
    view->Append(u"\nthree\n", LogRunStyle());
    view->EndBatch();
    QCOMPARE(g_events, (QStringList{"inserted 4 two\nthree\n", "caret 14"}));
    g_events.clear();
    view->Clear();
    QCOMPARE(g_events, (QStringList{"removed 0 14"}));
    g_events.clear();

    for (int i = 0; i < LogModel::kMaxLines - 1; ++i) {
        view->Append(u"x\n", LogRunStyle());
    }
    g_events.clear();
    // The first line goes as the new one arrives.
    view->Append(u"yy\n", LogRunStyle());
    const qint64 end = 2 * (LogModel::kMaxLines - 2);
    QCOMPARE(g_events, (QStringList{"removed 0 2", QStringLiteral("inserted %1 yy\n").arg(end),
                                    QStringLiteral("caret %1").arg(end + 3)}));
}

QUORVEL_TEST_MAIN(TestLogViewAccessible)

#include "test_logviewaccessible.moc"
