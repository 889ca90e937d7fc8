// Pop-up menus: the window listing a menu's items (check marks, separators,
// labels with their mnemonics, shortcut texts right-aligned) and the menu
// loop that tracks it until an item is chosen or the menu is dismissed.
//
// The loop takes messages from the one queue itself, as a menu loop does:
// keys go to the menu whatever window has the focus, and the pop-up holds
// the capture, so a press outside it dismisses the menu and reaches no
// other window. Everything else is dispatched as usual.
#include "platform/user/internal.h"
#include "platform/user/menu.h"

#include <algorithm>

namespace user {
namespace {

// Shows one pop-up menu at a time and runs it to a result. TrackPopupMenuEx measures the items,
// creates the window and then blocks in RunMenuLoop; keys are handled in the loop itself, while
// paint and stylus messages come back through PopupProcedure. Both work on the same Tracking
// record, which lives on the stack of TrackPopupMenuEx and is reached through current. Setting its
// done field ends the loop, and chosen then holds the command, or 0 for none. The window and the
// capture are given up before the command is posted to the owner.
const WCHAR* const PopupClass = u"LumavelMenuPopup";
constexpr int CheckColumn = 16; // left of the labels: the check mark
constexpr int ShortcutGap = 18; // between the longest label and the shortcuts
constexpr int RightMargin = 8;
constexpr int RowPadding = 8; // added to the font height: rows easy to tap
constexpr int SeparatorHeight = 7;
constexpr COLORREF MenuColour = 0x00FFFFFF;
constexpr COLORREF TextColour = 0x00000000;
constexpr COLORREF GrayedColour = 0x00808080;
constexpr COLORREF HotColour = 0x00800000; // RGB(0, 0, 128)
constexpr COLORREF HotTextColour = 0x00FFFFFF;

// The menu is kept as a handle and looked up at each use, because code dispatched by the loop may
// destroy it. A hot of -1 means no row is highlighted.
struct Tracking {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND window = nullptr;
    HFONT font = nullptr;
    // Fixed when the menu opens; items appended later get no row.
    std::vector<RECT> rows; // client coordinates, one per item
    int labelLeft = CheckColumn;
    int shortcutRight = 0;
    int hot = -1;
    bool done = false;
    UINT chosen = 0;
};

// Null while no menu is tracked. It points into a live stack frame, so it has to be cleared before
// TrackPopupMenuEx returns.
Tracking* current = nullptr;

Menu* TrackedMenu(const Tracking& t) {
    return LiveMenu(t.menu);
}

// DT_CALCRECT only sizes the rectangle and draws nothing. With prefixes, an '&' marks the next
// letter and takes no width, as in the labels; shortcuts are measured literally.
int TextWidth(HDC dc, const std::u16string& text, bool prefixes) {
    if (text.empty())
        return 0;
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (prefixes ? 0u : DT_NOPREFIX));
    return r.right - r.left;
}

// Rows and the window's size from the items and the font; padding is what a
// row adds to the font's height.
SIZE Layout(Tracking& t, const Menu& menu, int padding = RowPadding) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int rowHeight = metrics.tmHeight + padding;
    int labels = 0;
    int shortcuts = 0;
    for (const MenuItem& item : menu.items) {
        labels = std::max(labels, TextWidth(dc, MenuLabel(item), true));
        shortcuts = std::max(shortcuts, TextWidth(dc, MenuShortcut(item), false));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const int width =
        CheckColumn + labels + (shortcuts ? ShortcutGap + shortcuts : 0) + RightMargin;
    t.shortcutRight = width - RightMargin + 1; // the border takes a pixel
    int y = 1;
    t.rows.clear();
    for (const MenuItem& item : menu.items) {
        const int h = (item.flags & MF_SEPARATOR) ? SeparatorHeight : rowHeight;
        t.rows.push_back(RECT{1, y, width + 1, y + h});
        y += h;
    }
    return SIZE{width + 2, y + 1};
}

// The room the pop-up has on its side of (x, y): above it when it opens
// upward, below it otherwise, else the whole screen.
int RoomFor(int y, UINT flags) {
    const int screen = platform::Device().screenHeight;
    if (flags & TPM_BOTTOMALIGN)
        return y;
    if (flags & TPM_VCENTERALIGN)
        return screen;
    return screen - y;
}

// The alignment flags say which edge or middle of the menu x and y name; with none set they are
// its top left.
POINT Place(SIZE size, int x, int y, UINT flags) {
    if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    const auto& d = platform::Device();
    // On a screen 240 wide, a menu of 144 asked for at x 200 moves to 96. The max is applied last,
    // so a menu larger than the screen starts at 0 and runs off the far edge.
    x = std::max(0, std::min(x, d.screenWidth - static_cast<int>(size.cx)));
    y = std::max(0, std::min(y, d.screenHeight - static_cast<int>(size.cy)));
    return POINT{x, y};
}

void DrawCheck(HDC dc, int x, int y, HBRUSH brush) {
    // A 7 x 6 tick, one rectangle per row.
    static const int rows[6][2] = {{6, 7}, {5, 7}, {0, 1}, {0, 2}, {1, 4}, {2, 3}};
    // The second run of pixels, for rows that cross both strokes of the tick; an equal pair means
    // there is none. Row 2, for example, fills column 0 and then columns 4 and 5.
    static const int second[6][2] = {{0, 0}, {0, 0}, {4, 6}, {3, 5}, {0, 0}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        RECT a{x + rows[i][0], y + i, x + rows[i][1], y + i + 1};
        FillRect(dc, &a, brush);
        if (second[i][1] > second[i][0]) {
            RECT b{x + second[i][0], y + i, x + second[i][1], y + i + 1};
            FillRect(dc, &b, brush);
        }
    }
}

void DrawItem(const Tracking& t, HDC dc, const MenuItem& item, const RECT& row, bool hot) {
    if (item.flags & MF_SEPARATOR) {
        const int middle = (row.top + row.bottom) / 2;
        RECT line{row.left + 2, middle, row.right - 2, middle + 1};
        HBRUSH grey = CreateSolidBrush(GrayedColour);
        FillRect(dc, &line, grey);
        DeleteObject(grey);
        return;
    }
    const COLORREF back = hot ? HotColour : MenuColour;
    // Grey wins over the highlight. Selectable is false for an item with a pop-up too, so such an
    // item is drawn grey even when enabled.
    const COLORREF text = !Selectable(item) ? GrayedColour : hot ? HotTextColour : TextColour;
    HBRUSH background = CreateSolidBrush(back);
    FillRect(dc, &row, background);
    DeleteObject(background);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    if (item.flags & MF_CHECKED) {
        HBRUSH mark = CreateSolidBrush(text);
        // The tick is 6 pixels high, so starting 3 above the middle centres it.
        DrawCheck(dc, row.left + 4, (row.top + row.bottom) / 2 - 3, mark);
        DeleteObject(mark);
    }
    const std::u16string label = MenuLabel(item);
    const int left = row.left + t.labelLeft - 1;
    RECT labelRect{left, row.top, left + TextWidth(dc, label, true), row.bottom};
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &labelRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (item.popup) {
        // A small triangle pointing right, one column at a time.
        HBRUSH arrow = CreateSolidBrush(text);
        const int middle = (row.top + row.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            // The columns are 7, 5, 3 and 1 pixels high, and the last one ends at shortcutRight,
            // in line with the shortcuts.
            RECT column{t.shortcutRight - 4 + i, middle - 3 + i, t.shortcutRight - 3 + i,
                        middle + 4 - i};
            FillRect(dc, &column, arrow);
        }
        DeleteObject(arrow);
    }
    const std::u16string shortcut = MenuShortcut(item);
    if (!shortcut.empty()) {
        // The rectangle is exactly the text's: the shortcuts share a right edge.
        const int w = TextWidth(dc, shortcut, false);
        RECT s{t.shortcutRight - w, row.top, t.shortcutRight, row.bottom};
        DrawTextW(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &s,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// Paints in layers: the whole client area in the border colour, all but a one-pixel rim in the
// background colour, then the rows.
void Paint(Tracking& t, HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH border = CreateSolidBrush(TextColour);
    FillRect(dc, &client, border);
    DeleteObject(border);
    RECT inside{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    HBRUSH background = CreateSolidBrush(MenuColour);
    FillRect(dc, &inside, background);
    DeleteObject(background);
    const Menu* menu = TrackedMenu(t);
    HGDIOBJ old = SelectObject(dc, t.font);
    SetBkMode(dc, TRANSPARENT);
    // Bounded by both lists, as the menu may have gained or lost items since the rows were laid
    // out; a destroyed menu leaves the box empty.
    for (std::size_t i = 0; menu && i < menu->items.size() && i < t.rows.size(); ++i)
        DrawItem(t, dc, menu->items[i], t.rows[i], static_cast<int>(i) == t.hot);
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

// Right and bottom edges are exclusive, so adjoining rows never both claim a point. The border
// gives -1.
int RowAt(const Tracking& t, POINT p) {
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const RECT& r = t.rows[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

const MenuItem* ItemAt(const Tracking& t, int row) {
    const Menu* menu = TrackedMenu(t);
    if (!menu || row < 0 || static_cast<std::size_t>(row) >= menu->items.size())
        return nullptr;
    return &menu->items[static_cast<std::size_t>(row)];
}

// A row that cannot be selected clears the highlight instead of leaving it where it was. Only a
// real change causes a redraw.
void SetHot(Tracking& t, int row) {
    const MenuItem* item = ItemAt(t, row);
    if (!item || !Selectable(*item))
        row = -1;
    if (row != t.hot) {
        t.hot = row;
        InvalidateRect(t.window, nullptr, FALSE);
    }
}

// A row that cannot be selected, -1 included, is ignored and the menu stays open.
void Choose(Tracking& t, int row) {
    const MenuItem* item = ItemAt(t, row);
    if (item && Selectable(*item) && !item->popup) {
        t.chosen = item->id;
        t.done = true;
    }
}

// Clearing chosen withdraws a choice already made but not yet seen by the loop.
void Dismiss(Tracking& t) {
    t.chosen = 0;
    t.done = true;
}

// The halves are signed: with the capture held, a press left of or above the menu has negative
// coordinates, and 0xFFFB has to be read as -5, not 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

bool InsideClient(HWND window, POINT p) {
    RECT r{};
    GetClientRect(window, &r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LRESULT PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Tracking* t = current;
    // While the window is being created t->window is still null, so the creation messages take the
    // default path.
    if (!t || t->window != window)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(*t, window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint covers the whole client area itself.
        return 1;
    // A press inside only highlights; the choice falls on release, so the stylus can still slide
    // to another row, or off the menu to choose nothing.
    case WM_LBUTTONDOWN:
        if (!InsideClient(window, PointOf(lParam)))
            Dismiss(*t);
        else
            SetHot(*t, RowAt(*t, PointOf(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        if (InsideClient(window, PointOf(lParam)))
            SetHot(*t, RowAt(*t, PointOf(lParam)));
        return 0;
    case WM_LBUTTONUP:
        // The release of the press that opened the menu may fall outside it.
        if (InsideClient(window, PointOf(lParam)))
            Choose(*t, RowAt(*t, PointOf(lParam)));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The next selectable row from the hot one in direction step, wrapping.
void MoveHot(Tracking& t, int step) {
    const Menu* menu = TrackedMenu(t);
    if (!menu || menu->items.empty())
        return;
    const int count = static_cast<int>(menu->items.size());
    // With nothing highlighted the start lies just outside the list, so that Down tries row 0
    // first and Up the last row.
    int row = t.hot < 0 ? (step > 0 ? -1 : count) : t.hot;
    // At most one full round, so a menu with nothing selectable ends the search unchanged.
    for (int tried = 0; tried < count; ++tried) {
        // Adding count corrects the negative remainder: with 5 items, Up from row 0 gives -1 % 5 =
        // -1, then (-1 + 5) % 5 = 4. Down from row 4 gives 0.
        row = ((row + step) % count + count) % count;
        if (Selectable(menu->items[static_cast<std::size_t>(row)])) {
            SetHot(t, row);
            return;
        }
    }
}

// The item whose mnemonic (the letter after '&') is the key's letter.
int MnemonicRow(const Tracking& t, WPARAM key) {
    const Menu* menu = TrackedMenu(t);
    // Virtual key codes of letters and digits equal their upper-case ASCII codes, so they compare
    // directly with label characters. Codes of other keys could coincide with unrelated characters
    // and are refused.
    if (!menu || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return -1;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const std::u16string label = MenuLabel(menu->items[i]);
        for (std::size_t c = 0; c + 1 < label.size(); ++c) {
            if (label[c] != u'&')
                continue;
            char16_t letter = label[c + 1];
            if (letter >= u'a' && letter <= u'z')
                letter = static_cast<char16_t>(letter - u'a' + u'A');
            // The first item with the letter is returned whether or not it can be chosen; Choose
            // makes that test.
            if (letter == key)
                return static_cast<int>(i);
            ++c; // "&&" is a plain '&'
        }
    }
    return -1;
}

void HandleKey(Tracking& t, const MSG& m) {
    // Releases and characters do nothing here; the loop hands them over only so that they are
    // swallowed.
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
        return;
    switch (m.wParam) {
    case VK_UP:
        MoveHot(t, -1);
        break;
    case VK_DOWN:
        MoveHot(t, +1);
        break;
    case VK_RETURN:
        Choose(t, t.hot);
        break;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
        Dismiss(t);
        break;
    default:
        // Keys that are no mnemonic end up here too; they give row -1, and the menu stays open.
        Choose(t, MnemonicRow(t, m.wParam));
        break;
    }
}

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP || message == WM_CHAR || message == WM_SYSCHAR;
}

// The menu loop: until chosen, dismissed, the quit message, or the pop-up
// or its owner gone.
void RunMenuLoop(Tracking& t) {
    MSG m{};
    // Tested again after each message, as a dispatched handler may end the menu or destroy either
    // window.
    while (!t.done && IsWindow(t.window) && IsWindow(t.owner)) {
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0) {
            // This loop has taken the quit message off the queue, so it is posted again with its
            // exit code; otherwise the program's outer loop would not learn of it.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (got < 0)
            break;
        if (IsKeyMessage(m.message)) {
            HandleKey(t, m);
            continue;
        }
        DispatchMessageW(&m);
    }
}

HWND CreatePopupWindow(Window* ownerTop, POINT at, SIZE size) {
    WNDCLASSW c{};
    c.lpfnWndProc = PopupProcedure;
    c.lpszClassName = PopupClass;
    RegisterClassW(&c); // already there on later menus: fine
    // WS_EX_NOACTIVATE leaves the owner active while the menu is open. It also makes the pop-up
    // belong to its owner under TakesInput, so it gets no stylus input while that window is
    // disabled.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, PopupClass, u"", WS_POPUP, at.x, at.y,
                           size.cx, size.cy, Handle(ownerTop), nullptr, nullptr, nullptr);
}

} // namespace

void CancelMenuTracking() {
    if (!current)
        return;
    // The loop may see done only later, so the capture and the visible window are dealt with here.
    // Destroying the window stays with TrackPopupMenuEx.
    Dismiss(*current);
    const HWND popup = current->window;
    if (GetCapture() == popup)
        ReleaseCapture();
    ShowWindow(popup, SW_HIDE);
}

} // namespace user

using namespace user;

BOOL TrackPopupMenuEx(HMENU handle, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
    Menu* menu = LiveMenu(handle);
    Window* ownerWindow = Live(owner);
    if (!menu || !ownerWindow || current)
        return FALSE;
    Tracking t;
    t.menu = handle;
    t.owner = owner;
    t.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // A menu too tall for its side of the screen gives up its rows' padding,
    // a pixel at a time, so that it opens where it should and whole.
    SIZE size = Layout(t, *menu);
    for (int padding = RowPadding - 1; padding >= 0 && size.cy > RoomFor(y, flags); --padding)
        size = Layout(t, *menu, padding);
    current = &t;
    t.window = CreatePopupWindow(TopLevelOf(ownerWindow), Place(size, x, y, flags), size);
    if (!t.window) {
        current = nullptr;
        return FALSE;
    }
    ShowWindow(t.window, SW_SHOWNA);
    SetCapture(t.window);
    RunMenuLoop(t);
    if (GetCapture() == t.window)
        ReleaseCapture();
    if (IsWindow(t.window))
        DestroyWindow(t.window);
    current = nullptr;
    if (t.chosen && !(flags & (TPM_NONOTIFY | TPM_RETURNCMD)) && IsWindow(owner))
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.chosen), 0), 0);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    return TRUE;
}

BOOL EndMenu() {
    if (!current)
        return FALSE;
    // Unlike CancelMenuTracking, this leaves the window and the capture to TrackPopupMenuEx, which
    // gives them up once the loop has seen done.
    current->done = true;
    current->chosen = 0;
    return TRUE;
}
