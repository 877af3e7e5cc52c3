#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextLayout>
#include <cmath>
#include <cstring>
#include <memory>

#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"

namespace {

TEXTSTYLE Style(std::uint32_t mask, COLORREF text, COLORREF back, int pointSize = 10) {
    TEXTSTYLE style{};
    style.nPointSize = pointSize;
    style.dwMask = mask;
    style.crTextColor = text;
    style.crBackColor = back;
    return style;
}

// Background of every fragment of a display line.
QList<QColor> Backgrounds(const QTextBlock& block) {
    QList<QColor> colors;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        colors.append(it.fragment().charFormat().background().color());
    }
    return colors;
}

// The width of a display line as the view lays it out.
double LaidOutWidth(const QPlainTextEdit* view, const QTextBlock& block) {
    view->document()->documentLayout()->blockBoundingRect(block);
    return block.layout()->lineAt(0).naturalTextWidth();
}

}  // namespace

class TestLogView : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void applyTextStyle_data();
    void applyTextStyle();
    void effectsAreNeverSwitchedOff();
    void faceNameInTheUsersCodePage();
    void lineFeedInsideARun();
    void shapedOnlyWhereTheScriptNeedsIt_data();
    void shapedOnlyWhereTheScriptNeedsIt();
    void emptyTextChangesNothing();
    void appendDropsSelectionAndShowsEnd();
    void backgroundChangeKeepsShownRuns();
    void clearKeepsBackground();
    void keepsAtMostTheLineLimit();
    void keepsAtMostTheCharacterLimit_data();
    void keepsAtMostTheCharacterLimit();

  private:
    void AppendLines(int first, int last);

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
};

void TestLogView::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
}

void TestLogView::cleanup() {
    m_dlg.reset();
    m_store.reset();
}

void TestLogView::AppendLines(int first, int last) {
    const TEXTSTYLE style = Style(CFM_COLOR, 0, 0);
    for (int i = first; i <= last; ++i) {
        m_dlg->AppendText("line " + std::to_string(i) + "\n", style);
    }
}

void TestLogView::applyTextStyle_data() {
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<double>("size");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QString>("face");
    // Effects as letters: b bold, i italic, u underline, s strike-out, a anchor.
    QTest::addColumn<QString>("effects");

    const double baseSize = 9;
    const QColor baseText(1, 2, 3);
    const QColor baseBack(4, 5, 6);
    const QString baseFace("Base Face");
    const double size = 17;
    const QColor text(0x11, 0x22, 0x33);
    const QColor back(0x44, 0x55, 0x66);
    const QString face("Style Face");
    const std::uint32_t known = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BACKCOLOR | CFM_BOLD |
                                CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK;

    QTest::newRow("no bit") << 0u << baseSize << baseText << baseBack << baseFace << "";
    QTest::newRow("size") << CFM_SIZE << size << baseText << baseBack << baseFace << "";
    QTest::newRow("colour") << CFM_COLOR << baseSize << text << baseBack << baseFace << "";
    QTest::newRow("face") << CFM_FACE << baseSize << baseText << baseBack << face << "";
    QTest::newRow("background") << CFM_BACKCOLOR << baseSize << baseText << back << baseFace << "";
    QTest::newRow("bold") << CFM_BOLD << baseSize << baseText << baseBack << baseFace << "b";
    QTest::newRow("italic") << CFM_ITALIC << baseSize << baseText << baseBack << baseFace << "i";
    QTest::newRow("underline") << CFM_UNDERLINE << baseSize << baseText << baseBack << baseFace
                               << "u";
    QTest::newRow("strike-out") << CFM_STRIKEOUT << baseSize << baseText << baseBack << baseFace
                                << "s";
    QTest::newRow("link") << CFM_LINK << baseSize << baseText << baseBack << baseFace << "ua";
    QTest::newRow("line styling's mask")
        << (CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR) << size << text << back << baseFace << "";
    QTest::newRow("every bit") << 0xFFFFFFFFu << size << text << back << face << "biusa";
    QTest::newRow("unknown bits are ignored")
        << ~known << baseSize << baseText << baseBack << baseFace << "";
}

void TestLogView::applyTextStyle() {
    QFETCH(std::uint32_t, mask);
    QFETCH(double, size);
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    QFETCH(QString, face);
    QFETCH(QString, effects);

    QTextCharFormat format;
    format.setFontPointSize(9);
    format.setForeground(QColor(1, 2, 3));
    format.setBackground(QColor(4, 5, 6));
    format.setFontFamilies({QStringLiteral("Base Face")});
    // The top byte of a stored colour is no part of it.
    TEXTSTYLE style = Style(mask, 0xFF332211, 0xFF665544, 17);
    std::strcpy(style.szFaceName, "Style Face");
    CQuorvelDlg::ApplyTextStyle(&format, &style);

    QCOMPARE(format.fontPointSize(), size);
    QCOMPARE(format.foreground().color(), text);
    QCOMPARE(format.background().color(), back);
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{face});
    QString seen;
    seen += format.fontWeight() == QFont::Bold ? "b" : "";
    seen += format.fontItalic() ? "i" : "";
    seen += format.fontUnderline() ? "u" : "";
    seen += format.fontStrikeOut() ? "s" : "";
    seen += format.isAnchor() ? "a" : "";
    QCOMPARE(seen, effects);
}

void TestLogView::effectsAreNeverSwitchedOff() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontItalic(true);
    format.setFontUnderline(true);
    format.setFontStrikeOut(true);
    format.setAnchor(true);
    const TEXTSTYLE style = Style(CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR, 0, 0);
    CQuorvelDlg::ApplyTextStyle(&format, &style);
    QCOMPARE(format.fontWeight(), int(QFont::Bold));
    QVERIFY(format.fontItalic());
    QVERIFY(format.fontUnderline());
    QVERIFY(format.fontStrikeOut());
    QVERIFY(format.isAnchor());
}

void TestLogView::faceNameInTheUsersCodePage() {
    QTextCharFormat format;
    TEXTSTYLE style = Style(CFM_FACE, 0, 0);
    // The tests run in a UTF-8 locale.
    const QByteArray face = QStringLiteral(u"ＭＳ ゴシック").toUtf8();
    std::memcpy(style.szFaceName, face.constData(), face.size());
    CQuorvelDlg::ApplyTextStyle(&format, &style);
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{QStringLiteral(u"ＭＳ ゴシック")});
}

void TestLogView::lineFeedInsideARun() {
    m_dlg->AppendText("ab\ncd", Style(CFM_COLOR | CFM_SIZE, 0x000000FF, 0, 15));
    QCOMPARE(DisplayLines(m_dlg->m_pLogView), (QStringList{"ab", "cd"}));
    for (QTextBlock block = m_dlg->m_pLogView->document()->begin(); block.isValid();
         block = block.next()) {
        const QTextCharFormat format = block.begin().fragment().charFormat();
        QCOMPARE(format.foreground().color(), QColor(Qt::red));
        QCOMPARE(format.fontPointSize(), 15.0);
    }
}

void TestLogView::shapedOnlyWhereTheScriptNeedsIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shaped");
    // The face kerns "To"; Arabic letters take other, narrower forms when joined.
    QTest::newRow("Latin is not kerned") << QStringLiteral("To") << false;
    QTest::newRow("Arabic is joined") << QStringLiteral(u"سلام") << true;
    QTest::newRow("a Latin run holding Arabic is shaped whole")
        << QStringLiteral(u"To سلام") << true;
}

void TestLogView::shapedOnlyWhereTheScriptNeedsIt() {
    QFETCH(QString, text);
    QFETCH(bool, shaped);
    const TEXTSTYLE style = Style(CFM_SIZE | CFM_COLOR, 0, 0, 10);
    m_dlg->AppendText(text.toStdString() + "\n", style);
    // Each character alone on its line shows the width it has without its neighbours.
    for (const QChar character : text) {
        m_dlg->AppendText(QString(character).toStdString() + "\n", style);
    }
    const QPlainTextEdit* view = m_dlg->m_pLogView;
    QTextBlock block = view->document()->firstBlock();
    const double width = LaidOutWidth(view, block);
    double alone = 0;
    for (block = block.next(); block.length() > 1; block = block.next()) {
        alone += LaidOutWidth(view, block);
    }
    QVERIFY2((std::abs(width - alone) > 0.5) == shaped,
             qPrintable(QStringLiteral("%1 laid out, %2 alone").arg(width).arg(alone)));
}

void TestLogView::emptyTextChangesNothing() {
    AppendLines(1, 3);
    QTextCursor selection(m_dlg->m_pLogView->document());
    selection.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    m_dlg->m_pLogView->setTextCursor(selection);
    const int revision = m_dlg->m_pLogView->document()->revision();

    m_dlg->AppendText("", Style(CFM_COLOR, 0x000000FF, 0));
    QCOMPARE(m_dlg->m_pLogView->document()->revision(), revision);
    QCOMPARE(DisplayLines(m_dlg->m_pLogView), (QStringList{"line 1", "line 2", "line 3"}));
    QCOMPARE(m_dlg->m_pLogView->textCursor().selectedText(), QStringLiteral("line 1\u2029"));
}

void TestLogView::appendDropsSelectionAndShowsEnd() {
    m_dlg->resize(400, 300);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    AppendLines(1, 200);
    QScrollBar* scrollBar = m_dlg->m_pLogView->verticalScrollBar();
    QVERIFY(scrollBar->maximum() > 0);
    QTextCursor selection(m_dlg->m_pLogView->document());
    selection.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    m_dlg->m_pLogView->setTextCursor(selection);
    scrollBar->setValue(0);

    AppendLines(201, 201);
    const QTextCursor cursor = m_dlg->m_pLogView->textCursor();
    QVERIFY(!cursor.hasSelection());
    QVERIFY(cursor.atEnd());
    QVERIFY(m_dlg->m_pLogView->viewport()->rect().contains(m_dlg->m_pLogView->cursorRect()));
    QVERIFY(scrollBar->value() > 0);
    QCOMPARE(DisplayLines(m_dlg->m_pLogView).last(), QStringLiteral("line 201"));
}

void TestLogView::backgroundChangeKeepsShownRuns() {
    const COLORREF oldBack = 0x00112233;
    const COLORREF newBack = 0x00445566;
    m_dlg->SetViewBackground(oldBack);
    m_dlg->AppendText("old\n", Style(CFM_BACKCOLOR, 0, oldBack));
    m_dlg->SetViewBackground(newBack);
    m_dlg->AppendText("new\n", Style(CFM_BACKCOLOR, 0, newBack));

    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(m_dlg->m_pLogView->palette().color(group, QPalette::Base), ToQColor(newBack));
    }
    const QTextDocument* document = m_dlg->m_pLogView->document();
    QCOMPARE(Backgrounds(document->findBlockByNumber(0)), QList<QColor>{ToQColor(oldBack)});
    QCOMPARE(Backgrounds(document->findBlockByNumber(1)), QList<QColor>{ToQColor(newBack)});
}

void TestLogView::clearKeepsBackground() {
    const COLORREF back = 0x00336699;
    m_dlg->SetViewBackground(back);
    AppendLines(1, 5);
    m_dlg->ClearView();
    QVERIFY(m_dlg->m_pLogView->document()->isEmpty());
    QCOMPARE(m_dlg->m_pLogView->palette().color(QPalette::Base), ToQColor(back));

    AppendLines(6, 6);
    QCOMPARE(DisplayLines(m_dlg->m_pLogView), QStringList{"line 6"});
}

void TestLogView::keepsAtMostTheLineLimit() {
    AppendLines(1, 100010);
    const QTextDocument* document = m_dlg->m_pLogView->document();
    // The oldest lines are dropped; the last display line is the empty one being written.
    QCOMPARE(document->blockCount(), 100000);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("line 12"));
    QCOMPARE(document->lastBlock().previous().text(), QStringLiteral("line 100010"));

    m_dlg->ClearView();
    AppendLines(1, 100001);
    QCOMPARE(document->blockCount(), 100000);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("line 3"));
}

void TestLogView::keepsAtMostTheCharacterLimit_data() {
    QTest::addColumn<bool>("batched");
    QTest::newRow("one append at a time") << false;
    QTest::newRow("appends in batches") << true;
}

void TestLogView::keepsAtMostTheCharacterLimit() {
    QFETCH(bool, batched);
    // 300 lines of 65 000 characters hold more than the view's 16 Mi characters.
    constexpr int kLimit = 16 << 20;
    constexpr int kLines = 300;
    const TEXTSTYLE style = Style(CFM_COLOR, 0, 0);
    const std::string filler(64990, 'w');
    for (int i = 1; i <= kLines; i += 10) {
        std::unique_ptr<AppendBatch> batch;
        if (batched) {
            batch = std::make_unique<AppendBatch>(*m_dlg);
        }
        for (int j = i; j < i + 10; ++j) {
            m_dlg->AppendText(QString::asprintf("%05d ", j).toStdString() + filler + "\n", style);
        }
    }
    const QTextDocument* document = m_dlg->m_pLogView->document();
    QVERIFY(document->characterCount() <= kLimit);
    // Whole lines went from the top, no more than needed.
    QVERIFY(document->characterCount() > kLimit - 65000 - 10 * 65000);
    const int kept = document->blockCount() - 1;
    const QString first = document->firstBlock().text();
    QCOMPARE(first, QString::asprintf("%05d ", kLines - kept + 1) + QString::fromStdString(filler));
    QCOMPARE(document->lastBlock().previous().text().left(6), QString::asprintf("%05d ", kLines));
}

QUORVEL_TEST_MAIN(TestLogView)

#include "test_logview.moc"
