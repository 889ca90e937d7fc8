// The Choose Font dialog's costs, in a reader that has laid out and drawn
// article 1 in David CLM (Culmus), as it has when the dialog is opened:
//   open      the dialog made from resource 105 with every installed family
//             listed, its sample made, shown and composed on the screen;
//   reopen    the same, a second time in the run;
//   relayout  ApplyViewFont after OK: Frank Ruehl CLM at 20 pixels, the
//             fonts made anew, the article laid out again and painted.
//
// With --once=open|reopen|relayout the program sets up, runs that one
// operation once and exits: bench/fonts_instructions.sh counts its
// instructions under callgrind (and fontconfig's own listing inside it).
#include "bench/run_once.h"
#include "content/content.h"
#include "fonts/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT FontDialogResource = 105;
constexpr WORD FirstArticle = 1;
constexpr int BarHeight = 26;

void SetFace(FontSpec* font, const WCHAR* face, LONG size) {
    std::memset(font->faceName, 0, sizeof font->faceName);
    for (int i = 0; face[i] != 0 && i < 31; ++i) {
        font->faceName[i] = face[i];
    }
    font->size = size;
    font->asciiBase = UnicodeAsciiBase;
}

struct Reader {
    HWND window = nullptr;
    HDC dc = nullptr;
    TextView* view = nullptr;
};

// The reading window with article 1 laid out and painted.
Reader OpenReader() {
    Reader r;
    appState = AppState{};
    appState.instance = GetModuleHandleW(nullptr);
    appState.flags = DefaultFlags & ~FlagReverse;
    SetFace(&appState.font, u"David CLM", 0);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"Lumavel";
    RegisterClassW(&windowClass);
    r.window =
        CreateWindowExW(0, u"Lumavel", u"Lumavel", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, appState.instance, nullptr);
    appState.mainWindow = r.window;
    r.dc = GetDC(r.window);
    RECT area{};
    GetClientRect(r.window, &area);
    area.bottom -= BarHeight;
    r.view = CreateTextView(r.dc, &area, &appState.font, 100);
    appState.view = r.view;
    LayoutArticle(r.view, LoadArticle(FirstArticle, nullptr), ReplaceText);
    PaintTextView(r.view, EraseFirst);
    // The bar's captions, in the system's face.
    HGDIOBJ old = SelectObject(r.dc, GetStockObject(SYSTEM_FONT));
    RECT bar{0, area.bottom, area.right, area.bottom + BarHeight};
    DrawTextW(r.dc, u"File Go", -1, &bar, DT_LEFT | DT_SINGLELINE);
    SelectObject(r.dc, old);
    platform::ComposeScreen();
    return r;
}

void CloseReader(Reader& r) {
    DestroyTextView(r.view, FreeViewRecord);
    appState.view = nullptr;
    ReleaseDC(r.window, r.dc);
    DestroyWindow(r.window);
}

bool collecting = false;

// The dialog's loop has run dry: it is shown and drawn. The count stops
// there, and Cancel ends the dialog.
bool DialogShown() {
    if (collecting) {
        CALLGRIND_TOGGLE_COLLECT;
        collecting = false;
    }
    PostMessageW(FindWindowW(u"#32770", nullptr), WM_COMMAND, IDCANCEL, 0);
    return true;
}

INT_PTR OpenDialog(const Reader& r, bool counted) {
    HRSRC found = FindResourceW(appState.instance, MAKEINTRESOURCEW(FontDialogResource), RT_DIALOG);
    const auto* dialog =
        static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(appState.instance, found)));
    platform::SetInputSource(DialogShown);
    if (counted) {
        collecting = true;
        CALLGRIND_TOGGLE_COLLECT;
    }
    const INT_PTR result =
        DialogBoxIndirectParamW(appState.instance, dialog, r.window, FontDialogProc,
                                reinterpret_cast<LPARAM>(&appState.font));
    platform::SetInputSource(nullptr);
    return result;
}

int Relayout(const Reader& r) {
    SetFace(&appState.font, u"Frank Ruehl CLM", 20);
    return ApplyViewFont(r.view, &appState.font);
}

void BM_OpenChooseFont(benchmark::State& state) {
    Reader r = OpenReader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(OpenDialog(r, false));
    }
    CloseReader(r);
}
BENCHMARK(BM_OpenChooseFont)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOk(benchmark::State& state) {
    Reader r = OpenReader();
    for (auto _ : state) {
        SetFace(&appState.font, u"David CLM", 0);
        ApplyViewFont(r.view, &appState.font);
        benchmark::DoNotOptimize(Relayout(r));
    }
    CloseReader(r);
}
BENCHMARK(BM_RelayoutAfterOk)->Unit(benchmark::kMillisecond);

int RunOnce(const std::string& what) {
    // No timer fires on its own while callgrind slows the run down.
    platform::UseVirtualClock(true);
    Reader r = OpenReader();
    int result = 0;
    if (what == "open" || what == "reopen") {
        if (what == "reopen") {
            OpenDialog(r, false);
        }
        result = static_cast<int>(OpenDialog(r, true));
        std::printf("dialog result %d\n", result);
        result = result == IDCANCEL ? 0 : 1;
    } else if (what == "relayout") {
        CALLGRIND_TOGGLE_COLLECT;
        const int painted = Relayout(r);
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("lines %d, rows drawn %d, paint result %d\n", r.view->lineCount,
                    r.view->rowsDrawn, painted);
    } else {
        std::fprintf(stderr, "unknown operation %s\n", what.c_str());
        result = 2;
    }
    CloseReader(r);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
