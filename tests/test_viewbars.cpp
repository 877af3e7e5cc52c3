/*
 * Checks that the replaced scroll bars look and behave like Qt's own while doing less work. Bar()
 * and View() build the same widget with and without the replacement, and the tests compare grabbed
 * images pixel by pixel. Two further tests count side effects: threads started in Qt's pool, and
 * paint events sent to each bar as lines are appended. The pool test depends on the state of the
 * whole process, so it has to run before the others.
 */
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <memory>

#include "support/testmain.h"
#include "ui/widgets/BandedScrollBarStyle.h"
#include "ui/widgets/SteadyScrollBars.h"

namespace {

// Threads of Qt's global thread pool alive in this process; they live on for half a minute
// after their last work.
int PooledThreads() {
    int count = 0;
    // Linux keeps one folder here for each thread of the process, with the thread's name in its
    // comm file.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // The kernel cuts thread names to 15 characters, which this one just fits. The file ends
        // in a newline, hence startsWith. A thread that ended after the listing fails to open and
        // is not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) {
            ++count;
        }
    }
    return count;
}

// A bar in a window a little larger than itself, so that its edges are painted as inside a
// window, not at the edges of an image.
std::unique_ptr<QWidget> Bar(Qt::Orientation orientation, QSize size, int maximum, int value,
                             QStyle* style = nullptr) {
    // The caller gets the window, which owns the bar, so a grab shows the bar with a margin of 10
    // pixels on every side.
    auto window = std::make_unique<QWidget>();
    window->resize(size + QSize(20, 20));
    auto* bar = new QScrollBar(orientation, window.get());
    if (style) {
        // setStyle does not take ownership, so the style must outlive the returned window.
        bar->setStyle(style);
    }
    bar->setGeometry(QRect(QPoint(10, 10), size));
    // The range comes before the value, which is clamped to it: under the default maximum of 99, a
    // value of 5000 would be lost.
    bar->setRange(0, maximum);
    bar->setPageStep(10);
    bar->setValue(value);
    return window;
}

// A view set up as the main window's, with steady bars or Qt's own.
std::unique_ptr<QPlainTextEdit> View(bool steady) {
    auto view = std::make_unique<QPlainTextEdit>();
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (steady) {
        MakeScrollBarsSteady(view.get());
    }
    view->resize(500, 700);
    view->show();
    return view;
}

// Appends count lines of width characters at the end, as a tick does.
void AppendLines(QPlainTextEdit* view, int count, int width) {
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    // Groups the insertions, so the view sees one change to the document instead of one for each
    // line.
    cursor.beginEditBlock();
    for (int i = 0; i < count; ++i) {
        cursor.insertText(QString(width, QLatin1Char('x')) + QLatin1Char('\n'));
    }
    cursor.endEditBlock();
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    // Moving the view's caret to the end scrolls there. As each line ends in a newline, the caret
    // lands at column 0 of an empty last line, so the view does not scroll sideways.
    view->setTextCursor(end);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int m_nPaints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_nPaints += event->type() == QEvent::Paint ? 1 : 0;
        // False passes the event on, so the widget still paints.
        return false;
    }
};

}  // namespace

class TestViewBars : public QObject {
    Q_OBJECT

  private slots:
    // First, while no pooled thread has been started in this process.
    void tallBarWakesNoPooledThread();
    void bandedBarPaintsAsTheApplicationStyle_data();
    void bandedBarPaintsAsTheApplicationStyle();
    void viewPaintsAsWithQtsBars_data();
    void viewPaintsAsWithQtsBars();
    void barsShowAndHideAsNeeded();
    void appendRepaintsOnlyTheBarThatChanged();
};

void TestViewBars::tallBarWakesNoPooledThread() {
    const auto view = View(true);
    AppendLines(view.get(), 300, 40);
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->isVisible());
    // The bar must span several bands, or painting it would prove little.
    QVERIFY(bar->height() > 5 * BandedScrollBarStyle::kBandRows);
    QCOMPARE(PooledThreads(), 0);
    for (int i = 0; i < 3; ++i) {
        AppendLines(view.get(), 11, 40);
        // Grabbing paints the bar at once, without waiting for the event loop.
        bar->grab();
    }
    QCOMPARE(PooledThreads(), 0);
    // Control: the same bar in the application's own style does hand work to the pool.
    QScrollBar plain(Qt::Vertical);
    plain.resize(bar->size());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setValue(bar->value());
    // Without this the zeros above could just mean that the bar is too small for the pool to be
    // used. It has to come last, as the threads it starts stay alive and would be counted.
    plain.grab();
    QVERIFY(PooledThreads() > 0);
}

void TestViewBars::bandedBarPaintsAsTheApplicationStyle_data() {
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    QTest::newRow("tall, at the end") << Qt::Vertical << QSize(16, 700) << 5000 << 5000;
    QTest::newRow("tall, at the start") << Qt::Vertical << QSize(16, 700) << 5000 << 0;
    // The page step of 10 exceeds the range of 3, so the handle takes up most of the groove.
    QTest::newRow("tall, short range") << Qt::Vertical << QSize(16, 457) << 3 << 2;
    // With the next row, tries both sides of the edge between one band and two; here the second
    // band is a single row.
    QTest::newRow("a band and a row") << Qt::Vertical << QSize(16, 49) << 100 << 50;
    QTest::newRow("one band") << Qt::Vertical << QSize(16, 48) << 100 << 50;
    QTest::newRow("wide") << Qt::Horizontal << QSize(911, 16) << 1200 << 333;
}

void TestViewBars::bandedBarPaintsAsTheApplicationStyle() {
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, maximum);
    QFETCH(int, value);
    // Declared ahead of the windows that use it and so destroyed after them.
    BandedScrollBarStyle style(nullptr);
    const QImage expected = Bar(orientation, size, maximum, value)->grab().toImage();
    const QImage painted = Bar(orientation, size, maximum, value, &style)->grab().toImage();
    // A wrong size is reported with its numbers, whereas the image comparison can only say that
    // something differs.
    QCOMPARE(painted.size(), expected.size());
    QVERIFY(painted == expected);
}

void TestViewBars::viewPaintsAsWithQtsBars_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");

    // Appends nothing, so both views are compared with neither text nor any need for bars.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("a few short lines") << 5 << 10;
    QTest::newRow("more lines than fit") << 400 << 10;
    QTest::newRow("lines wider than the view") << 5 << 300;
    QTest::newRow("both") << 400 << 300;
}

void TestViewBars::viewPaintsAsWithQtsBars() {
    QFETCH(int, lines);
    QFETCH(int, width);
    const auto plain = View(false);
    const auto steady = View(true);
    for (QPlainTextEdit* view : {plain.get(), steady.get()}) {
        AppendLines(view, lines, width);
    }
    QCoreApplication::processEvents();
    // Visibility is compared first, so that a missing bar is named as such and not just as a
    // difference in the images.
    QCOMPARE(steady->verticalScrollBar()->isVisible(), plain->verticalScrollBar()->isVisible());
    QCOMPARE(steady->horizontalScrollBar()->isVisible(), plain->horizontalScrollBar()->isVisible());
    QVERIFY(steady->grab().toImage() == plain->grab().toImage());
}

void TestViewBars::barsShowAndHideAsNeeded() {
    const auto view = View(true);
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    QCoreApplication::processEvents();
    QVERIFY(!vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    AppendLines(view.get(), 200, 10);
    QTRY_VERIFY(vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    // A single wide line is enough to call for the horizontal bar, as it spans the widest line of
    // the document.
    AppendLines(view.get(), 1, 400);
    QTRY_VERIFY(horizontal->isVisible());
    view->clear();
    QTRY_VERIFY(!vertical->isVisible());
    QTRY_VERIFY(!horizontal->isVisible());
}

void TestViewBars::appendRepaintsOnlyTheBarThatChanged() {
    const auto view = View(true);
    // These lines are wider than those added while counting, so the horizontal range is settled
    // here and later ticks cannot change it.
    AppendLines(view.get(), 200, 400);
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
    // Whatever showing the bars left to paint is painted before the counting starts.
    QTest::qWait(100);
    const PaintCounter vertical(view->verticalScrollBar());
    const PaintCounter horizontal(view->horizontalScrollBar());
    for (int tick = 0; tick < 5; ++tick) {
        AppendLines(view.get(), 11, 100);
        // Delivers the paint of this tick before the next one; otherwise the updates of several
        // ticks would merge into one paint.
        QCoreApplication::processEvents();
    }
    // One paint for each tick: the vertical range and value change every time, and that must not
    // cost a second paint.
    QCOMPARE(vertical.m_nPaints, 5);
    QCOMPARE(horizontal.m_nPaints, 0);
}

QUORVEL_TEST_MAIN(TestViewBars)
#include "test_viewbars.moc"
