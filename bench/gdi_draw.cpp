// Drawing layer speed: a 40-unit pointed Hebrew run drawn glyph by glyph
// into cells (as the reader draws: points over their letter's cell, shaped
// with it) and in one call, measured, and the whole screen filled; and the
// listing of every installed face. "allocs" counts operator new calls per
// iteration: steady drawing must make none.
//
// With --once=fontconfig-list or --once=enumerate the program lists the
// installed faces once, the first with fontconfig alone and the second
// with EnumFontFamiliesW, between callgrind's collection toggles; the
// difference of the two counts is what the platform adds to fontconfig's
// own listing (target: the Choose Font dialog opens with every face listed
// within 5 M instructions beyond it):
//   valgrind --tool=callgrind --collect-atstart=no bench_gdi_draw --once=enumerate
#include "bench/run_once.h"
#include "platform/gdi/gdi.h"

#include "tests/support/count_new.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using count_new::allocations;

namespace {

// 40 UTF-16 units: "bereshit bara elohim et" with points.
const std::u16string kRun = u"\x05D1\x05BC\x05B0\x05E8\x05B5\x05D0\x05E9\x05C1\x05B4\x05D9\x05EA "
                            u"\x05D1\x05BC\x05B8\x05E8\x05B8\x05D0 "
                            u"\x05D0\x05B1\x05DC\x05B9\x05D4\x05B4\x05D9\x05DD "
                            u"\x05D0\x05B5\x05EA \x05D4\x05B7\x05E9\x05C1\x05BC\x05B8";

struct Screen {
    platform::Surface* surface = platform::CreateSurface(240, 320);
    HDC dc = platform::CreateSurfaceDC(surface, 0, 0, nullptr);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    explicit Screen(const char16_t* face) {
        LOGFONTW lf{};
        lf.lfHeight = 18;
        lf.lfWeight = FW_NORMAL;
        std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        font = CreateFontIndirectW(&lf);
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Screen() {
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        platform::DestroySurface(surface);
    }
};

const char16_t* Face(const benchmark::State& state) {
    return state.range(0) == 0 ? u"David CLM" : LUMAVEL_TEST_FACE;
}

void DrawGlyphByGlyph(HDC dc, int widths[], int top = 40) {
    int right = 230;
    int adv = 0;
    for (int i = static_cast<int>(kRun.size()) - 1; i >= 0; --i) {
        RECT cell{right - widths[i], top, right, top + 20};
        if (widths[i] == 0)
            cell = RECT{right, top, right + adv, top + 20}; // a point: its letter's cell
        else
            adv = widths[i];
        DrawTextW(dc, &kRun[i], 1, &cell, 0x825);
        if (widths[i])
            right -= widths[i];
    }
}

void MeasureWidths(HDC dc, int widths[]) {
    for (std::size_t i = 0; i < kRun.size(); ++i) {
        SIZE size{};
        GetTextExtentPoint32W(dc, &kRun[i], 1, &size);
        widths[i] = size.cx;
    }
}

// The run drawn over a freshly erased strip, as a paint does.
void BM_DrawRunGlyphByGlyph(benchmark::State& state) {
    Screen s(Face(state));
    int widths[64];
    MeasureWidths(s.dc, widths);
    RECT strip{0, 40, 240, 60};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    DrawGlyphByGlyph(s.dc, widths);
    long before = allocations;
    for (auto _ : state) {
        FillRect(s.dc, &strip, white);
        DrawGlyphByGlyph(s.dc, widths);
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kRun.size()));
}
BENCHMARK(BM_DrawRunGlyphByGlyph)->Arg(0)->Arg(1)->ArgName("testface");

// A whole page: the screen erased and 16 lines of the run drawn glyph by
// glyph, about what a page turn paints.
void BM_PaintPage(benchmark::State& state) {
    Screen s(Face(state));
    int widths[64];
    MeasureWidths(s.dc, widths);
    RECT all{0, 0, 240, 320};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    long before = allocations;
    for (auto _ : state) {
        FillRect(s.dc, &all, white);
        for (int line = 0; line < 16; ++line)
            DrawGlyphByGlyph(s.dc, widths, line * 20);
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->ArgName("testface");

void BM_DrawRunOneCall(benchmark::State& state) {
    Screen s(Face(state));
    RECT r{0, 40, 240, 60};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    DrawTextW(s.dc, kRun.data(), static_cast<int>(kRun.size()), &r, 0x825);
    long before = allocations;
    for (auto _ : state) {
        FillRect(s.dc, &r, white);
        DrawTextW(s.dc, kRun.data(), static_cast<int>(kRun.size()), &r, 0x825);
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kRun.size()));
}
BENCHMARK(BM_DrawRunOneCall)->Arg(0)->Arg(1)->ArgName("testface");

void BM_MeasureRun(benchmark::State& state) {
    Screen s(Face(state));
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(s.dc, kRun.data(), static_cast<int>(kRun.size()), 200, &fit, nullptr,
                          &size);
    long before = allocations;
    for (auto _ : state) {
        GetTextExtentExPointW(s.dc, kRun.data(), static_cast<int>(kRun.size()), 200, &fit, nullptr,
                              &size);
        benchmark::DoNotOptimize(fit);
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kRun.size()));
}
BENCHMARK(BM_MeasureRun)->Arg(0)->Arg(1)->ArgName("testface");

void BM_FillScreen(benchmark::State& state) {
    Screen s(LUMAVEL_TEST_FACE);
    RECT all{0, 0, 240, 320};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    long before = allocations;
    for (auto _ : state)
        FillRect(s.dc, &all, white);
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * 240 * 320 * 4);
}
BENCHMARK(BM_FillScreen);

void BM_CreateFontFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        LOGFONTW lf{};
        lf.lfHeight = 18;
        std::u16string(u"David CLM").copy(lf.lfFaceName, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        benchmark::DoNotOptimize(font);
        DeleteObject(font);
    }
}
BENCHMARK(BM_CreateFontFirstUse);

int CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 1;
}

// Every installed face listed, as the Choose Font dialog lists them.
void BM_EnumerateEveryFace(benchmark::State& state) {
    int families = 0;
    for (auto _ : state) {
        families = 0;
        EnumFontFamiliesW(nullptr, nullptr, CountFamily, reinterpret_cast<LPARAM>(&families));
    }
    state.counters["families"] = families;
}
BENCHMARK(BM_EnumerateEveryFace);

// fontconfig's own listing of the same faces and fields, for comparison.
int ListWithFontconfig() {
    FcPattern* scalable = FcPatternCreate();
    FcPatternAddBool(scalable, FC_SCALABLE, FcTrue);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_FONTFORMAT, FC_SPACING,
                                           FC_SLANT, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(nullptr, scalable, fields);
    int faces = set ? set->nfont : 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(scalable);
    return faces;
}

void BM_FontconfigListing(benchmark::State& state) {
    int faces = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(faces = ListWithFontconfig());
    state.counters["faces"] = faces;
}
BENCHMARK(BM_FontconfigListing);

// One listing between callgrind's toggles, after a font has been made (as
// in the reader, fontconfig has started before the dialog opens).
int RunOnce(const char* what) {
    Screen warm(u"David CLM");
    int n = 0;
    if (std::strcmp(what, "enumerate") == 0) {
        CALLGRIND_TOGGLE_COLLECT;
        EnumFontFamiliesW(nullptr, nullptr, CountFamily, reinterpret_cast<LPARAM>(&n));
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%d families\n", n);
    } else if (std::strcmp(what, "fontconfig-list") == 0) {
        CALLGRIND_TOGGLE_COLLECT;
        n = ListWithFontconfig();
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%d faces\n", n);
    } else {
        std::fprintf(stderr, "unknown operation %s\n", what);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
