/*
 * Drives a FindBar inside a real, active dialog and checks what the user would notice: focus, key
 * handling, status text and field colour. Before each test a fresh dialog is built and the bar
 * opened, so key clicks sent to the focused widget land in its field. Requests are observed
 * through the findRequested signal, while results are fed back by calling ShowNotFound() and
 * ShowFound() directly, with no log or search behind them.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "logview/FindBar.h"
#include "support/testmain.h"

namespace {

using Direction = TextMatcher::Direction;

}  // namespace

Q_DECLARE_METATYPE(Direction)

class TestFindBar : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void opensWithTheFocusInItsField();
    void keysAskForTheNextMatch_data();
    void keysAskForTheNextMatch();
    void notFoundTintsTheFieldUntilTyping();
    void saysFromWhichEndItWentOn_data();
    void saysFromWhichEndItWentOn();

  private:
    // Looked up by object name, so the label inside the bar must keep the name "findStatus";
    // otherwise this returns null.
    QLabel* Status() const { return m_pBar->findChild<QLabel*>(QStringLiteral("findStatus")); }

    // A dialog, as the main window is one, so that Enter and Esc would reach its handlers.
    std::unique_ptr<QDialog> m_pWindow;
    // Owned by the dialog as a child widget, so it dangles after cleanup() until the next init()
    // sets it.
    FindBar* m_pBar = nullptr;
};

void TestFindBar::init() {
    m_pWindow = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(m_pWindow.get());
    // A plain field that the bar never touches. Being the dialog's first direct QLineEdit child,
    // it is what findChild() returns later as the reference for an untinted palette.
    layout->addWidget(new QLineEdit(m_pWindow.get()));
    m_pBar = new FindBar(m_pWindow.get());
    layout->addWidget(m_pBar);
    m_pWindow->show();
    m_pWindow->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // tests send their keys there.
    QVERIFY(QTest::qWaitForWindowActive(m_pWindow.get()));
    m_pBar->Open();
}

void TestFindBar::cleanup() { m_pWindow.reset(); }

void TestFindBar::opensWithTheFocusInItsField() {
    m_pBar->Field()->setText(QStringLiteral("old"));
    m_pBar->Close();
    QVERIFY(!m_pBar->isVisible());
    m_pBar->Open();
    QVERIFY(m_pBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_pBar->Field());
    QCOMPARE(m_pBar->Field()->accessibleName(), QStringLiteral("検索"));
    // Typing replaces the text of the last search.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new"));
    QCOMPARE(m_pBar->Text(), QStringLiteral("new"));
}

void TestFindBar::keysAskForTheNextMatch_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Direction>("direction");

    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << Direction::Older;
    // Qt reports keypad keys with KeypadModifier set, so this row fails if the bar accepts Enter
    // only without modifiers.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << Direction::Older;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << Direction::Newer;
}

void TestFindBar::keysAskForTheNextMatch() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Direction, direction);

    QSignalSpy asked(m_pBar, &FindBar::findRequested);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).value<Direction>(), direction);
    QVERIFY(m_pBar->isVisible());
}

void TestFindBar::notFoundTintsTheFieldUntilTyping() {
    const QColor base = m_pBar->Field()->palette().color(QPalette::Base);
    m_pBar->ShowNotFound();
    QCOMPARE(Status()->text(), QStringLiteral("見つかりません"));
    const QColor tint = m_pBar->Field()->palette().color(QPalette::Base);
    // Measures redness relative to the base colour, so the check does not depend on the theme:
    // with a white base the difference is 0, and a tint of (255, 200, 200) gives 55, which passes.
    QCOMPARE_GT(tint.red() - tint.green(), base.red() - base.green() + 50);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QCOMPARE(Status()->text(), QString());
    QCOMPARE(m_pBar->Field()->palette().color(QPalette::Base), base);
}

void TestFindBar::saysFromWhichEndItWentOn_data() {
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("status");

    QTest::newRow("older, wrapped") << true << Direction::Older << "末尾から続けて検索しました";
    QTest::newRow("newer, wrapped") << true << Direction::Newer << "先頭から続けて検索しました";
    QTest::newRow("not wrapped") << false << Direction::Older << "";
}

void TestFindBar::saysFromWhichEndItWentOn() {
    QFETCH(bool, wrapped);
    QFETCH(Direction, direction);
    QFETCH(QString, status);

    // Starts from the tinted state, so that even the "not wrapped" row proves that ShowFound()
    // clears the old message and colour.
    m_pBar->ShowNotFound();
    m_pBar->ShowFound(wrapped, direction);
    QCOMPARE(Status()->text(), status);
    QCOMPARE(m_pBar->Field()->palette(), m_pWindow->findChild<QLineEdit*>()->palette());
}

QUORVEL_TEST_MAIN(TestFindBar)
#include "test_findbar.moc"
