// The keyboard on a full log view of 100 000 lines: one PgUp step with its paint, and select
// all then copy; and one paint of the rows in sight, already laid out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "support/fullwindow.h"
#include "ui/CQuorvelDlg.h"

namespace {

// Steps up from the end of the view page by page; at the top the caret goes back to the end with
// the clock stopped, so that each timed step really moves.
void BM_PageUp(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    LogView* view = dlg->m_pLogView;
    for (auto _ : state) {
        if (view->CaretPosition().line == 0) {
            state.PauseTiming();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        QTest::keyClick(view, Qt::Key_PageUp);
        // repaint() paints before it returns, where update() would only queue the paint and leave
        // it out of the measured time.
        view->viewport()->repaint();
    }
    state.counters["view_lines"] = double(view->LineCount());
}
BENCHMARK(BM_PageUp)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    LogView* view = dlg->m_pLogView;
    // An untimed first paint, so that the loop does not measure the layout of the rows.
    view->viewport()->repaint();
    for (auto _ : state) {
        view->viewport()->repaint();
    }
    state.counters["view_lines"] = double(view->LineCount());
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

void BM_SelectAllCopy(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    LogView* view = dlg->m_pLogView;
    for (auto _ : state) {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // Events that the two keys queued are handled within the timed iteration.
        QCoreApplication::processEvents();
    }
    // A QString holds two bytes per UTF-16 unit, so 1 048 576 units count as 2 MiB.
    state.counters["copied_MiB"] = double(QApplication::clipboard()->text().size()) * 2 / (1 << 20);
}
BENCHMARK(BM_SelectAllCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
