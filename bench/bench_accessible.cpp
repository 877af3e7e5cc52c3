// What a screen reader asks of a full log view of 100 000 lines through its accessibility
// text interface: each call at the start, the middle and the end of the text; and of one
// line as long as the view shows.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <memory>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "support/fullwindow.h"
#include "ui/CQuorvelDlg.h"

namespace {

enum Place { kStart, kMiddle, kEnd };
enum Ask { kAt, kBefore, kAfter };

QAccessibleTextInterface* Text(const std::unique_ptr<CQuorvelDlg>& dlg) {
    return QAccessible::queryAccessibleInterface(dlg->m_pLogView)->textInterface();
}

int OffsetAt(QAccessibleTextInterface* text, int place) {
    const int count = text->characterCount();
    return place == kStart ? 0 : place == kMiddle ? count / 2 : count;
}

// Arguments: the boundary type, the place, and at, before or after.
void BM_TextAtOffset(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    const auto type = static_cast<QAccessible::TextBoundaryType>(state.range(0));
    const int offset = OffsetAt(text, static_cast<int>(state.range(1)));
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        switch (state.range(2)) {
            case kAt:
                benchmark::DoNotOptimize(text->textAtOffset(offset, type, &start, &end));
                break;
            case kBefore:
                benchmark::DoNotOptimize(text->textBeforeOffset(offset, type, &start, &end));
                break;
            default:
                benchmark::DoNotOptimize(text->textAfterOffset(offset, type, &start, &end));
                break;
        }
    }
    state.counters["chars"] = end - start;
}
BENCHMARK(BM_TextAtOffset)
    ->ArgNames({"type", "place", "ask"})
    ->ArgsProduct({{QAccessible::CharBoundary, QAccessible::WordBoundary,
                    QAccessible::SentenceBoundary, QAccessible::LineBoundary},
                   {kStart, kMiddle, kEnd},
                   {kAt, kBefore, kAfter}})
    ->Unit(benchmark::kMicrosecond);

// The whole text, as textAtOffset without a boundary returns it: some 9 million characters.
void BM_WholeText(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->textAtOffset(0, QAccessible::NoBoundary, &start, &end));
    }
    state.counters["chars"] = end - start;
}
BENCHMARK(BM_WholeText)->Unit(benchmark::kMillisecond);

// The whole text at the view's bound of characters: 100 000 lines of 167 characters.
void BM_WholeTextAtTheBound(benchmark::State& state) {
    LogView view;
    const QString line = QStringLiteral("[00001] %1\n").arg(QString(158, u'x'));
    view.BeginBatch();
    for (int i = 0; i < LogModel::kMaxLines; ++i) {
        view.Append(line, LogRunStyle());
    }
    view.EndBatch();
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->text(0, text->characterCount()));
    }
    state.counters["chars"] = text->characterCount();
}
BENCHMARK(BM_WholeTextAtTheBound)->Unit(benchmark::kMillisecond);

// One line's text through text(start, end), at the place.
void BM_TextOfALine(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    const int offset = OffsetAt(text, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->text(offset - 100, offset));
    }
}
BENCHMARK(BM_TextOfALine)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);

void BM_Attributes(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    const int offset = OffsetAt(text, static_cast<int>(state.range(0)));
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->attributes(offset, &start, &end));
    }
}
BENCHMARK(BM_Attributes)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);

// At the end, where the view shows the text, and at the start, out of sight.
void BM_CharacterRect(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    const int offset = OffsetAt(text, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->characterRect(offset - 1));
    }
}
BENCHMARK(BM_CharacterRect)->Arg(kStart + 1)->Arg(kEnd)->Unit(benchmark::kMicrosecond);

// A point in the middle of the view, and one far below it.
void BM_OffsetAtPoint(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    QWidget* viewport = dlg->m_pLogView->viewport();
    const QPoint point = viewport->mapToGlobal(state.range(0) == 0 ? viewport->rect().center()
                                                                   : QPoint(10, 1 << 20));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->offsetAtPoint(point));
    }
}
BENCHMARK(BM_OffsetAtPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Caret, count and a selection in the middle, set and read back.
void BM_CaretAndSelection(benchmark::State& state) {
    const std::unique_ptr<CQuorvelDlg> dlg = FullWindow();
    QAccessibleTextInterface* text = Text(dlg);
    const int middle = OffsetAt(text, kMiddle);
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        text->setSelection(0, middle, middle + 20);
        text->selection(0, &start, &end);
        benchmark::DoNotOptimize(text->cursorPosition());
        benchmark::DoNotOptimize(text->characterCount());
        text->setCursorPosition(middle);
    }
}
BENCHMARK(BM_CaretAndSelection)->Unit(benchmark::kMicrosecond);

// The word and the character in the middle of one line of 64 Ki characters, the longest
// the view shows: the calls read the whole line.
void BM_LongLine(benchmark::State& state) {
    LogView view;
    view.resize(800, 600);
    view.Append(QStringLiteral("word 東京 ").repeated(8192), LogRunStyle());
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const auto type = static_cast<QAccessible::TextBoundaryType>(state.range(0));
    const int middle = text->characterCount() / 2;
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->textAtOffset(middle, type, &start, &end));
    }
    state.counters["line_chars"] = text->characterCount();
}
BENCHMARK(BM_LongLine)
    ->Arg(QAccessible::CharBoundary)
    ->Arg(QAccessible::WordBoundary)
    ->Arg(QAccessible::LineBoundary)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
