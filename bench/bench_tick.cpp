// The follower's tick: 11 lines written, then read, styled and appended to the view, into an
// empty view, a view of some 10 000 lines and one at its 100 000-line limit; a tick of 11 lines
// of 9000 bytes with its painting; an idle tick at the end of the file; and the memory the
// program holds after a million lines were shown. The reader's tick runs here on the window's
// thread, so that one number holds both the follower's work and the window's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "support/tailfixture.h"
#include "tail/LogReader.h"
#include "ui/CQuorvelDlg.h"
#include "ui/SettingsOwner.h"

namespace {

constexpr int kLinesPerTick = 11;
constexpr int kViewLineLimit = 100000;
constexpr int kLongLineBytes = 9000;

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

// A window as the program shows it and a reader of a fresh, empty log whose ticks the
// benchmark drives, appending into the window's view; the window is null, the case skipped,
// when the log cannot be read.
struct Following {
    std::unique_ptr<CQuorvelDlg> dlg;
    std::unique_ptr<LogReader> reader;
    QFile log;
    int lineCount = 0;

    // Appends count lines made by makeLine to the log.
    void Write(int count, std::string (*makeLine)(int)) {
        for (int i = 0; i < count; ++i) {
            log.write(makeLine(++lineCount).c_str());
        }
        log.flush();
    }
    // One tick of the reader into the window.
    void Tick() { dlg->TakeBatch(reader->Tick()); }
};

std::unique_ptr<Following> MakeFollowing(benchmark::State& state, bool filter) {
    auto following = std::make_unique<Following>();
    following->dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    CQuorvelDlg& dlg = *following->dlg;
    dlg.Create();
    dlg.resize(640, 480);
    dlg.show();
    SETTINGS_DATA setting = BenchStore();
    setting.crBack = 0x00FFFFFF;
    setting.crText = 0x00000000;
    setting.crLineNo = 0x00808080;
    setting.crKeyword = 0x000000FF;
    setting.nFontSize = 10;
    setting.bFilter = filter ? 1 : 0;
    std::memset(setting.szKeyword, 0, sizeof setting.szKeyword);
    // Nine keywords that never occur and one in every line: each line is searched for all ten
    // and shown with its keyword highlighted.
    const char* keywords[] = {"FATAL",   "panic",    "segfault", "refused",   "denied",
                              "corrupt", "overflow", "deadlock", "timed out", "status="};
    for (int slot = 0; slot < kKeywordSlots; ++slot) {
        std::strcpy(setting.szKeyword[slot], keywords[slot]);
    }
    TakeSettings(dlg, BenchStore(), setting);
    const QString path = BenchFilePath("bench.log");
    following->log.setFileName(path);
    following->log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    following->reader = ReaderAtTail(path, setting, 0);
    if (!following->reader) {
        state.SkipWithError("the log cannot be read");
        return nullptr;
    }
    return following;
}

// Shows count lines as ticks of 11 lines, and runs the event loop now and then as the
// program does between ticks, which frees what the view has queued.
void AppendLines(Following& following, int count) {
    for (int tick = 0; count > 0; ++tick, count -= kLinesPerTick) {
        following.Write(std::min(count, kLinesPerTick), LogLine);
        following.Tick();
        if (tick % 10 == 0) {
            QCoreApplication::processEvents();
        }
    }
}

void BM_Tick(benchmark::State& state) {
    const bool filter = state.range(0) != 0;
    const int viewLines = static_cast<int>(state.range(1));
    std::unique_ptr<Following> following = MakeFollowing(state, filter);
    if (!following) {
        return;
    }
    AppendLines(*following, viewLines);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        if (viewLines == 0) {
            following->dlg->ClearView();
        }
        following->Write(kLinesPerTick, LogLine);
        state.ResumeTiming();
        following->Tick();
        state.PauseTiming();
        QCoreApplication::processEvents();  // the repaint a tick causes, not timed
        state.ResumeTiming();
    }
    state.counters["view_lines"] = following->dlg->m_pLogView->LineCount();
    state.SetItemsProcessed(state.iterations() * kLinesPerTick);
}
BENCHMARK(BM_Tick)
    ->ArgNames({"filter", "view_lines"})
    ->ArgsProduct({{0, 1}, {0, 10000, kViewLineLimit}})
    ->Unit(benchmark::kMicrosecond);

// A tick of 11 long lines into a view full of them, painting included, as the window shows it.
void BM_LongLineTick(benchmark::State& state) {
    std::unique_ptr<Following> following = MakeFollowing(state, false);
    if (!following) {
        return;
    }
    for (int tick = 0; tick < 10; ++tick) {
        following->Write(kLinesPerTick, LongLogLine);
        following->Tick();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        following->Write(kLinesPerTick, LongLogLine);
        state.ResumeTiming();
        following->Tick();
        QCoreApplication::processEvents();
    }
    state.counters["view_lines"] = following->dlg->m_pLogView->LineCount();
    state.counters["rss_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * kLinesPerTick);
}
BENCHMARK(BM_LongLineTick)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
    std::unique_ptr<Following> following = MakeFollowing(state, false);
    if (!following) {
        return;
    }
    for (auto _ : state) {
        following->Tick();
    }
    state.counters["view_lines"] = following->dlg->m_pLogView->LineCount();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_MillionLines(benchmark::State& state) {
    std::unique_ptr<Following> following = MakeFollowing(state, false);
    if (!following) {
        return;
    }
    const long before = ResidentBytes();
    for (auto _ : state) {
        AppendLines(*following, 1000000);
    }
    state.counters["rss_before_MiB"] = double(before) / (1 << 20);
    state.counters["rss_after_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.counters["view_lines"] = following->dlg->m_pLogView->LineCount();
}
BENCHMARK(BM_MillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
