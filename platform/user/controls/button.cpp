// Buttons: push buttons (the default one with a heavier frame), check
// boxes, radio buttons (automatic ones clear the others of their group) and
// owner-drawn buttons, which the parent draws on WM_DRAWITEM. A press and a
// release inside, Space, or BM_CLICK clicks: WM_COMMAND BN_CLICKED to the
// parent.
#include "platform/user/controls/control.h"

#include <algorithm>

namespace user {
namespace {

constexpr int MarkSize = 11;  // the box or circle of check and radio buttons
constexpr int MarkGap = 4;    // between it and the text
constexpr int FocusInset = 3; // the focus mark of a push button, inside its frame
constexpr COLORREF FaceColour = 0x00C0C0C0;
constexpr COLORREF PushedFaceColour = 0x00808080;

struct ButtonData : ControlData {
    // Null until WM_SETFONT; Paint then goes through FontOrSystem. Only the handle is stored and
    // nothing here deletes it.
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    // Separate from tracking: when the stylus slides off during a press, this turns false while
    // tracking stays true, and sliding back turns it on again.
    bool pushed = false;   // drawn down
    bool tracking = false; // the stylus went down on it
    // Set by Space going down here, so that a key-up whose key-down went to another window does
    // not click.
    bool spaceDown = false;
    bool focused = false;
};

// Read from the style each time, so BM_SETSTYLE takes effect at once. The result is one value out
// of a range, not a set of flags, and must be compared with ==.
UINT Type(HWND window) {
    return static_cast<UINT>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsRadio(UINT type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsCheckBox(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

bool IsPush(UINT type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Tells a dialog how to treat the button, for instance which one is the default push button. Check
// boxes and owner-drawn buttons take the plain code at the end.
UINT DialogCode(UINT type) {
    switch (type) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

// The halves of lParam are signed: the cast turns 0xFFFF into -1, left of the client area, rather
// than 65535. The right and bottom edges are exclusive, so x = 40 is outside a button 40 wide.
bool InsideClient(HWND window, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    const int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

void SetPushed(HWND window, ButtonData* data, bool pushed) {
    // WM_MOUSEMOVE comes through here for every movement of a press; without this test each would
    // repaint the button.
    if (data->pushed == pushed)
        return;
    data->pushed = pushed;
    InvalidateRect(window, nullptr, TRUE);
}

void SetCheck(HWND window, ButtonData* data, UINT check) {
    if (data->check == check)
        return;
    data->check = check;
    InvalidateRect(window, nullptr, TRUE);
}

// The other automatic radio buttons of the group lose their check.
void ClearGroup(HWND window) {
    Window* w = Live(window);
    if (!w || !w->parent)
        return;
    const auto& list = w->parent->children;
    std::size_t at = 0;
    while (at < list.size() && list[at] != w)
        ++at;
    std::size_t first = at;
    // A group starts at a child with WS_GROUP and ends before the next one. With children A
    // (WS_GROUP), B, C and D (WS_GROUP) and C clicked, first walks from 2 back to 0, and the loop
    // below looks at A and B and stops at D. With no such style before it, the group starts at the
    // first child.
    while (first > 0 && !(list[first]->style & WS_GROUP))
        --first;
    // The handles are gathered before any message goes out, because a handler may change the
    // parent's list of children while it is being walked.
    std::vector<HWND> others;
    for (std::size_t i = first; i < list.size(); ++i) {
        if (i > first && (list[i]->style & WS_GROUP))
            break;
        if (i != at && SameClassName(u"BUTTON", list[i]->className) &&
            (list[i]->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            others.push_back(Handle(list[i]));
    }
    // BM_SETCHECK changes only the button it is sent to and does not call ClearGroup, so this
    // cannot recurse.
    for (HWND other : others)
        SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
}

// The check changes before the parent is told, so a BN_CLICKED handler already reads the new
// state. The types that are not automatic only notify, and their check is left to the parent.
// Notification comes last because the handler may destroy the window, so neither this function nor
// its callers should touch data after it.
void Click(HWND window, ButtonData* data) {
    const UINT type = Type(window);
    if (type == BS_AUTOCHECKBOX)
        SetCheck(window, data, data->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    if (type == BS_AUTORADIOBUTTON) {
        SetCheck(window, data, BST_CHECKED);
        ClearGroup(window);
    }
    NotifyParent(window, BN_CLICKED);
}

void DrawPush(HDC dc, const RECT& client, const ButtonData* data, bool isDefault) {
    FillColour(dc, client, TextColour);
    // The frame is what remains of the full fill once the smaller face covers it. A default button
    // of 60 by 20 has edge 2 and a face from (2, 2) to (58, 18). Focus thickens the frame in the
    // same way.
    const int edge = (isDefault || data->focused) ? 2 : 1;
    const RECT face{client.left + edge, client.top + edge, client.right - edge,
                    client.bottom - edge};
    FillColour(dc, face, data->pushed ? PushedFaceColour : FaceColour);
}

// An ellipse in r: a one-pixel ring of ring, filled with inside.
void DrawRound(HDC dc, const RECT& r, COLORREF ring, COLORREF inside) {
    HPEN pen = CreatePen(PS_SOLID, 1, ring);
    HBRUSH brush = CreateSolidBrush(inside);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, since a pen or brush must not be deleted while a device
    // context has it selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// A square box, or a round one for a radio button, with its mark.
// A button lower than the mark gets a mark of its height, whole.
void DrawMark(HDC dc, const RECT& client, UINT type, const ButtonData* data) {
    constexpr int MarkInset = 3; // of the check or the dot
    // In a client area 21 high the size is 11 and top is 5, so the box covers rows 5 to 15 and the
    // mark, inset by 3, rows 8 to 12. At a height of 8 the size shrinks to 8 and top is 0.
    const int size = std::max(0, std::min<int>(MarkSize, client.bottom));
    const int top = (client.bottom - size) / 2;
    const RECT box{0, top, size, top + size};
    const RECT mark{MarkInset, top + MarkInset, size - MarkInset, top + size - MarkInset};
    const COLORREF inside = data->pushed ? FaceColour : WindowColour;
    if (IsCheckBox(type)) {
        // The outline is a full square with a smaller one, a pixel in on each side, filled over
        // it.
        FillColour(dc, box, TextColour);
        FillColour(dc, RECT{1, top + 1, size - 1, top + size - 1}, inside);
        if (data->check == BST_CHECKED)
            FillColour(dc, mark, TextColour);
        return;
    }
    // Round marks are drawn as ellipses at the window's own pixels, whole and
    // round at every scale.
    DrawRound(dc, box, TextColour, inside);
    if (data->check == BST_CHECKED)
        DrawRound(dc, mark, TextColour, TextColour);
}

// The structure lives on the stack and is valid only while Send runs, so the parent must draw
// before it returns. The action is always a full draw, since each change of state repaints the
// whole button. Without a parent nothing is drawn over the background.
void DrawOwner(HWND window, HDC dc, const RECT& client, const ButtonData* data) {
    Window* w = Live(window);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(w->controlId);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (data->pushed ? ODS_SELECTED : 0u) | (data->focused ? ODS_FOCUS : 0u) |
                     ((w->style & WS_DISABLED) ? ODS_DISABLED : 0u);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = client;
    if (w->parent)
        Send(w->parent, WM_DRAWITEM, w->controlId, reinterpret_cast<LPARAM>(&item));
}

// The focused button marks itself with a dotted outline: round its text
// beside a check or radio mark, inside the face of a push button.
void MarkFocus(HDC dc, const std::u16string& title, UINT type, const RECT& client, RECT text,
               UINT format) {
    RECT mark;
    if (IsPush(type)) {
        mark = RECT{client.left + FocusInset, client.top + FocusInset, client.right - FocusInset,
                    client.bottom - FocusInset};
    } else {
        RECT measured = text;
        // DT_CALCRECT measures without drawing and does not centre the result, so the vertical
        // position is worked out below: text 12 high in a rectangle of 20 starts 4 down. The
        // caller's format is reused so that the measured text matches the drawn one.
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &measured,
                  format | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        const int top = text.top + (text.bottom - text.top - height) / 2;
        // The outline is one pixel wider than the text on each side, but is cut at the client
        // area's right and bottom edges.
        mark = RECT{text.left - 1, top, std::min(measured.right + 1, client.right),
                    std::min(top + height, client.bottom)};
    }
    SetTextColor(dc, TextColour);
    DrawFocusRect(dc, &mark);
}

void Paint(HWND window, ButtonData* data) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    // The background is painted here because WM_ERASEBKGND does nothing but report that it was
    // handled.
    FillColour(dc, client, WindowColour);
    const UINT type = Type(window);
    // Selected before the branch, so an owner-drawn button's parent receives a device context that
    // already has the button's font.
    HGDIOBJ old = SelectObject(dc, FontOrSystem(data->font));
    if (type == BS_OWNERDRAW) {
        DrawOwner(window, dc, client, data);
    } else {
        Window* w = Live(window);
        RECT text = client;
        UINT format = DT_SINGLELINE | DT_VCENTER;
        if (IsPush(type)) {
            DrawPush(dc, client, data, type == BS_DEFPUSHBUTTON);
            format |= DT_CENTER;
        } else if (IsRadio(type) || IsCheckBox(type)) {
            DrawMark(dc, client, type, data);
            // Text starts at 11 + 4 = 15, even where DrawMark has made the mark smaller for a low
            // button.
            text.left = MarkSize + MarkGap;
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, (w->style & WS_DISABLED) ? GreyTextColour : TextColour);
        DrawTextW(dc, w->title.c_str(), static_cast<int>(w->title.size()), &text, format);
        if (data->focused)
            MarkFocus(dc, w->title, type, client, text, format);
    }
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

LRESULT OnButtonDown(HWND window, ButtonData* data) {
    // Focus moves before the press is recorded, because SetFocus runs focus handlers, and losing
    // focus clears tracking and pushed.
    if (GetFocus() != window)
        SetFocus(window);
    data->tracking = true;
    SetPushed(window, data, true);
    return 0;
}

LRESULT OnButtonUp(HWND window, ButtonData* data, LPARAM lParam) {
    // A release without a press that began here is ignored.
    if (!data->tracking)
        return 0;
    data->tracking = false;
    // The button is raised before Click, so the parent's handler does not find it pushed. A
    // release outside stops here, which lets the user cancel by sliding off.
    SetPushed(window, data, false);
    if (InsideClient(window, lParam))
        Click(window, data);
    return 0;
}

LRESULT OnKey(HWND window, ButtonData* data, UINT message, WPARAM key) {
    if (key != VK_SPACE)
        return DefWindowProcW(window, message, key, 0);
    if (message == WM_KEYDOWN) {
        // Key repeat sends this many times while Space is held; that is harmless, as SetPushed
        // ignores an unchanged state and the click waits for the release.
        data->spaceDown = true;
        SetPushed(window, data, true);
    } else if (data->spaceDown) {
        data->spaceDown = false;
        SetPushed(window, data, false);
        Click(window, data);
    }
    return 0;
}

LRESULT OnFocus(HWND window, ButtonData* data, bool gained) {
    data->focused = gained;
    // Losing focus abandons a press in progress, so a later release of the stylus or of Space does
    // not click. The field is set directly because the whole button is invalidated below anyway.
    if (!gained) {
        data->spaceDown = false;
        data->tracking = false;
        data->pushed = false;
    }
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

} // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every message needs the control's data; without it the result is 0 and not even the default
    // handling runs.
    ButtonData* data = AttachControl<ButtonData>(window);
    if (!data)
        return 0;
    switch (message) {
    case WM_PAINT:
        Paint(window, data);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DialogCode(Type(window));
    case WM_SETTEXT: {
        // The default handler must store the new title first, as Paint reads it from the window.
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
    case WM_LBUTTONDOWN:
        // A group box never starts tracking, so the moves and the release that follow do nothing
        // to it either.
        return Type(window) == BS_GROUPBOX ? 0 : OnButtonDown(window, data);
    case WM_MOUSEMOVE:
        if (data->tracking)
            SetPushed(window, data, InsideClient(window, lParam));
        return 0;
    case WM_LBUTTONUP:
        return OnButtonUp(window, data, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
        return OnKey(window, data, message, wParam);
    case WM_SETFOCUS:
        return OnFocus(window, data, true);
    case WM_KILLFOCUS:
        return OnFocus(window, data, false);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case BM_GETCHECK:
        return data->check;
    case BM_SETCHECK:
        // Only the two low bits are kept, so a wParam of 5 is stored as 1. The parent is not
        // notified and the rest of the group is left alone.
        SetCheck(window, data, static_cast<UINT>(wParam) & (BST_CHECKED | 2u));
        return 0;
    case BM_GETSTATE:
        // The check sits in the low bits with the flags above it: checked and focused gives 1 | 8
        // = 9.
        return data->check | (data->pushed ? BST_PUSHED : 0u) | (data->focused ? BST_FOCUS : 0u);
    case BM_SETSTATE:
        SetPushed(window, data, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the type bits are replaced, so styles such as WS_GROUP and WS_DISABLED survive.
        SetWindowLongW(window, GWL_STYLE,
                       static_cast<LONG>((GetWindowLongW(window, GWL_STYLE) & ~BS_TYPEMASK) |
                                         (static_cast<UINT>(wParam) & BS_TYPEMASK)));
        if (lParam)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // Clicks at once, without the button being drawn down or tracking being touched.
        Click(window, data);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace user
