// Converting runs of the book's content code to display characters, as the
// platform measuring and drawing do for every run: through the shared
// conversion buffer, in Unicode mode, in the 8-bit mode and with Reverse.
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Pointed words in display order: each point code before its letter,
// with pair, presentation-form and holam codes among them, and spaces.
const std::vector<BYTE>& Article() {
    static const std::vector<BYTE> text = [] {
        const BYTE words[][8] = {
            {29, 65, 109, 31, 102, 110, 0}, {16, 97, 21, 111, 0},      {27, 75, 28, 98, 0},
            {90, 118, 25, 106, 0},          {17, 111, 27, 109, 27, 0}, {20, 105, 44, 26, 98, 0},
        };
        std::vector<BYTE> codes;
        for (int i = 0; codes.size() < 65000; ++i) {
            for (const BYTE* w = words[(i * 7) % 6]; *w != 0; ++w) {
                codes.push_back(*w);
            }
            codes.push_back(' ');
        }
        codes.push_back(0);
        return codes;
    }();
    return text;
}

void ConvertRuns(benchmark::State& state, int asciiBase, DWORD flags) {
    appState = AppState{};
    const DisplayMode mode = {asciiBase, (flags & FlagReverse) != 0};
    const std::vector<BYTE>& text = Article();
    constexpr std::size_t run = 30;
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + run >= text.size()) {
            at = 0;
        }
        int extra = 0;
        WCHAR* units = ConvertToDisplay(text.data() + at, &appState.conversion, run, &extra, mode);
        benchmark::DoNotOptimize(units);
        at += run;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run));
    LocalFree(appState.conversion.units);
    appState.conversion = ConversionBuffer{};
}

void BM_ConvertUnicode(benchmark::State& state) {
    ConvertRuns(state, UnicodeAsciiBase, 0);
}
void BM_ConvertCodePage(benchmark::State& state) {
    ConvertRuns(state, CodePageAsciiBase, 0);
}
void BM_ConvertReversed(benchmark::State& state) {
    ConvertRuns(state, UnicodeAsciiBase, FlagReverse);
}

BENCHMARK(BM_ConvertUnicode);
BENCHMARK(BM_ConvertCodePage);
BENCHMARK(BM_ConvertReversed);

} // namespace
