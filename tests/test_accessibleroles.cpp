/*
 * Checks what Qt's accessibility interfaces report for the main window, its find field and the
 * version dialog. Before a test function or data row, init makes a fresh settings folder and a
 * main window with the focus in its log view; cleanup takes both down again. The tests change the
 * widgets by keys or direct calls and then query the interfaces, with ReportingFocus and Reaches
 * gathering the answers over a whole window.
 */
#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

#include "logview/FindBar.h"
#include "logview/LogView.h"
#include "logview/ReadingMode.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/CQuorvelDlg.h"
#include "ui/CVersionDlg.h"

namespace {

// The widgets of window, itself included, whose accessible interface says it has the focus.
QList<QWidget*> ReportingFocus(QWidget* window) {
    // The search is recursive and includes a dialog that has window as its parent, along with the
    // dialog's own widgets. It leaves out window itself, hence the prepend.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QList<QWidget*> focused;
    for (QWidget* widget : widgets) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && accessible->state().focused) {
            focused.append(widget);
        }
    }
    return focused;
}

// Whether target is among the descendants of accessible, as walking down the tree finds them.
bool Reaches(QAccessibleInterface* accessible, QAccessibleInterface* target) {
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        // Interfaces are compared by pointer, which works because Qt caches one per object. A null
        // child is skipped before the comparison, so a null target is never found.
        if (child && (child == target || Reaches(child, target))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// What a screen reader learns of the windows' roles, names and states.
class TestAccessibleRoles : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void mainWindowIsAFrameNamedByItsTitle();
    void historyTextIsNamed();
    void onlyTheFocusedWidgetReportsFocus_data();
    void onlyTheFocusedWidgetReportsFocus();
    void findFieldSaysWhenNothingIsFound();

  private:
    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestAccessibleRoles::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    m_dlg->activateWindow();
    ViewOf(m_dlg.get())->setFocus();
    // Activation comes back from the window system later, and hasFocus() is true only in the
    // active window, so this has to poll.
    QTRY_VERIFY(ViewOf(m_dlg.get())->hasFocus());
}

void TestAccessibleRoles::cleanup() {
    // The window was made on the settings inside m_store, so it has to go before them.
    m_dlg.reset();
    m_store.reset();
}

void TestAccessibleRoles::mainWindowIsAFrameNamedByItsTitle() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_dlg.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Quorvel"));
    // The view is found by a screen reader that walks the window.
    QVERIFY(Reaches(accessible, QAccessible::queryAccessibleInterface(ViewOf(m_dlg.get()))));

    // An open log names the window, and so the frame.
    const QString log = m_store->FilePath(QStringLiteral("named.log"));
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a line\n");
    // QFile buffers what is written; closing puts the line into the file before the window opens
    // it.
    file.close();
    m_dlg->OpenLogAt(log.toStdString());
    // The interface is the one queried before the log was opened, so it must give the new title
    // and not a name it kept.
    QCOMPARE(accessible->text(QAccessible::Name), log);
}

void TestAccessibleRoles::historyTextIsNamed() {
    // The dialog may be on the stack despite its parent: it is destroyed first and takes itself
    // off the parent's list of children.
    CVersionDlg dialog(m_dlg.get());
    dialog.show();
    auto* history = dialog.findChild<QPlainTextEdit*>(QStringLiteral("versionText"));
    QVERIFY(history);
    QCOMPARE(QAccessible::queryAccessibleInterface(history)->text(QAccessible::Name),
             QStringLiteral("更新履歴"));
}

void TestAccessibleRoles::onlyTheFocusedWidgetReportsFocus_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("the log view") << "view";
    QTest::newRow("the find field") << "find";
    QTest::newRow("the version dialog's history") << "version";
}

void TestAccessibleRoles::onlyTheFocusedWidgetReportsFocus() {
    QFETCH(QString, where);
    ViewOf(m_dlg.get())->Append(u"[00001] a line\n", LogRunStyle());
    if (where == QLatin1String("view")) {
        // Comparing the whole list also fails the test when a second widget reports the focus at
        // the same time.
        QCOMPARE(ReportingFocus(m_dlg.get()), QList<QWidget*>{ViewOf(m_dlg.get())});
    } else if (where == QLatin1String("find")) {
        QTest::keyClick(ViewOf(m_dlg.get()), Qt::Key_F, Qt::ControlModifier);
        auto* field = m_dlg->findChild<QLineEdit*>(QStringLiteral("findField"));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(ReportingFocus(m_dlg.get()), QList<QWidget*>{field});
    } else {
        // The row left over is "version". The dialog is made while the view still holds the main
        // window's focus, so the focus has to move across windows.
        CVersionDlg dialog(m_dlg.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        auto* history = dialog.findChild<QPlainTextEdit*>(QStringLiteral("versionText"));
        QTRY_VERIFY(history->hasFocus());
        // The dialog is the main window's child: the view no longer reports the focus.
        QCOMPARE(ReportingFocus(m_dlg.get()), QList<QWidget*>{history});
    }
}

// Qt 6.4 has no invalid-entry state: the field's description says it instead, and goes with
// the next change of the text.
void TestAccessibleRoles::findFieldSaysWhenNothingIsFound() {
    ViewOf(m_dlg.get())->Append(u"[00001] a line\n", LogRunStyle());
    QTest::keyClick(ViewOf(m_dlg.get()), Qt::Key_F, Qt::ControlModifier);
    auto* field = m_dlg->findChild<QLineEdit*>(QStringLiteral("findField"));
    QTRY_VERIFY(field->hasFocus());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("検索"));
    // Qt describes an empty field by its hint.
    const QString described = accessible->text(QAccessible::Description);
    QTest::keyClicks(field, QStringLiteral("line"));
    QTest::keyClick(field, Qt::Key_Return);
    // The selected hit shows that the search is done. Without this wait the next comparison could
    // pass merely because nothing had been searched yet.
    QTRY_VERIFY(ViewOf(m_dlg.get())->HasSelection());
    QCOMPARE(accessible->text(QAccessible::Description), described);
    // Neither "linezzz" nor "zzz" occurs in the appended line, so this search fails whether the
    // keys extend the field's text or replace it.
    QTest::keyClicks(field, QStringLiteral("zzz"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(accessible->text(QAccessible::Description), QStringLiteral("見つかりません"));
    // keyClick delivers the key before it returns and the check below does not poll, so the
    // description has to be back as soon as the text changes, without another search.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(accessible->text(QAccessible::Description), described);
}

QUORVEL_TEST_MAIN(TestAccessibleRoles)

#include "test_accessibleroles.moc"
