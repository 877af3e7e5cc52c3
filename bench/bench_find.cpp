// Finding in the log view: a search for a word that occurs nowhere in a full view of
// 100 000 display lines, towards older lines from the end, so that it reads every line once
// and wraps (Enter in the find bar). Lines of about 100 characters as a program logs them,
// number runs included: Latin text, which the view keeps as one byte a character, and
// Japanese text, which it keeps as UTF-16. Goal: 30 ms.
// And a search for a text of 10 000 characters that the lines repeat the tail of (every
// character but its first), so that a search that only skips by the character under the
// text's end compares nearly the whole text at every character: over 100 000 lines of 160
// characters and over 800 of 20 000, both at the view's bound of characters. Goal: 60 ms.
// And the find bar's count of the lines that hold a word, over the 100 000 lines: a word in
// every line, in every hundredth and in none. Goal: 30 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "logview/LogView.h"
#include "logview/MatchIndex.h"
#include "logview/TextMatcher.h"
#include "support/benchsession.h"
#include "ui/CQuorvelDlg.h"

namespace {

constexpr int kLineCount = 100000;

// Times Enter in the find bar: the search for matcher's text towards older lines from the end.
void FindFromTheEnd(benchmark::State& state, const LogView& view, const TextMatcher& matcher) {
    const qsizetype last = view.LineCount() - 1;
    const TextMatcher::Position end{last, view.LineText(last).size()};
    for (auto _ : state) {
        auto match = matcher.FindNext(
            view.LineCount(), [&view](qsizetype line) { return view.LineText(line); }, end, end,
            TextMatcher::Direction::Older);
        benchmark::DoNotOptimize(match);
    }
    state.counters["lines"] = double(view.LineCount());
}

// A full view of lines of about 100 characters as a program logs them, number runs included:
// Latin text, which the view keeps as one byte a character, or Japanese text, which it keeps
// as UTF-16. Every hundredth line says "rare".
void FillView(LogView* view, bool japanese) {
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
        view->Append(text + (i % 100 == 0 ? QStringLiteral(" rare\n") : QStringLiteral("\n")),
                     textStyle);
    }
    view->EndBatch();
}

void BM_FindAbsentWord(benchmark::State& state) {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    FillView(dlg->m_pLogView, state.range(0) != 0);
    FindFromTheEnd(state, *dlg->m_pLogView, TextMatcher(QStringLiteral("zebra")));
}

void BM_CountLines(benchmark::State& state) {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    FillView(dlg->m_pLogView, state.range(0) != 0);
    const TextMatcher matcher(state.range(1) == 0   ? QStringLiteral("zebra")
                              : state.range(1) == 1 ? QStringLiteral("rare")
                                                    : QStringLiteral("2026"));
    MatchIndex index(dlg->m_pLogView->Model());
    for (auto _ : state) {
        index.Reset(matcher);
        index.CountOn(QDeadlineTimer(QDeadlineTimer::Forever));
        benchmark::DoNotOptimize(index.Count());
    }
    state.counters["matched"] = double(index.Count());
}
BENCHMARK(BM_CountLines)
    ->ArgNames({"japanese", "lines"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsentWord)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindLongText(benchmark::State& state) {
    const auto lineLength = static_cast<qsizetype>(state.range(0));
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    LogView* view = dlg->m_pLogView;
    const LogRunStyle textStyle{QColor(Qt::black), QColor(Qt::white), 10};
    const QString line = QString(lineLength - 1, u'a') + u'\n';
    view->BeginBatch();
    while (view->Model().CharacterCount() + line.size() < LogModel::kMaxCharacters &&
           view->LineCount() < LogModel::kMaxLines) {
        view->Append(line, textStyle);
    }
    view->EndBatch();

    FindFromTheEnd(state, *view, TextMatcher(u'b' + QString(9999, u'a')));
}
BENCHMARK(BM_FindLongText)
    ->ArgName("lineLength")
    ->Arg(160)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
