// The command bar: a bar across the top of its parent's client area, the
// menu bar height of the device, holding a menu's pop-ups, picture buttons
// and the close button.
#include "platform/kernel/kernel.h"
#include "platform/shell/bar.h"

using namespace shell;

namespace {

// Creates the bar window and carries out later calls on its handle. Calls on an existing bar first
// look up its record through BarOf and fail without effect when there is none. Tooltips, bitmaps
// and buttons are passed on as TB_ messages, while the menu and the adornments are changed
// directly in the record. Only inserting a menu insists on the Command kind, through this helper;
// the rest accept a menu bar too, which SHCreateMenuBar relies on for its bitmap.
Bar* CommandBar(HWND window) {
    Bar* bar = BarOf(window);
    return bar && bar->kind == BarKind::Command ? bar : nullptr;
}

} // namespace

HWND CommandBar_Create(HINSTANCE, HWND parent, int id) {
    RECT client{};
    if (!GetClientRect(parent, &client))
        return nullptr;
    const RECT where{0, 0, client.right, platform::Device().menuBarHeight};
    Bar* bar = CreateBar(BarKind::Command, parent, where, id, true);
    return bar ? bar->window : nullptr;
}

int CommandBar_Height(HWND window) {
    RECT r{};
    if (!BarOf(window) || !GetWindowRect(window, &r))
        return 0;
    return r.bottom - r.top;
}

BOOL CommandBar_InsertMenubar(HWND window, HINSTANCE instance, WORD menuId, WORD position) {
    Bar* bar = CommandBar(window);
    if (!bar)
        return FALSE;
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(menuId));
    if (!menu)
        return FALSE;
    if (bar->menu) {
        // The buttons of the menu it replaces go with it.
        std::erase_if(bar->buttons, [](const BarButton& b) { return b.menu; });
        // Destroyed only after its buttons are gone, because their popup handles belong to this
        // menu.
        DestroyMenu(bar->menu);
    }
    bar->menu = menu;
    // The position counts the buttons left after the removal: with two old menu buttons before one
    // picture button, position 1 now means after the picture.
    InsertMenuButtons(*bar, menu, position);
    return TRUE;
}

HMENU CommandBar_GetMenu(HWND window, WORD) {
    Bar* bar = BarOf(window);
    return bar ? bar->menu : nullptr;
}

BOOL CommandBar_AddToolTips(HWND window, UINT count, LPWSTR* tips) {
    if (!BarOf(window))
        return FALSE;
    return static_cast<BOOL>(
        SendMessageW(window, TB_SETTOOLTIPS, count, reinterpret_cast<LPARAM>(tips)));
}

int CommandBar_AddBitmap(HWND window, HINSTANCE instance, int bitmapId, int images, int width,
                         int height) {
    // Both sizes travel as 16-bit halves of one LPARAM, so 65536 would be cut to 0.
    if (!BarOf(window) || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return -1;
    // The size must be set first, as it applies to the next bitmap added.
    SendMessageW(window, TB_SETBITMAPSIZE, 0,
                 MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    TBADDBITMAP add{instance, static_cast<UINT_PTR>(bitmapId)};
    return static_cast<int>(SendMessageW(window, TB_ADDBITMAP, static_cast<WPARAM>(images),
                                         reinterpret_cast<LPARAM>(&add)));
}

BOOL CommandBar_AddButtons(HWND window, UINT count, const TBBUTTON* buttons) {
    if (!BarOf(window))
        return FALSE;
    return static_cast<BOOL>(
        SendMessageW(window, TB_ADDBUTTONSW, count, reinterpret_cast<LPARAM>(buttons)));
}

BOOL CommandBar_AddAdornments(HWND window, DWORD flags, UINT) {
    Bar* bar = BarOf(window);
    if (!bar)
        return FALSE;
    // A bar that already has its close button is left as it is, even if CMDBAR_OK is asked for
    // only now.
    for (const BarButton& b : bar->buttons) {
        if (b.close)
            return TRUE; // once is enough
    }
    if (flags & CMDBAR_OK) {
        BarButton ok;
        ok.caption = u"OK";
        ok.command = IDOK;
        bar->buttons.push_back(ok);
    }
    BarButton close;
    close.close = true;
    bar->buttons.push_back(close);
    Relayout(*bar);
    return TRUE;
}

BOOL CommandBar_Show(HWND window, BOOL show) {
    if (!BarOf(window))
        return FALSE;
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    return TRUE;
}
