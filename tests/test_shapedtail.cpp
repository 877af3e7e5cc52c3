/*
 * Checks that the log view caches the shaped glyphs of its newest lines only, and that this
 * caching leaves the painted pixels unchanged. Both tests fill a new dialog through AppendTicks,
 * inside AppendBatch objects or with plain appends, and ShapedFromEnd then reads the cache flags
 * of the block layouts from the last block backwards. The first test compares the kept count with
 * the line and character bounds; the second grabs the view once for each way of appending and
 * compares the two images.
 */
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>

#include "support/tailfixture.h"
#include "support/testmain.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/ShapedTail.h"

namespace {

TEXTSTYLE Style(COLORREF text) {
    TEXTSTYLE style{};
    style.nPointSize = 10;
    style.dwMask = CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR;
    style.crTextColor = text;
    style.crBackColor = 0x00FFFFFF;
    return style;
}

// Lines of width characters as ticks append them, 11 a tick, each a number run and a text run.
void AppendTicks(CQuorvelDlg& dlg, int lines, int width, bool inTicks) {
    for (int first = 0; first < lines; first += 11) {
        // The batch spans the inner loop and ends with this pass, when the pointer goes out of
        // scope. 50 lines make five batches, starting at 0, 11, 22, 33 and 44, the last with six
        // lines.
        std::unique_ptr<AppendBatch> batch = inTicks ? std::make_unique<AppendBatch>(dlg) : nullptr;
        for (int i = first; i < std::min(lines, first + 11); ++i) {
            dlg.AppendText("[" + std::to_string(i) + "] ", Style(0x00808080));
            std::string text(static_cast<std::size_t>(width), 'a' + static_cast<char>(i % 26));
            dlg.AppendText(text + '\n', Style(0));
        }
    }
}

// How many lines from the end keep their glyphs, and whether all older ones have none.
std::pair<int, bool> ShapedFromEnd(const QPlainTextEdit* view) {
    int shaped = 0;
    QTextBlock block = view->document()->lastBlock();
    for (; block.isValid() && block.layout()->cacheEnabled(); block = block.previous()) {
        ++shaped;
    }
    // Goes on from the block that stopped the first loop: three cached blocks, a gap and one more
    // cached give {3, false}.
    for (; block.isValid(); block = block.previous()) {
        if (block.layout()->cacheEnabled()) {
            return {shaped, false};
        }
    }
    return {shaped, true};
}

}  // namespace

class TestShapedTail : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void onlyTheLastLinesKeepGlyphs_data();
    void onlyTheLastLinesKeepGlyphs();
    void paintsAsWithoutKeptGlyphs_data();
    void paintsAsWithoutKeptGlyphs();

  private:
    // Outlives the dialogs, which are locals of the tests and so gone before cleanup() resets it.
    std::unique_ptr<StoreInTempDir> m_store;
};

void TestShapedTail::init() { m_store = std::make_unique<StoreInTempDir>(); }

void TestShapedTail::cleanup() { m_store.reset(); }

void TestShapedTail::onlyTheLastLinesKeepGlyphs_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shaped");

    // The empty display line behind the last line feed counts as one.
    QTest::newRow("fewer lines than kept") << 50 << 20 << 51;
    QTest::newRow("more lines than kept") << 500 << 20 << kShapedLines;
    const int longWidth = 9000;
    // A division that rounds up: the fewest lines of 9008 characters that reach kShapedCharacters.
    // A bound of 9008 would give 1, one of 9009 would give 2.
    const int longFit = (kShapedCharacters - 1) / (longWidth + 8) + 1;
    QTest::newRow("long lines: the characters bound") << 200 << longWidth << longFit;
}

void TestShapedTail::onlyTheLastLinesKeepGlyphs() {
    QFETCH(int, lines);
    QFETCH(int, width);
    QFETCH(int, shaped);
    CQuorvelDlg dlg(m_store->Store());
    QVERIFY(dlg.Create());
    AppendTicks(dlg, lines, width, true);
    const auto [count, olderHaveNone] = ShapedFromEnd(dlg.m_pLogView);
    QCOMPARE(count, shaped);
    QVERIFY(olderHaveNone);
}

void TestShapedTail::paintsAsWithoutKeptGlyphs_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("toTop");

    QTest::newRow("short lines, at the end") << 300 << 30 << false;
    QTest::newRow("short lines, scrolled to the top") << 300 << 30 << true;
    QTest::newRow("long lines, at the end") << 80 << 9000 << false;
    QTest::newRow("long lines, scrolled to the top") << 80 << 9000 << true;
}

void TestShapedTail::paintsAsWithoutKeptGlyphs() {
    QFETCH(int, lines);
    QFETCH(int, width);
    QFETCH(bool, toTop);
    QList<QImage> images;
    for (const bool inTicks : {false, true}) {
        CQuorvelDlg dlg(m_store->Store());
        QVERIFY(dlg.Create());
        // Fixed for both dialogs, since images of different sizes never compare equal.
        dlg.resize(640, 480);
        dlg.show();
        AppendTicks(dlg, lines, width, inTicks);
        // Without batches no line may keep glyphs, with them some must; otherwise both images
        // could come from the same way of painting and prove nothing.
        QCOMPARE(ShapedFromEnd(dlg.m_pLogView).first > 0, inTicks);
        if (toTop) {
            dlg.m_pLogView->verticalScrollBar()->setValue(0);
        }
        images.append(dlg.m_pLogView->grab().toImage());
    }
    QVERIFY(images[0] == images[1]);
}

QUORVEL_TEST_MAIN(TestShapedTail)
#include "test_shapedtail.moc"
