// The follower's tick: 11 lines read, styled and appended to the view, into an empty view, a
// view of some 10 000 lines and one at its 100 000-line limit; a tick of 11 lines of 9000
// bytes with its painting; an idle tick at the end of the file; and the memory the program
// holds after a million lines were shown.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "support/benchsession.h"
#include "support/tailfixture.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/LogView.h"

namespace {

constexpr int kLinesPerTick = 11;
constexpr int kViewLineLimit = 100000;
constexpr int kFileLines = 11 * 10000;
constexpr int kLongLineBytes = 9000;
constexpr int kLongFileLines = 11 * 200;

std::string LogLine(int number) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "2026-12-20 05:38:%02d.%03d INFO  [worker-%d] request %d handled in %d ms "
                  "status=200\n",
                  number % 60, number % 1000, number % 8, number, number % 97);
    return line;
}

// A line of 9000 bytes, line feed included, each a little different.
std::string LongLogLine(int number) {
    std::string line = LogLine(number);
    line.pop_back();
    while (line.size() + 1 < kLongLineBytes) {
        line += " key" + std::to_string(line.size()) + "=value";
    }
    line.resize(kLongLineBytes - 1);
    return line + '\n';
}

// Writes lines 1 to count, made by makeLine, into a log of the temporary folder.
QString WriteLog(const char* name, int count, std::string (*makeLine)(int)) {
    const QString log = BenchFilePath(name);
    QFile file(log);
    file.open(QIODevice::WriteOnly);
    for (int i = 1; i <= count; ++i) {
        file.write(makeLine(i).c_str());
    }
    return log;
}

// The logs the ticks read: written once, then read again from their start whenever a tick has
// reached the end.
const QString& LogPath() {
    static const QString path = WriteLog("bench.log", kFileLines, LogLine);
    return path;
}

const QString& LongLogPath() {
    static const QString path = WriteLog("long.log", kLongFileLines, LongLogLine);
    return path;
}

// The main window as the program shows it, following the benchmark log from its last
// tailLines lines, with the first tick after the tail was found done and the timer stopped;
// null, the case skipped, when the tail is not found.
std::unique_ptr<CQuorvelDlg> MakeWindow(benchmark::State& state, bool filter,
                                        std::uint32_t tailLines, const QString& log = LogPath()) {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(640, 480);
    dlg->show();
    SETTINGS_DATA& setting = dlg->m_setting;
    setting.crBack = 0x00FFFFFF;
    setting.crText = 0x00000000;
    setting.crLineNo = 0x00808080;
    setting.crKeyword = 0x000000FF;
    setting.nFontSize = 10;
    setting.nTailLines = tailLines;
    setting.bFilter = filter ? 1 : 0;
    std::memset(setting.szKeyword, 0, sizeof setting.szKeyword);
    // Nine keywords that never occur and one in every line: each line is searched for all ten
    // and shown with its keyword highlighted.
    const char* keywords[] = {"FATAL",   "panic",    "segfault", "refused",   "denied",
                              "corrupt", "overflow", "deadlock", "timed out", "status="};
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        std::strcpy(setting.szKeyword[slot], keywords[slot]);
    }
    dlg->m_strLogPath = QFile::encodeName(log).toStdString();
    dlg->OpenLog();
    // Until the tail is found a tick would read the log from its start.
    if (!WaitForTail(dlg.get())) {
        state.SkipWithError("the tail of the log was not found");
        return nullptr;
    }
    dlg->StopTimer();  // ticks are driven by the benchmark
    return dlg;
}

// Appends count lines as ticks do, 11 in one batch, and runs the event loop now and then as
// the program does between ticks, which frees what the view has queued.
void AppendLines(CQuorvelDlg& dlg, int count) {
    for (int tick = 0; count > 0; ++tick, count -= kLinesPerTick) {
        const AppendBatch batch(dlg);
        for (int i = 0; i < std::min(count, kLinesPerTick); ++i) {
            dlg.m_follower.m_strLine = LogLine(dlg.m_follower.m_nLineNo);
            dlg.AppendLine();
            ++dlg.m_follower.m_nLineNo;
        }
        if (tick % 10 == 0) {
            QCoreApplication::processEvents();
        }
    }
}

void BM_Tick(benchmark::State& state) {
    const bool filter = state.range(0) != 0;
    const int viewLines = static_cast<int>(state.range(1));
    std::unique_ptr<CQuorvelDlg> dlg = MakeWindow(state, filter, kFileLines);
    if (!dlg) {
        return;
    }
    AppendLines(*dlg, viewLines);
    QCoreApplication::processEvents();
    int ticksLeft = kFileLines / kLinesPerTick - 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (viewLines == 0) {
            dlg->ClearView();
        }
        if (ticksLeft-- == 0) {
            dlg->m_follower.m_pLogFile->Rewind();
            ticksLeft = kFileLines / kLinesPerTick - 1;
        }
        state.ResumeTiming();
        dlg->OnTimer();
        state.PauseTiming();
        QCoreApplication::processEvents();  // the repaint a tick causes, not timed
        state.ResumeTiming();
    }
    state.counters["view_lines"] = dlg->m_pLogView->LineCount();
    state.SetItemsProcessed(state.iterations() * kLinesPerTick);
}
BENCHMARK(BM_Tick)
    ->ArgNames({"filter", "view_lines"})
    ->ArgsProduct({{0, 1}, {0, 10000, kViewLineLimit}})
    ->Unit(benchmark::kMicrosecond);

// A tick of 11 long lines into a view full of them, painting included, as the window shows it.
void BM_LongLineTick(benchmark::State& state) {
    std::unique_ptr<CQuorvelDlg> dlg = MakeWindow(state, false, kLongFileLines, LongLogPath());
    if (!dlg) {
        return;
    }
    for (int tick = 0; tick < 10; ++tick) {
        dlg->OnTimer();
        QCoreApplication::processEvents();
    }
    int ticksLeft = kLongFileLines / kLinesPerTick - 11;
    for (auto _ : state) {
        if (ticksLeft-- == 0) {
            state.PauseTiming();
            dlg->m_follower.m_pLogFile->Rewind();
            ticksLeft = kLongFileLines / kLinesPerTick - 1;
            state.ResumeTiming();
        }
        dlg->OnTimer();
        QCoreApplication::processEvents();
    }
    state.counters["view_lines"] = dlg->m_pLogView->LineCount();
    state.counters["rss_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * kLinesPerTick);
}
BENCHMARK(BM_LongLineTick)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
    std::unique_ptr<CQuorvelDlg> dlg = MakeWindow(state, false, 0);
    if (!dlg) {
        return;
    }
    for (auto _ : state) {
        dlg->OnTimer();
    }
    state.counters["view_lines"] = dlg->m_pLogView->LineCount();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_MillionLines(benchmark::State& state) {
    std::unique_ptr<CQuorvelDlg> dlg = MakeWindow(state, false, 0);
    if (!dlg) {
        return;
    }
    const long before = ResidentBytes();
    for (auto _ : state) {
        AppendLines(*dlg, 1000000);
    }
    state.counters["rss_before_MiB"] = double(before) / (1 << 20);
    state.counters["rss_after_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.counters["view_lines"] = dlg->m_pLogView->LineCount();
}
BENCHMARK(BM_MillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
