// Window classes and windows: creation, destruction, visibility, position,
// z-order, the window tree, titles, window longs and finding windows.
#include "platform/user/internal.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace user {
namespace {

// The state all window functions here share. topLevels, the children lists and the parent and
// owner links are plain pointers into windows, so a record must be taken out of them before it is
// erased from windows.
struct Registry {
    // A class's index here plus 0xC000 is its atom, so entries must not shift; an unregistered
    // class leaves a null slot.
    std::vector<std::unique_ptr<WindowClass>> classes;
    // Owns the windows by handle value. The unique_ptr keeps a Window at one address while the map
    // grows, so a Window* holds until its entry is erased.
    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
    // Top first, with the WS_EX_TOPMOST windows placed ahead of the others. The desktop's record
    // is not in it.
    std::vector<Window*> topLevels;
    // Starts well above HWND_TOP (0) and HWND_BOTTOM (1), so a window's handle is not mistaken for
    // one of those.
    std::uintptr_t nextId = 0x10000;
    platform::WindowEventHook hook = nullptr;
    platform::TaskBarOkLocator taskBarOk = nullptr;
};

// Built on first use, so callers don't depend on the order in which static objects are set up.
Registry& R() {
    static Registry r;
    return r;
}

// Takes a name or an atom, as the public calls do. Null when there is no such class; the pointer
// holds until the class is unregistered.
WindowClass* FindClass(LPCWSTR name) {
    if (!name)
        return nullptr;
    auto& classes = R().classes;
    if (IS_INTRESOURCE(name)) { // an atom from RegisterClassW
        const auto atom = reinterpret_cast<std::uintptr_t>(name);
        // 0xC002 means slot 2. The first test also keeps the subtraction from wrapping below zero.
        // An empty slot passes both tests and gives null.
        if (atom < 0xC000 || atom - 0xC000 >= classes.size())
            return nullptr;
        return classes[atom - 0xC000].get();
    }
    for (auto& c : classes) {
        if (c && SameClassName(name, c->name))
            return c.get();
    }
    return nullptr;
}

// Where a new or raised top-level window goes: the top of its band
// (always-on-top windows above the others), and above its owner.
void PlaceTopLevel(Window* w) {
    // w comes out first, so the same code serves a new window and one being raised.
    auto& list = R().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    std::size_t at = 0;
    // With T always on top and the list T, A, B, raising B leaves T, A; the loop stops at 1 and
    // the list becomes T, B, A.
    if (!(w->exStyle & WS_EX_TOPMOST)) {
        while (at < list.size() && (list[at]->exStyle & WS_EX_TOPMOST))
            ++at;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), w);
    // Its owned windows stay above it.
    for (Window* other : std::vector<Window*>(list)) {
        // The walk is over a copy, as the recursion edits the list itself. It ends because an
        // owner is set at creation, to a window that already exists, and later just cleared, so
        // owners form no loop.
        if (other->owner == w)
            PlaceTopLevel(other);
    }
}

// Bottom of the whole list, among siblings for a child. It looks at neither the always-on-top band
// nor owned windows.
void PlaceLast(Window* w) {
    auto& list = w->parent ? w->parent->children : R().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    list.push_back(w);
}

// Carries out the insertAfter argument of SetWindowPos. False when the window to go behind is
// gone, is w itself or has another parent; the order is then left as it was.
bool Insert(Window* w, HWND after) {
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        if (w->parent) {
            auto& list = w->parent->children;
            list.erase(std::remove(list.begin(), list.end(), w), list.end());
            list.insert(list.begin(), w);
        } else {
            // The style bit has to change before PlaceTopLevel, which picks the band from it.
            // HWND_TOP leaves the bit alone, so w rises within its present band.
            if (after == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            if (after == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            PlaceTopLevel(w);
        }
        return true;
    }
    if (after == HWND_BOTTOM) {
        PlaceLast(w);
        return true;
    }
    Window* a = Live(after);
    if (!a || a == w || a->parent != w->parent)
        return false;
    auto& list = w->parent ? w->parent->children : R().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    // Looked up after the erase, which shifts positions and would spoil an iterator taken earlier.
    // a is still there: it shares w's list and is not w.
    auto it = std::find(list.begin(), list.end(), a);
    list.insert(it + 1, w);
    return true;
}

// Replaces CW_USEDEFAULT in place. The default in x decides y as well, and the one in width
// decides height, whatever the caller passed for those.
void DefaultPlacement(bool child, int& x, int& y, int& width, int& height) {
    const auto& d = platform::Device();
    if (child) {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
        return;
    }
    // The work area: the screen below the task bar (all of it on a desktop).
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = platform::WorkAreaTop(d);
    }
    if (width == CW_USEDEFAULT) {
        // Runs after x and y are settled, so the size is what is left to the right and below. On a
        // 240 by 320 screen with a work area starting at 26, a fully default window gets 0, 26 and
        // 240 by 294.
        width = std::max(0, d.screenWidth - x);
        height = std::max(0, d.screenHeight - y);
    }
}

// The handles of a list of windows: what a loop that calls procedures walks,
// as any of the windows may be gone by the time its turn comes.
std::vector<HWND> Handles(const std::vector<Window*>& windows) {
    std::vector<HWND> handles;
    handles.reserve(windows.size());
    for (const Window* w : windows)
        handles.push_back(Handle(w));
    return handles;
}

// Sends WM_DESTROY to w, then to its children, top first.
void SendDestroy(Window* w) {
    // Set before the message goes out, so that a DestroyWindow call from the procedure is turned
    // away instead of starting a second round.
    w->destroying = true;
    const HWND h = Handle(w);
    Send(w, WM_DESTROY, 0, 0);
    // The procedure can run any code, so w may no longer exist. The handle, taken beforehand, is
    // looked up again before w is touched; the same check follows other sends here.
    if (Live(h) != w)
        return;
    for (HWND child : Handles(w->children)) {
        Window* c = Live(child);
        // A child already marked is in a destruction of its own and must not be sent WM_DESTROY
        // twice.
        if (c && !c->destroying)
            SendDestroy(c);
    }
}

// WM_NCDESTROY, children first, then the record goes.
void Free(Window* w) {
    // The recursive call takes the child out of w->children, which is why the loop runs over
    // copied handles.
    for (HWND child : Handles(w->children)) {
        if (Window* c = Live(child))
            Free(c);
    }
    // Goes out while the record is still registered, so the procedure can use its handle one last
    // time.
    Send(w, WM_NCDESTROY, 0, 0);
    WindowGoing(w);
    ForgetPointer(w);
    ReleaseAllDCs(w);
    platform::DestroySurface(w->surface);
    platform::DestroySurface(w->frame);
    w->surface = nullptr;
    w->frame = nullptr;
    auto& list = w->parent ? w->parent->children : R().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    // Clears the links of windows that still name w as owner, such as one created while w was
    // being destroyed; they would otherwise point at freed memory.
    for (Window* other : R().topLevels) {
        if (other->owner == w)
            other->owner = nullptr;
    }
    // Taken while w exists. The queue and the timers know the window by this handle.
    const HWND h = Handle(w);
    DropMessagesFor(h);
    KillTimersOf(h);
    // Must come before the erase, as the hook is given w's handle and may look it up.
    NotifyShell(w, platform::WindowEvent::Destroyed);
    // Deletes the Window itself; callers must not use w after Free.
    R().windows.erase(w->id);
}

// Thickness of the frame on one side. A border of 1 and a client edge on a device whose edge is 2
// make 3. The client edge stays even when the task bar holds the caption.
int Frame(const Window* w) {
    int frame = HasOwnBorder(w) ? 1 : 0;
    if (w->exStyle & WS_EX_CLIENTEDGE)
        frame += platform::Device().edge;
    return frame;
}

// Brings the screen and the client surface in line with w->rect, then tells the procedure. w->rect
// must already hold the new position, and w may be gone on return.
void SendSizeAndMove(Window* w, bool sized, bool moved) {
    const RECT c = ClientRectInWindow(w);
    const HWND h = Handle(w);
    PlaceOnScreen(w);
    if (sized) {
        // Before WM_SIZE, so that a procedure drawing in answer to it finds a surface of the new
        // size.
        ResizeClientSurface(w);
        Send(w, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(c.right - c.left), static_cast<WORD>(c.bottom - c.top)));
    }
    if (moved && Live(h) == w) {
        // WM_MOVE carries the client area's corner, not the window's: screen coordinates for a
        // top-level window, the parent's client coordinates for a child. Each is cut to 16 bits,
        // so -5 travels as 0xFFFB and must be read back as signed.
        const LONG x = w->rect.left + c.left;
        const LONG y = w->rect.top + c.top;
        Send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
}

} // namespace

void ClientAreaChanged(Window* w) {
    SendSizeAndMove(w, true, false);
    if (Live(Handle(w)) == w)
        InvalidateWhole(w, true);
}

// Handles go up by 2 and are not handed out again when a window goes, so an old handle finds
// nothing rather than a newer window.
std::uintptr_t NewHandleId() {
    const std::uintptr_t id = R().nextId;
    R().nextId += 2;
    return id;
}

HWND Handle(const Window* window) {
    return window ? reinterpret_cast<HWND>(window->id) : nullptr;
}

// The one way from a handle to a record. Null for a null handle, a destroyed window or a handle
// not in this registry, so callers test the result rather than the handle.
Window* Live(HWND handle) {
    if (!handle)
        return nullptr;
    auto& windows = R().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

std::vector<Window*>& TopLevels() {
    return R().topLevels;
}

// Made on the first call and kept from then on. It has neither class nor procedure, and public
// functions that change windows compare against it to refuse it.
Window* Desktop() {
    static Window* desktop = [] {
        auto w = std::make_unique<Window>();
        w->id = NewHandleId();
        w->className = u"#32769";
        w->style = WS_VISIBLE;
        Window* raw = w.get();
        R().windows.emplace(raw->id, std::move(w));
        return raw;
    }();
    const auto& d = platform::Device();
    // Set again on each call, so the rectangle follows the device's present screen size.
    desktop->rect = RECT{0, 0, d.screenWidth, d.screenHeight};
    return desktop;
}

bool HasScrollBar(const Window* w) {
    return (w->style & WS_VSCROLL) != 0;
}

bool HasOwnCaption(const Window* w) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be set; a plain !=
    // 0 would give a caption to a window with just a border.
    return (w->style & WS_CAPTION) == WS_CAPTION && !w->captionInTaskBar;
}

bool HasOwnBorder(const Window* w) {
    if (w->captionInTaskBar)
        return false; // the screen's edges and the task bar frame it
    return (w->style & (WS_BORDER | WS_DLGFRAME)) || (w->exStyle & WS_EX_DLGMODALFRAME);
}

// Relative to the window's own top left corner. A 100 by 80 window with a frame of 1, a caption of
// 20 and a scroll bar of 13 has the client area 1, 21, 86, 79.
RECT ClientRectInWindow(const Window* w) {
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    const int frame = Frame(w);
    RECT c{frame, frame, width - frame, height - frame};
    if (HasOwnCaption(w))
        c.top += GetSystemMetrics(SM_CYCAPTION);
    if (HasScrollBar(w))
        c.right -= GetSystemMetrics(SM_CXVSCROLL);
    // A window smaller than its frame gets an empty client area rather than one of negative size:
    // 0 by 0 with a frame of 1 gives 1, 1, 1, 1.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

// The OK button's place in window coordinates, or an empty rectangle when the window draws no such
// button.
RECT CaptionOkRect(const Window* w) {
    if (!(w->exStyle & WS_EX_CAPTIONOKBTN) || !HasOwnCaption(w))
        return RECT{0, 0, 0, 0};
    const int frame = Frame(w);
    const int width = w->rect.right - w->rect.left;
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    // With a caption of 24 the margin is 3, the height 18 and the width 27. In a window 200 wide
    // with a frame of 1 the button is 169, 4, 196, 22.
    const int margin = caption / 8;
    const int height = caption - 2 * margin;
    const int buttonWidth = height + height / 2;
    const RECT ok{width - frame - margin - buttonWidth, frame + margin, width - frame - margin,
                  frame + margin + height};
    // In a window too narrow for it the button is left out rather than drawn over the left frame.
    return ok.left > frame ? ok : RECT{0, 0, 0, 0};
}

// While the task bar holds the caption, the place of the button is the host's to say, through the
// locator it set.
RECT TaskBarOkRect(const Window* w) {
    if (!w->captionInTaskBar || !R().taskBarOk)
        return RECT{0, 0, 0, 0};
    return R().taskBarOk(Handle(w));
}

// The strip that ClientRectInWindow took off the right of the client area, in the same window
// coordinates.
RECT ScrollBarRect(const Window* w) {
    if (!HasScrollBar(w))
        return RECT{0, 0, 0, 0};
    const RECT c = ClientRectInWindow(w);
    return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
}

// Calls ScreenRect, which calls this again for the parent; the two climb the tree together and
// stop at a window without a parent.
POINT ClientOrigin(const Window* w) {
    const RECT s = ScreenRect(w);
    const RECT c = ClientRectInWindow(w);
    return POINT{s.left + c.left, s.top + c.top};
}

// A child's rect is relative to its parent's client area, so the origins of the parents are added
// on the way up.
RECT ScreenRect(const Window* w) {
    RECT r = w->rect;
    if (w->parent) {
        const POINT o = ClientOrigin(w->parent);
        r.left += o.x;
        r.right += o.x;
        r.top += o.y;
        r.bottom += o.y;
    }
    return r;
}

// Follows parents, not owners: an owned dialog is its own top level. Null in gives null out.
Window* TopLevelOf(Window* w) {
    while (w && w->parent)
        w = w->parent;
    return w;
}

RECT WorkArea() {
    const auto& d = platform::Device();
    return RECT{0, platform::WorkAreaTop(d), d.screenWidth, d.screenHeight};
}

POINT CentreInWorkArea(int width, int height) {
    const RECT work = WorkArea();
    const LONG x = work.left + (work.right - work.left - width) / 2;
    const LONG y = work.top + (work.bottom - work.top - height) / 2;
    // A window larger than the work area starts at its left or top edge, so its caption stays in
    // reach. 300 wide on a screen of 240 would give -30 and is moved to 0.
    return POINT{std::max(work.left, x), std::max(work.top, y)};
}

void NotifyShell(Window* w, platform::WindowEvent event) {
    if (R().hook)
        R().hook(Handle(w), event);
}

} // namespace user

using namespace user;

// ---------------------------------------------------------------------------
// Classes.

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    // The name must be a real, non-empty string, since atoms are what this function hands out. The
    // limits on the extra bytes also keep the casts to size_t below from seeing a negative number.
    if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
        !windowClass->lpszClassName[0] || !windowClass->lpfnWndProc ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0 ||
        windowClass->cbClsExtra > 4096 || windowClass->cbWndExtra > 4096)
        return 0;
    // A name stands for one class at a time; a second registration gives 0 and leaves the first as
    // it was.
    if (FindClass(windowClass->lpszClassName))
        return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = ToString(windowClass->lpszClassName);
    c->info = *windowClass;
    // The copied structure still points at the caller's strings, which may not outlive the call,
    // so its pointers are turned to the class's own copies. Those stay put because the class lives
    // on the heap.
    c->info.lpszClassName = c->name.c_str();
    if (windowClass->lpszMenuName && !IS_INTRESOURCE(windowClass->lpszMenuName)) {
        c->menuName = ToString(windowClass->lpszMenuName);
        // A menu given by resource number is no string and stays in info as it came.
        c->info.lpszMenuName = c->menuName.c_str();
    }
    c->extra.assign(static_cast<std::size_t>(windowClass->cbClsExtra), 0);
    auto& classes = R().classes;
    // Reuse a slot left by UnregisterClassW so that atoms stay small.
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (!classes[i]) {
            classes[i] = std::move(c);
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    // The highest index allowed is 0x3FFE, so the last atom is 0xFFFE and fits the 16 bits of
    // ATOM.
    if (classes.size() >= 0x3FFF)
        return 0;
    classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + classes.size() - 1);
}

// Takes a name or an atom. The instance plays no part in finding the class.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    WindowClass* c = FindClass(className);
    if (!c)
        return FALSE;
    // Windows keep a plain pointer to their class, so the class may not go while one of them has
    // it.
    for (auto& [id, w] : R().windows) {
        if (w->windowClass == c)
            return FALSE; // still in use
    }
    for (auto& slot : R().classes) {
        // The slot is emptied, not erased; erasing would shift the classes after it and change
        // their atoms.
        if (slot.get() == c)
            slot.reset();
    }
    return TRUE;
}

// The name and menu pointers in the result belong to the class and hold as long as it is
// registered.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* windowClass) {
    EnsureSystemClasses();
    WindowClass* c = FindClass(className);
    if (!c || !windowClass)
        return FALSE;
    *windowClass = c->info;
    return TRUE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int capacity) {
    Window* w = Live(window);
    if (!w || !buffer || capacity <= 0)
        return 0;
    // Cuts the name to leave room for the closing 0: "Button" into a buffer of 4 gives "But" and
    // returns 3.
    const int n = std::min<int>(capacity - 1, static_cast<int>(w->className.size()));
    std::copy_n(w->className.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Creation and destruction.

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID createParam) {
    // The steps below run in a fixed order: the record is filled in, registered and placed in the
    // tree, then WM_CREATE, then size and position, then showing. From WM_CREATE on, a procedure
    // may destroy the window, so it is looked up again between steps.
    EnsureSystemClasses();
    WindowClass* c = FindClass(className);
    if (!c)
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // An owner that is gone leaves the window unowned; a child needs its parent.
    Window* parentWindow = Live(parent);
    // The desktop as parent counts as none: a top-level window becomes unowned, and a child is
    // refused.
    if (parentWindow == Desktop())
        parentWindow = nullptr;
    if (child && !parentWindow)
        return nullptr;
    DefaultPlacement(child, x, y, width, height);
    width = std::max(0, width);
    height = std::max(0, height);

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->id = NewHandleId();
    w->windowClass = c;
    w->className = c->name;
    w->procedure = c->info.lpfnWndProc;
    w->title = ToString(windowName);
    // Created hidden even when WS_VISIBLE is asked for, so that ShowWindow at the end sees a real
    // change and sends WM_SHOWWINDOW.
    w->style = style & ~WS_VISIBLE;
    if (child)
        w->style &= ~WS_POPUP;
    w->exStyle = exStyle;
    w->instance = instance;
    w->rect = RECT{x, y, x + width, y + height};
    w->extra.assign(static_cast<std::size_t>(c->info.cbWndExtra), 0);
    if (child) {
        w->parent = parentWindow;
        // For a child the menu argument carries the control's id, the one GetDlgItem searches for.
        w->controlId = reinterpret_cast<LONG_PTR>(menu);
    } else {
        // A control may be passed as the owner; the top-level window that holds it is what gets
        // recorded.
        w->owner = TopLevelOf(parentWindow);
    }
    // Has to come before WM_CREATE, or the procedure could not use the handle it is given.
    R().windows.emplace(w->id, std::move(owned));
    if (child)
        w->parent->children.insert(w->parent->children.begin(), w);
    else
        PlaceTopLevel(w);
    // Gives the window its client surface before the procedure first runs.
    ResizeClientSurface(w);
    const HWND h = Handle(w);

    // The fields run height, width, y, x, the reverse of the arguments. Position and size are
    // those after the defaults; the style is the caller's, WS_VISIBLE included.
    CREATESTRUCTW cs{
        createParam, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName,  className, exStyle};
    // -1 is the procedure's refusal. The window is in the tree by now, so it goes the full way
    // through DestroyWindow.
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (Live(h) != w)
        return nullptr;
    w->created = true;
    // The first WM_SIZE and WM_MOVE, sent whatever the size, so a procedure can lay out its
    // controls there.
    SendSizeAndMove(w, true, true);
    if (Live(h) == w && (style & WS_VISIBLE))
        ShowWindow(h, SW_SHOW);
    // The messages sent by showing may have ended the window, and the caller must not get a dead
    // handle.
    return Live(h) == w ? h : nullptr;
}

// Ends owned windows, hides this one, sends WM_DESTROY down the tree and then frees it from the
// leaves up. FALSE when the window is already being destroyed; TRUE also when a procedure finished
// the job on the way.
BOOL DestroyWindow(HWND window) {
    Window* w = Live(window);
    if (!w || w == Desktop() || w->destroying)
        return FALSE;
    // Owned pop-ups go first.
    for (HWND other : Handles(R().topLevels)) {
        Window* o = Live(other);
        // Ownership can run several deep; the recursion takes the windows owned by an owned window
        // before it.
        if (o && o->owner == w)
            DestroyWindow(other);
    }
    if (Live(window) != w)
        return TRUE;
    if (w->style & WS_VISIBLE)
        ShowWindow(window, SW_HIDE);
    // Hiding sends messages too, and a nested DestroyWindow may have freed w or be at work on it
    // further up the stack.
    if (Live(window) != w || w->destroying)
        return TRUE;
    SendDestroy(w);
    if (Live(window) == w)
        Free(w);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return (Live(window) || IsRemote(window)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Visibility.

BOOL ShowWindow(HWND window, int command) {
    Window* w = Live(window);
    if (!w || w == Desktop())
        return FALSE;
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        // The procedure is told first, while the window still counts as visible; the style bit and
        // the screen follow.
        Send(w, WM_SHOWWINDOW, FALSE, 0);
        if (Live(window) != w)
            return TRUE;
        w->style &= ~WS_VISIBLE;
        PlaceOnScreen(w);
        WindowGoing(w);
        if (Live(window) == w) // the focus or activation moving on may have destroyed it
            NotifyShell(w, platform::WindowEvent::Hidden);
        return TRUE;
    }
    // A window already visible gets no second WM_SHOWWINDOW, but can still be activated below.
    if (!wasVisible) {
        Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (Live(window) != w)
            return FALSE;
        w->style |= WS_VISIBLE;
        PlaceOnScreen(w);
        InvalidateWhole(w, true);
        NotifyShell(w, platform::WindowEvent::Shown);
    }
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    // Children are not activated, and disabled or no-activate windows are shown without taking the
    // activation.
    if (activate && !w->parent && !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & WS_DISABLED))
        ActivateWindow(w, WA_ACTIVE);
    return wasVisible ? TRUE : FALSE;
}

// Visible means that the window and all its parents carry WS_VISIBLE. Owners don't count.
BOOL IsWindowVisible(HWND window) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    for (; w; w = w->parent) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    }
    return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Already in the state asked for: no WM_ENABLE is sent. The result, here as below, is whether
    // the window was disabled before.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        // A control inside keeps the focus, though it takes no keys while
        // its window is disabled: a dialog deactivated next by the modal
        // window over it remembers that control, and gives it the focus
        // back when it is active again.
        w->style |= WS_DISABLED;
        if (FocusWindow() == w)
            SetFocus(nullptr);
    }
    if (Live(window) == w) // losing the focus may have destroyed it
        Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own bit; a control in a disabled dialog still counts as enabled.
BOOL IsWindowEnabled(HWND window) {
    Window* w = Live(window);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Position and z-order.

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = Live(window);
    if (!w || w == Desktop())
        return FALSE;
    // The new rectangle is built aside, so that it can be compared with the old one before w->rect
    // takes it.
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Moves by the difference so that the size is kept: left 10, right 50 moved to x 30 gives
        // 30 and 70.
        const LONG dx = x - r.left;
        const LONG dy = y - r.top;
        r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    if (!(flags & SWP_NOSIZE))
        r = RECT{r.left, r.top, r.left + std::max(0, width), r.top + std::max(0, height)};
    const bool moved = r.left != w->rect.left || r.top != w->rect.top;
    const bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                       (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    if (!(flags & SWP_NOZORDER))
        Insert(w, insertAfter);
    // Set before any showing, so the window appears in its new place.
    w->rect = r;
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (Live(window) != w)
        return TRUE;
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    if (Live(window) != w)
        return TRUE;
    if (!(flags & SWP_NOACTIVATE) && !w->parent && (w->style & WS_VISIBLE) &&
        !(w->exStyle & WS_EX_NOACTIVATE))
        ActivateWindow(w, WA_ACTIVE);
    if (Live(window) != w)
        return TRUE;

    // Tells the procedure the outcome: the no-move and no-size flags are added when nothing
    // changed, even if the caller asked for a move to the same spot.
    WINDOWPOS pos{window,
                  insertAfter,
                  r.left,
                  r.top,
                  static_cast<int>(r.right - r.left),
                  static_cast<int>(r.bottom - r.top),
                  flags};
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    // Sent for a change of order or visibility alone too, and ahead of WM_SIZE and WM_MOVE.
    Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (Live(window) != w)
        return TRUE;
    if (sized || moved)
        SendSizeAndMove(w, sized, moved);
    if (Live(window) == w && sized)
        InvalidateWhole(w, true);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rectangle, DWORD style, BOOL, DWORD exStyle) {
    if (!rectangle)
        return FALSE;
    // A scratch window, not registered, is measured by ClientRectInWindow, so the margins match
    // those of real windows with these styles.
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    probe.rect = RECT{0, 0, 1000, 1000};
    const RECT c = ClientRectInWindow(&probe);
    // A frame of 1 and a caption of 20 give the client area 1, 21, 999, 999 in the probe: left and
    // top move out by 1 and 21, right and bottom by 1 each.
    rectangle->left -= c.left;
    rectangle->top -= c.top;
    rectangle->right += probe.rect.right - c.right;
    rectangle->bottom += probe.rect.bottom - c.bottom;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, RECT* rectangle) {
    Window* w = Live(window);
    if (!w || !rectangle)
        return FALSE;
    *rectangle = ScreenRect(w);
    return TRUE;
}

// In client coordinates, so left and top are 0 and right and bottom are the width and height.
BOOL GetClientRect(HWND window, RECT* rectangle) {
    Window* w = Live(window);
    if (!w || !rectangle)
        return FALSE;
    const RECT c = ClientRectInWindow(w);
    *rectangle = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    Window* w = Live(window);
    if (!w || !point)
        return FALSE;
    const POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    Window* w = Live(window);
    if (!w || !point)
        return FALSE;
    const POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The window tree.

HWND GetParent(HWND window) {
    if (IsRemote(window))
        return RemoteParent(window);
    Window* w = Live(window);
    if (!w)
        return nullptr;
    // A top-level window has no parent and answers with its owner, or null when it has none.
    return Handle(w->parent ? w->parent : w->owner);
}

HWND GetWindow(HWND window, UINT relation) {
    Window* w = Live(window);
    if (!w)
        return nullptr;
    if (relation == GW_OWNER)
        return Handle(w->owner);
    if (relation == GW_CHILD) {
        // The desktop's children are the top-level windows.
        const auto& children = w == Desktop() ? R().topLevels : w->children;
        return children.empty() ? nullptr : Handle(children.front());
    }
    const auto& list = w->parent ? w->parent->children : R().topLevels;
    auto it = std::find(list.begin(), list.end(), w);
    // The desktop is in no list and ends here, so it has no siblings.
    if (it == list.end())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return Handle(list.front());
    case GW_HWNDLAST:
        return Handle(list.back());
    case GW_HWNDNEXT:
        return (it + 1 == list.end()) ? nullptr : Handle(*(it + 1));
    case GW_HWNDPREV:
        return (it == list.begin()) ? nullptr : Handle(*(it - 1));
    default:
        return nullptr;
    }
}

HWND GetDesktopWindow() {
    return Handle(Desktop());
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = Live(dialog);
    if (!w)
        return nullptr;
    // Searches direct children from the top. When two share an id, the upper one is found.
    for (Window* child : w->children) {
        if (child->controlId == id)
            return Handle(child);
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    Window* w = Live(window);
    return (w && w->parent) ? static_cast<int>(w->controlId) : 0;
}

// Windows in this registry win over remote ones with the same class and title.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    if (HWND local = platform::FindLocalWindow(className, windowName))
        return local;
    return FindRemote(className, windowName);
}

// ---------------------------------------------------------------------------
// Titles and window longs.

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    Window* w = Live(window);
    if (!w)
        return FALSE;
    // Goes through the procedure, so a window can keep its text in its own way; the same holds for
    // reading the text and its length below.
    return Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
    Window* w = Live(window);
    if (!w || !buffer || capacity <= 0)
        return 0;
    return static_cast<int>(
        Send(w, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
    Window* w = Live(window);
    return w ? static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    Window* w = Live(window);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWL_ID:
        return w->controlId;
    case GWL_STYLE:
        // Through LONG, so the value is sign-extended: a style with WS_POPUP, the top bit, reads
        // as negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    default:
        break;
    }
    // The whole value must fit: with 8 extra bytes, index 0 works and index 4 gives 0. Negative
    // indexes not handled above end here too.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
    LONG_PTR value = 0;
    // Copied byte by byte, as the index need not be aligned for a LONG_PTR.
    std::copy_n(w->extra.data() + index, sizeof value, reinterpret_cast<BYTE*>(&value));
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    Window* w = Live(window);
    if (!w)
        return 0;
    const LONG_PTR previous = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is ignored, so the window keeps one that can be called.
        if (value)
            w->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWL_ID:
        w->controlId = value;
        return previous;
    case GWL_STYLE:
        // Visibility changes go through ShowWindow; the rest is taken as is.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        return previous;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return previous;
    case GWL_USERDATA:
        w->userData = value;
        return previous;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
    std::copy_n(reinterpret_cast<const BYTE*>(&value), sizeof value, w->extra.data() + index);
    return previous;
}

LONG GetWindowLongW(HWND window, int index) {
    Window* w = Live(window);
    if (!w)
        return 0;
    if (index >= 0) {
        // Checked against 4 bytes, not the size of a LONG_PTR, so index 4 of 8 extra bytes is
        // valid here. That is why extra bytes don't go through GetWindowLongPtrW.
        if (static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size())
            return 0;
        LONG value = 0;
        std::copy_n(w->extra.data() + index, sizeof value, reinterpret_cast<BYTE*>(&value));
        return value;
    }
    // Keeps the low 32 bits, so a pointer stored as user data must be read with GetWindowLongPtrW.
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    Window* w = Live(window);
    if (!w || index == GWL_WNDPROC) // a procedure does not fit in 32 bits here
        return 0;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size())
            return 0;
        const LONG previous = GetWindowLongW(window, index);
        std::copy_n(reinterpret_cast<const BYTE*>(&value), sizeof value, w->extra.data() + index);
        return previous;
    }
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// ---------------------------------------------------------------------------
// For the host and tests.
namespace platform {

// A null class name or title matches any window. Top-level windows are tried from the top, so the
// uppermost match wins.
HWND FindLocalWindow(LPCWSTR className, LPCWSTR windowName) {
    for (Window* w : R().topLevels) {
        if (w->destroying)
            continue;
        if (className && !SameClassName(className, w->className))
            continue;
        // Compares the stored title and sends no WM_GETTEXT, so no procedure runs during the walk.
        if (windowName && !SameText(windowName, w->title))
            continue;
        return Handle(w);
    }
    return nullptr;
}

// The handle's number for use outside; 0 stands for no window, as real ids start at 0x10000.
std::uint64_t LocalWindowId(HWND window) {
    Window* w = Live(window);
    return (w && w != Desktop()) ? static_cast<std::uint64_t>(w->id) : 0;
}

// Checks the number against the registry, so an id whose window is gone gives null.
HWND LocalWindowFromId(std::uint64_t id) {
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
    Window* w = Live(h);
    return (w && w != Desktop()) ? h : nullptr;
}

void SetWindowEventHook(WindowEventHook hook) {
    R().hook = hook;
}

void SetTaskBarOkLocator(TaskBarOkLocator locator) {
    R().taskBarOk = locator;
}

// Moves the caption of a top-level window to the task bar or back. False for a child, the desktop
// or a dead handle; true when it is already so.
bool GiveCaptionToTaskBar(HWND window, bool given) {
    Window* w = Live(window);
    if (!w || w->parent || w == Desktop())
        return false;
    if (w->captionInTaskBar == given)
        return true;
    const RECT before = ClientRectInWindow(w);
    w->captionInTaskBar = given;
    // The OK button changes place with the caption, so a press begun on the old one must not carry
    // over.
    w->okHeld = false;
    w->okPressed = false;
    const RECT after = ClientRectInWindow(w);
    // Without caption and border the client area grows: 240 by 294 with a frame of 1 and a caption
    // of 20 goes from 238 by 272 to the full size. When the size stays the same, placing the
    // window again is enough and no WM_SIZE is sent.
    if (before.right - before.left != after.right - after.left ||
        before.bottom - before.top != after.bottom - after.top)
        ClientAreaChanged(w);
    else
        PlaceOnScreen(w);
    ScreenMayHaveChanged();
    return true;
}

bool CaptionInTaskBar(HWND window) {
    const Window* w = Live(window);
    return w && w->captionInTaskBar;
}

void ResetWindowSystem() {
    // One call may take owned windows along; their copied handles then find nothing, and
    // DestroyWindow returns at once.
    for (HWND w : Handles(R().topLevels))
        DestroyWindow(w);
    R().topLevels.clear();
    // After the windows, as they point to their classes. The windows map is not cleared, because
    // Desktop keeps a pointer to its record there.
    R().classes.clear();
    ResetActivation();
    ResetInput();
    ResetQueue();
    ResetRemote();
    ResetMessageBoxes();
    ResetTimers();
    ForgetSystemClasses();
}

} // namespace platform
