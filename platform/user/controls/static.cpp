// Static controls: a text, left, centred or right, wrapped at words unless
// asked not to, with "&" taken as a mnemonic unless SS_NOPREFIX; a bitmap
// (SS_BITMAP), from the template's resource number or STM_SETIMAGE, the
// control sized to it; or what its parent draws (SS_OWNERDRAW, on
// WM_DRAWITEM). Taps fall through to the window beneath unless SS_NOTIFY.
#include "platform/user/controls/control.h"

namespace user {
namespace {

// Keeps a static control's font and bitmap and turns its window messages into sizing and painting.
// WM_CREATE attaches this record to the window, and StaticProc looks it up again for later
// messages; until it exists they get the default handling. Setters such as STM_SETIMAGE and
// WM_SETFONT change the record and invalidate, and the drawing waits for WM_PAINT, which picks
// owner drawing, bitmap or text by the style's type. The font is borrowed, while the bitmap is
// deleted with the record only when ownsImage is set.
struct StaticData : ControlData {
    ~StaticData() override {
        if (ownsImage && image)
            DeleteObject(image);
    }
    HFONT font = nullptr;
    HBITMAP image = nullptr;
    bool ownsImage = false; // loaded from the template's resource number
};

// The type is a number in the low five bits, not a set of flags, so it must be compared whole:
// SS_BITMAP (0x0E) also contains SS_RIGHT's bit (0x02). A style of 0x010E gives 0x0E, with
// SS_NOTIFY masked off.
UINT Kind(const Window* w) {
    return w->style & SS_TYPEMASK;
}

// The control takes the bitmap's size, keeping its top left corner.
void SizeToImage(Window* w, HBITMAP image) {
    BITMAP info{};
    if (!image || !GetObjectW(image, sizeof info, &info) || (w->style & SS_CENTERIMAGE))
        return;
    // The bitmap is to fill the client area, so the frame is added around it. With a one pixel
    // border a 32 x 32 bitmap gives -1, -1, 33, 33, hence the differences below: 34 x 34.
    RECT frame{0, 0, info.bmWidth, info.bmHeight};
    AdjustWindowRectEx(&frame, w->style, FALSE, w->exStyle);
    w->rect.right = w->rect.left + (frame.right - frame.left);
    w->rect.bottom = w->rect.top + (frame.bottom - frame.top);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    Window* w = Live(window);
    StaticData* data = AttachControl<StaticData>(window);
    w->hitTransparent = !(w->style & SS_NOTIFY);
    const LPCWSTR name = create->lpszName;
    // IS_INTRESOURCE has to come before name[0], as such a value is a number and no address to
    // read. A name of 0xFFFF, 101 loads bitmap 101.
    if (Kind(w) == SS_BITMAP && name && !IS_INTRESOURCE(name) && name[0] == 0xFFFF) {
        data->image = LoadBitmapW(create->hInstance, MAKEINTRESOURCEW(name[1]));
        data->ownsImage = data->image != nullptr;
        w->title.clear();
        // Sized now: the size messages that follow creation carry it.
        SizeToImage(w, data->image);
    }
    return 0;
}

LRESULT OnSetImage(HWND window, StaticData* data, WPARAM type, LPARAM image) {
    if (type != IMAGE_BITMAP)
        return 0;
    // Handed back at the end: if the control had loaded it, deleting it is now up to the caller.
    HBITMAP previous = data->image;
    data->image = reinterpret_cast<HBITMAP>(image);
    // The caller takes back a bitmap this control loaded, and keeps the new one.
    data->ownsImage = false;
    Window* w = Live(window);
    if (Kind(w) == SS_BITMAP && data->image) {
        BITMAP info{};
        if (GetObjectW(data->image, sizeof info, &info) && !(w->style & SS_CENTERIMAGE)) {
            RECT frame{0, 0, info.bmWidth, info.bmHeight};
            AdjustWindowRectEx(&frame, w->style, FALSE, w->exStyle);
            // The window already exists here, so the size goes through SetWindowPos instead of
            // being written into its rect. A null image skips this and leaves the size as it was.
            SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    InvalidateRect(window, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(previous);
}

// Turns the style into DrawTextW's flags: 0x0082 (SS_RIGHT with SS_NOPREFIX) becomes DT_NOPREFIX,
// DT_RIGHT and DT_WORDBREAK. Types without a case of their own wrap at the left.
UINT TextFormat(const Window* w) {
    UINT format = (w->style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (Kind(w)) {
    case SS_CENTER:
        return format | DT_CENTER | DT_WORDBREAK;
    case SS_RIGHT:
        return format | DT_RIGHT | DT_WORDBREAK;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return format | DT_LEFT | DT_SINGLELINE;
    default:
        return format | DT_LEFT | DT_WORDBREAK;
    }
}

void PaintImage(HDC dc, HBITMAP image, const RECT& client, bool centred) {
    BITMAP info{};
    if (!image || !GetObjectW(image, sizeof info, &info))
        return;
    int x = 0;
    int y = 0;
    if (centred) {
        // Negative when the bitmap is wider than the control, which crops both sides alike: 100 -
        // 140 gives -20.
        x = (client.right - info.bmWidth) / 2;
        y = (client.bottom - info.bmHeight) / 2;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    // These colours matter for a monochrome bitmap: BitBlt gives its 0 bits the text colour and
    // its 1 bits the background colour.
    SetTextColor(dc, TextColour);
    SetBkColor(dc, WindowColour);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that goes, since it outlives this paint and a
    // bitmap still selected cannot be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// An owner-drawn static: the parent draws all of it (WM_DRAWITEM), in the
// control's font.
void PaintByOwner(HDC dc, Window* w, const StaticData* data, const RECT& client) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(w->controlId);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (w->style & WS_DISABLED) ? ODS_DISABLED : 0u;
    item.hwndItem = Handle(w);
    item.hDC = dc;
    item.rcItem = client;
    HGDIOBJ old = SelectObject(dc, FontOrSystem(data->font));
    if (w->parent)
        Send(w->parent, WM_DRAWITEM, w->controlId, reinterpret_cast<LPARAM>(&item));
    SelectObject(dc, old);
}

void Paint(HWND window, StaticData* data) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    Window* w = Live(window);
    RECT client;
    GetClientRect(window, &client);
    // Comes before the fill, so the parent has to cover the whole client area itself.
    if (Kind(w) == SS_OWNERDRAW) {
        PaintByOwner(dc, w, data, client);
        EndPaint(window, &paint);
        return;
    }
    // Needed under text too: it is drawn transparent, and the old text would show through the new.
    FillColour(dc, client, WindowColour);
    if (Kind(w) == SS_BITMAP) {
        PaintImage(dc, data->image, client, (w->style & SS_CENTERIMAGE) != 0);
    } else if (Kind(w) != SS_ICON && !w->title.empty()) {
        HGDIOBJ old = SelectObject(dc, FontOrSystem(data->font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, (w->style & WS_DISABLED) ? GreyTextColour : TextColour);
        DrawTextW(dc, w->title.c_str(), static_cast<int>(w->title.size()), &client, TextFormat(w));
        SelectObject(dc, old);
    }
    EndPaint(window, &paint);
}

} // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Must come before the lookup, because OnCreate attaches the record that ControlOf finds.
    if (message == WM_CREATE)
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    StaticData* data = ControlOf<StaticData>(window);
    if (!data)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(window, data);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills it all
    case WM_SETTEXT: {
        // The default handling stores the new text first, so that the repaint draws it.
        const LRESULT done = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return done;
    }
    case WM_SETFONT:
        data->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(data->font);
    case WM_ENABLE:
        // The text's colour depends on WS_DISABLED, so a change either way needs a repaint.
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE:
        return OnSetImage(window, data, wParam, lParam);
    case STM_GETIMAGE:
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(data->image) : 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(window, STN_CLICKED);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace user
