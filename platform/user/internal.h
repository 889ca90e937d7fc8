// Inside the window system: the records behind window handles and the
// helpers the files of platform/user share. Nothing outside platform/user
// includes this.
#pragma once

#include "platform/user/user.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace user {

struct WindowClass {
    std::u16string name;
    WNDCLASSW info{}; // lpszClassName and lpszMenuName point into our own strings
    std::u16string menuName;
    std::vector<BYTE> extra; // cbClsExtra bytes
};

// The window's own vertical scroll bar.
enum class ScrollPart { None, UpArrow, PageUp, Thumb, PageDown, DownArrow };
struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool disableNoScroll = false;
    ScrollPart pressed = ScrollPart::None; // what the stylus holds
    bool dragging = false;                 // the thumb moved while held
    int grabOffset = 0;                    // where on the thumb it was taken
    POINT held{};                          // where the stylus is, window coordinates
};

// What a window's frame surface was last drawn for.
struct FrameKey {
    int width = -1;
    int height = -1;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string title;
    std::array<int, 6> scroll{};
    bool okPressed = false;
    bool captionInTaskBar = false;
    int quarters = 0; // the scale, and where the screen's pixel grid lies under the window
    int phaseX = 0;
    int phaseY = 0;
    bool operator==(const FrameKey&) const = default;
};

// What a control or a dialog keeps for its window; it goes with the window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    std::uintptr_t id = 0;
    const WindowClass* windowClass = nullptr;
    std::u16string className; // kept: the class may be unregistered meanwhile
    WNDPROC procedure = nullptr;
    std::u16string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;      // WS_CHILD only
    Window* owner = nullptr;       // owned top-level windows
    std::vector<Window*> children; // z-order, topmost first
    RECT rect{};                   // children: in the parent's client coordinates; others: screen
    LONG_PTR controlId = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra; // cbWndExtra bytes
    HINSTANCE instance = nullptr;

    platform::Surface* surface = nullptr; // the client area's pixels
    platform::Surface* frame = nullptr;   // the rest of the window, drawn when composed
    FrameKey frameKey;
    std::vector<HDC> dcs; // from GetDC, not yet released
    bool updatePending = false;
    RECT update{}; // client coordinates
    bool eraseNeeded = false;
    bool painting = false;

    ScrollBar scroll;
    bool created = false;    // WM_CREATE has returned
    bool destroying = false; // WM_DESTROY sent or being sent

    // The shell's task bar shows this window's title and OK button: the
    // window draws neither caption nor border (platform::GiveCaptionToTaskBar).
    bool captionInTaskBar = false;
    bool okHeld = false;         // the stylus went down on the caption's OK button
    bool okPressed = false;      // ... and is on it: drawn pressed
    bool hitTransparent = false; // taps fall through to the window beneath (static controls)
    std::unique_ptr<ControlData> control; // the built-in classes' own record
};

HWND Handle(const Window* window);
Window* Live(HWND handle);         // none for anything but a live window of ours
std::vector<Window*>& TopLevels(); // z-order, topmost first
Window* Desktop();

// Geometry.
bool HasScrollBar(const Window* w);
// The window draws a caption of its own: WS_CAPTION, unless the task bar
// shows it instead.
bool HasOwnCaption(const Window* w);
// The window draws a border of its own (one pixel).
bool HasOwnBorder(const Window* w);
RECT ClientRectInWindow(const Window* w); // the client area, window coordinates
RECT ScreenRect(const Window* w);         // the whole window on the screen
POINT ClientOrigin(const Window* w);      // the client area's (0, 0) on the screen
RECT ScrollBarRect(const Window* w);      // window coordinates; empty when none
// The caption's OK button (WS_EX_CAPTIONOKBTN), window coordinates; empty
// when the window has none.
RECT CaptionOkRect(const Window* w);
// Where the task bar shows the window's OK button, on the screen; empty
// when it shows none.
RECT TaskBarOkRect(const Window* w);
Window* TopLevelOf(Window* w);
// The work area: the screen below the task bar.
RECT WorkArea();
// The top left of a window of this size centred in the work area; one too
// wide or too tall for it starts at the work area's left or top edge, so
// that its caption can always be reached.
POINT CentreInWorkArea(int width, int height);
// The frame took more or less of the window (a scroll bar came): the
// client surface follows and WM_SIZE says the new size.
void ClientAreaChanged(Window* w);

// The queue (queue.cpp).
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostInput(UINT message, WPARAM wParam, LPARAM lParam, POINT pt); // target found later
void DropMessagesFor(HWND window);
LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void ResetQueue();
// The window of a program-modal box while one is up (none otherwise): only
// its messages are taken and only it takes input. Admitted says whether a
// window may run now.
Window* SoleWindow();
void SetSoleWindow(Window* w);
bool Admitted(const Window* w);

// Painting (paint.cpp).
void InvalidateWhole(Window* w, bool erase);
void ResizeClientSurface(Window* w);
void ReleaseAllDCs(Window* w);
Window* NextWindowToPaint();
void FillWithClassBrush(Window* w, HDC dc);
bool HasClassBrush(const Window* w);
// Tells the surfaces of w and its children where they lie on the screen.
void PlaceOnScreen(Window* w);
// Makes the surfaces of w and its children again at a scale, to be painted.
void RescaleSurfaces(Window* w, int quarters);

// Activation and focus (activation.cpp).
void ActivateWindow(Window* w, WORD how);
void WindowGoing(Window* w); // activation, focus and capture leave w
void ResetActivation();
Window* ActiveWindow();
Window* FocusWindow();
Window* CaptureWindow();

// The scroll bar (scrollbar.cpp).
void ScrollBarPress(Window* w, POINT inWindow);
void ScrollBarMove(Window* w, POINT inWindow);
void ScrollBarRelease(Window* w, POINT inWindow);
// Draws the bar of w (whose window's top left lies at origin on target),
// within clip (target coordinates).
void DrawScrollBar(const Window* w, platform::Surface* target, const RECT& clip, POINT origin);
// The thumb as the bar draws it at position pos (window coordinates);
// empty when the bar cannot scroll or the window has none.
RECT ScrollThumbAt(const Window* w, int pos);
// Fills r (target coordinates) within clip.
void FillPixels(platform::Surface* target, const RECT& clip, RECT r, std::uint32_t pixel);
RECT IntersectRects(const RECT& a, const RECT& b);
bool EmptyRect(const RECT& r);

// Input (input.cpp). A window takes the stylus and the keys unless it, or a
// window it belongs to, is disabled: a child belongs to its parent, and a
// window that is never activated (a bar, a pop-up menu, a tooltip) acts for
// its owner and belongs to it. An owned window that is activated (a dialog,
// a message box) is a window of its own: so a modal window, which disables
// its owner, blocks the owner with its children, bars and menus, not itself.
bool TakesInput(const Window* w);
// The window holding the stylus.
Window* PointerOwner();
void ForgetPointer(Window* w);
void DeliverInput(MSG& message); // resolves a queued input message's target
void ResetInput();

// Other copies of the program (remote.cpp): handles standing for their
// windows. SendToRemote and PostToRemote are false when window is not such
// a handle; PostToRemote's posted says whether the other copy took it.
bool IsRemote(HWND window);
bool SendToRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
bool PostToRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* posted);
HWND FindRemote(LPCWSTR className, LPCWSTR windowName);
HWND RemoteForeground();
HWND RemoteParent(HWND window);
bool SetRemoteForeground(HWND window);
void ResetRemote();

// Handles: never reused, never 0, 1, -1 or -2.
std::uintptr_t NewHandleId();

// Composition (compose.cpp). Dispatching a message marks the screen as
// possibly changed; it is composed when the queue runs dry, before the
// loop waits for input, and whenever the host asks.
void ScreenMayHaveChanged();
void ComposeIfChanged();

// Notifications.
void NotifyShell(Window* w, platform::WindowEvent event);

// Menus (menu_popup.cpp): the pop-up menu open, if any, is dismissed at
// once, its window hidden and the capture let go, even when its loop lies
// under a nested one (another window became active: a dialog opened by a
// command from outside while the menu was open, say).
void CancelMenuTracking();

// Message boxes (message_box.cpp).
void ResetMessageBoxes();

// Timers (timer.cpp). TakeTimer makes the WM_TIMER of the timer due first
// (filter as for GetMessageW, WM_TIMER within the range asked for); with
// remove, that timer's next turn starts now.
bool TakeTimer(MSG* out, HWND window, bool remove);
bool TimerDue(HWND filter); // none: any window
// Calls the timer procedure a WM_TIMER names, when that timer still runs
// with it; false when the message is for the window procedure instead.
bool DispatchTimer(const MSG& message);
void KillTimersOf(HWND window);
void ResetTimers();
std::uint64_t ClockNow(); // milliseconds on the timers' clock
// Timer ids the window system keeps for itself, far above any a program
// picks.
constexpr UINT_PTR CaretTimer = ~UINT_PTR{0} - 1;
constexpr UINT_PTR ScrollRepeatTimer = ~UINT_PTR{0} - 2;

// Nested loops with a look at each message before it is translated and
// dispatched: filter returns true when it took care of the message itself.
using ModalFilter = bool (*)(MSG& message, void* data);
bool RunModalLoopWith(const bool* done, ModalFilter filter, void* data);

// The built-in window classes (controls/classes.cpp): registered when a
// window is made or a class looked up, again after a reset.
void EnsureSystemClasses();
void ForgetSystemClasses();

// Text helpers.
std::u16string ToString(LPCWSTR text);
bool SameText(LPCWSTR a, const std::u16string& b);      // exact
bool SameClassName(LPCWSTR a, const std::u16string& b); // without case; atoms too
std::string Utf8(const std::u16string& text);
std::string JsonString(const std::u16string& text);

} // namespace user
