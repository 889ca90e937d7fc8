// The text engine's costs: laying out a 65,000-byte pointed-Hebrew article
// at 240 px, the first screen drawn after a layout, a page turn, and the
// conversion and measuring of runs. The view draws in "David CLM" (Culmus),
// so that width tables and drawing go through a real face; conversion does
// not touch a font.
//
// With --once=layout|firstscreen|firstsight|scroll the program sets up, runs
// that one operation once and exits: bench/text_instructions.sh counts its
// instructions under callgrind.
#include "bench/hebrew_text.h"
#include "bench/run_once.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int ViewWidth = 240;
constexpr int ViewHeight = 294; // the text area of a 240 x 320 screen below the menu bar
constexpr std::size_t ArticleBytes = 65000;

struct Bench {
    platform::Surface* surface = nullptr;
    HDC dc = nullptr;
    TextView* view = nullptr;
    bench::Codes article;
};

BYTE* HeapCopy(const bench::Codes& codes) {
    auto* t = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, codes.size()));
    std::memcpy(t, codes.data(), codes.size());
    return t;
}

// zoom: window pixels per logical pixel, in quarters.
Bench Open(const WCHAR* face, int zoom = platform::UnitScale) {
    Bench b;
    b.surface = platform::CreateSurface(ViewWidth, ViewHeight, zoom);
    RECT clip = {0, 0, ViewWidth, ViewHeight};
    b.dc = platform::CreateSurfaceDC(b.surface, 0, 0, &clip);
    FontSpec spec = {};
    for (int i = 0; face[i] != 0 && i < 31; ++i) {
        spec.faceName[i] = face[i];
    }
    spec.asciiBase = UnicodeAsciiBase;
    RECT r = {0, 0, ViewWidth, ViewHeight};
    b.view = CreateTextView(b.dc, &r, &spec, 100);
    b.article = bench::MakeHebrewArticle(ArticleBytes);
    return b;
}

void Close(Bench& b) {
    DestroyTextView(b.view, 1);
    DeleteDC(b.dc);
    platform::DestroySurface(b.surface);
}

const WCHAR* const Culmus = u"David CLM";

void BM_LayoutArticle65000(benchmark::State& state) {
    Bench b = Open(Culmus);
    LayoutArticle(b.view, HeapCopy(b.article), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LayoutArticle(b.view, b.view->text, 0));
    }
    state.counters["lines"] = b.view->lineCount;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ArticleBytes));
    Close(b);
}
BENCHMARK(BM_LayoutArticle65000);

// A screen drawn after a layout, from the article's top (glyphs cached).
void BM_PaintFirstScreen(benchmark::State& state) {
    Bench b = Open(Culmus);
    LayoutArticle(b.view, HeapCopy(b.article), 1);
    for (auto _ : state) {
        b.view->topRow = 0;
        benchmark::DoNotOptimize(PaintTextView(b.view, 1));
    }
    state.counters["rows"] = b.view->rowsDrawn;
    Close(b);
}
BENCHMARK(BM_PaintFirstScreen);

// A page down (rowsDrawn - 1 rows), as the page key does, with the paint.
void BM_PageTurn(benchmark::State& state) {
    Bench b = Open(Culmus);
    LayoutArticle(b.view, HeapCopy(b.article), 1);
    PaintTextView(b.view, 1);
    for (auto _ : state) {
        if (ScrollTextView(b.view, b.view->rowsDrawn - 1, 1, 1) == 1) {
            b.view->topRow = 0;
        }
    }
    Close(b);
}
BENCHMARK(BM_PageTurn);

// One line's worth of codes converted through the shared buffer.
void BM_ConvertRun(benchmark::State& state) {
    Bench b = Open(Culmus);
    const int length = static_cast<int>(state.range(0));
    const BYTE* run = b.article.data() + 1000;
    for (auto _ : state) {
        int extra = 0;
        benchmark::DoNotOptimize(
            ConvertToDisplay(run, &appState.conversion, length, &extra, ViewDisplayMode(b.view)));
    }
    state.SetItemsProcessed(state.iterations() * length);
    Close(b);
}
BENCHMARK(BM_ConvertRun)->Arg(40)->Arg(400);

// A run measured by the platform (left-to-right text and headings).
void BM_MeasureRun(benchmark::State& state) {
    Bench b = Open(Culmus);
    HFONT displaced = SelectStyleFont(b.view, 1);
    const BYTE* run = b.article.data() + 1000;
    for (auto _ : state) {
        int width = ViewWidth;
        int count = 400;
        MeasureRun(b.dc, run, &width, &count, ViewDisplayMode(b.view));
        benchmark::DoNotOptimize(count);
    }
    SelectObject(b.dc, displaced);
    Close(b);
}
BENCHMARK(BM_MeasureRun);

// One operation, for counting instructions under callgrind (run with
// --collect-atstart=no): only the code between the toggles is counted.
// The view's fonts and width tables exist already, as they do once a view
// has laid out its first article; measuring widths never rasterises.
//   layout       LayoutArticle of the article
//   firstscreen  the first paint of a newly laid-out article whose glyphs
//                were drawn before (the same article shown earlier)
//   firstsight   the same paint in a process that has drawn nothing yet:
//                every glyph of the screen is rasterised on the way, so
//                firstsight - firstscreen is the cost of first sight
//   scroll       the text engine's part of a page turn: scroll by a page
//                and repaint, glyphs cached (the whole page turn, key to
//                composed screen, is bench/page_turn.sh)
//   screentext FILE  no count: writes the trace of the first screen's paint
//                to FILE, for the Pango/cairo peer to draw the same text at
//                the same places (bench/peer/pango_first_draw.cpp)
// A whole zoom may follow the operation (--once=firstsight 2): the view
// then draws into a surface of that many pixels per logical pixel.
enum class Once { Layout, FirstScreen, FirstSight, Scroll, ScreenText, Unknown };

Once OnceNamed(const std::string& what) {
    if (what == "layout")
        return Once::Layout;
    if (what == "firstscreen")
        return Once::FirstScreen;
    if (what == "firstsight")
        return Once::FirstSight;
    if (what == "scroll")
        return Once::Scroll;
    if (what == "screentext")
        return Once::ScreenText;
    return Once::Unknown;
}

// The trace of the article's first screen, as the view paints it.
int WriteScreenText(const char* path) {
    Bench b = Open(Culmus, platform::UnitScale);
    platform::PlaceSurfaceOnScreen(b.surface, 0, 0, true);
    if (path == nullptr || !platform::OpenTrace(path)) {
        std::fprintf(stderr, "screentext: cannot write the trace %s\n", path ? path : "");
        return 2;
    }
    LayoutArticle(b.view, HeapCopy(b.article), 1);
    b.view->topRow = 0;
    PaintTextView(b.view, 1);
    platform::CloseTrace();
    Close(b);
    return 0;
}

// next: the argument after the operation: a whole zoom (1 to 4; none: 1),
// or screentext's file.
int RunOnce(const char* what, const char* next) {
    const Once once = OnceNamed(what);
    if (once == Once::ScreenText)
        return WriteScreenText(next);
    const char* zoom = next;
    const int times = zoom ? std::atoi(zoom) : 1;
    if (once == Once::Unknown || times < 1 || times > 4) {
        std::fprintf(stderr, "unknown operation %s %s\n", what, zoom ? zoom : "");
        return 2;
    }
    Bench b = Open(Culmus, times * platform::UnitScale);
    LayoutArticle(b.view, HeapCopy(bench::MakeHebrewArticle(ArticleBytes, 2)), 1);
    if (once == Once::FirstScreen || once == Once::Scroll) {
        // The article's first screen, once: its glyphs are in the cache.
        LayoutArticle(b.view, HeapCopy(b.article), 1);
        PaintTextView(b.view, 1);
        ScrollTextView(b.view, b.view->rowsDrawn - 1, 1, 1);
    }
    BYTE* text = HeapCopy(b.article);
    if (once == Once::Layout) {
        CALLGRIND_TOGGLE_COLLECT;
        LayoutArticle(b.view, text, 1);
        CALLGRIND_TOGGLE_COLLECT;
    } else if (once == Once::FirstScreen || once == Once::FirstSight) {
        LayoutArticle(b.view, text, 1);
        b.view->topRow = 0;
        CALLGRIND_TOGGLE_COLLECT;
        PaintTextView(b.view, 1);
        CALLGRIND_TOGGLE_COLLECT;
    } else {
        LayoutArticle(b.view, text, 1);
        b.view->topRow = 0;
        PaintTextView(b.view, 1);
        CALLGRIND_TOGGLE_COLLECT;
        ScrollTextView(b.view, b.view->rowsDrawn - 1, 1, 1);
        CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("lines %d rows drawn %d\n", b.view->lineCount, static_cast<int>(b.view->rowsDrawn));
    Close(b);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(
        argc, argv, [](const char* what, const char* next) { return RunOnce(what, next); });
}
