// Window system speed: a key for a full-screen window that draws through
// its kept DC while handling it (as the reader turns a page), through the
// queue to the composed screen; and the composition alone. "allocs" counts
// operator new calls per iteration.
#include "platform/user/user.h"

#include "tests/support/count_new.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

using count_new::allocations;

namespace {

HDC kept = nullptr;
int turns = 0;

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        kept = GetDC(window);
    if (message == WM_KEYDOWN) {
        // A band of the page changes, as a scroll would change the text.
        const RECT band{0, 20 * (turns % 10), 227, 20 * (turns % 10) + 20};
        FillRect(kept, &band,
                 static_cast<HBRUSH>(GetStockObject(turns % 2 ? BLACK_BRUSH : WHITE_BRUSH)));
        ++turns;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    platform::ResetWindowSystem();
    WNDCLASSW c{};
    c.lpfnWndProc = Procedure;
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = u"Bench";
    RegisterClassW(&c);
    HWND w = CreateWindowExW(0, u"Bench", u"Bench", WS_VISIBLE | WS_VSCROLL, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    MoveWindow(w, 0, 0, 240, 320, FALSE);
    return w;
}

void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void KeyToComposedScreen(benchmark::State& state) {
    MakeWindow();
    Drain();
    allocations = 0;
    for (auto _ : state) {
        platform::InputKey(VK_NEXT, true, 0);
        platform::InputKey(VK_NEXT, false, 0);
        Drain();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(KeyToComposedScreen);

void ComposeAfterAChange(benchmark::State& state) {
    MakeWindow();
    Drain();
    allocations = 0;
    for (auto _ : state) {
        const RECT spot{0, 0, 1, 1};
        FillRect(kept, &spot,
                 static_cast<HBRUSH>(GetStockObject(turns++ % 2 ? BLACK_BRUSH : WHITE_BRUSH)));
        benchmark::DoNotOptimize(platform::ComposeScreen());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ComposeAfterAChange);

} // namespace
