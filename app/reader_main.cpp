// The program's entry and life span: shell options, the single-copy rule,
// the main window, the message loop, and giving the task bar back.
#include "app/app.h"
#include "fonts/fonts.h"
#include "frame/frame.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

const WCHAR* const ReaderName = u"Lumavel";
const WCHAR* const TaskBarClass = u"HHTaskBar";
constexpr UINT AcceleratorTable = 3;
constexpr UINT FontDialogResource = 105;
constexpr UINT MainIconGroup = 101;
constexpr DWORD FullScreenHideAll = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
// Screen coordinates are 16-bit: a gutter beyond this never fits twice into
// any side of the window.
constexpr LONG MaxGutter = 0x3FFF;
// On a desktop the text keeps off the scroll bar and the window's edges; the
// handheld's screen edge is its frame, and its text runs to it.
constexpr LONG DesktopGutter = 6;

// "SurroundingGutter" in pixels; a negative or oversized value counts as 0,
// so that the text area never grows past the window. Without one, the
// default of the screen.
LONG ReadGutter() {
    const LONG fallback = IsDesktopWindow() ? DesktopGutter : 0;
    LONG gutter = ReadSettingNumber(MakerKey, SettingSurroundingGutter, fallback);
    return gutter < 0 || gutter > MaxGutter ? 0 : gutter;
}

void ReadShellOptions() {
    IgnoreActivate = ReadSettingNumber(MakerKey, SettingIgnoreActivate, 0);
    FullScreen = ReadSettingNumber(MakerKey, SettingFullScreen, 0);
    AllowSipInHebrewSearch =
        ReadSettingNumber(MakerKey, SettingAllowSipInHebrewSearch, DefaultAllowSipInHebrewSearch);
}

// The topmost ancestor of a window: follow GetParent until it gives none.
HWND TopmostAncestor(HWND window) {
    HWND top = window;
    for (HWND up = window; up; up = GetParent(up)) {
        top = up;
    }
    return top;
}

// The book given on the command line: a path the host has made absolute,
// or none.
LPCWSTR bookArgument = nullptr;

// Hands the book to the running copy, which opens it.
void HandOverBook(HWND running, LPCWSTR path) {
    COPYDATASTRUCT data{};
    data.dwData = OpenBookData;
    data.cbData = static_cast<DWORD>((lstrlenW(path) + 1) * sizeof(WCHAR));
    data.lpData = const_cast<WCHAR*>(path);
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// A running reader gets the hand-over; returns true when one was found.
bool HandOverToRunningCopy() {
    HWND running = FindWindowW(ReaderName, ReaderName);
    if (!running) {
        return false;
    }
    HWND foreground = GetForegroundWindow();
    HWND top = foreground ? TopmostAncestor(foreground) : nullptr;
    if (bookArgument != nullptr) {
        HandOverBook(running, bookArgument);
    } else if (running == foreground) {
        // Posted: the running copy opens its Choose Section dialog after
        // taking the request, and this start does not wait for the dialog.
        PostMessageW(running, WM_COMMAND, CmdChooseArticle, 0);
    }
    if (running != top) {
        SetForegroundWindow(running);
    }
    return true;
}

bool RegisterMainClass() {
    WNDCLASSW windowClass{};
    // Double clicks choose a word on the text (the frame's selection).
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = appState.instance;
    windowClass.hIcon = LoadIconW(appState.instance, MAKEINTRESOURCEW(MainIconGroup));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = ReaderName;
    return RegisterClassW(&windowClass) != 0;
}

// Full-screen mode: the window's top edge moves up to the top of the screen.
void EnterFullScreen(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    SHFullScreen(window, FullScreenHideAll);
    MoveWindow(window, r.left, 0, r.right, r.bottom, FALSE);
}

// First run: no face chosen yet, so the Choose Font dialog opens by itself.
void RunFirstFontDialog(HWND window) {
    HRSRC found = FindResourceW(appState.instance, MAKEINTRESOURCEW(FontDialogResource), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(appState.instance, found) : nullptr;
    if (!loaded) {
        return;
    }
    DialogBoxIndirectParamW(appState.instance,
                            static_cast<const DLGTEMPLATE*>(LockResource(loaded)), window,
                            FontDialogProc, reinterpret_cast<LPARAM>(&appState.font));
    ApplyViewFont(appState.view, &appState.font);
    FitReadingColumn(window); // the new face's measure
    UpdateScrollBar(window);  // the range of the new layout
}

// Whether the task bar was shown when the program started (full screen).
bool taskBarWasVisible = false;

// What the program lets go of as it ends: the articles the search kept,
// the task bar given back, the open book.
void EndProgram() {
    ForgetSearchedArticles();
    if (taskBarWindow && taskBarWasVisible) {
        ShowWindow(taskBarWindow, SW_SHOW);
    }
    ReleaseBook();
}

// What follows an exhausted heap once its message has been answered: the
// settings saved once and the end of the program, at once, whatever step
// or loop the failure came in. Nothing of that step runs on, so no dialog
// opens and nothing is drawn after the message.
void EndAfterExhaustion() {
    SaveSettingsAndQuit();
    EndProgram();
    ExitProcess(0);
}

} // namespace

HWND CreateMainWindow(int showState) {
    if (HandOverToRunningCopy()) {
        return nullptr;
    }
    InitCommonControls();
    if (taskBarWindow) {
        ShowWindow(taskBarWindow, SW_HIDE);
    }
    OpenStartBook(bookArgument);
    LoadSettings();
    if (appState.currentArticle > ArticlesInBook()) {
        appState.currentArticle = 0; // a place kept for another book: its start
    }
    SetCurrentArticle(0);
    RegisterMainClass(); // a failure shows as the creation failing below
    DWORD style = WS_VISIBLE;
    if (appState.flags & FlagScrollBarMask) {
        style |= WS_VSCROLL;
    }
    HWND window = CreateWindowExW(WS_EX_WINDOWEDGE, ReaderName, ReaderName, style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  appState.instance, nullptr);
    if (!window) {
        return nullptr;
    }
    if (FullScreen) {
        EnterFullScreen(window);
    }
    ShowWindow(window, showState);
    UpdateWindow(window);
    if (appState.font.faceName[0] == 0) {
        RunFirstFontDialog(window);
    }
    return window;
}

int ReaderMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showState) {
    std::memset(&appState, 0, sizeof appState);
    appState.instance = instance;
    SetExhaustionHook(EndAfterExhaustion);
    ReadShellOptions();
    taskBarWindow = FullScreen ? FindWindowW(TaskBarClass, u"") : nullptr;
    taskBarWasVisible = taskBarWindow && IsWindowVisible(taskBarWindow);
    appState.menuBarOnBottom = ReadSettingNumber(MakerKey, SettingMenuBarOnBottom, 0);
    appState.gutter = ReadGutter();
    // The command line is the path of a book to open, or empty.
    bookArgument = commandLine != nullptr && commandLine[0] != 0 ? commandLine : nullptr;
    if (!CreateMainWindow(showState)) {
        ReleaseBook();
        return 0;
    }
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(AcceleratorTable));
    MSG message{};
    int got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EndProgram();
    return got < 0 ? 0 : static_cast<int>(message.wParam);
}
