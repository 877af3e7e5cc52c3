// Finding in the log view: a search for a word that occurs nowhere in a full view of
// 100 000 display lines, towards older lines from the end, so that it reads every line once
// and wraps (Enter in the find bar). Lines of about 100 characters as a program logs them,
// number runs included: Latin text, which the view keeps as one byte a character, and
// Japanese text, which it keeps as UTF-16. Goal: 30 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "support/benchsession.h"
#include "ui/CQuorvelDlg.h"
#include "ui/widgets/LogView.h"
#include "ui/widgets/TextMatcher.h"

namespace {

constexpr int kLineCount = 100000;

void BM_FindAbsentWord(benchmark::State& state) {
    const bool japanese = state.range(0) != 0;
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    LogView* view = dlg->m_pLogView;
    const QString text =
        japanese
            ? QStringLiteral(
                  "2026-12-20 15:21:00.123 情報 ワーカー3 要求を処理しました: 所要時間 12 ミリ秒, "
                  "状態 200, 経路 /api/v1/items, 利用者 山田")
            : QStringLiteral(
                  "2026-12-20 15:21:00.123 INFO  worker-3 request handled in 12 ms, "
                  "status=200 path=/api/v1/items user=alice");
    const LogRunStyle numberStyle{QColor(Qt::gray), QColor(Qt::white), 10};
    const LogRunStyle textStyle{QColor(Qt::black), QColor(Qt::white), 10};
    view->BeginBatch();
    for (int i = 1; i <= kLineCount; ++i) {
        view->Append(QStringLiteral("[%1] ").arg(i, 5, 10, QLatin1Char('0')), numberStyle);
        view->Append(text + u'\n', textStyle);
    }
    view->EndBatch();

    const TextMatcher matcher(QStringLiteral("zebra"));
    const qsizetype last = view->LineCount() - 1;
    const TextMatcher::Position end{last, view->LineText(last).size()};
    for (auto _ : state) {
        auto match = matcher.FindNext(
            view->LineCount(), [view](qsizetype line) { return view->LineText(line); }, end, end,
            TextMatcher::Direction::Older);
        benchmark::DoNotOptimize(match);
    }
    state.counters["lines"] = double(view->LineCount());
}
BENCHMARK(BM_FindAbsentWord)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
