// The follower over very long lines: one 50 MB line and a screenful of 100 kB lines in a
// shown window, and 400 lines of 100 kB (more than the view's character limit) in a hidden
// one. For each, the longest and the mean tick, the longest pass of the event loop after a
// tick (the repaint it causes), how many ticks it takes to get past the lines, and the memory
// the program holds before and after.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <memory>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "support/tailfixture.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_LongLines(benchmark::State& state) {
    const auto lineCount = static_cast<int>(state.range(0));
    const auto lineBytes = static_cast<qsizetype>(state.range(1));
    const bool shown = state.range(2) != 0;
    const QString path = BenchFilePath("long.log");
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);

    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(640, 480);
    if (shown) {
        dlg->show();
    }
    SETTINGS_DATA setting = BenchStore();
    setting.nFontSize = 10;
    setting.bFilter = 0;
    TakeSettings(*dlg, BenchStore(), setting);
    // The reader's ticks are driven here, on the window's thread.
    const std::unique_ptr<LogReader> reader = ReaderAtTail(path, setting, 100);
    if (!reader) {
        state.SkipWithError("the log cannot be read");
        return;
    }
    QCoreApplication::processEvents();
    const long before = ResidentBytes();
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append);
        const QByteArray line = QByteArray(lineBytes, 'x') + "\n";
        for (int i = 0; i < lineCount; ++i) {
            file.write(line);
        }
        file.write("after\n");
    }

    using Clock = std::chrono::steady_clock;
    double longestTick = 0;
    double totalTicks = 0;
    double longestLoop = 0;
    int ticks = 0;
    for (auto _ : state) {
        const LogView* view = dlg->m_pLogView;
        while (view->LineCount() < 2 ||
               !view->LineText(view->LineCount() - 2).endsWith(QStringLiteral("after"))) {
            const Clock::time_point start = Clock::now();
            dlg->TakeBatch(reader->Tick());
            const Clock::time_point ticked = Clock::now();
            QCoreApplication::processEvents();
            const Clock::time_point looped = Clock::now();
            longestTick = std::max(longestTick, Milliseconds(ticked - start));
            totalTicks += Milliseconds(ticked - start);
            longestLoop = std::max(longestLoop, Milliseconds(looped - ticked));
            ++ticks;
        }
    }
    state.counters["ticks"] = ticks;
    state.counters["tick_max_ms"] = longestTick;
    state.counters["tick_mean_ms"] = totalTicks / ticks;
    state.counters["repaint_max_ms"] = longestLoop;
    state.counters["rss_before_MiB"] = double(before) / (1 << 20);
    state.counters["rss_after_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.counters["view_chars"] = double(dlg->m_pLogView->Model().CharacterCount());
}
BENCHMARK(BM_LongLines)
    ->ArgNames({"lines", "bytes", "shown"})
    ->Args({1, 50'000'000, 1})
    ->Args({30, 100'000, 1})
    ->Args({400, 100'000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
