// How far the window's view is behind a log a writer thread appends to at 1 000, 10 000 and
// 100 000 lines of 100 bytes a second: for every line, the time from its write to the first
// turn of the event loop that finds it in the view (p50, p99, max); the longest turn of the
// window's event loop meanwhile (the stall a key would wait); and the time the view takes to
// show a tail of 10 000 lines once following starts. The window and its follower's thread are
// the program's own, in this process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "support/tailfixture.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The number of the view's last whole line, 0 before any.
qint64 LastShownNumber(const LogView* view) {
    // The last line is the one still open after the final line feed, so the search starts at the
    // line before it and tries two at most.
    for (qsizetype line = view->LineCount() - 2; line >= 0 && line >= view->LineCount() - 3;
         --line) {
        const QString text = view->LineText(line);
        // For "[42] ..." the closing bracket is at index 3, so mid(1, 2) yields 42.
        if (text.startsWith(u'[')) return text.mid(1, text.indexOf(u']') - 1).toLongLong();
    }
    return 0;
}

// The log is opened last, so that following starts with the tail length already set. Returns
// without waiting for the tail to be found; the callers do that with WaitForTail.
std::unique_ptr<CQuorvelDlg> FollowingWindow(const QString& path, std::uint32_t tailLines) {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(640, 480);
    dlg->show();
    SETTINGS_DATA setting = BenchStore();
    setting.nFontSize = 10;
    setting.bFilter = 0;
    setting.nTailLines = tailLines;
    TakeSettings(*dlg, BenchStore(), setting);
    dlg->OpenLogAt(QFile::encodeName(path).toStdString());
    return dlg;
}

void BM_Lag(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    constexpr int kSeconds = 10;
    const int lineCount = rate * kSeconds;
    const QString path = BenchFilePath("pace.log");
    // The log is emptied before the window opens it, so that the bracketed numbers in the view
    // match the writer's i, on which the lag lookup relies.
    QFile(path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::unique_ptr<CQuorvelDlg> dlg = FollowingWindow(path, 0);
    if (!WaitForTail(dlg.get())) {
        state.SkipWithError("the tail was not found");
        return;
    }
    // Sized before the writer starts, so that no reallocation moves a slot while the other thread
    // reads it; slot 0 stays unused because lines count from 1.
    std::vector<Clock::time_point> written(static_cast<std::size_t>(lineCount) + 1);
    std::atomic<int> writtenCount{0};
    for (auto _ : state) {
        std::thread writer([&] {
            std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "a");
            const Clock::time_point start = Clock::now();
            char line[128];
            for (int i = 1; i <= lineCount; ++i) {
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(std::int64_t{1000000} * i / rate));
                std::snprintf(line, sizeof line, "%09d %089d\n", i, 0);
                std::fputs(line, file);
                std::fflush(file);
                written[static_cast<std::size_t>(i)] = Clock::now();
                // The release store publishes the time just put in slot i; the acquire load in the
                // window's loop pairs with it.
                writtenCount.store(i, std::memory_order_release);
            }
            std::fclose(file);
        });
        std::vector<double> lags;
        lags.reserve(written.size());
        double longestTurn = 0;
        qint64 seen = 0;
        Clock::time_point turn = Clock::now();
        const Clock::time_point deadline = turn + std::chrono::seconds(kSeconds + 5);
        while (seen < lineCount && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const Clock::time_point now = Clock::now();
            longestTurn = std::max(longestTurn, Ms(now - turn));
            turn = now;
            // A flushed line can reach the view before its time is recorded, so only numbers the
            // writer has published are looked up; the others wait for a later turn.
            const qint64 last = std::min<qint64>(LastShownNumber(dlg->m_pLogView),
                                                 writtenCount.load(std::memory_order_acquire));
            for (qint64 number = seen + 1; number <= last; ++number) {
                lags.push_back(Ms(now - written[static_cast<std::size_t>(number)]));
            }
            // Keeps lines from being counted twice when the view yields a smaller number than
            // before, such as 0.
            seen = std::max(seen, last);
        }
        // The writer uses locals of this function and may still be running after the deadline, so
        // it must end before they go.
        writer.join();
        std::sort(lags.begin(), lags.end());
        const auto at = [&lags](double share) {
            // With 10000 lags, p99 is index 9899 (0.99 * 9999, cut down); -1 stands for no line
            // seen.
            return lags.empty() ? -1.0 : lags[static_cast<std::size_t>(share * (lags.size() - 1))];
        };
        state.counters["lines_seen"] = double(seen);
        state.counters["lag_p50_ms"] = at(0.5);
        state.counters["lag_p99_ms"] = at(0.99);
        state.counters["lag_max_ms"] = at(1.0);
        state.counters["turn_max_ms"] = longestTurn;
    }
}
BENCHMARK(BM_Lag)
    ->ArgName("lines_per_s")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Tail10000(benchmark::State& state) {
    const QString path = BenchFilePath("tail.log");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 1; i <= 20000; ++i) {
            file.write(QByteArray::number(i).rightJustified(9, '0') + ' ' + QByteArray(89, '0') +
                       '\n');
        }
    }
    for (auto _ : state) {
        std::unique_ptr<CQuorvelDlg> dlg = FollowingWindow(path, 10000);
        if (!WaitForTail(dlg.get())) {
            state.SkipWithError("the tail was not found");
            return;
        }
        const Clock::time_point found = Clock::now();
        // The bracketed numbers count lines of the whole file, so the last is 20000 although the
        // tail asked for is 10000 lines.
        while (LastShownNumber(dlg->m_pLogView) < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.counters["shown_after_found_ms"] = Ms(Clock::now() - found);
    }
}
BENCHMARK(BM_Tail10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
