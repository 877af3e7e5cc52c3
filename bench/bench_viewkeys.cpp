// The keyboard on a full log view of 100 000 lines: one PgUp step with its paint, and select
// all then copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>
#include <string>
#include <utility>

#include "support/benchsession.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/LogView.h"

namespace {

// A shown window whose view holds 100 000 lines of some 100 bytes, at its end.
std::unique_ptr<CQuorvelDlg> FullWindow() {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(800, 600);
    dlg->show();
    const TEXTSTYLE style{10, CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR, 0, 0x00FFFFFF};
    {
        const AppendBatch batch(*dlg);
        for (int i = 1; i < LogModel::kMaxLines; ++i) {
            // Built piece by piece: g++ 12 at -O3 warns falsely on "[" + std::to_string(i).
            std::string line = "[";
            line += std::to_string(i);
            line += "] 2026-12-20 05:38:00.000 INFO  [worker-3] request ";
            line += std::to_string(i);
            line += " handled in 12 ms status=200\n";
            dlg->AppendText(std::move(line), style);
        }
    }
    QCoreApplication::processEvents();
    dlg->m_pLogView->setFocus();
    return dlg;
}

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
        view->viewport()->repaint();
    }
    state.counters["view_lines"] = double(view->LineCount());
}
BENCHMARK(BM_PageUp)->Unit(benchmark::kMillisecond);

void BM_SelectAllCopy(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    LogView* view = dlg->m_pLogView;
    for (auto _ : state) {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    state.counters["copied_MiB"] = double(QApplication::clipboard()->text().size()) * 2 / (1 << 20);
}
BENCHMARK(BM_SelectAllCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
