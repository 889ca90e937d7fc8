// List boxes: one column of texts (kept in order without case with
// LBS_SORT), one of them selected and drawn highlighted. A tap selects the
// row under it; Up, Down, Page Up, Page Down, Home and End move the
// selection, and a typed character selects the next text that begins with
// it; the scroll bar (WS_VSCROLL) scrolls. A change the user makes is
// WM_COMMAND LBN_SELCHANGE to the parent with LBS_NOTIFY; gaining and losing
// the focus are LBN_SETFOCUS and LBN_KILLFOCUS. Without
// LBS_NOINTEGRALHEIGHT only whole rows are shown. A paint after a change of
// the contents, the selection or the scroll puts the list's state in the
// trace: {"ev":"listbox","id":N,"count":C,"selected":S,"text":...,"top":T}.
#include "platform/user/controls/control.h"

#include <algorithm>
#include <string>
#include <vector>

namespace user {
namespace {

constexpr int TextMargin = 2; // left of each row's text
constexpr int NoRow = -1;

struct Entry {
    std::u16string text;
    LPARAM data = 0;
};

struct ListBoxData : ControlData {
    std::vector<Entry> entries;
    HFONT font = nullptr;
    int rowHeight = 1; // the font's cell
    int selected = NoRow;
    int top = 0; // the first row shown
    bool focused = false;
    bool traced = false; // the state below went to the trace
    std::size_t tracedCount = 0;
    int tracedSelected = NoRow;
    int tracedTop = 0;
};

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

char16_t Folded(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Order without case; texts equal but for case keep their units' order.
int CompareTexts(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (Folded(a[i]) != Folded(b[i]))
            return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a < b ? -1 : (a == b ? 0 : 1);
}

bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Folded(text[i]) != Folded(prefix[i]))
            return false;
    }
    return true;
}

bool SameWithoutCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && BeginsWith(a, b);
}

int Count(const ListBoxData* d) {
    return static_cast<int>(d->entries.size());
}

int RowHeight(const ListBoxData* d) {
    return d->rowHeight;
}

void TakeFont(ListBoxData* d, HFONT font) {
    d->font = font;
    d->rowHeight = std::max(1, FontHeight(font));
}

// Rows that fit the client area whole (at least one).
int VisibleRows(HWND window, const ListBoxData* d) {
    RECT client;
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom) / RowHeight(d));
}

int MaxTop(HWND window, const ListBoxData* d) {
    return std::max(0, Count(d) - VisibleRows(window, d));
}

void TraceState(HWND window, ListBoxData* d) {
    if (d->traced && d->tracedCount == d->entries.size() && d->tracedSelected == d->selected &&
        d->tracedTop == d->top)
        return;
    d->traced = true;
    d->tracedCount = d->entries.size();
    d->tracedSelected = d->selected;
    d->tracedTop = d->top;
    if (!platform::TraceEnabled())
        return;
    std::string line = "{\"ev\":\"listbox\",\"id\":" + std::to_string(GetDlgCtrlID(window));
    line += ",\"count\":" + std::to_string(d->entries.size());
    line += ",\"selected\":" + std::to_string(d->selected);
    line += ",\"text\":" + JsonString(d->selected == NoRow ? u"" : d->entries[d->selected].text);
    line += ",\"top\":" + std::to_string(d->top) + "}";
    platform::TraceLine(line.c_str());
}

void UpdateScrollBar(HWND window, const ListBoxData* d) {
    if (!(Style(window) & WS_VSCROLL))
        return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = std::max(0, Count(d) - 1);
    info.nPage = static_cast<UINT>(VisibleRows(window, d));
    info.nPos = d->top;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

// After the contents, the selection or the scroll changed.
void Refresh(HWND window, ListBoxData* d) {
    d->top = std::clamp(d->top, 0, MaxTop(window, d));
    UpdateScrollBar(window, d);
    if (!(Style(window) & LBS_NOREDRAW))
        InvalidateRect(window, nullptr, TRUE);
}

void ScrollTo(HWND window, ListBoxData* d, int top) {
    d->top = std::clamp(top, 0, MaxTop(window, d));
    Refresh(window, d);
}

// Selects row (NoRow: none) and scrolls it into view.
void Select(HWND window, ListBoxData* d, int row) {
    d->selected = row >= 0 && row < Count(d) ? row : NoRow;
    if (d->selected != NoRow) {
        const int rows = VisibleRows(window, d);
        if (d->selected < d->top)
            d->top = d->selected;
        else if (d->selected >= d->top + rows)
            d->top = d->selected - rows + 1;
    }
    Refresh(window, d);
}

// A selection the user made: the parent hears of it with LBS_NOTIFY.
void SelectByUser(HWND window, ListBoxData* d, int row) {
    const int before = d->selected;
    Select(window, d, row);
    if (d->selected != before && (Style(window) & LBS_NOTIFY))
        NotifyParent(window, LBN_SELCHANGE);
}

int InsertAt(HWND window, ListBoxData* d, int row, LPCWSTR text) {
    if (!text)
        return LB_ERR;
    if (row < 0 || row > Count(d))
        row = Count(d);
    d->entries.insert(d->entries.begin() + row, Entry{ToString(text), 0});
    if (d->selected >= row)
        ++d->selected;
    Refresh(window, d);
    return row;
}

int AddString(HWND window, ListBoxData* d, LPCWSTR text) {
    if (!text)
        return LB_ERR;
    int row = Count(d);
    if (Style(window) & LBS_SORT) {
        const std::u16string s = ToString(text);
        auto after = std::upper_bound(
            d->entries.begin(), d->entries.end(), s,
            [](const std::u16string& t, const Entry& e) { return CompareTexts(t, e.text) < 0; });
        row = static_cast<int>(after - d->entries.begin());
    }
    return InsertAt(window, d, row, text);
}

int DeleteString(HWND window, ListBoxData* d, int row) {
    if (row < 0 || row >= Count(d))
        return LB_ERR;
    d->entries.erase(d->entries.begin() + row);
    if (d->selected == row)
        d->selected = NoRow;
    else if (d->selected > row)
        --d->selected;
    Refresh(window, d);
    return Count(d);
}

// The first row after start (-1: from the top), going round, whose text
// matches; NoRow when none does.
template <typename Match> int Find(const ListBoxData* d, WPARAM start, Match matches) {
    const int count = Count(d);
    const int first = static_cast<int>(static_cast<std::intptr_t>(start));
    const int from = first >= 0 && first < count ? first + 1 : 0;
    for (int i = 0; i < count; ++i) {
        const int row = (from + i) % count;
        if (matches(d->entries[row].text))
            return row;
    }
    return NoRow;
}

int FindPrefix(const ListBoxData* d, WPARAM start, LPARAM text) {
    if (!text)
        return LB_ERR;
    const std::u16string prefix = ToString(reinterpret_cast<LPCWSTR>(text));
    const int row = Find(d, start, [&](const std::u16string& t) { return BeginsWith(t, prefix); });
    return row == NoRow ? LB_ERR : row;
}

int FindExact(const ListBoxData* d, WPARAM start, LPARAM text) {
    if (!text)
        return LB_ERR;
    const std::u16string wanted = ToString(reinterpret_cast<LPCWSTR>(text));
    const int row =
        Find(d, start, [&](const std::u16string& t) { return SameWithoutCase(t, wanted); });
    return row == NoRow ? LB_ERR : row;
}

LRESULT GetText(const ListBoxData* d, WPARAM row, LPARAM buffer) {
    const int i = static_cast<int>(static_cast<std::intptr_t>(row));
    if (i < 0 || i >= Count(d) || !buffer)
        return LB_ERR;
    const std::u16string& text = d->entries[i].text;
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    text.copy(out, text.size());
    out[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

RECT RowRect(HWND window, const ListBoxData* d, int row) {
    RECT client;
    GetClientRect(window, &client);
    const int top = (row - d->top) * RowHeight(d);
    return RECT{0, top, client.right, top + RowHeight(d)};
}

void Paint(HWND window, ListBoxData* d) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    FillColour(dc, client, WindowColour);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(d->font));
    SetBkMode(dc, TRANSPARENT);
    const bool wholeRows = !(Style(window) & LBS_NOINTEGRALHEIGHT);
    const bool disabled = (Style(window) & WS_DISABLED) != 0;
    for (int row = d->top; row < Count(d); ++row) {
        RECT r = RowRect(window, d, row);
        if (r.top >= client.bottom || (wholeRows && r.bottom > client.bottom))
            break;
        const bool selected = row == d->selected;
        if (selected)
            FillColour(dc, r, HighlightColour);
        SetTextColor(dc, disabled ? GreyTextColour : selected ? HighlightTextColour : TextColour);
        RECT text{r.left + TextMargin, r.top, r.right, r.bottom};
        const std::u16string& s = d->entries[row].text;
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    EndPaint(window, &paint);
    TraceState(window, d);
}

LRESULT OnPress(HWND window, ListBoxData* d, LPARAM lParam) {
    if (GetFocus() != window)
        SetFocus(window);
    if (!Live(window))
        return 0;
    const int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    const int row = d->top + (y >= 0 ? y / RowHeight(d) : -1);
    if (row >= d->top && row < Count(d))
        SelectByUser(window, d, row);
    return 0;
}

LRESULT OnKeyDown(HWND window, ListBoxData* d, WPARAM key) {
    if (Count(d) == 0)
        return 0;
    const int page = std::max(1, VisibleRows(window, d) - 1);
    const int at = d->selected;
    int row = at;
    switch (key) {
    case VK_UP:
        row = at == NoRow ? d->top : at - 1;
        break;
    case VK_DOWN:
        row = at == NoRow ? d->top : at + 1;
        break;
    case VK_PRIOR:
        row = (at == NoRow ? d->top : at) - page;
        break;
    case VK_NEXT:
        row = (at == NoRow ? d->top : at) + page;
        break;
    case VK_HOME:
        row = 0;
        break;
    case VK_END:
        row = Count(d) - 1;
        break;
    default:
        return DefWindowProcW(window, WM_KEYDOWN, key, 0);
    }
    SelectByUser(window, d, std::clamp(row, 0, Count(d) - 1));
    return 0;
}

// A character selects the next text that begins with it.
LRESULT OnChar(HWND window, ListBoxData* d, WPARAM unit) {
    if (unit < 0x20 || Count(d) == 0)
        return 0;
    const std::u16string prefix(1, static_cast<char16_t>(unit));
    const int row = Find(d, static_cast<WPARAM>(static_cast<std::intptr_t>(d->selected)),
                         [&](const std::u16string& t) { return BeginsWith(t, prefix); });
    if (row != NoRow)
        SelectByUser(window, d, row);
    return 0;
}

LRESULT OnScroll(HWND window, ListBoxData* d, WPARAM wParam) {
    const int page = VisibleRows(window, d);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        ScrollTo(window, d, d->top - 1);
        break;
    case SB_LINEDOWN:
        ScrollTo(window, d, d->top + 1);
        break;
    case SB_PAGEUP:
        ScrollTo(window, d, d->top - page);
        break;
    case SB_PAGEDOWN:
        ScrollTo(window, d, d->top + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(window, d, static_cast<SHORT>(HIWORD(wParam)));
        break;
    case SB_TOP:
        ScrollTo(window, d, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(window, d, MaxTop(window, d));
        break;
    default:
        break;
    }
    return 0;
}

LRESULT OnFocus(HWND window, ListBoxData* d, bool gained) {
    d->focused = gained;
    InvalidateRect(window, nullptr, TRUE);
    NotifyParent(window, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

LRESULT OnItemRect(HWND window, const ListBoxData* d, WPARAM row, LPARAM out) {
    const int i = static_cast<int>(static_cast<std::intptr_t>(row));
    if (i < 0 || i >= Count(d) || !out)
        return LB_ERR;
    *reinterpret_cast<RECT*>(out) = RowRect(window, d, i);
    return LB_OKAY;
}

LRESULT OnItemData(ListBoxData* d, WPARAM row, const LPARAM* set) {
    const int i = static_cast<int>(static_cast<std::intptr_t>(row));
    if (i < 0 || i >= Count(d))
        return LB_ERR;
    if (set)
        d->entries[i].data = *set;
    return set ? LB_OKAY : d->entries[i].data;
}

LRESULT OnListMessage(HWND window, ListBoxData* d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LB_ADDSTRING:
        return AddString(window, d, reinterpret_cast<LPCWSTR>(lParam));
    case LB_INSERTSTRING:
        return InsertAt(window, d, static_cast<int>(static_cast<std::intptr_t>(wParam)),
                        reinterpret_cast<LPCWSTR>(lParam));
    case LB_DELETESTRING:
        return DeleteString(window, d, static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case LB_RESETCONTENT:
        d->entries.clear();
        d->selected = NoRow;
        d->top = 0;
        Refresh(window, d);
        return LB_OKAY;
    case LB_SETCURSEL: {
        const int row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        Select(window, d, row);
        return row >= 0 && row < Count(d) ? row : LB_ERR;
    }
    case LB_GETCURSEL:
        return d->selected == NoRow ? LB_ERR : d->selected;
    case LB_GETSEL: {
        const int row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        return row < 0 || row >= Count(d) ? LB_ERR : (row == d->selected ? 1 : 0);
    }
    case LB_GETTEXT:
        return GetText(d, wParam, lParam);
    case LB_GETTEXTLEN: {
        const int row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        return row < 0 || row >= Count(d) ? LB_ERR
                                          : static_cast<LRESULT>(d->entries[row].text.size());
    }
    case LB_GETCOUNT:
        return Count(d);
    case LB_SELECTSTRING: {
        const LRESULT row = FindPrefix(d, wParam, lParam);
        if (row != LB_ERR)
            Select(window, d, static_cast<int>(row));
        return row;
    }
    case LB_FINDSTRING:
        return FindPrefix(d, wParam, lParam);
    case LB_FINDSTRINGEXACT:
        return FindExact(d, wParam, lParam);
    case LB_GETTOPINDEX:
        return d->top;
    case LB_SETTOPINDEX: {
        const int row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (row < 0 || row >= std::max(1, Count(d)))
            return LB_ERR;
        ScrollTo(window, d, row);
        return LB_OKAY;
    }
    case LB_GETITEMRECT:
        return OnItemRect(window, d, wParam, lParam);
    case LB_GETITEMDATA:
        return OnItemData(d, wParam, nullptr);
    case LB_SETITEMDATA:
        return OnItemData(d, wParam, &lParam);
    case LB_GETITEMHEIGHT:
        return RowHeight(d);
    default:
        return LB_ERR;
    }
}

bool IsListMessage(UINT message) {
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_GETSEL:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_SELECTSTRING:
    case LB_GETTOPINDEX:
    case LB_FINDSTRING:
    case LB_SETTOPINDEX:
    case LB_GETITEMRECT:
    case LB_GETITEMDATA:
    case LB_SETITEMDATA:
    case LB_GETITEMHEIGHT:
    case LB_FINDSTRINGEXACT:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ListBoxData* d = AttachControl<ListBoxData>(window);
    if (!d)
        return 0;
    if (IsListMessage(message))
        return OnListMessage(window, d, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        TakeFont(d, nullptr);
        Refresh(window, d);
        return 0;
    case WM_PAINT:
        Paint(window, d);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
    case WM_ENABLE:
        Refresh(window, d);
        return 0;
    case WM_SETFONT:
        TakeFont(d, reinterpret_cast<HFONT>(wParam));
        Refresh(window, d);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        return OnPress(window, d, lParam);
    case WM_KEYDOWN:
        return OnKeyDown(window, d, wParam);
    case WM_CHAR:
        return OnChar(window, d, wParam);
    case WM_VSCROLL:
        return OnScroll(window, d, wParam);
    case WM_SETFOCUS:
        return OnFocus(window, d, true);
    case WM_KILLFOCUS:
        return OnFocus(window, d, false);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace user
