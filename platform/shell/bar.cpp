// The bar window: buttons laid out left to right (the menu's buttons first,
// then the picture buttons, the close button at the right end), drawn
// pressed while the stylus holds them; a release inside a button sends its
// command to the parent, a menu button opens its pop-up, and a button held
// for half a second shows its tooltip until the stylus lets go. The bar
// messages (TB_*, SHCMBM_*) fill and query it.
#include "platform/shell/bar.h"

#include <algorithm>
#include <map>
#include <memory>

namespace shell {
namespace {

const WCHAR* const BarClass = platform::BarClassName;
const WCHAR* const TipClass = u"LumavelToolTip";
constexpr int TextPadding = 6;  // each side of a caption
constexpr int ImagePadding = 7; // added to the image width
constexpr int SeparatorWidth = 6;
constexpr int Margin = 1; // above and below the buttons
constexpr COLORREF Shadow = 0x00808080;
constexpr COLORREF Light = 0x00FFFFFF;
constexpr COLORREF Ink = 0x00000000;
// COLORREF keeps red in the low byte and blue in the third, so blue's 225 (0xE1) comes first in
// the hexadecimal form.
constexpr COLORREF TipColour = 0x00E1FFFF; // RGB(255, 255, 225)
// A button's tooltip shows once the stylus has held it this long.
constexpr UINT TipDelay = 500;
// The bar's own timer, far above any id a program picks.
constexpr UINT_PTR TipTimer = ~UINT_PTR{0} - 8;

// Owns every bar's record, keyed by its window. Each record sits behind a unique_ptr, so a Bar
// pointer stays good while other bars come and go, and ends when Forget erases its entry.
std::map<HWND, std::unique_ptr<Bar>>& Bars() {
    static std::map<HWND, std::unique_ptr<Bar>> bars;
    return bars;
}

// A stock font, so callers select it and put the old one back but never delete it. Measuring and
// drawing both use it, which keeps button widths in step with the painted captions.
HFONT BarFont() {
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// FillRect leaves out the right and bottom edges, so a one-pixel line is a rectangle whose far
// side is the near side plus 1, as DrawFrame passes it.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Measures in a memory DC of its own, so it can be called outside painting, as Relayout and
// ShowTip do. DT_CALCRECT only grows r to the size of the text and draws nothing.
int CaptionWidth(const std::u16string& caption) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BarFont());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r.right - r.left;
}

// The order of the tests matters: a separator is settled before its image field is looked at, and
// a negative image means a caption button. DrawButton makes the same choice between picture and
// caption, so the two must change together. A caption 30 pixels wide gives 30 + 2 * 6 = 42; a
// 16-pixel image gives 16 + 7 = 23.
int ButtonWidth(const Bar& bar, const BarButton& b, int height) {
    if (b.close)
        return height - 2 * Margin;
    if (b.style & TBSTYLE_SEP)
        return SeparatorWidth;
    if (b.image == I_IMAGENONE || b.image < 0)
        return CaptionWidth(b.caption) + 2 * TextPadding;
    int width = bar.imageWidth;
    // The first strip's width serves for all picture buttons; bar.imageWidth counts only while no
    // strip has been added.
    for (const BarImages& strip : bar.images) {
        width = strip.width;
        break;
    }
    return width + ImagePadding;
}

// Which strip holds image index, and where in it.
const BarImages* ImageStrip(const Bar& bar, int index, int* within) {
    // Image numbers run on from strip to strip. With strips of 3 and 4 images, index 5 is not
    // below 3, becomes 2, and is found as image 2 of the second strip. The index must not be
    // negative, since it would match the first strip; past the last image the result is null and
    // within is left alone.
    for (const BarImages& strip : bar.images) {
        if (index < strip.count) {
            *within = index;
            return &strip;
        }
        index -= strip.count;
    }
    return nullptr;
}

// A raised edge is light at the top left and dark at the bottom right; swapping the two makes it
// look sunken. The bottom and right lines are drawn last and so own the corners they share with
// the others.
void DrawFrame(HDC dc, const RECT& r, bool pressed) {
    const COLORREF topLeft = pressed ? Shadow : Light;
    const COLORREF bottomRight = pressed ? Light : Shadow;
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void DrawCross(HDC dc, const RECT& r, int shift) {
    // An X of two-pixel strokes, 8 x 8, in the middle of the button.
    const int x = (r.left + r.right) / 2 - 4 + shift;
    const int y = (r.top + r.bottom) / 2 - 4 + shift;
    for (int i = 0; i < 8; ++i) {
        Fill(dc, RECT{x + i, y + i, x + i + 2, y + i + 1}, Ink);
        Fill(dc, RECT{x + 6 - i, y + i, x + 8 - i, y + i + 1}, Ink);
    }
}

// Centres the image in the button and draws nothing when no strip holds its index, though
// ButtonWidth has still kept room for it.
void DrawImage(const Bar& bar, HDC dc, const BarButton& b, int shift) {
    int within = 0;
    const BarImages* strip = ImageStrip(bar, b.image, &within);
    if (!strip)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, strip->bitmap);
    const int x = (b.rect.left + b.rect.right - strip->width) / 2 + shift;
    const int y = (b.rect.top + b.rect.bottom - strip->height) / 2 + shift;
    // The images lie side by side in the bitmap: image 2 of a 16-pixel strip starts at column 32.
    BitBlt(dc, x, y, strip->width, strip->height, memory, within * strip->width, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that DC is deleted; the strip still owns it and
    // Forget deletes it later.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Expects the bar's font to be selected in dc already, which Paint does once for all buttons. A
// held button gets a sunken frame and its content moves one pixel right and down. When not held,
// only the close button has a frame.
void DrawButton(const Bar& bar, HDC dc, const BarButton& b, bool down) {
    if ((b.style & TBSTYLE_SEP) || (b.state & TBSTATE_HIDDEN))
        return;
    const int shift = down ? 1 : 0;
    if (down)
        DrawFrame(dc, b.rect, true);
    if (b.close) {
        DrawFrame(dc, b.rect, down);
        DrawCross(dc, b.rect, shift);
    } else if (b.image >= 0) {
        DrawImage(bar, dc, b, shift);
    } else {
        RECT text{b.rect.left + shift, b.rect.top + shift, b.rect.right + shift,
                  b.rect.bottom + shift};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, (b.state & TBSTATE_ENABLED) ? Ink : Shadow);
        DrawTextW(dc, b.caption.c_str(), static_cast<int>(b.caption.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void Paint(Bar& bar) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(bar.window, &paint);
    RECT client{};
    GetClientRect(bar.window, &client);
    Fill(dc, client, bar.background);
    // The edge toward the parent's client area.
    if (bar.kind == BarKind::Command)
        Fill(dc, RECT{0, client.bottom - 1, client.right, client.bottom}, Shadow);
    else
        Fill(dc, RECT{0, 0, client.right, 1}, Shadow);
    HGDIOBJ old = SelectObject(dc, BarFont());
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        // A button looks pressed only while the stylus is on it; dragging off clears pressedInside
        // but keeps pressed, so coming back presses it again. With pressed at -1 no index matches.
        const bool down = static_cast<int>(i) == bar.pressed && bar.pressedInside;
        DrawButton(bar, dc, bar.buttons[i], down);
    }
    SelectObject(dc, old);
    EndPaint(bar.window, &paint);
}

// Index of the button under p in client coordinates, or -1. Disabled buttons are found too, so
// Press checks for them itself. The right and bottom edges do not belong to a button: with
// neighbours at 0..23 and 23..46, x = 23 hits the second. Where rectangles overlap, the earlier
// button wins.
int ButtonAt(const Bar& bar, POINT p) {
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        const BarButton& b = bar.buttons[i];
        if (!(b.style & TBSTYLE_SEP) && !(b.state & TBSTATE_HIDDEN) && p.x >= b.rect.left &&
            p.x < b.rect.right && p.y >= b.rect.top && p.y < b.rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The tooltip of a button: entry 0 belongs to the menu's buttons together,
// the others to the remaining buttons in order (entry 1 the first of them
// when the bar has a menu, entry 0 otherwise).
const std::u16string* TipOf(const Bar& bar, int index) {
    const BarButton& b = bar.buttons[static_cast<std::size_t>(index)];
    if (b.close)
        return nullptr;
    const bool hasMenu = std::any_of(bar.buttons.begin(), bar.buttons.end(),
                                     [](const BarButton& x) { return x.menu; });
    // Example: two menu buttons, a picture, a separator, a picture. For the last one (index 4) the
    // count starts at 1, the first picture makes it 2, and the menu buttons and separator add
    // nothing, so it takes entry 2. Hidden buttons do count, so hiding one does not shift the
    // others' tips.
    std::size_t entry = hasMenu ? 1 : 0;
    for (int i = 0; i < index; ++i) {
        const BarButton& other = bar.buttons[static_cast<std::size_t>(i)];
        if (!other.menu && !other.close && !(other.style & TBSTYLE_SEP))
            ++entry;
    }
    if (b.menu)
        entry = 0;
    // The program may have given fewer tips than there are buttons, or a null for this one; both
    // mean no tooltip.
    if (entry >= bar.tips.size() || !bar.hasTip[entry])
        return nullptr;
    return &bar.tips[entry];
}

// The tip's text is its window text, set when ShowTip creates it. Filling all of the client with
// ink and then the inside with the tip colour leaves a one-pixel border.
LRESULT TipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    Fill(dc, client, Ink);
    RECT inside{1, 1, client.right - 1, client.bottom - 1};
    Fill(dc, inside, TipColour);
    WCHAR text[256];
    const int n = GetWindowTextW(window, text, 256);
    HGDIOBJ old = SelectObject(dc, BarFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ink);
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    DrawTextW(dc, text, n, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(window, &paint);
    return 0;
}

HWND TopLevel(HWND window) {
    // The style decides where to stop, not a null parent: GetParent of a pop-up window gives its
    // owner, and the walk must not climb past the pop-up to that.
    for (HWND up = window; up; up = GetParent(up)) {
        if (!(GetWindowLongW(up, GWL_STYLE) & WS_CHILD))
            return up;
    }
    return window;
}

// Beside the button, toward the parent's client area, kept on the screen.
void ShowTip(Bar& bar, int index) {
    const std::u16string* tip = TipOf(bar, index);
    if (!tip || tip->empty())
        return;
    WNDCLASSW c{};
    c.lpfnWndProc = TipProcedure;
    c.lpszClassName = TipClass;
    // Registered again for each tip; once the class exists the call merely fails, and its result
    // is not needed.
    RegisterClassW(&c);
    const BarButton& b = bar.buttons[static_cast<std::size_t>(index)];
    POINT corner{b.rect.left, b.rect.bottom};
    ClientToScreen(bar.window, &corner);
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(measure, BarFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure, &metrics);
    SelectObject(measure, old);
    DeleteDC(measure);
    const int width = CaptionWidth(*tip) + 8;
    const int height = metrics.tmHeight + 4;
    RECT barRect{};
    GetWindowRect(bar.window, &barRect);
    int y = bar.kind == BarKind::Command ? barRect.bottom + 2 : barRect.top - height - 2;
    const auto& d = platform::Device();
    // Keeps the right edge on the screen first, then the left. On a screen 240 wide, a 60-wide tip
    // for a button at 200 moves to min(200, 180) = 180. A tip wider than the screen starts at 0
    // and loses its right end.
    const int x = std::max(0, std::min<int>(corner.x, d.screenWidth - width));
    y = std::max(0, std::min(y, d.screenHeight - height));
    // WS_EX_NOACTIVATE here and SW_SHOWNA below keep the program's window active while the tip is
    // up.
    bar.tooltip =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, TipClass, tip->c_str(), WS_POPUP, x, y,
                        width, height, TopLevel(bar.window), nullptr, nullptr, nullptr);
    if (bar.tooltip)
        ShowWindow(bar.tooltip, SW_SHOWNA);
}

// The tip is owned by the top-level window and may have been destroyed along with it, hence the
// IsWindow test. Does nothing when no tip is shown.
void HideTip(Bar& bar) {
    if (bar.tooltip && IsWindow(bar.tooltip))
        DestroyWindow(bar.tooltip);
    bar.tooltip = nullptr;
}

// The casts to SHORT keep the sign: a low word of 0xFFFB is x = -5, a stylus left of the bar, and
// not 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

// Runs the whole pop-up menu before it returns. The button is drawn pressed meanwhile, and the
// chosen command goes to the bar's parent, not to the bar.
void OpenPopup(Bar& bar, int index) {
    const HWND window = bar.window;
    const BarButton& b = bar.buttons[static_cast<std::size_t>(index)];
    RECT client{};
    GetClientRect(window, &client);
    // Below a command bar, above a menu bar.
    POINT at{b.rect.left, bar.kind == BarKind::Command ? client.bottom : 0};
    ClientToScreen(window, &at);
    const UINT flags = bar.kind == BarKind::Command ? TPM_LEFTALIGN | TPM_TOPALIGN
                                                    : TPM_LEFTALIGN | TPM_BOTTOMALIGN;
    bar.pressed = index;
    bar.pressedInside = true;
    InvalidateRect(window, &b.rect, FALSE);
    // From here on neither bar nor b may be used, as both can be destroyed during the call; only
    // the copied window handle is still good for finding the bar again.
    TrackPopupMenuEx(b.popup, flags, at.x, at.y, bar.parent, nullptr);
    // The bar may be gone now (the menu loop dispatched its parent's close).
    if (Bar* still = BarOf(window)) {
        still->pressed = -1;
        still->pressedInside = false;
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The hold is long enough: the tooltip of the button still held, if the
// stylus is still on it.
void TipDue(HWND window, UINT, UINT_PTR, DWORD) {
    // A timer repeats until it is killed, so this makes it fire once per press. If the stylus is
    // off the button at that moment, this hold gets no tooltip, even when the stylus comes back.
    KillTimer(window, TipTimer);
    Bar* bar = BarOf(window);
    if (bar && bar->pressed >= 0 && bar->pressedInside && !bar->tooltip)
        ShowTip(*bar, bar->pressed);
}

// Starts a hold, which Drag follows and Release ends. A menu button is the exception: it opens at
// once on the press, and OpenPopup resets the pressed state itself, so no tip timer is started.
void Press(Bar& bar, POINT p) {
    const int index = ButtonAt(bar, p);
    if (index < 0 || !(bar.buttons[static_cast<std::size_t>(index)].state & TBSTATE_ENABLED))
        return;
    if (bar.buttons[static_cast<std::size_t>(index)].popup) {
        OpenPopup(bar, index);
        return;
    }
    bar.pressed = index;
    bar.pressedInside = true;
    InvalidateRect(bar.window, nullptr, FALSE);
    SetTimer(bar.window, TipTimer, TipDelay, TipDue);
}

void Drag(Bar& bar, POINT p) {
    if (bar.pressed < 0)
        return;
    // Another button under the stylus does not take over the press; only the button first pressed
    // counts as inside.
    const bool inside = ButtonAt(bar, p) == bar.pressed;
    if (inside != bar.pressedInside) {
        bar.pressedInside = inside;
        InvalidateRect(bar.window, nullptr, FALSE);
    }
}

// Posted, so that what the command does runs after the bar's own handling.
void Release(Bar& bar, POINT p) {
    if (bar.pressed < 0)
        return;
    // The index is copied before the state is cleared, because it is still needed to find the
    // command. The state is cleared for a release outside as well, or the bar would go on treating
    // the button as held.
    const int index = bar.pressed;
    const bool inside = ButtonAt(bar, p) == index;
    bar.pressed = -1;
    bar.pressedInside = false;
    KillTimer(bar.window, TipTimer);
    HideTip(bar);
    InvalidateRect(bar.window, nullptr, FALSE);
    if (!inside)
        return;
    // The index is in range here, since ButtonAt has just returned it.
    const BarButton& b = bar.buttons[static_cast<std::size_t>(index)];
    if (b.close)
        PostMessageW(bar.parent, WM_CLOSE, 0, 0);
    else
        PostMessageW(bar.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.command), 0),
                     reinterpret_cast<LPARAM>(bar.window));
}

// Frees what the record owns: the tip window, the menu and the strip bitmaps. Called on
// WM_NCDESTROY.
void Forget(HWND window) {
    auto it = Bars().find(window);
    if (it == Bars().end())
        return;
    Bar& bar = *it->second;
    HideTip(bar);
    if (bar.menu)
        DestroyMenu(bar.menu);
    for (BarImages& strip : bar.images)
        DeleteObject(strip.bitmap);
    // Must come last: erasing the entry destroys the Bar that the reference above names.
    Bars().erase(it);
}

// Adds a strip cut into images of the current size and returns the number of its first image, or
// -1 on failure. After strips of 3 and 4 images the next one starts at 7.
int AddBitmap(Bar& bar, int count, const TBADDBITMAP* add) {
    if (!add || count <= 0)
        return -1;
    HBITMAP bitmap = LoadBitmapW(add->hInst, MAKEINTRESOURCEW(static_cast<UINT>(add->nID)));
    BITMAP info{};
    // The bitmap must hold at least one whole image; otherwise it is deleted here, as no strip
    // will own it.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth < bar.imageWidth ||
        info.bmHeight < bar.imageHeight) {
        if (bitmap)
            DeleteObject(bitmap);
        return -1;
    }
    int first = 0;
    for (const BarImages& strip : bar.images)
        first += strip.count;
    // The caller's count is cut to what the bitmap can hold: 5 images claimed in a bitmap 64 wide,
    // at 16 each, become 4. Later image numbers follow from the reduced count.
    const int fits = info.bmWidth / bar.imageWidth;
    bar.images.push_back(BarImages{bitmap, std::min(count, fits), bar.imageWidth, bar.imageHeight});
    // The first strip can change the width of picture buttons that are already there.
    Relayout(bar);
    return first;
}

BOOL AddButtons(Bar& bar, std::size_t count, const TBBUTTON* buttons) {
    if (!buttons)
        return FALSE;
    // Before the close button, which stays at the end.
    auto at = std::find_if(bar.buttons.begin(), bar.buttons.end(),
                           [](const BarButton& b) { return b.close; });
    // Collected apart and inserted in one go, so that the position found above stays valid until
    // it is used.
    std::vector<BarButton> added;
    for (std::size_t i = 0; i < count; ++i) {
        BarButton b;
        b.image = buttons[i].iBitmap;
        b.command = buttons[i].idCommand;
        b.state = buttons[i].fsState;
        b.style = buttons[i].fsStyle;
        // A caption is a text pointer; small values index strings the bar
        // does not keep.
        if (static_cast<std::uintptr_t>(buttons[i].iString) > 0xFFFF)
            b.caption = reinterpret_cast<const WCHAR*>(buttons[i].iString);
        added.push_back(std::move(b));
    }
    bar.buttons.insert(at, added.begin(), added.end());
    Relayout(bar);
    return TRUE;
}

// Replaces all earlier tips with copies of the texts. hasTip tells a null entry from an empty
// text; a null array leaves count entries without a tip.
void SetTips(Bar& bar, std::size_t count, const LPWSTR* tips) {
    bar.tips.assign(count, std::u16string());
    bar.hasTip.assign(count, false);
    for (std::size_t i = 0; tips && i < count; ++i) {
        if (tips[i]) {
            bar.tips[i] = tips[i];
            bar.hasTip[i] = true;
        }
    }
}

// Finds the pop-up by its button's command, not by position; null when no menu button has that
// command.
HMENU SubMenuOf(const Bar& bar, LPARAM command) {
    for (const BarButton& b : bar.buttons) {
        if (b.popup && b.command == static_cast<int>(command))
            return b.popup;
    }
    return nullptr;
}

LRESULT BarMessage(Bar& bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TB_SETTOOLTIPS:
        SetTips(bar, static_cast<std::size_t>(wParam), reinterpret_cast<const LPWSTR*>(lParam));
        return TRUE;
    case TB_SETBITMAPSIZE: {
        const int w = LOWORD(static_cast<std::uintptr_t>(lParam));
        const int h = HIWORD(static_cast<std::uintptr_t>(lParam));
        if (w <= 0 || h <= 0)
            return FALSE;
        // Applies to strips added from now on; each existing strip keeps the size it was cut with.
        // The size therefore has to be set before TB_ADDBITMAP.
        bar.imageWidth = w;
        bar.imageHeight = h;
        return TRUE;
    }
    case TB_ADDBITMAP:
        return AddBitmap(bar, static_cast<int>(wParam),
                         reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDBUTTONSW:
        return AddButtons(bar, static_cast<std::size_t>(wParam),
                          reinterpret_cast<const TBBUTTON*>(lParam));
    // Counts every entry, including separators, hidden buttons, menu buttons and the close button.
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(bar.buttons.size());
    case TB_GETBUTTON:
    case TB_GETITEMRECT: {
        // wParam is a position in the button list, not a command.
        if (wParam >= bar.buttons.size() || !lParam)
            return FALSE;
        const BarButton& b = bar.buttons[wParam];
        if (message == TB_GETITEMRECT) {
            *reinterpret_cast<RECT*>(lParam) = b.rect;
            return TRUE;
        }
        TBBUTTON* out = reinterpret_cast<TBBUTTON*>(lParam);
        *out = TBBUTTON{};
        out->iBitmap = b.image;
        out->idCommand = b.command;
        out->fsState = b.state;
        out->fsStyle = b.style;
        // Points into the bar's own caption, so the caller must not free it or keep it after the
        // buttons change.
        out->iString = b.caption.empty() ? 0 : reinterpret_cast<INT_PTR>(b.caption.c_str());
        return TRUE;
    }
    case SHCMBM_GETSUBMENU:
        return reinterpret_cast<LRESULT>(SubMenuOf(bar, lParam));
    case SHCMBM_GETMENU:
        return reinterpret_cast<LRESULT>(bar.menu);
    default:
        return 0;
    }
}

LRESULT BarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Bar* bar = BarOf(window);
    if (!bar)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(*bar);
        return 0;
    // Reported as done because Paint fills the whole client area itself; erasing first would only
    // flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        Relayout(*bar);
        return 0;
    case WM_LBUTTONDOWN:
        Press(*bar, PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE:
        Drag(*bar, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        Release(*bar, PointOf(lParam));
        return 0;
    case WM_NCDESTROY:
        // The record is gone after this call, so what follows uses only the window handle.
        Forget(window);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        if (message >= WM_USER)
            return BarMessage(*bar, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// F10 in a top-level window: the first menu of its shown bar (its command
// bar, or the menu bar it owns) opens.
bool OpenFirstMenu(HWND topLevel) {
    HWND found = nullptr;
    int index = -1;
    for (const auto& [window, bar] : Bars()) {
        // Going by the bar's parent covers both kinds: a command bar is a child of it, a menu bar
        // a pop-up owned by its top-level window. Once a menu is found, the remaining bars are
        // passed over.
        if (found || !IsWindowVisible(window) || TopLevel(bar->parent) != topLevel)
            continue;
        for (std::size_t i = 0; i < bar->buttons.size() && !found; ++i) {
            const BarButton& b = bar->buttons[i];
            if (b.popup && (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_HIDDEN)) {
                found = window;
                index = static_cast<int>(i);
            }
        }
    }
    // Opened outside the walk: the menu's loop may make or end bars.
    if (Bar* bar = found ? BarOf(found) : nullptr) {
        OpenPopup(*bar, index);
        return true;
    }
    return false;
}

} // namespace

// Null when the window has no record or no longer exists. Code that may have run a message loop
// should look its bar up again here rather than keep the pointer.
Bar* BarOf(HWND window) {
    auto it = Bars().find(window);
    return it == Bars().end() || !IsWindow(window) ? nullptr : it->second.get();
}

// Returns a bar that the map owns and that lasts until its window is destroyed; the caller must
// not delete it. Null when the parent is not a window or creation fails, and in the latter case
// the unfinished record frees itself.
Bar* CreateBar(BarKind kind, HWND parent, const RECT& where, int id, bool visible) {
    if (!IsWindow(parent))
        return nullptr;
    WNDCLASSW c{};
    c.lpfnWndProc = BarProcedure;
    c.lpszClassName = BarClass;
    RegisterClassW(&c); // already there for a later bar: fine
    auto record = std::make_unique<Bar>();
    Bar* bar = record.get();
    bar->kind = kind;
    bar->parent = parent;
    const DWORD style =
        (kind == BarKind::Command ? WS_CHILD : WS_POPUP) | (visible ? WS_VISIBLE : 0);
    const DWORD exStyle = kind == BarKind::Command ? 0 : WS_EX_NOACTIVATE;
    HWND owner = kind == BarKind::Command ? parent : TopLevel(parent);
    // Its first messages (creation, size) need no record: the default
    // handling does for them, and the buttons are laid out once added.
    HWND window =
        CreateWindowExW(exStyle, BarClass, u"", style, where.left, where.top,
                        where.right - where.left, where.bottom - where.top, owner,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    if (!window)
        return nullptr;
    bar->window = window;
    // From here on BarProcedure finds the record and handles the window's messages itself.
    Bars()[window] = std::move(record);
    platform::SetMenuKeyHandler(OpenFirstMenu);
    return bar;
}

// Makes one button for each menu item except separators, so a button's place can differ from its
// item's place in the menu. The buttons only borrow the sub-menu handles: the menu has to live as
// long as they do.
void InsertMenuButtons(Bar& bar, HMENU menu, std::size_t position) {
    std::vector<BarButton> added;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        WCHAR text[128] = {};
        // Set up afresh on each turn, because GetMenuItemInfoW writes the text's length back into
        // cch, which would shrink the room for the next caption. The buffer takes 127 characters
        // and the terminator.
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_TYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STATE;
        item.dwTypeData = text;
        item.cch = 128;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item) ||
            (item.fType & MFT_SEPARATOR))
            continue;
        BarButton b;
        b.caption = text;
        b.command = static_cast<int>(item.wID);
        b.popup = item.hSubMenu;
        b.style = b.popup ? TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE : TBSTYLE_AUTOSIZE;
        b.state = (item.fState & MFS_GRAYED) ? 0 : TBSTATE_ENABLED;
        b.menu = true;
        added.push_back(std::move(b));
    }
    // A position past the end means the end.
    position = std::min(position, bar.buttons.size());
    bar.buttons.insert(bar.buttons.begin() + static_cast<std::ptrdiff_t>(position), added.begin(),
                       added.end());
    Relayout(bar);
}

// Recomputes every visible button's rectangle, and must run after each change to the buttons, the
// image width or the window size. It works in two passes, as the close button is placed from the
// right edge whatever the others take up.
void Relayout(Bar& bar) {
    RECT client{};
    GetClientRect(bar.window, &client);
    const int height = client.bottom - client.top;
    int x = 0;
    for (BarButton& b : bar.buttons) {
        // A hidden button takes no room and keeps its old rectangle, which is harmless because
        // ButtonAt and DrawButton pass over it. Separators do take room: after a 23-pixel button
        // and a separator the next one starts at 29.
        if (b.close || (b.state & TBSTATE_HIDDEN))
            continue;
        const int w = ButtonWidth(bar, b, height);
        b.rect = RECT{x, Margin, x + w, height - Margin};
        x += w;
    }
    for (BarButton& b : bar.buttons) {
        if (b.close) {
            // In a client area 240 by 26 the close button is 26 - 2 = 24 wide and goes from 215 to
            // 239, one pixel short of the edge.
            const int w = ButtonWidth(bar, b, height);
            b.rect =
                RECT{client.right - w - Margin, Margin, client.right - Margin, height - Margin};
        }
    }
    InvalidateRect(bar.window, nullptr, FALSE);
}

} // namespace shell
