#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <cmath>
#include <memory>

#include "logview/LogRow.h"
#include "logview/LogView.h"
#include "logview/StyleFonts.h"
#include "support/tailfixture.h"
#include "support/testmain.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"
#include "ui/SettingsOwner.h"

namespace {

// The style of each run of a display line.
QList<LogRunStyle> RunStyles(const LogView* view, qsizetype line) {
    QList<LogRunStyle> styles;
    for (const LogRun& run : view->Model().Runs(line)) {
        styles.append(view->Model().Style(run.style));
    }
    return styles;
}

// text in one run of a model of its own, and its row as the view makes it, not laid out yet.
struct RowOfText {
    RowOfText(const LogView* view, const QString& text)
        : advances(model, view->font(), view->viewport()) {
        model.Append(text, LogRunStyle());
        row = std::make_unique<LogRow>(text, model.Runs(0), model, view->font(), view->viewport(),
                                       advances);
    }
    LogModel model;
    StyleFonts advances;
    std::unique_ptr<LogRow> row;
};

// One layout of the whole of text, unwrapped, in the view's font.
std::unique_ptr<QTextLayout> WholeLayout(const LogView* view, const QString& text) {
    auto whole = std::make_unique<QTextLayout>(text, view->font(), view->viewport());
    QTextOption option;
    // Without wrapping, and with a line far wider than the test texts, the single createLine takes
    // in the whole text. That is why callers read lineAt(0) alone.
    option.setWrapMode(QTextOption::NoWrap);
    whole->setTextOption(option);
    whole->beginLayout();
    whole->createLine().setLineWidth(1 << 24);
    whole->endLayout();
    return whole;
}

// Draws the whole row, as a view wide enough would: every piece is laid out.
void DrawWhole(const LogRow& row) {
    // The image only gives the painter a device; its pixels are not looked at. It is declared
    // first so that it outlives the painter.
    QImage image(8, 8, QImage::Format_RGB32);
    QPainter painter(&image);
    // The width of a row not laid out yet is an estimate, so the range to draw ends 1048576 pixels
    // beyond it. A row that turns out wider than estimated is still covered to its end.
    row.Draw(&painter, QPointF(0, 10), QRect(0, 0, 8, 8), 0, row.Width() + (1 << 20), 0, 0, {},
             QPalette());
}

// The width of text in one run as the view lays it out.
double LaidOutWidth(const LogView* view, const QString& text) {
    const RowOfText made(view, text);
    DrawWhole(*made.row);
    return made.row->Width();
}

}  // namespace

class TestLogView : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void lineFeedInsideARun();
    void joinedWhereTheScriptNeedsIt_data();
    void joinedWhereTheScriptNeedsIt();
    void longRowPlacedAsOneLayout_data();
    void longRowPlacedAsOneLayout();
    void longRowPlacesInAnyOrder();
    void rowNotLaidOutTakesAboutItsWidth_data();
    void rowNotLaidOutTakesAboutItsWidth();
    void rightToLeftInALongRowShapedAsOne_data();
    void rightToLeftInALongRowShapedAsOne();
    void grownRowPlacedAsANewOne();
    void tickWithNothingNewChangesNothing();
    void appendDropsSelectionAndShowsEnd();
    void backgroundChangeKeepsShownRuns();
    void clearKeepsBackground();
    void keepsAtMostTheLineLimit();
    void keepsAtMostTheCharacterLimit();

  private:
    // Appends lines to the log and lets the window show them as the follower reads them.
    void Append(const QByteArray& lines);
    // Appends "line <first>" to "line <last>", one a line.
    void AppendLines(int first, int last);

    std::unique_ptr<StoreInTempDir> m_store;
    std::unique_ptr<CQuorvelDlg> m_dlg;
    QString m_path;
    // Reads the log with the window's settings, from its start.
    std::unique_ptr<LogReader> m_reader;
};

void TestLogView::init() {
    m_store = std::make_unique<StoreInTempDir>();
    m_dlg = std::make_unique<CQuorvelDlg>(m_store->Store());
    QVERIFY(m_dlg->Create());
    m_path = m_store->FilePath(QStringLiteral("app.log"));
    QFile log(m_path);
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    m_reader = ReaderAtTail(m_path, m_store->Store(), 0);
    QVERIFY(m_reader);
}

void TestLogView::cleanup() {
    m_reader.reset();
    m_dlg.reset();
    m_store.reset();
}

void TestLogView::Append(const QByteArray& lines) {
    QFile log(m_path);
    QVERIFY(log.open(QIODevice::Append));
    QCOMPARE(log.write(lines), lines.size());
    log.close();
    TickInto(m_dlg.get(), *m_reader);
}

void TestLogView::AppendLines(int first, int last) {
    QByteArray lines;
    for (int i = first; i <= last; ++i) {
        lines += "line " + QByteArray::number(i) + "\n";
    }
    Append(lines);
}

void TestLogView::lineFeedInsideARun() {
    ViewOf(m_dlg.get())->Append(u"ab\ncd", LogRunStyle{QColor(Qt::red), QColor(), 15});
    QCOMPARE(DisplayLines(ViewOf(m_dlg.get())), (QStringList{"ab", "cd"}));
    for (qsizetype line = 0; line < 2; ++line) {
        const QList<LogRunStyle> styles = RunStyles(ViewOf(m_dlg.get()), line);
        QCOMPARE(styles.size(), 1);
        QCOMPARE(styles[0].text, QColor(Qt::red));
        QCOMPARE(styles[0].pointSize, 15.0);
    }
}

void TestLogView::joinedWhereTheScriptNeedsIt_data() {
    QTest::addColumn<QString>("text");
    // Arabic letters take other, narrower forms when joined.
    QTest::newRow("Arabic is joined") << QStringLiteral(u"سلام");
    QTest::newRow("a Latin run holding Arabic") << QStringLiteral(u"To سلام");
}

void TestLogView::joinedWhereTheScriptNeedsIt() {
    QFETCH(QString, text);
    const LogView* view = ViewOf(m_dlg.get());
    const double width = LaidOutWidth(view, text);
    // Each character alone shows the width it has without its neighbours.
    double alone = 0;
    for (const QChar character : text) {
        alone += LaidOutWidth(view, QString(character));
    }
    QVERIFY2(std::abs(width - alone) > 0.5,
             qPrintable(QStringLiteral("%1 laid out, %2 alone").arg(width).arg(alone)));
}

void TestLogView::longRowPlacedAsOneLayout_data() {
    QTest::addColumn<QString>("word");
    // Where a piece is cut inside a word (no blank near), the kerning of the one pair at the
    // cut is lost: a fraction of a pixel every few dozen characters.
    QTest::addColumn<double>("lossPerCut");
    QTest::newRow("words") << QStringLiteral("key=value To ") << 0.0;
    QTest::newRow("tabs") << QStringLiteral("a\tbb\tccc ") << 0.0;
    QTest::newRow("no blank: kerned pairs") << QStringLiteral("AVAWAY") << 0.5;
    QTest::newRow("CJK") << QStringLiteral(u"日本語のログ ") << 0.0;
    QTest::newRow("combining marks") << QStringLiteral(u"e\u0301e\u0301 ") << 0.0;
}

// A row laid out in pieces, once drawn whole, puts every character where one layout of the
// whole line would.
void TestLogView::longRowPlacedAsOneLayout() {
    QFETCH(QString, word);
    QFETCH(double, lossPerCut);
    const LogView* view = ViewOf(m_dlg.get());
    // Whole words up to about 5000 characters, long enough to be cut into pieces: the 13
    // characters of "key=value To " are repeated 384 times, which gives 4992.
    const QString text = word.repeated(5000 / word.size());
    const RowOfText made(view, text);
    const LogRow& row = *made.row;
    DrawWhole(row);
    const std::unique_ptr<QTextLayout> whole = WholeLayout(view, text);
    const QTextLine line = whole->lineAt(0);
    // One pixel for rounding, plus the loss of one cut for each 64 characters before the column.
    // With 0.5 per cut, column 640 may be off by 1 + 0.5 * 10 = 6 pixels; with 0 the limit stays
    // at one pixel.
    const auto allowed = [lossPerCut](qsizetype column) {
        return 1.0 + lossPerCut * static_cast<double>(column) / 64;
    };
    for (qsizetype column = 0; column <= text.size(); column += 97) {
        // A column between a letter and its combining mark is no caret position, so there is no
        // place to compare.
        if (!whole->isValidCursorPosition(static_cast<int>(column))) {
            continue;
        }
        const qreal expected = line.cursorToX(static_cast<int>(column));
        QVERIFY2(std::abs(row.CursorToX(column) - expected) < allowed(column),
                 qPrintable(QStringLiteral("column %1: %2, whole %3")
                                .arg(column)
                                .arg(row.CursorToX(column))
                                .arg(expected)));
        // A tenth of a pixel into the character, since the exact edge could be rounded to the
        // column before.
        QCOMPARE(row.XToCursor(row.CursorToX(column) + 0.1), column);
    }
    QVERIFY2(
        std::abs(row.Width() - line.horizontalAdvance()) < allowed(text.size()),
        qPrintable(QStringLiteral("%1, whole %2").arg(row.Width()).arg(line.horizontalAdvance())));
}

// Asked for places in any order, a row not drawn yet gives each character one place: the
// mouse finds the column the caret is drawn at, and the characters stay in their order.
void TestLogView::longRowPlacesInAnyOrder() {
    const LogView* view = ViewOf(m_dlg.get());
    const QString text = QStringLiteral("key=value To ").repeated(400);
    const RowOfText made(view, text);
    const LogRow& row = *made.row;
    // From the end backwards in long strides, then every column.
    QList<qsizetype> columns;
    // Goes from 5200 down to 235, so places near the end are asked for before those in front of
    // them.
    for (qsizetype column = text.size(); column >= 0; column -= 331) {
        columns.append(column);
    }
    for (qsizetype column = 0; column <= text.size(); ++column) {
        columns.append(column);
    }
    for (const qsizetype column : columns) {
        QCOMPARE(row.XToCursor(row.CursorToX(column) + 0.1), column);
    }
    // The text has no combining marks, so each character must move the caret to the right; two
    // columns at one place would mean a piece was put in the wrong position.
    for (qsizetype column = 1; column <= text.size(); ++column) {
        QVERIFY(row.CursorToX(column) > row.CursorToX(column - 1));
    }
    // Each column has been asked for by now, so the width is no longer an estimate and is held to
    // one pixel.
    const std::unique_ptr<QTextLayout> whole = WholeLayout(view, text);
    QVERIFY(std::abs(row.Width() - whole->lineAt(0).horizontalAdvance()) < 1.0);
}

void TestLogView::rowNotLaidOutTakesAboutItsWidth_data() {
    QTest::addColumn<QString>("word");
    QTest::newRow("a log line") << QStringLiteral(
        "2026-12-20 05:38:01.001 INFO  [worker-3] request 7 handled ");
    QTest::newRow("Japanese") << QStringLiteral(u"ログファイルを開けませんでした。");
    QTest::newRow("mixed") << QStringLiteral(u"[00042] 設定 saved: 日本語 ok ");
    QTest::newRow("emoji") << QStringLiteral(u"done \U0001F600 ");
}

// Before any of it is laid out, a long row takes about the width it has laid out, so that the
// bars and the places of its pieces change little as it is.
void TestLogView::rowNotLaidOutTakesAboutItsWidth() {
    QFETCH(QString, word);
    const LogView* view = ViewOf(m_dlg.get());
    const QString text = word.repeated(3000 / word.size());
    const RowOfText made(view, text);
    const LogRow& row = *made.row;
    const qreal whole = WholeLayout(view, text)->lineAt(0).horizontalAdvance();
    // The row has not been drawn, so Width() is still the estimate. If the whole layout measures
    // 20000 pixels, an estimate strictly between 18000 and 22000 passes.
    QVERIFY2(std::abs(row.Width() - whole) < whole / 10,
             qPrintable(QStringLiteral("%1, laid out %2").arg(row.Width()).arg(whole)));
}

void TestLogView::rightToLeftInALongRowShapedAsOne_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("grown");
    // Each right-to-left stretch is longer than a piece: cut into pieces, its words would come
    // in another order.
    const QString latin = QStringLiteral("key=value To ").repeated(300);
    const QString arabic = QStringLiteral(u"سلام عليكم ").repeated(20);
    QTest::newRow("Arabic in the middle") << latin + arabic + latin << QString();
    QTest::newRow("Hebrew and Arabic at the end")
        << latin + QStringLiteral(u"שלום עולם ").repeated(20) + arabic << QString();
    QTest::newRow("Arabic appended to a laid-out row") << latin << arabic + latin;
}

// A long row holding right-to-left text is laid out as one: Arabic stays joined and the
// order of the text is that of the whole line.
void TestLogView::rightToLeftInALongRowShapedAsOne() {
    QFETCH(QString, start);
    QFETCH(QString, grown);
    const LogView* view = ViewOf(m_dlg.get());
    RowOfText made(view, start);
    LogRow& row = *made.row;
    // Matters most for the row that grows: it has already been laid out as Latin text when the
    // Arabic arrives, and must still end up shaped as one.
    DrawWhole(row);
    if (!grown.isEmpty()) {
        // Size 0 stands for the view's own size and the colour changes no width, so a plain layout
        // of the whole text can still serve as the measure.
        made.model.Append(grown, LogRunStyle{QColor(Qt::blue), QColor(), 0});
        // Grow takes the whole line and its runs, not just the part that was added.
        row.Grow(made.model.LineText(0), made.model.Runs(0));
    }
    const QString text = made.model.LineText(0);
    const std::unique_ptr<QTextLayout> whole = WholeLayout(view, text);
    const QTextLine line = whole->lineAt(0);
    for (qsizetype column = 0; column <= text.size(); ++column) {
        if (whole->isValidCursorPosition(static_cast<int>(column))) {
            QVERIFY2(
                std::abs(row.CursorToX(column) - line.cursorToX(static_cast<int>(column))) < 0.01,
                qPrintable(QStringLiteral("column %1: %2, whole %3")
                               .arg(column)
                               .arg(row.CursorToX(column))
                               .arg(line.cursorToX(static_cast<int>(column)))));
        }
    }
    QVERIFY(std::abs(row.Width() - line.horizontalAdvance()) < 0.01);
}

// A row that grows keeps its first pieces; it still places characters as a new row would.
void TestLogView::grownRowPlacedAsANewOne() {
    const LogView* view = ViewOf(m_dlg.get());
    const QString first = QStringLiteral("[00001] ") + QStringLiteral("abc\tdef ").repeated(300);
    const QString text = first + QStringLiteral("ghi\tjkl ").repeated(300);
    LogModel model;
    model.Append(first, LogRunStyle{QColor(Qt::red), QColor(), 0});
    const StyleFonts advances(model, view->font(), view->viewport());
    LogRow grown(first, model.Runs(0), model, view->font(), view->viewport(), advances);
    // Asking for the place at the end lays out the row before it grows, so there are pieces to
    // keep. The tabs make the comparison sharper, as the width of a tab depends on where it
    // starts.
    grown.CursorToX(first.size());
    model.Append(QStringView(text).sliced(first.size()),
                 LogRunStyle{QColor(Qt::blue), QColor(), 0});
    grown.Grow(model.LineText(0), model.Runs(0));
    const LogRow fresh(model.LineText(0), model.Runs(0), model, view->font(), view->viewport(),
                       advances);
    for (qsizetype column = 0; column <= text.size(); column += 61) {
        QCOMPARE(grown.CursorToX(column), fresh.CursorToX(column));
    }
}

void TestLogView::tickWithNothingNewChangesNothing() {
    AppendLines(1, 3);
    LogView* view = ViewOf(m_dlg.get());
    view->SetSelection({0, 0}, {1, 0});
    const qint64 characters = view->Model().CharacterCount();

    TickInto(m_dlg.get(), *m_reader);
    QCOMPARE(view->Model().CharacterCount(), characters);
    QCOMPARE(DisplayLines(view),
             (QStringList{"[00001] line 1", "[00002] line 2", "[00003] line 3"}));
    QCOMPARE(view->SelectedText(), QStringLiteral("[00001] line 1\n"));
}

void TestLogView::appendDropsSelectionAndShowsEnd() {
    m_dlg->resize(400, 300);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    AppendLines(1, 200);
    LogView* view = ViewOf(m_dlg.get());
    QScrollBar* scrollBar = view->verticalScrollBar();
    QVERIFY(scrollBar->maximum() > 0);
    view->SetSelection({0, 0}, {1, 0});
    scrollBar->setValue(0);

    AppendLines(201, 201);
    QVERIFY(!view->HasSelection());
    QCOMPARE(view->CaretPosition(), (TextPosition{view->LineCount() - 1, 0}));
    QVERIFY(view->viewport()->rect().contains(view->CaretRect()));
    QVERIFY(scrollBar->value() > 0);
    QCOMPARE(DisplayLines(view).last(), QStringLiteral("[00201] line 201"));
}

void TestLogView::backgroundChangeKeepsShownRuns() {
    const COLORREF oldBack = 0x00112233;
    const COLORREF newBack = 0x00445566;
    SETTINGS_DATA setting = m_store->Store();
    for (const COLORREF back : {oldBack, newBack}) {
        setting.crBack = back;
        TakeSettings(*m_dlg, m_store->Store(), setting);
        m_reader->SetSettings(FilterStyleOf(m_store->Store()));
        Append(back == oldBack ? "old\n" : "new\n");
    }

    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(ViewOf(m_dlg.get())->palette().color(group, QPalette::Base), ToQColor(newBack));
    }
    QCOMPARE(DisplayLines(ViewOf(m_dlg.get())), (QStringList{"[00001] old", "[00002] new"}));
    for (const auto& [line, back] : {std::pair{0, oldBack}, std::pair{1, newBack}}) {
        // The number and the text, one run where they look alike.
        const QList<LogRunStyle> styles = RunStyles(ViewOf(m_dlg.get()), line);
        QVERIFY(!styles.isEmpty());
        for (const LogRunStyle& style : styles) {
            QCOMPARE(style.back, ToQColor(back));
        }
    }
}

void TestLogView::clearKeepsBackground() {
    const COLORREF back = 0x00336699;
    m_dlg->SetViewBackground(back);
    AppendLines(1, 5);
    m_dlg->ClearView();
    QVERIFY(ViewOf(m_dlg.get())->Text().isEmpty());
    QCOMPARE(ViewOf(m_dlg.get())->palette().color(QPalette::Base), ToQColor(back));

    AppendLines(6, 6);
    QCOMPARE(DisplayLines(ViewOf(m_dlg.get())), QStringList{"[00006] line 6"});
}

void TestLogView::keepsAtMostTheLineLimit() {
    AppendLines(1, 100010);
    const LogView* view = ViewOf(m_dlg.get());
    // The oldest lines are dropped; the last display line is the empty one being written.
    QCOMPARE(view->LineCount(), 100000);
    QCOMPARE(view->LineText(0), QStringLiteral("[00012] line 12"));
    QCOMPARE(view->LineText(view->LineCount() - 2), QStringLiteral("[100010] line 100010"));

    m_dlg->ClearView();
    AppendLines(100011, 200011);
    QCOMPARE(view->LineCount(), 100000);
    QCOMPARE(view->LineText(0), QStringLiteral("[100013] line 100013"));
}

void TestLogView::keepsAtMostTheCharacterLimit() {
    // 300 lines of 65 000 characters hold more than the view's 16 Mi characters; the follower
    // reads ten at a time.
    constexpr int kLimit = 16 << 20;
    constexpr int kLines = 300;
    const QByteArray filler(64990, 'w');
    for (int i = 1; i <= kLines; i += 10) {
        QByteArray lines;
        for (int j = i; j < i + 10; ++j) {
            lines += QByteArray::number(j).rightJustified(5, '0') + " " + filler + "\n";
        }
        Append(lines);
    }
    const LogView* view = ViewOf(m_dlg.get());
    const qint64 characters = view->Model().CharacterCount();
    QVERIFY(characters <= kLimit);
    // Whole lines went from the top, no more than needed.
    QVERIFY(characters > kLimit - 65010 - 10 * 65010);
    const qsizetype kept = view->LineCount() - 1;
    const int first = int(kLines - kept + 1);
    QCOMPARE(view->LineText(0), QString::asprintf("[%05d] %05d ", first, first) + filler);
    QCOMPARE(view->LineText(view->LineCount() - 2).left(14),
             QString::asprintf("[%05d] %05d ", kLines, kLines));
}

QUORVEL_TEST_MAIN(TestLogView)

#include "test_logview.moc"
