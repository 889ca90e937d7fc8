// Dialogs from templates: the dialog window and its controls made from the
// template, WM_INITDIALOG and the first focus, the modal run with its owner
// disabled, EndDialog, and the dialog window's procedure (the dialog
// procedure first, then the default handling). Each dialog shown and each
// result go to the trace.
#include "platform/kernel/kernel.h"
#include "platform/user/dialog_internal.h"

#include <algorithm>
#include <string>

namespace user {
namespace {

// Builds dialog windows from templates and runs them, modal or modeless, both through MakeDialog.
// Messages reach DialogWindowProc, which asks the dialog's own procedure first and passes what it
// leaves to DefDlgProcW, and that in turn to DefWindowProcW. A Dialog record attached to the
// window holds the state; a modal call adds a ModalRun on its own stack, which EndDialog or the
// window's destruction marks as done. A message sent to a dialog may destroy it, so the code looks
// windows up again by handle after such calls.
constexpr int DefaultPointSize = 8;
constexpr WORD OrdinalMark = 0xFFFF;

bool IsSystemFace(const std::u16string& face) {
    return SameClassName(u"System", face); // without case, as class names compare
}

// A cell of the base unit's height for 8 points; the system's face for "System".
HFONT MakeDialogFont(const DialogTemplate& t) {
    LOGFONTW font{};
    const int points = t.hasFont && t.pointSize > 0 ? t.pointSize : DefaultPointSize;
    // Scales the base height by the point size, multiplying first so that the fraction is lost
    // only at the end. With a base height of 16, 8 points give 16 and 12 points give 16 * 12 / 8 =
    // 24.
    font.lfHeight = platform::Device().dialogBaseY * points / DefaultPointSize;
    font.lfWeight = FW_NORMAL;
    if (t.hasFont && !IsSystemFace(t.face)) {
        // Longer names are cut so that the last place keeps the zero set by the initialiser.
        const std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
        std::copy_n(t.face.begin(), n, font.lfFaceName);
    }
    return CreateFontIndirectW(&font);
}

// Where the dialog goes: centred in the work area with DS_CENTER, on the
// screen with DS_ABSALIGN, else in the owner's client area (the work area's
// corner without an owner).
POINT DialogPosition(const DialogTemplate& t, Window* owner, int width, int height) {
    const RECT work = WorkArea();
    // DS_CENTER is tested first, so it wins over DS_ABSALIGN and the template's x and y are then
    // ignored.
    if (t.style & DS_CENTER)
        return CentreInWorkArea(width, height);
    const POINT units{DialogUnitsToPixelsX(t.x), DialogUnitsToPixelsY(t.y)};
    if (t.style & DS_ABSALIGN)
        return units;
    const POINT origin = owner ? ClientOrigin(owner) : POINT{work.left, work.top};
    return POINT{origin.x + units.x, origin.y + units.y};
}

// Moves a new control to the bottom of the z-order, so that the controls
// stand in template order from the top (the Tab order).
void PlaceAfterSiblings(HWND control) {
    Window* w = Live(control);
    if (!w || !w->parent)
        return;
    // The front of the children list is the top of the z-order. The control is taken out and
    // appended, so after three items the list reads first, second, third.
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    list.push_back(w);
}

bool CreateItem(HWND dialog, const DialogItemTemplate& item, HINSTANCE instance, HFONT font) {
    // The mark, the number and a zero form a title that a control can recognise as a resource
    // number in WM_CREATE, as a static does with a bitmap. The array must live until
    // CreateWindowExW returns.
    const WCHAR ordinalTitle[3] = {OrdinalMark, item.titleOrdinal, 0};
    const LPCWSTR title = item.titleIsOrdinal ? ordinalTitle : item.title.c_str();
    // An item is a child whatever the template says; WS_POPUP would contradict that.
    const DWORD style = (item.style | WS_CHILD) & ~WS_POPUP;
    HWND control = CreateWindowExW(
        item.exStyle, item.className.c_str(), title, style, DialogUnitsToPixelsX(item.x),
        DialogUnitsToPixelsY(item.y), DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy),
        dialog, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance,
        const_cast<BYTE*>(item.creationData));
    if (!control)
        return false;
    if (item.titleIsOrdinal)
        Live(control)->title.clear(); // the number was for the control, not a text
    PlaceAfterSiblings(control);
    // Sent for each control as it is made, without a redraw. The font still belongs to the
    // dialog's record.
    Send(Live(control), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Creating the control or setting its font runs window procedures that may have destroyed the
    // dialog. False then makes MakeDialog stop.
    return Live(dialog) != nullptr;
}

std::string RectJson(const RECT& r) {
    return "{\"x\":" + std::to_string(r.left) + ",\"y\":" + std::to_string(r.top) +
           ",\"w\":" + std::to_string(r.right - r.left) +
           ",\"h\":" + std::to_string(r.bottom - r.top) + "}";
}

// {"ev":"dialog","caption":...,"x","y","w","h","client":{...},"ok":{...}}
// when shown, all on the screen; {"ev":"dialog","caption":...,"result":N}
// when it ends.
void TraceShown(Window* w) {
    if (!platform::TraceEnabled())
        return;
    const RECT r = ScreenRect(w);
    const RECT c = ClientRectInWindow(w);
    const POINT o = ClientOrigin(w);
    std::string line = "{\"ev\":\"dialog\",\"caption\":" + JsonString(w->title);
    line += ",\"x\":" + std::to_string(r.left) + ",\"y\":" + std::to_string(r.top);
    line += ",\"w\":" + std::to_string(r.right - r.left);
    line += ",\"h\":" + std::to_string(r.bottom - r.top);
    // The client rectangle's size is placed at the client area's origin on the screen.
    line += ",\"client\":" +
            RectJson(RECT{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)});
    const RECT ok = CaptionOkRect(w);
    // An empty rectangle means there is no OK button, and the key is then left out. Otherwise the
    // rectangle is relative to the window and is shifted by the window's corner.
    if (!EmptyRect(ok))
        line += ",\"ok\":" + RectJson(RECT{r.left + ok.left, r.top + ok.top, r.left + ok.right,
                                           r.top + ok.bottom});
    line += "}";
    platform::TraceLine(line.c_str());
}

void TraceEnded(const std::u16string& caption, INT_PTR result) {
    if (!platform::TraceEnabled())
        return;
    const std::string line = "{\"ev\":\"dialog\",\"caption\":" + JsonString(caption) +
                             ",\"result\":" + std::to_string(result) + "}";
    platform::TraceLine(line.c_str());
}

// The window, its font, its controls, WM_INITDIALOG and the first focus;
// none when any of it fails (the window is then gone again).
HWND MakeDialog(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC procedure,
                LPARAM parameter, ModalRun* run) {
    DialogTemplate t;
    if (!ReadDialogTemplate(dialog, &t))
        return nullptr;
    EnsureSystemClasses();
    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
    // WM_INITDIALOG has run. The callers show it afterwards.
    const DWORD style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    RECT frame{0, 0, DialogUnitsToPixelsX(t.cx), DialogUnitsToPixelsY(t.cy)};
    AdjustWindowRectEx(&frame, style, FALSE, t.exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The dialog is owned by the top-level window above the given owner, but positioned against
    // the given owner itself, which may be a child.
    Window* ownerWindow = TopLevelOf(Live(owner));
    const POINT at = DialogPosition(t, Live(owner), width, height);
    HWND window = CreateWindowExW(t.exStyle, DialogClassName, t.title.c_str(), style, at.x, at.y,
                                  width, height, Handle(ownerWindow), nullptr, instance, nullptr);
    Window* w = Live(window);
    if (!w)
        return nullptr;
    // The record is attached after CreateWindowExW returns. Messages sent during the creation find
    // no Dialog and go to the default handling, so the dialog procedure does not see them.
    auto record = std::make_unique<Dialog>();
    // The window owns the record from the move below on, so d is valid just as long as the window
    // lives.
    Dialog* d = record.get();
    d->procedure = procedure;
    d->instance = instance;
    d->font = MakeDialogFont(t);
    d->run = run;
    w->control = std::move(record);
    Send(w, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    for (const DialogItemTemplate& item : t.items) {
        // The window is checked before each item, because the previous step may have destroyed it.
        // One control that cannot be made fails the whole dialog.
        if (!Live(window) || !CreateItem(window, item, instance, d->font)) {
            if (Live(window)) {
                d->run = nullptr; // no run to end: it never started
                DestroyWindow(window);
            }
            return nullptr;
        }
    }
    // Found before WM_INITDIALOG because that message carries it in wParam. It may be null when no
    // control can take the focus.
    const HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    const LRESULT setFocus = Send(w, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter);
    if (!Live(window))
        return nullptr;
    // A nonzero answer asks for the focus to go to the first control; zero means the procedure has
    // placed it itself. The control is checked again since the procedure may have destroyed it.
    if (setFocus && first && Live(first))
        SetDialogFocus(first);
    return Live(window) ? window : nullptr;
}

// The hook given to the modal loop, with the dialog's handle as its untyped argument. True means
// that IsDialogMessageW has dealt with the message.
bool DialogKeys(MSG& message, void* dialog) {
    return IsDialogMessageW(static_cast<HWND>(dialog), &message) != FALSE;
}

// The messages whose result is what the dialog procedure returns; for the
// others it sets DWLP_MSGRESULT.
bool ResultIsReturned(UINT message) {
    return message == WM_INITDIALOG;
}

void RestoreFocus(HWND dialog, Dialog* d) {
    Window* saved = Live(d->savedFocus);
    // The saved control is used if it still exists, still belongs to this dialog and has not been
    // disabled meanwhile. Otherwise the focus stays where it is inside the dialog, or goes to the
    // dialog window.
    if (saved && saved->parent && TopLevelOf(saved) == Live(dialog) &&
        !(saved->style & WS_DISABLED)) {
        SetFocus(d->savedFocus);
        return;
    }
    for (Window* f = FocusWindow(); f; f = f->parent) {
        if (f == Live(dialog))
            return; // already inside
    }
    SetFocus(dialog);
}

LRESULT OnActivate(HWND dialog, Dialog* d, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        Window* f = FocusWindow();
        // Saves the focus when the dialog loses the activation, for RestoreFocus to use on the
        // next one. A focus in another window leaves the earlier saved control as it was.
        if (f && f->parent && TopLevelOf(f) == Live(dialog))
            d->savedFocus = Handle(f);
        return 0;
    }
    RestoreFocus(dialog, d);
    return 0;
}

LRESULT OnClose(HWND dialog) {
    // Closing acts like a press of the Cancel button: a disabled one blocks it. Without such a
    // button the command is still posted, with a null handle, and the dialog procedure decides
    // whether to end.
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel))
        return 0;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(cancel));
    return 0;
}

LRESULT OnNextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND next = nullptr;
    // A nonzero low word of lParam means wParam is the control's handle. Otherwise wParam is a
    // direction: zero for the next tab stop, nonzero for the previous one.
    if (LOWORD(static_cast<std::uintptr_t>(lParam)))
        next = reinterpret_cast<HWND>(wParam);
    else
        next = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    Window* n = Live(next);
    if (n && n->parent && TopLevelOf(n) == Live(dialog))
        SetDialogFocus(next);
    return 0;
}

void OnDestroyed(Dialog* d) {
    // A modal dialog destroyed without EndDialog must still release its loop. done is set but
    // ended is not, so the modal call returns 0. After EndDialog done is already set, and no
    // second wake-up is posted.
    if (d->run && !d->run->done) {
        d->run->done = true;
        PostMessageW(nullptr, WM_NULL, 0, 0); // wakes its loop
    }
    d->run = nullptr;
}

} // namespace

Dialog::~Dialog() {
    if (font)
        DeleteObject(font);
}

Dialog* DialogOf(HWND window) {
    Window* w = Live(window);
    // The class is checked first, and the cast then gives null while the record is not attached
    // yet or when the window keeps another kind.
    if (!w || !SameClassName(DialogClassName, w->className))
        return nullptr;
    return dynamic_cast<Dialog*>(w->control.get());
}

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = DialogOf(window);
    if (d && d->procedure) {
        const INT_PTR handled = d->procedure(window, message, wParam, lParam);
        // The procedure may have destroyed the window, and the record with it. Neither d nor the
        // window's stored result may be touched then.
        if (!Live(window))
            return handled;
        // For a handled message the procedure's return value just says that it was handled; the
        // real result is read from DWLP_MSGRESULT.
        if (handled)
            return ResultIsReturned(message) ? handled : GetWindowLongPtrW(window, DWLP_MSGRESULT);
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

} // namespace user

using namespace user;

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = DialogOf(dialog);
    if (!d)
        return DefWindowProcW(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        return d->procedure ? FALSE : TRUE; // without a procedure the focus goes first
    case WM_CLOSE:
        return OnClose(dialog);
    case WM_ACTIVATE:
        return OnActivate(dialog, d, wParam);
    case WM_SETFOCUS:
        // When the dialog window itself gets the focus it passes it on to the saved control. The
        // comparison with the dialog keeps it from setting the focus to itself again.
        if (Live(d->savedFocus) && Live(d->savedFocus) != Live(dialog))
            SetFocus(d->savedFocus);
        return 0;
    case WM_NEXTDLGCTL:
        return OnNextControl(dialog, wParam, lParam);
    case DM_GETDEFID:
        // The id is in the low word, and DC_HASDEFID in the high word marks the answer as valid.
        return MAKELONG(static_cast<WORD>(DefaultId(dialog)), DC_HASDEFID);
    case DM_SETDEFID:
        d->defaultId = static_cast<int>(wParam);
        return TRUE;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_NCDESTROY:
        // Cuts the link to the ModalRun while the record still exists.
        OnDestroyed(d);
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner,
                                DLGPROC procedure, LPARAM parameter) {
    // The null run is what makes the dialog modeless: EndDialog then hides it instead of ending a
    // loop.
    HWND window = MakeDialog(instance, dialog, owner, procedure, parameter, nullptr);
    if (window && dialog && (dialog->style & WS_VISIBLE)) {
        ShowWindow(window, SW_SHOW);
        if (Window* w = Live(window))
            TraceShown(w);
    }
    return window;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner,
                                DLGPROC procedure, LPARAM parameter) {
    ModalRun run;
    HWND window = MakeDialog(instance, dialog, owner, procedure, parameter, &run);
    if (!window)
        return run.ended ? run.result : -1;
    // Copied now because the trace at the end needs it when the window may be gone.
    const std::u16string caption = Live(window)->title;
    Window* ownerWindow = Live(window)->owner;
    const HWND ownerHandle = Handle(ownerWindow);
    // An owner that was already disabled, for example by another modal dialog, is left alone here
    // and so is not enabled at the end either.
    const bool disableOwner = ownerWindow && IsWindowEnabled(ownerHandle);
    if (disableOwner)
        EnableWindow(ownerHandle, FALSE);
    // An EndDialog during WM_INITDIALOG has set done already; the dialog is then neither shown nor
    // run.
    if (!run.done && Live(window)) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        if (Window* w = Live(window))
            TraceShown(w);
        RunModalLoopWith(&run.done, DialogKeys, window);
    }
    // The owner first, so that it takes the activation back.
    if (disableOwner && Live(ownerHandle))
        EnableWindow(ownerHandle, TRUE);
    if (Dialog* d = DialogOf(window))
        d->run = nullptr;
    if (Live(window))
        DestroyWindow(window);
    ScreenMayHaveChanged();
    // The loop can also end because the window was destroyed; the result is then 0.
    const INT_PTR result = run.ended ? run.result : 0;
    TraceEnded(caption, result);
    return result;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    if (!loaded)
        return -1;
    // The resource bytes are used in place as the template. A name that is not found, or fails to
    // load, has already given -1.
    return DialogBoxIndirectParamW(instance, static_cast<const DLGTEMPLATE*>(LockResource(loaded)),
                                   owner, procedure, parameter);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Dialog* d = DialogOf(dialog);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    if (d->run) {
        // Only marks the run; the window is destroyed by DialogBoxIndirectParamW once its loop
        // returns. The dialog procedure can therefore go on using the window after this call.
        d->run->ended = true;
        d->run->result = result;
        d->run->done = true;
        PostMessageW(nullptr, WM_NULL, 0, 0); // wakes its loop when called from outside it
    } else {
        ShowWindow(dialog, SW_HIDE); // a dialog that is not modal stays until destroyed
    }
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const auto& d = platform::Device();
    return static_cast<LONG>(
        MAKELONG(static_cast<WORD>(d.dialogBaseX), static_cast<WORD>(d.dialogBaseY)));
}

BOOL MapDialogRect(HWND dialog, RECT* rectangle) {
    if (!DialogOf(dialog) || !rectangle)
        return FALSE;
    // Each edge is converted in place on its own, with the device's base units and not the
    // dialog's font.
    rectangle->left = DialogUnitsToPixelsX(rectangle->left);
    rectangle->right = DialogUnitsToPixelsX(rectangle->right);
    rectangle->top = DialogUnitsToPixelsY(rectangle->top);
    rectangle->bottom = DialogUnitsToPixelsY(rectangle->bottom);
    return TRUE;
}
