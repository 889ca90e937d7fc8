// Windows and messages: window classes, windows, the message queue and loop,
// painting, scroll bars, accelerators, menus, dialogs, controls, message
// boxes and system metrics.
//
// One thread owns every window and the one message queue. Window handles are
// checked on every call: a handle that was never made or whose window has
// been destroyed is refused (the call fails or does nothing), never followed.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------
// Messages.
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETTINGCHANGE 0x001Au
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_COPYDATA 0x004Au
#define WM_HELP 0x0053u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_VSCROLL 0x0115u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_USER 0x0400u

// WM_HELP lParam: F1 pressed in a window (TranslateMessage posts it).
#define HELPINFO_WINDOW 1
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};

// WM_SIZE wParam.
#define SIZE_RESTORED 0
// WM_ACTIVATE low word of wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// Mouse message wParam.
#define MK_LBUTTON 0x0001u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
// WM_NCLBUTTONDOWN wParam: where the press fell.
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTVSCROLL 7

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The message queue.

// Waits for a message (filter 0, 0: any). Returns 0 for WM_QUIT, -1 when
// there is nothing to wait for (no host input source), otherwise 1.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// A key down whose key carries text posts WM_CHAR (WM_SYSCHAR with Alt);
// F1 posts WM_HELP for the window.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();
// Virtual-key state as of the message last retrieved: high bit set when down.
SHORT GetKeyState(int virtualKey);

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// ---------------------------------------------------------------------------
// Timers. A timer's WM_TIMER (wParam the id, lParam the procedure) is
// retrieved when nothing is queued and no window needs painting, once per
// turn of the timer: turns missed meanwhile are not made up. With a
// procedure, DispatchMessageW calls it instead of the window procedure.
// A timer goes with its window.
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
#define USER_TIMER_MINIMUM 10u
// With a window, the timer (window, id) is set or set again; returns id (1
// for id 0). Without one, a timer of the thread: id names one to set again,
// otherwise a new id is returned. 0 for a window that does not exist.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---------------------------------------------------------------------------
// Message boxes.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
// The box is modal to the whole program: while it is up no other window of
// the program takes input or runs a message, and requests from other copies
// wait (messages for the other windows stay queued until it closes).
#define MB_TASKMODAL 0x00002000u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Modal: returns the button chosen. caption none: no caption.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// WM_COPYDATA: lParam points to the data, valid while the message is
// handled; wParam is the sending window (none from another copy). Another
// running copy may send it with at most MaxCopyDataBytes.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    void* lpData;
};
constexpr DWORD MaxCopyDataBytes = 4096;

// ---------------------------------------------------------------------------
// Window classes and windows.

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // none: WM_ERASEBKGND leaves the background alone
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
ATOM RegisterClassW(const WNDCLASSW* windowClass); // 0 when the class exists or is malformed
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_RTLREADING 0x00002000u // an edit box whose text reads right to left
#define WS_EX_NOACTIVATE 0x08000000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// CW_USEDEFAULT for a top-level window fills the work area: the screen
// below the task bar. WS_CHILD needs a parent; a pop-up's parent is its
// owner. WM_CREATE (lParam a CREATESTRUCTW), WM_SIZE and WM_MOVE arrive
// before the call returns, in this order; WM_CREATE returning -1 refuses the
// window. With WS_VISIBLE the window is then shown (and activated).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID createParam);
// WM_DESTROY goes to the window, then to each of its children, then to the
// pop-ups it owns (which are destroyed first); afterwards the handle is refused.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
BOOL ShowWindow(HWND window, int command);   // returns whether it was visible before
BOOL UpdateWindow(HWND window);              // sends WM_PAINT now when anything is invalid
BOOL IsWindowVisible(HWND window);           // the window and all its ancestors are visible
BOOL EnableWindow(HWND window, BOOL enable); // returns whether it was disabled before
BOOL IsWindowEnabled(HWND window);

// Positions: top-level windows in screen coordinates, children in their
// parent's client coordinates.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Grows a client rectangle to the window rectangle the styles give it
// (frame, caption, scroll bar).
BOOL AdjustWindowRectEx(RECT* rectangle, DWORD style, BOOL menu, DWORD exStyle);
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rectangle); // screen coordinates
BOOL GetClientRect(HWND window, RECT* rectangle); // left and top 0
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

// The parent of a child, the owner of an owned top-level window, else none.
HWND GetParent(HWND window);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND window, UINT relation); // siblings in z-order, top first
HWND GetDesktopWindow();
HWND WindowFromPoint(POINT point);

// Class or title none matches any; an empty title matches only an empty
// title. Looks at this program's top-level windows, then other copies'.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
int GetClassNameW(HWND window, LPWSTR buffer, int capacity);

// Both return the number of units copied, the terminator not counted.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND window);

#define GWL_WNDPROC (-4)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// Also a byte offset into the cbWndExtra bytes (a multiple of 4 that fits).
LONG SetWindowLongW(HWND window, int index, LONG value); // returns the previous value
LONG GetWindowLongW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
int GetDlgCtrlID(HWND window);
HWND GetDlgItem(HWND dialog, int id);

// Activation and focus. Activating a window brings it to the top of its
// band, sends WM_ACTIVATE (WA_INACTIVE) to the window that loses it and
// WM_ACTIVATE (WA_ACTIVE, or WA_CLICKACTIVE for a tap) to the new one, whose
// default handling gives it the focus.
HWND SetActiveWindow(HWND window); // returns the window active before
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window); // WM_KILLFOCUS, then WM_SETFOCUS; returns the former focus
HWND GetFocus();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ---------------------------------------------------------------------------
// Painting.

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // the background still needs erasing (WM_ERASEBKGND returned 0)
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
// rectangle none: the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rectangle, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rectangle);
BOOL GetUpdateRect(HWND window, RECT* rectangle, BOOL erase);
// Erases when asked (WM_ERASEBKGND), validates the window and returns a DC
// clipped to the area that was invalid.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A DC with its origin at the client area, clipped to it. It stays valid
// until released or until the window is destroyed, and may be drawn through
// at any time; the drawing shows on the next composition of the screen.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// ---------------------------------------------------------------------------
// Scroll bars: the window's own vertical bar (WS_VSCROLL).

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO is 28 bytes");
// Returns the new position. The position is kept within nMin and
// nMax - max(nPage - 1, 0). A window without WS_VSCROLL gets its bar (and a
// WM_SIZE for its narrower client area) once the range leaves room to
// scroll; the bar is never taken away again.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);

// ---------------------------------------------------------------------------
// The default window procedure: WM_CLOSE destroys the window, WM_PAINT
// validates it, WM_ERASEBKGND fills with the class brush, WM_ACTIVATE gives
// the focus, a press on the scroll bar becomes WM_VSCROLL requests.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Accelerators: ACCELERATORS resources of 8-byte entries.
#define FVIRTKEY 0x01u
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
// none for a missing or malformed table.
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key down (or character) matching an entry sends WM_COMMAND with the
// command in the low word and 1 in the high word to window; returns 1 then.
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message);

// ---------------------------------------------------------------------------
// System metrics, from the device profile.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXDRAG 68
#define SM_CYDRAG 69
int GetSystemMetrics(int index);
// Milliseconds within which a second press is a double click (a window of a
// class with CS_DBLCLKS gets WM_LBUTTONDBLCLK for it instead of
// WM_LBUTTONDOWN, when it falls within SM_CXDOUBLECLK by SM_CYDOUBLECLK
// around the first; a third press is a press again).
UINT GetDoubleClickTime();
// The dots per inch a window is shown at: the device's 96 times the scale
// of the screen it is on (its pixels per logical pixel): 96 headless and at
// zoom 1, 192 in a window at zoom 2. 0 for a window that does not exist.
UINT GetDpiForWindow(HWND window);

// ---------------------------------------------------------------------------
// Set-up by the host and by tests; not calls the reader makes.
namespace platform {

// Tests: every message box is answered at once by the responder (its result
// is the button chosen) instead of running a modal loop. None restores the
// modal message box.
using MessageBoxResponder = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetMessageBoxResponder(MessageBoxResponder responder);
// Whether the window is a message box (one without an owner is a top-level
// window of its own, but never the program's main window).
bool IsMessageBox(HWND window);

// Runs a nested message loop on the one queue until *done becomes true (set
// by a window procedure) or the quit message arrives; the quit message is
// then posted again so that the outer loop ends too. Returns false when it
// ended because of the quit message or because there was nothing to wait
// for. Message boxes and dialogs run their modal loops through it. The flag
// is looked at after each message: whoever sets it outside a dispatched
// message also posts one (PostMessageW(none, WM_NULL, 0, 0)).
bool RunModalLoop(const bool* done);

// The host's input source. GetMessageW calls it when no message and no
// painting is pending (in every loop, nested ones included): it delivers
// input through the calls below (or waits for it) and returns true, or
// returns false when there will be no more input. Without one, GetMessageW
// on an empty queue returns -1.
using WaitForInput = bool (*)();
void SetInputSource(WaitForInput wait);

// Input in screen coordinates, queued as the messages a person causes.
constexpr unsigned KeyShift = 0x1;
constexpr unsigned KeyCtrl = 0x2;
constexpr unsigned KeyAlt = 0x4;
// The key's text arrives separately through InputChar: TranslateMessage
// makes no WM_CHAR of it (for hosts whose text input is a separate event).
constexpr unsigned KeyTextSeparate = 0x8;
// A key down or up for the focus window (the active window when none has the
// focus). With Alt the key is a system key (WM_SYSKEYDOWN).
void InputKey(UINT virtualKey, bool down, unsigned modifiers);
void InputChar(WCHAR unit); // WM_CHAR to the focus window
// The stylus: press, move, release at a point of the screen. A press goes to
// the topmost enabled window under the point (its client area as
// WM_LBUTTONDOWN, or WM_LBUTTONDBLCLK, see GetDoubleClickTime; its scroll
// bar as scroll requests) and activates its top-level window; moves and the
// release go to the window pressed.
void InputPointer(int x, int y, bool down);
void InputTap(int x, int y); // press and release at one point
// The stylus held down moves to a point; nothing while it is up (it does
// not hover).
void InputPointerMove(int x, int y);
// The host's close request: WM_CLOSE posted to window (none: the active
// window, or the topmost visible top-level window).
void RequestClose(HWND window);

// Sends WM_SETTINGCHANGE (wParam flag, lParam the section name or none) to
// every top-level window, as the shell does when a setting changes.
void SendSettingChange(WPARAM flag, LPCWSTR section);

// True when no message is queued, no window needs painting and no timer is
// due (while a program-modal box is up: none of these for the box).
bool QueuesIdle();
// True while a program-modal message box (MB_TASKMODAL) is up: a request
// from another copy that would run a message of the program must wait.
bool ProgramModalBoxUp();
// How many loops are running (0 outside GetMessageW-driven code).
int ModalDepth();
// True once the quit message has been retrieved by the outermost loop.
bool QuitReceived();

// Composes the screen surface from the visible top-level windows in
// z-order (each with its children), over the desktop. Runs after dispatched
// messages once the queue has run dry (before a loop waits for input);
// hosts call it before looking at the screen. Returns true when the screen
// changed since the last composition.
bool ComposeScreen();
// Counts the compositions that changed the screen.
unsigned long ScreenChangeCount();
// The screen's scale (quarters, ValidScale): every window's surfaces are
// made again at it and every window is painted again. Logical sizes and
// places stay as they were.
void SetScreenScale(int quarters);

// Notifications for the shell (task bar): called after a window was
// activated, shown, hidden, destroyed or given a new title.
enum class WindowEvent { Activated, Shown, Hidden, Destroyed, TitleChanged };
using WindowEventHook = void (*)(HWND window, WindowEvent event);
void SetWindowEventHook(WindowEventHook hook);

// A top-level window that fills the screen below the task bar leaves its
// title and its OK button (WS_EX_CAPTIONOKBTN) to the task bar: given, it
// draws neither caption nor border, its client area takes their room
// (WM_SIZE follows) and a tap there reaches the client area. False for
// anything but a live top-level window.
bool GiveCaptionToTaskBar(HWND window, bool given);
bool CaptionInTaskBar(HWND window);
// The shell says where its task bar shows a window's OK button (screen
// coordinates, empty when it shows none), for the dialog's trace.
using TaskBarOkLocator = RECT (*)(HWND window);
void SetTaskBarOkLocator(TaskBarOkLocator locator);

// Other running copies of the program. The host registers these; without
// them this program sees only its own windows. A window elsewhere is named
// by a non-zero id of the host's choosing; this module turns it into a
// handle of its own (refused by every call but the ones below).
struct RemoteWindowHooks {
    // A top-level window of another copy matching the class and title
    // (either may be none, as for FindWindowW); 0 when none.
    std::uint64_t (*find)(LPCWSTR className, LPCWSTR windowName);
    // Delivers a message and waits for its result; false when the peer is
    // gone or did not answer in time.
    bool (*send)(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The foreground window when another copy has it; 0 otherwise.
    std::uint64_t (*foreground)();
    // The parent or owner of a window elsewhere; 0 when none.
    std::uint64_t (*parent)(std::uint64_t window);
    // Brings a window elsewhere to the foreground.
    bool (*setForeground)(std::uint64_t window);
    // Delivers a message without waiting for it to be handled: true once
    // the other copy has taken it (false when it is gone, did not answer
    // in time, or does not take it now).
    bool (*post)(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam);
};
void SetRemoteWindowHooks(const RemoteWindowHooks& hooks);

// F10 in a window that leaves it to DefWindowProcW opens the first menu of
// its top-level window's bar, as desktop programs do; the shell, which owns
// the bars, says how (none: F10 does nothing).
using MenuKeyHandler = bool (*)(HWND topLevel);
void SetMenuKeyHandler(MenuKeyHandler handler);
void ClearRemoteWindowHooks();

// For the host's side of the hooks: this program's own windows only.
HWND FindLocalWindow(LPCWSTR className, LPCWSTR windowName);
HWND LocalForegroundWindow();
// A handle's number for another process, and back (none when not a live
// window of this program).
std::uint64_t LocalWindowId(HWND window);
HWND LocalWindowFromId(std::uint64_t id);
// What another copy may deliver to a window of ours, and when: the close
// message (1023) always; a command (WM_COMMAND) or data (WM_COPYDATA) only
// while the window takes input, not while it is disabled (a modal dialog or
// message box is up over it), when a person could not give it one either.
bool AcceptsFromOtherCopy(HWND window, UINT message);
// Sends it (as SendMessageW) when AcceptsFromOtherCopy; false, and nothing
// sent, when not.
bool SendFromOtherCopy(HWND window, UINT message, WPARAM wParam, LRESULT* result);
// WM_COPYDATA from another copy, the same way: the tag and the bytes (at most
// MaxCopyDataBytes), held for the message's handling only.
bool SendDataFromOtherCopy(HWND window, ULONG_PTR tag, const void* data, DWORD size,
                           LRESULT* result);

// The timers' clock. Normally the steady clock; the virtual clock (headless
// runs and tests) starts at 0 and moves only with AdvanceClock, so that
// timers fire at the same point of a run every time.
void UseVirtualClock(bool on);
bool VirtualClock();                   // the virtual clock is in use
void AdvanceClock(DWORD milliseconds); // the virtual clock only
DWORD ClockTime();                     // milliseconds on the clock in use
// Milliseconds until the next timer is due: 0 when one is due now, -1 when
// no timer runs. Hosts sleep this long at most.
long NextTimerDelay();

// Tests: destroys every window and class, every timer, and empties the
// queue.
void ResetWindowSystem();

} // namespace platform

// ---------------------------------------------------------------------------
// Menus: MENU resources (the normal menu template) and the pop-ups a bar
// opens. A menu made by LoadMenuW is owned by the caller and released with
// DestroyMenu, which releases its pop-ups too; GetSubMenu hands out a pop-up
// that stays owned by its menu.
#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_UNCHECKED 0x0000u
#define MF_ENABLED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u
#define MIIM_STATE 0x0001u
#define MIIM_ID 0x0002u
#define MIIM_SUBMENU 0x0004u
#define MIIM_TYPE 0x0010u
#define MIIM_DATA 0x0020u
#define MFT_STRING 0x0000u
#define MFT_SEPARATOR 0x0800u
#define MFS_ENABLED 0x0000u
#define MFS_UNCHECKED 0x0000u
#define MFS_GRAYED 0x0003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x0008u

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;     // MFT_STRING or MFT_SEPARATOR (MIIM_TYPE)
    UINT fState;    // MFS_CHECKED, MFS_GRAYED (MIIM_STATE)
    UINT wID;       // MIIM_ID
    HMENU hSubMenu; // MIIM_SUBMENU; none for a plain item
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    DWORD_PTR dwItemData; // MIIM_DATA
    LPWSTR dwTypeData;    // MIIM_TYPE: the buffer for the text, cch units
    UINT cch;             // in: the buffer's units; out: the text's length
};

// none when the resource is missing or malformed.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu); // a pop-up inside another menu is refused
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);             // -1 for a handle that is not a menu
UINT GetMenuItemID(HMENU menu, int position); // 0xFFFFFFFF for a pop-up or none
// By command (MF_BYCOMMAND) an item is searched in the menu and, depth
// first, in its pop-ups. Returns the previous check state (MF_CHECKED or
// MF_UNCHECKED), 0xFFFFFFFF when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
// item by command (byPosition FALSE, searching the pop-ups) or position.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
// Appends an item: text is the label (0x08 before a shortcut text) or none
// with MF_SEPARATOR; with MF_POPUP, id is the pop-up's HMENU, which the
// menu then owns.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// Removes an item (MF_BYPOSITION, or MF_BYCOMMAND searching the pop-ups)
// and destroys its pop-up, if it has one. FALSE when there is no such item.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);

#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude; // screen; the pop-up does not cover it
};
// Shows the pop-up at (x, y) of the screen (TPM_BOTTOMALIGN: its bottom
// edge at y, opening upward) and runs a modal loop on the queue until an
// item is chosen (a tap, or Up/Down and Enter) or the menu is dismissed
// (Escape, or a tap outside it). The chosen item's command is posted to
// owner as WM_COMMAND (low word the id, high word 0) once the menu has
// closed, unless TPM_NONOTIFY or TPM_RETURNCMD. Returns the command with
// TPM_RETURNCMD (0 when none was chosen), otherwise TRUE when the menu was
// shown. One menu at a time: FALSE while another is tracked.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Dismisses the pop-up being tracked, if any.
BOOL EndMenu();

// ---------------------------------------------------------------------------
// Strings: STRINGTABLE resources (blocks of 16 length-prefixed strings).
// Copies string id into buffer (at most capacity - 1 units and a
// terminator); returns the units copied, 0 when the string is missing.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);

// ---------------------------------------------------------------------------
// Icons: an icon group resource and its best image for the device.
// LoadIconW's icon lasts for the life of the program (DestroyIcon accepts
// it and does nothing).
HICON LoadIconW(HINSTANCE instance, LPCWSTR name); // none when missing or malformed
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

namespace platform {
// The icon's pixels for the hosts (window icon, desktop files): width x
// height, 0xAARRGGBB, rows top to bottom; owned by the icon. none for a
// handle that is not an icon. largest: the group's largest image instead of
// the one chosen for the device's icon size.
const std::uint32_t* IconPixels(HICON icon, bool largest, int* width, int* height);
} // namespace platform

// ---------------------------------------------------------------------------
// Dialogs from templates and the controls they hold.
#include "platform/user/dialogs.h"

// ---------------------------------------------------------------------------
// The clipboard: one set of data, one block per format. A block handed to
// SetClipboardData (LocalAlloc memory) belongs to the clipboard from then
// on and is released when the clipboard is next emptied. A block from
// GetClipboardData belongs to the clipboard too and stays valid until the
// clipboard is next opened or emptied; it must not be written.
//
// With a desktop (platform::SetDesktopClipboard) the clipboard is the
// desktop's: what the program places is offered to other programs once the
// clipboard is closed, and while another program holds the desktop's
// clipboard GetClipboardData reads that program's rich text and Unicode
// text. Otherwise the clipboard lives in the process. Either way each change
// goes into the trace: {"ev":"clipboard","format":NAME,"data":BASE64} for
// data placed ("CF_UNICODETEXT" with its UTF-16LE units, a registered
// format's name with its bytes, both up to their terminating zero) and
// {"ev":"clipboard","format":null,"data":""} when it is emptied.
#define CF_UNICODETEXT 13u

// The same name (compared without case) always gives the same format, from
// 0xC000 up; 0 for none or an empty name.
UINT RegisterClipboardFormatW(LPCWSTR name);
// FALSE while the clipboard is open (until CloseClipboard). owner may be none.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();                               // FALSE when it is not open
BOOL EmptyClipboard();                               // FALSE when it is not open
HANDLE SetClipboardData(UINT format, HANDLE memory); // none when not open or no memory
// Data from another program ends with a zero unit (two zero bytes) beyond
// its length. none when not open or there is no data of that format.
HANDLE GetClipboardData(UINT format);

// The desktop's primary selection (X11 PRIMARY, what a middle click
// pastes): the text of what is chosen on the screen, offered to other
// programs until it is given up (none) or another program takes it; lines
// may end with CR LF, the desktop gets them with LF. Not a call of the
// handheld's, which has no such selection: without a desktop only the trace
// sees it, {"ev":"primary","text":UTF8} (null when given up).
BOOL SetPrimarySelection(LPCWSTR text);

namespace platform {

// The desktop side of the clipboard, given by a host with a display.
enum class DesktopFormat { RichText, UnicodeText };
struct DesktopClipboard {
    // The program's clipboard changed: the host takes the desktop's
    // clipboard and offers copies of the texts given (none: that format is
    // not on the clipboard). richText is the rich text's bytes, utf8Text the
    // Unicode text as UTF-8.
    void (*publish)(const std::string* richText, const std::string* utf8Text);
    // True when another program holds the desktop's clipboard.
    bool (*heldElsewhere)();
    // Reads a format from the program that holds the desktop's clipboard;
    // false when it has none or did not answer in time.
    bool (*fetch)(DesktopFormat format, std::string* bytes);
    // The primary selection: the host takes it and offers a copy of the
    // UTF-8 text, or gives it up (none).
    void (*publishPrimary)(const std::string* utf8Text);
};
// none: the clipboard lives in the process again.
void SetDesktopClipboard(const DesktopClipboard* desktop);
// Tests: closes and empties the clipboard (registered formats stay).
void ResetClipboard();

} // namespace platform
