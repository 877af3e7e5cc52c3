/*
 * Checks a text sign laid over a QPlainTextEdit: it stays hidden until a count arrives, gives the
 * same words on screen and to screen readers, holds its distance from the viewport's bottom right
 * corner and lets hit tests pass through. init() builds a fresh area and sign for each test and
 * cleanup() drops them, so no count or size carries over.
 */
#include <QAccessible>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "logview/PauseSign.h"
#include "support/testmain.h"

class TestPauseSign : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void saysTheCountToEyesAndScreenReaders();
    void keepsToTheCornerOfTheViewport();
    void clicksGoThroughToTheArea();

  private:
    std::unique_ptr<QPlainTextEdit> m_pArea;
    // Set anew by init(); the tests never delete it themselves.
    PauseSign* m_pSign = nullptr;
};

void TestPauseSign::init() {
    m_pArea = std::make_unique<QPlainTextEdit>();
    m_pArea->resize(400, 300);
    m_pSign = new PauseSign(m_pArea.get());
    m_pArea->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pArea.get()));
}

void TestPauseSign::cleanup() { m_pArea.reset(); }

void TestPauseSign::saysTheCountToEyesAndScreenReaders() {
    QVERIFY(!m_pSign->isVisible());
    m_pSign->ShowCount(0);
    m_pSign->ShowCount(123);
    QVERIFY(m_pSign->isVisible());
    QCOMPARE(m_pSign->text(), QStringLiteral("一時停止中 (+123 行) — Scroll Lock で再開"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_pSign);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name),
             QStringLiteral("一時停止中 (+123 行) — Scroll Lock で再開"));
    // The whole text shows, however long the number grows.
    m_pSign->ShowCount(1234567);
    QCOMPARE_GE(m_pSign->width(), m_pSign->sizeHint().width());
}

void TestPauseSign::keepsToTheCornerOfTheViewport() {
    m_pSign->ShowCount(5);
    // A lambda, so that both rectangles are measured again after each change of layout.
    const auto cornerGap = [this] {
        const QRect viewport = m_pArea->viewport()->geometry();
        return viewport.bottomRight() - m_pSign->geometry().bottomRight();
    };
    const QPoint gap = cornerGap();
    QVERIFY(m_pArea->viewport()->geometry().contains(m_pSign->geometry()));
    QCOMPARE_LT(gap.manhattanLength(), 20);

    m_pArea->resize(600, 200);
    QCOMPARE(cornerGap(), gap);
    // A horizontal scroll bar takes room from the viewport, not from the area.
    m_pArea->setLineWrapMode(QPlainTextEdit::NoWrap);
    // 500 unwrapped characters are wider than the 600 pixel area, which brings up the scroll bar.
    m_pArea->setPlainText(QString(500, u'x'));
    QTRY_VERIFY(m_pArea->horizontalScrollBar()->isVisible());
    QCOMPARE(cornerGap(), gap);
}

void TestPauseSign::clicksGoThroughToTheArea() {
    m_pSign->ShowCount(5);
    const QPoint centre = m_pSign->geometry().center();
    // childAt() passes over widgets that are transparent for mouse events, so it finds the
    // viewport below the sign.
    QCOMPARE(m_pArea->childAt(centre), m_pArea->viewport());
}

QUORVEL_TEST_MAIN(TestPauseSign)
#include "test_pausesign.moc"
