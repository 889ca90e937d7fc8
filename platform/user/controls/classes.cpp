// The built-in window classes (dialogs, static controls, buttons, edit and
// list boxes), registered on first use and again after the window system
// was reset; and the helpers every control uses.
#include "platform/user/controls/control.h"
#include "platform/user/dialog_internal.h"

namespace user {
namespace {

// Set by EnsureSystemClasses and cleared by ForgetSystemClasses, so the first call after a reset
// registers the classes again.
bool registered = false;

void Register(LPCWSTR name, WNDPROC procedure, int extraBytes) {
    WNDCLASSW c{};
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = procedure;
    c.cbWndExtra = extraBytes;
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = name;
    RegisterClassW(&c);
}

} // namespace

void EnsureSystemClasses() {
    if (registered)
        return;
    registered = true;
    // Only the dialog class asks for extra window bytes, room for two LONG_PTR values: 16 bytes
    // where a pointer takes 8.
    Register(DialogClassName, DialogWindowProc, 2 * static_cast<int>(sizeof(LONG_PTR)));
    Register(u"STATIC", StaticProc, 0);
    Register(u"BUTTON", ButtonProc, 0);
    Register(u"EDIT", EditProc, 0);
    Register(u"LISTBOX", ListBoxProc, 0);
}

void ForgetSystemClasses() {
    registered = false;
}

void NotifyParent(HWND control, int code) {
    Window* w = Live(control);
    if (!w || !w->parent)
        return;
    // The low word carries the id and the high word the code: id 5 with EN_CHANGE (0x0300) gives
    // 0x03000005. The parent may destroy the control while it handles this, so a caller must check
    // Live before touching the control's record again.
    Send(w->parent, WM_COMMAND,
         MAKEWPARAM(static_cast<WORD>(w->controlId), static_cast<WORD>(code)),
         reinterpret_cast<LPARAM>(control));
}

HFONT FontOrSystem(HFONT font) {
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int FontHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The old font goes back first, so that the caller's font is not left selected in a DC being
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight;
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace user
