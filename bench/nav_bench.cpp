// Opening the Choose Section dialog as far as the reader's own work goes:
// the index loaded and checked, the Bookmarks section put in front of it
// (bookmarks 4 and 2), the tree created, laid out at the dialog template's
// size, the current article revealed and the tree painted; then the
// full-screen resize (open state saved, laid out again, restored) and the
// paint that follows, and the tree destroyed. Fonts are David CLM (Culmus),
// in a reader whose view has already laid out and painted an article, as it
// has when the dialog is opened.
//
// With --once=open|reopen the program sets up, runs that one operation once
// and exits: bench/nav_instructions.sh counts its instructions under
// callgrind. "open" is the first opening of a run, "reopen" a later one.
#include "bench/hebrew_text.h"
#include "bench/run_once.h"
#include "content/content.h"
#include "nav/nav.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 320;
constexpr int ScrollBarWidth = 13;
// The template's 160 x 160 dialog units as a client area, then the screen
// below the task bar less the dialog's caption.
constexpr RECT TemplateArea = {0, 0, ScreenWidth - ScrollBarWidth, 234};
constexpr int FullHeight = ScreenHeight - 26 - 26;
constexpr WORD CurrentArticle = 3;

struct Reader {
    platform::Surface* surface = nullptr;
    HDC dc = nullptr;
    TextView* view = nullptr;
};

Reader OpenReader() {
    Reader r;
    appState = AppState{};
    appState.instance = GetModuleHandleW(nullptr);
    appState.font.asciiBase = UnicodeAsciiBase;
    appState.flags = DefaultFlags & ~FlagReverse;
    appState.currentArticle = CurrentArticle;
    const WCHAR* face = u"David CLM";
    for (int i = 0; face[i] != 0 && i < 31; ++i) {
        appState.font.faceName[i] = face[i];
    }
    static WORD bookmarks[] = {4, 2, 0};
    appState.bookmarks = bookmarks;
    appState.bookmarkCount = 2;

    r.surface = platform::CreateSurface(ScreenWidth, ScreenHeight);
    RECT clip = {0, 0, ScreenWidth, ScreenHeight};
    r.dc = platform::CreateSurfaceDC(r.surface, 0, 0, &clip);
    RECT area = {0, 0, ScreenWidth, ScreenHeight - 26};
    r.view = CreateTextView(r.dc, &area, &appState.font, 100);
    const bench::Codes article = bench::MakeHebrewArticle(8000);
    auto* text = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, article.size()));
    std::memcpy(text, article.data(), article.size());
    LayoutArticle(r.view, text, 1);
    PaintTextView(r.view, 1);
    return r;
}

void CloseReader(Reader& r) {
    DestroyTextView(r.view, 1);
    DeleteDC(r.dc);
    platform::DestroySurface(r.surface);
    appState.bookmarks = nullptr;
    appState.bookmarkCount = 0;
}

// What opening the dialog asks of the reader; returns the rows drawn.
int OpenAndCloseTree(HDC dc) {
    BYTE* list = PrependBookmarksSection(LoadSectionIndex());
    SectionTree* tree = CreateSectionTree(dc, &TemplateArea, &appState.font, TreeDialogCapacity);
    LayoutSectionTree(tree, list);
    RevealArticle(tree, CurrentArticle);
    PaintSectionTree(tree);
    WORD* saved = SaveExpansion(tree);
    ResizeSectionTree(tree, TemplateArea.right, FullHeight);
    RestoreExpansion(tree, saved);
    LocalFree(saved);
    PaintSectionTree(tree);
    const int drawn = tree->rowsDrawn;
    DestroySectionTree(tree);
    return drawn;
}

void BM_OpenChooseSection(benchmark::State& state) {
    Reader r = OpenReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(OpenAndCloseTree(r.dc));
    }
    CloseReader(r);
}
BENCHMARK(BM_OpenChooseSection);

int RunOnce(const std::string& what) {
    Reader r = OpenReader();
    if (what == "reopen") {
        OpenAndCloseTree(r.dc);
    } else if (what != "open") {
        std::fprintf(stderr, "unknown operation %s\n", what.c_str());
        CloseReader(r);
        return 2;
    }
    CALLGRIND_TOGGLE_COLLECT;
    const int drawn = OpenAndCloseTree(r.dc);
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("rows drawn %d\n", drawn);
    CloseReader(r);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
