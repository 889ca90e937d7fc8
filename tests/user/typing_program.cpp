// A small program for the typing test: a main window with one edit box,
// right-aligned as the search dialog's, that has the focus. Each change of
// its text is printed on standard output as "text " and the text in UTF-8.
// After each change a timer of 300 ms prints "tick 1" to "tick 3" and
// stops: once the typing is over, the host must wake for it with no input
// at all.
#include "platform/host/host.h"
#include "platform/user/user.h"

#include <cstdio>
#include <string>

namespace {

constexpr int EditId = 1013;
constexpr UINT_PTR TickTimer = 1;
constexpr UINT TickInterval = 300;
constexpr int Ticks = 3;
int ticks = 0;

std::string Utf8(const WCHAR* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        const unsigned c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == EditId && HIWORD(wParam) == EN_CHANGE) {
            WCHAR text[128] = {};
            const int length = GetWindowTextW(reinterpret_cast<HWND>(lParam), text, 128);
            std::printf("text %s\n", Utf8(text, length).c_str());
            std::fflush(stdout);
            ticks = 0;
            SetTimer(window, TickTimer, TickInterval, nullptr);
        }
        return 0;
    case WM_TIMER:
        std::printf("tick %d\n", ++ticks);
        std::fflush(stdout);
        if (ticks == Ticks) {
            KillTimer(window, TickTimer);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int ReaderMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showState) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"Typing";
    RegisterClassW(&windowClass);
    HWND window =
        CreateWindowExW(0, u"Typing", u"Typing", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    HWND edit = CreateWindowExW(
        0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL, 10, 10, 200,
        30, window, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(EditId)), instance, nullptr);
    if (!window || !edit) {
        return 3;
    }
    ShowWindow(window, showState);
    SetFocus(edit);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
