// A small program on the platform for the host tests: one window of class
// and title "Lumavel" that draws what it was given (taps as red squares,
// typed characters as black boxes, the last key as the colour of a band at
// the bottom) and prints every message it handles on standard output; F6
// starts a timer of 100 ms and F7 ends it, F5 and F8 change the title, F9
// gives the desktop a title of its own and takes it back in turn. A
// second copy hands over to the first as the reader does. It keeps its
// settings as the reader does: one value at start, two values saved by
// command 600 and two when it closes, each in a key opened for it.
#include "platform/host/host.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<POINT> taps;
std::vector<WCHAR> typed;
UINT lastKey = 0;

void Say(const char* format, long a = 0, long b = 0) {
    std::printf(format, a, b);
    std::printf("\n");
    std::fflush(stdout);
}

constexpr WCHAR SettingsKey[] = u"Software\\Orvanet\\Lumavel";

void SaveNumber(LPCWSTR name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    for (const POINT& p : taps) {
        Fill(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3, RGB(255, 0, 0));
    }
    for (std::size_t i = 0; i < typed.size(); ++i) {
        int x = 10 + static_cast<int>(i) * 6;
        Fill(dc, x, 10, x + 4, 18, RGB(0, 0, 0));
    }
    if (lastKey != 0) {
        Fill(dc, 0, client.bottom - 20, client.right, client.bottom,
             RGB(static_cast<BYTE>(lastKey * 5), 200, 0));
    }
    EndPaint(window, &paint);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        Say("down %ld %ld", LOWORD(lParam), HIWORD(lParam));
        taps.push_back({LOWORD(lParam), HIWORD(lParam)});
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP:
        Say("up %ld %ld", LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_TIMER:
        Say("timer %ld at %ld", static_cast<long>(wParam), static_cast<long>(GetMessageTime()));
        return 0;
    case WM_KEYDOWN:
        Say("key %ld", static_cast<long>(wParam));
        if (wParam == VK_F6) { // a timer of 100 ms, and its end
            SetTimer(window, 1, 100, nullptr);
            return 0;
        }
        if (wParam == VK_F7) {
            KillTimer(window, 1);
            return 0;
        }
        if (wParam == VK_F5) { // a new title, for the host window's title
            WCHAR title[32];
            GetWindowTextW(window, title, 32);
            SetWindowTextW(window, title[7] == 0 ? u"Lumavel Renamed" : u"Lumavel");
            return 0;
        }
        if (wParam == VK_F8) { // a title with a lone surrogate before a letter
            SetWindowTextW(window, u"Lumavel \xD800x");
            return 0;
        }
        if (wParam == VK_F9) { // the desktop's own title: "Lumavel — ספר", then none
            static bool given = false;
            given = !given;
            SetDesktopTitle(given ? u"Lumavel \u2014 \u05E1\u05E4\u05E8" : nullptr);
            return 0;
        }
        lastKey = static_cast<UINT>(wParam);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_CHAR:
        Say("char %04lx", static_cast<long>(wParam));
        typed.push_back(static_cast<WCHAR>(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_COMMAND:
        Say("command %ld", LOWORD(wParam));
        if (LOWORD(wParam) == 600) {
            SaveNumber(u"Saved", 1);
            SaveNumber(u"Count", static_cast<DWORD>(taps.size()));
            Say("saved");
        }
        if (LOWORD(wParam) == 1000) {
            Say("answer %ld", MessageBoxW(window, u"Save the changes?", u"Test", MB_YESNOCANCEL));
        }
        return LOWORD(wParam) == 119 ? 55 : 0;
    case 1023:
        Say("message 1023");
        DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        Say("close");
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        SaveNumber(u"LastPosition", 80);
        SaveNumber(u"Lesson", 3);
        Say("destroy");
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The single-copy rule: hand over to a running copy and end.
bool HandOver() {
    HWND running = FindWindowW(u"Lumavel", u"Lumavel");
    if (running == nullptr) {
        return false;
    }
    Say("found");
    HWND front = GetForegroundWindow();
    HWND top = front;
    while (top != nullptr && GetParent(top) != nullptr) {
        top = GetParent(top);
    }
    if (running == front) {
        Say("handed-over %ld", static_cast<long>(SendMessageW(running, WM_COMMAND, 119, 0)));
    }
    if (running != top) {
        Say("brought-forward %ld", SetForegroundWindow(running));
    }
    return true;
}

} // namespace

int ReaderMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showState) {
    // The device the host set up: heap failures and the platform version.
    void* block = LocalAlloc(LMEM_FIXED, 16);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    std::printf("device alloc=%d version=%u.%u\n", block != nullptr ? 1 : 0,
                static_cast<unsigned>(version.dwMajorVersion),
                static_cast<unsigned>(version.dwMinorVersion));
    LocalFree(block);
    if (HandOver()) {
        return 0;
    }
    SaveNumber(u"Started", 1);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = u"Lumavel";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_WINDOWEDGE, u"Lumavel", u"Lumavel", WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    ShowWindow(window, showState);
    UpdateWindow(window);
    RECT r;
    GetWindowRect(window, &r);
    Say("ready %ld %ld", r.top, r.bottom);
    ACCEL accelerators[] = {{FVIRTKEY | FCONTROL, 'D', 500}};
    HACCEL table = CreateAcceleratorTableW(accelerators, 1);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!TranslateAcceleratorW(message.hwnd, table, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    DestroyAcceleratorTable(table);
    Say("exit %ld", static_cast<long>(message.wParam));
    return static_cast<int>(message.wParam);
}
