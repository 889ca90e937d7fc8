// List boxes: one column of texts (kept in order without case with
// LBS_SORT), one of them selected. A tap or a drag selects, the arrows,
// Page Up, Page Down, Home and End move the selection, a letter selects the
// next text starting with it, the bar scrolls; each change the user makes
// is LBN_SELCHANGE to the parent with LBS_NOTIFY. Without
// LBS_NOINTEGRALHEIGHT the box is as tall as a whole number of rows.
#include "platform/user/controls/control.h"

#include <algorithm>
#include <string>

namespace user {
namespace {

constexpr int TextMargin = 2;

struct Item {
    std::u16string text;
    LPARAM data = 0;
};

struct ListData : ControlData {
    std::vector<Item> items;
    // -1 for none, otherwise an index into items; Insert and Delete shift it so that it stays with
    // the same item.
    int selected = -1;
    // Index of the first row shown. SetTop keeps it between 0 and the count less the visible rows,
    // so the view does not run past the last row.
    int top = 0;
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false; // the stylus went down on it
    bool fitting = false;  // the box is being made a whole number of rows tall
    // Kept so that a new font is fitted to the height first given, not to one already cut down.
    // Given 100, rows of 16 make the box 96 tall; changing to rows of 20 then gives 100 again,
    // where starting from 96 would give 80.
    int asked = 0;         // the client height it was given, before fitting
    int fitted = -1;       // the client height fitting gave it
};

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

int Count(const ListData* d) {
    return static_cast<int>(d->items.size());
}

// At least 1, because VisibleRows, RowAt and FitToRows divide by it.
int RowHeight(const ListData* d) {
    return std::max(1, FontHeight(d->font));
}

// Counts whole rows only: a client height of 100 with rows of 16 gives 6, though a seventh is
// partly drawn. At least 1, so a box shorter than a row can still scroll to each row.
int VisibleRows(HWND window, const ListData* d) {
    RECT client;
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom) / RowHeight(d));
}

// Folds ASCII letters only; every other unit compares by its own value.
char16_t Fold(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Compares without case (A to Z folded), as sorted boxes order their texts.
int CompareWithoutCase(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i]);
        const char16_t y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text begins the other, so the shorter comes first: "Ab" sorts before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithoutCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Fold(text[i]) != Fold(prefix[i]))
            return false;
    }
    return true;
}

void UpdateScrollBar(HWND window, const ListData* d) {
    if (!(Style(window) & WS_VSCROLL))
        return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // nMax is the last row, not the count. A scroll bar with a page stops at nMax - nPage + 1,
    // which is the same limit SetTop uses: 20 items with 6 visible rows give 19 - 6 + 1 = 14.
    info.nMax = std::max(0, Count(d) - 1);
    info.nPage = static_cast<UINT>(VisibleRows(window, d));
    info.nPos = d->top;
    if (Style(window) & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

// Takes any row number and clamps it. When the top row does not move it returns before touching
// the scroll bar, so callers that changed the count or the height must call UpdateScrollBar
// themselves.
void SetTop(HWND window, ListData* d, int top) {
    const int largest = std::max(0, Count(d) - VisibleRows(window, d));
    top = std::clamp(top, 0, largest);
    if (top == d->top)
        return;
    d->top = top;
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
}

// Scrolls no further than needed. With top 2 and 6 rows, row 9 lies below the view, so top becomes
// 9 - 6 + 1 = 4 and rows 4 to 9 show.
void ShowRow(HWND window, ListData* d, int row) {
    if (row < 0)
        return;
    const int rows = VisibleRows(window, d);
    if (row < d->top)
        SetTop(window, d, row);
    else if (row >= d->top + rows)
        SetTop(window, d, row - rows + 1);
}

// Selects row (-1: none) and shows it; true when the selection changed.
bool Select(HWND window, ListData* d, int row) {
    if (row < -1 || row >= Count(d))
        return false;
    // Comes before the test for a change, so that selecting the current row again still brings it
    // back into view. Row -1 scrolls nothing.
    ShowRow(window, d, row);
    if (row == d->selected)
        return false;
    d->selected = row;
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

void NotifyIf(HWND window, int code) {
    if (Style(window) & LBS_NOTIFY)
        NotifyParent(window, code);
}

// A change by the user: the selection moves and the parent hears of it.
void UserSelects(HWND window, ListData* d, int row) {
    // With no items the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (Count(d) == 0)
        return;
    // The clamp lets the key and stylus handlers pass rows beyond either end. The parent is told
    // only when the selection really moves; programmatic changes call Select directly and send no
    // notification.
    if (Select(window, d, std::clamp(row, 0, Count(d) - 1)))
        NotifyIf(window, LBN_SELCHANGE);
}

// Searches from the row following after, wraps round the end and tries after itself last: with 5
// items and after 3 the order is 4, 0, 1, 2, 3. The result is a row or LB_ERR.
int Find(const ListData* d, WPARAM after, LPARAM text, bool exact) {
    const std::u16string wanted = ToString(reinterpret_cast<LPCWSTR>(text));
    const int n = Count(d);
    if (n == 0)
        return LB_ERR;
    const auto start = static_cast<int>(static_cast<std::intptr_t>(after));
    // An after of -1 gives 0, the whole list from its beginning. The last row gives n, which the
    // remainder in the loop turns into 0.
    const int first = (start < -1 || start >= n) ? 0 : start + 1;
    for (int step = 0; step < n; ++step) {
        const int row = (first + step) % n;
        const std::u16string& candidate = d->items[static_cast<std::size_t>(row)].text;
        if (exact ? CompareWithoutCase(candidate, wanted) == 0
                  : StartsWithoutCase(candidate, wanted))
            return row;
    }
    return LB_ERR;
}

// A negative place or one past the end appends. The returned index is where the item really went.
LRESULT Insert(HWND window, ListData* d, int at, LPARAM text) {
    Item item{ToString(reinterpret_cast<LPCWSTR>(text)), 0};
    if (at < 0 || at > Count(d))
        at = Count(d);
    d->items.insert(d->items.begin() + at, std::move(item));
    // The selected item moves down when the new one goes at or above it: inserting at 2 turns a
    // selection of 2 into 3. With none selected, -1 is below any valid place and stays.
    if (d->selected >= at)
        ++d->selected;
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
    return at;
}

// Finds the place after all texts that compare equal, so equal texts keep the order they were
// added in. The binary search needs the items to be in CompareWithoutCase order already;
// LB_INSERTSTRING puts items where it is told and does not keep that order.
int SortedPlace(const ListData* d, LPARAM text) {
    const std::u16string wanted = ToString(reinterpret_cast<LPCWSTR>(text));
    const auto it = std::upper_bound(
        d->items.begin(), d->items.end(), wanted,
        [](const std::u16string& a, const Item& b) { return CompareWithoutCase(a, b.text) < 0; });
    return static_cast<int>(it - d->items.begin());
}

LRESULT Delete(HWND window, ListData* d, WPARAM index) {
    // The index is unsigned, so a caller's -1 becomes a huge value and fails this test too.
    if (index >= d->items.size())
        return LB_ERR;
    const int row = static_cast<int>(index);
    d->items.erase(d->items.begin() + row);
    if (d->selected == row)
        d->selected = -1;
    else if (d->selected > row)
        --d->selected;
    // Pulls the top row back if the shorter list no longer fills the view: 10 items, 6 rows and
    // top 4 become 9 items and top 3. The scroll bar is updated separately because the count
    // changed even if the top row did not.
    SetTop(window, d, d->top);
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
    return Count(d);
}

LRESULT Reset(HWND window, ListData* d) {
    d->items.clear();
    d->selected = -1;
    d->top = 0;
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// The buffer must have room for the text and its closing zero; the length returned here and by
// LB_GETTEXTLEN leaves the zero out.
LRESULT GetText(const ListData* d, WPARAM index, LPARAM buffer) {
    if (index >= d->items.size() || !buffer)
        return LB_ERR;
    const std::u16string& text = d->items[index].text;
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

LRESULT ItemRect(HWND window, const ListData* d, WPARAM index, LPARAM out) {
    if (index >= d->items.size() || !out)
        return LB_ERR;
    RECT client;
    GetClientRect(window, &client);
    // Not limited to the view: with top 3 and rows of 16, row 1 gets a top of -32.
    const int top = (static_cast<int>(index) - d->top) * RowHeight(d);
    *reinterpret_cast<RECT*>(out) = RECT{0, top, client.right, top + RowHeight(d)};
    return 0;
}

LRESULT OnListMessage(HWND window, ListData* d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LB_ADDSTRING:
        return Insert(window, d, (Style(window) & LBS_SORT) ? SortedPlace(d, lParam) : Count(d),
                      lParam);
    case LB_INSERTSTRING:
        return Insert(window, d, static_cast<int>(static_cast<std::intptr_t>(wParam)), lParam);
    case LB_DELETESTRING:
        return Delete(window, d, wParam);
    case LB_RESETCONTENT:
        return Reset(window, d);
    case LB_SETCURSEL: {
        const auto row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Any row out of range, -1 included, clears the selection and returns LB_ERR, so clearing
        // it on purpose returns LB_ERR as well.
        if (row < 0 || row >= Count(d)) {
            Select(window, d, -1);
            return LB_ERR;
        }
        Select(window, d, row);
        return row;
    }
    case LB_GETCURSEL:
        return d->selected;
    case LB_GETSEL:
        return wParam < d->items.size() ? (static_cast<int>(wParam) == d->selected) : LB_ERR;
    case LB_GETTEXT:
        return GetText(d, wParam, lParam);
    case LB_GETTEXTLEN:
        return wParam < d->items.size() ? static_cast<LRESULT>(d->items[wParam].text.size())
                                        : LB_ERR;
    case LB_GETCOUNT:
        return Count(d);
    case LB_SELECTSTRING: {
        const int row = Find(d, wParam, lParam, false);
        if (row != LB_ERR)
            Select(window, d, row);
        return row;
    }
    case LB_FINDSTRING:
        return Find(d, wParam, lParam, false);
    case LB_FINDSTRINGEXACT:
        return Find(d, wParam, lParam, true);
    case LB_GETTOPINDEX:
        return d->top;
    case LB_SETTOPINDEX:
        // An empty box accepts any index, and SetTop then clamps it to 0.
        if (wParam >= d->items.size() && !d->items.empty())
            return LB_ERR;
        SetTop(window, d, static_cast<int>(wParam));
        return 0;
    case LB_GETITEMRECT:
        return ItemRect(window, d, wParam, lParam);
    case LB_GETITEMDATA:
        return wParam < d->items.size() ? d->items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (wParam >= d->items.size())
            return LB_ERR;
        d->items[wParam].data = lParam;
        return 0;
    case LB_GETITEMHEIGHT:
        return RowHeight(d);
    // List messages without a case of their own end here with 0; they do not reach DefWindowProcW.
    default:
        return 0;
    }
}

// The focused list marks its selected row (the top row without one) with
// a dotted outline, in the colour of that row's text.
void MarkFocus(HDC dc, const ListData* d, const RECT& client) {
    const int row = d->selected >= 0 ? d->selected : d->top;
    const int height = RowHeight(d);
    const int y = (row - d->top) * height;
    // A selected row scrolled out of view gets no outline. An empty list still gets one, in the
    // place of row 0.
    if (row < d->top || y >= client.bottom)
        return;
    SetTextColor(dc, row == d->selected ? HighlightTextColour : TextColour);
    const RECT line{0, y, client.right, y + height};
    DrawFocusRect(dc, &line);
}

void Paint(HWND window, ListData* d) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    // Covers the whole client area, since WM_ERASEBKGND leaves the erasing to this function.
    FillColour(dc, client, WindowColour);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(d->font));
    SetBkMode(dc, TRANSPARENT);
    const int height = RowHeight(d);
    const bool disabled = (Style(window) & WS_DISABLED) != 0;
    for (int row = d->top; row < Count(d); ++row) {
        const int y = (row - d->top) * height;
        // Stops at the first row that starts below the box, so a row cut off by the bottom edge is
        // still drawn.
        if (y >= client.bottom)
            break;
        const RECT line{0, y, client.right, y + height};
        const bool selected = row == d->selected;
        if (selected)
            FillColour(dc, line, HighlightColour);
        // Selection wins over the disabled state: the selected row of a disabled list keeps its
        // highlight colours.
        SetTextColor(dc, selected ? HighlightTextColour : disabled ? GreyTextColour : TextColour);
        const std::u16string& text = d->items[static_cast<std::size_t>(row)].text;
        ExtTextOutW(dc, TextMargin, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                    nullptr);
    }
    if (d->focused)
        MarkFocus(dc, d, client);
    // The paint DC gets its own font back before EndPaint releases it.
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

// The row may lie outside the list; UserSelects clamps it. A height above the box is negative,
// hence the signed cast, and needs its own case because -5 / 16 would round to 0 and give the top
// row. Returning the row before the top makes a drag above the box scroll up one row for each
// move.
int RowAt(const ListData* d, LPARAM lParam) {
    const int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    if (y < 0)
        return d->top - 1;
    return d->top + y / RowHeight(d);
}

// Paging moves by one row less than a page, so with 6 visible rows Page Down goes from row 10 to
// row 15. With nothing selected, Up, Down and Page Up start at row 0 and Page Down at the last row
// of the first page.
LRESULT OnKey(HWND window, ListData* d, WPARAM key) {
    const int page = VisibleRows(window, d);
    const int at = d->selected;
    switch (key) {
    case VK_UP:
        UserSelects(window, d, at < 0 ? 0 : at - 1);
        break;
    case VK_DOWN:
        UserSelects(window, d, at + 1);
        break;
    case VK_PRIOR:
        UserSelects(window, d, at < 0 ? 0 : at - (page - 1));
        break;
    case VK_NEXT:
        UserSelects(window, d, at < 0 ? page - 1 : at + (page - 1));
        break;
    case VK_HOME:
        UserSelects(window, d, 0);
        break;
    case VK_END:
        UserSelects(window, d, Count(d) - 1);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT OnChar(HWND window, ListData* d, WPARAM unit) {
    if (unit < 0x20)
        return 0;
    const WCHAR prefix[2] = {static_cast<WCHAR>(unit), 0};
    // Starting after the selected row makes the same letter step through its matches in turn. A
    // sole match wraps round to itself, and then no notification is sent. With nothing selected,
    // -1 survives the casts and starts the search at row 0.
    const int row =
        Find(d, static_cast<WPARAM>(d->selected), reinterpret_cast<LPARAM>(prefix), false);
    if (row != LB_ERR)
        UserSelects(window, d, row);
    return 0;
}

// Moves only the view: the selection stays and the parent is not notified.
LRESULT OnScroll(HWND window, ListData* d, WPARAM request) {
    const int page = VisibleRows(window, d);
    switch (LOWORD(request)) {
    case SB_LINEUP:
        SetTop(window, d, d->top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(window, d, d->top + 1);
        break;
    case SB_PAGEUP:
        SetTop(window, d, d->top - page);
        break;
    case SB_PAGEDOWN:
        SetTop(window, d, d->top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        SetTop(window, d, static_cast<SHORT>(HIWORD(request)));
        break;
    case SB_TOP:
        SetTop(window, d, 0);
        break;
    case SB_BOTTOM:
        // One past the last row is deliberate overshoot; SetTop brings it back to the last full
        // view.
        SetTop(window, d, Count(d));
        break;
    default:
        break;
    }
    return 0;
}

// A box that is not LBS_NOINTEGRALHEIGHT is made a whole number of rows
// tall: as many as fit the height it was given.
void FitToRows(HWND window, ListData* d) {
    // SetWindowPos below sends WM_SIZE to this same window before it returns, which leads back
    // here through OnSize; the fitting flag ends that second pass.
    if ((Style(window) & LBS_NOINTEGRALHEIGHT) || d->fitting)
        return;
    const int height = RowHeight(d);
    // A box too short for a single row keeps its height instead of shrinking to nothing.
    if (d->asked < height)
        return;
    // With 100 asked for and rows of 16, 100 - 4 = 96, six whole rows.
    const int target = d->asked - d->asked % height;
    RECT client;
    GetClientRect(window, &client);
    if (client.bottom == target)
        return;
    RECT r;
    GetWindowRect(window, &r);
    // SetWindowPos takes the outer height, so the borders are measured and added back: an outer
    // height of 104 around a client height of 100 gives a frame of 4.
    const int frame = (r.bottom - r.top) - client.bottom;
    d->fitting = true;
    d->fitted = target;
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, target + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    d->fitting = false;
}

void OnSize(HWND window, ListData* d) {
    RECT client;
    GetClientRect(window, &client);
    // A later change of width alone arrives with the fitted height; taking that as asked would
    // lose the height first given.
    if (!d->fitting && client.bottom != d->fitted)
        d->asked = client.bottom; // a new height, not the one fitting gave
    FitToRows(window, d);
    // These two follow the fitting because both depend on the final number of visible rows. A
    // taller box may also need its top row pulled back.
    UpdateScrollBar(window, d);
    SetTop(window, d, d->top);
}

LRESULT OnFocus(HWND window, ListData* d, bool gained) {
    d->focused = gained;
    InvalidateRect(window, nullptr, TRUE);
    NotifyIf(window, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

// Everything between these two message numbers goes to OnListMessage.
bool IsListMessage(UINT message) {
    return message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT;
}

} // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ListData* d = AttachControl<ListData>(window);
    if (!d)
        return 0;
    if (IsListMessage(message))
        return OnListMessage(window, d, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
    case WM_SIZE:
        OnSize(window, d);
        return 0;
    case WM_PAINT:
        Paint(window, d);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        // The font is borrowed: the box stores the handle and does not delete it.
        d->font = reinterpret_cast<HFONT>(wParam);
        FitToRows(window, d);
        UpdateScrollBar(window, d);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_LBUTTONDOWN:
        // Focus is taken before the selection moves, so with LBS_NOTIFY the parent gets
        // LBN_SETFOCUS ahead of LBN_SELCHANGE.
        if (GetFocus() != window)
            SetFocus(window);
        d->tracking = true;
        UserSelects(window, d, RowAt(d, lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (d->tracking)
            UserSelects(window, d, RowAt(d, lParam));
        return 0;
    case WM_LBUTTONUP:
        d->tracking = false;
        return 0;
    case WM_KEYDOWN:
        return OnKey(window, d, wParam);
    case WM_CHAR:
        return OnChar(window, d, wParam);
    case WM_VSCROLL:
        return OnScroll(window, d, wParam);
    case WM_SETFOCUS:
        return OnFocus(window, d, true);
    case WM_KILLFOCUS:
        return OnFocus(window, d, false);
    case WM_ENABLE:
        // The text colour depends on whether the box is disabled, so it must be drawn again.
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog manager to hand over arrow keys and characters, which it would otherwise
        // use to move between controls and for mnemonics.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace user
