// Edit boxes: the window of an edit text (edit_text.cpp) laid out by
// edit_layout.cpp. Typing, Backspace, Delete and the caret keys; taps and
// drags place the caret and select; the caret blinks on a timer while the
// box has the focus; the selection is shown while it has the focus (or
// always with ES_NOHIDESEL). Each change of the text or the selection goes
// to the trace as {"ev":"edit","id":N,"text":...,"start":S,"end":E}.
#include "platform/user/controls/control.h"
#include "platform/user/controls/edit_layout.h"
#include "platform/user/controls/edit_text.h"

#include <algorithm>
#include <string>

namespace user {
namespace {

using edit::EditText;
using edit::Layout;
using edit::Measure;

constexpr UINT BlinkInterval = 500; // milliseconds the caret is shown, then hidden
// Client pixels kept free at the left and right edges. LayOut and FitsFor both take it off, so the
// width a text is tested against is the width it is laid out in.
constexpr int SideMargin = 2;
constexpr int TopMargin = 1;
constexpr int CaretWidth = 1;
// Text limit a new box starts with; EM_LIMITTEXT replaces it.
constexpr std::size_t InitialLimit = 32767;

// The box's whole state, made by AttachControl and found again through the window. The layout is
// derived from the text, the font, the style and the client size, so a change to one of these must
// be followed by Refresh before positions or lines are used again.
struct EditData : ControlData {
    EditText text;
    // Its lines hold indices into text.text and are stale once the text changes, until LayOut has
    // run.
    Layout layout;
    // Null until WM_SETFONT gives one; drawing and measuring then use the system font. The box
    // never deletes it.
    HFONT font = nullptr;
    bool focused = false;
    bool caretOn = false;
    bool selecting = false; // the stylus drags a selection
    bool modified = false;
    // False until the first TraceState, so that even an empty text with the caret at 0 is traced
    // once.
    bool traced = false; // the state below went to the trace
    std::u16string tracedText;
    std::size_t tracedStart = 0;
    std::size_t tracedEnd = 0;
};

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

bool ReadOnly(HWND window) {
    return (Style(window) & ES_READONLY) != 0;
}

// Rebuilds the lines from the current style and client size. The style is read anew each time, so
// nothing about it has to be kept in step in the record.
void LayOut(HWND window, EditData* d, const Measure& measure) {
    const DWORD style = Style(window);
    RECT client;
    GetClientRect(window, &client);
    // In a window narrower than its margins the right edge stops at the left one: a client width
    // of 1 gives max(2, -1) = 2, an area of width 0 and not a negative one.
    d->layout.area = RECT{SideMargin, TopMargin,
                          std::max<LONG>(SideMargin, client.right - SideMargin), client.bottom};
    d->layout.multiLine = (style & ES_MULTILINE) != 0;
    // Wrapping is for multi-line boxes without horizontal scrolling; with ES_AUTOHSCROLL a long
    // line stays whole and scrollX moves it.
    d->layout.wrap = d->layout.multiLine && !(style & ES_AUTOHSCROLL);
    d->layout.align = style & (ES_CENTER | ES_RIGHT);
    // With both bits set, right wins, since LineLeft knows only one alignment at a time.
    if (d->layout.align == (ES_CENTER | ES_RIGHT))
        d->layout.align = ES_RIGHT;
    edit::LayOutLines(d->layout, d->text.text, measure);
    // The text may have lost lines since the last layout. LayOutLines leaves at least one line, so
    // size() - 1 cannot wrap round.
    d->layout.topLine = std::min(d->layout.topLine, d->layout.lines.size() - 1);
}

// The range counts lines, and nMax is the last valid one. With 10 lines and a page of 4, nMax is 9
// and the thumb stops at 9 - 4 + 1 = 6, the same last top line that OnScroll allows.
void UpdateScrollBar(HWND window, const EditData* d) {
    if (!(Style(window) & WS_VSCROLL))
        return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = static_cast<int>(d->layout.lines.size()) - 1;
    info.nPage = static_cast<UINT>(edit::VisibleLines(d->layout));
    info.nPos = static_cast<int>(d->layout.topLine);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

// Writes the text and selection only when they differ from those last seen, because Refresh also
// runs for a resize, a new font or a caret key that moved nothing. The state is remembered even
// while the trace is off.
void TraceState(HWND window, EditData* d) {
    const std::size_t start = d->text.Start();
    const std::size_t end = d->text.End();
    if (d->traced && d->tracedText == d->text.text && d->tracedStart == start &&
        d->tracedEnd == end)
        return;
    d->traced = true;
    d->tracedText = d->text.text;
    d->tracedStart = start;
    d->tracedEnd = end;
    if (!platform::TraceEnabled())
        return;
    std::string line = "{\"ev\":\"edit\",\"id\":" + std::to_string(GetDlgCtrlID(window));
    line += ",\"text\":" + JsonString(d->text.text);
    line += ",\"start\":" + std::to_string(start) + ",\"end\":" + std::to_string(end) + "}";
    platform::TraceLine(line.c_str());
}

// Declared early because RestartBlink hands it to SetTimer, while its body needs CaretPlace.
void BlinkCaret(HWND window, UINT, UINT_PTR, DWORD);

// The caret is shown again and blinks from now on.
void RestartBlink(HWND window, EditData* d) {
    if (!d->focused)
        return;
    d->caretOn = true;
    // Setting a timer that already runs starts its interval again, so during steady typing the
    // caret stays lit and does not blink off between keys.
    SetTimer(window, CaretTimer, BlinkInterval, BlinkCaret);
}

// After anything moved the caret or changed the text: layout, scroll, the
// picture, the blink, the trace.
void Refresh(HWND window, EditData* d) {
    const Measure measure(d->font);
    // The order matters: ScrollToCaret needs the new lines, and the scroll bar shows the topLine
    // that ScrollToCaret may just have changed.
    LayOut(window, d, measure);
    edit::ScrollToCaret(d->layout, d->text.text, measure, d->text.caret);
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
    RestartBlink(window, d);
    TraceState(window, d);
}

// Carries an edit's outcome to the screen and then to the parent. The record and layout are
// brought up to date first, so a parent that asks for the text or the modified flag while handling
// EN_UPDATE gets the new state. The parent may also destroy the window in there, and the record
// with it; hence Live before each further notification, and d must not be touched after the first.
void Notify(HWND window, EditData* d, const edit::Outcome& outcome) {
    if (outcome.changed) {
        d->modified = true;
        Refresh(window, d);
        NotifyParent(window, EN_UPDATE);
        if (Live(window))
            NotifyParent(window, EN_CHANGE);
    }
    // Tested apart from changed, since an edit can put in part of its text and still run into the
    // limit.
    if (outcome.full && Live(window))
        NotifyParent(window, EN_MAXTEXT);
}

// A single-line box that does not scroll takes no more than fits its width.
edit::Fits FitsFor(HWND window, EditData* d) {
    // An empty function means no width check. The one returned holds the font and the room by
    // value, not the record, and makes its own Measure on each call. A client 104 pixels wide
    // leaves room for 104 - 2 * 2 = 100.
    const DWORD style = Style(window);
    if ((style & ES_MULTILINE) || (style & ES_AUTOHSCROLL))
        return nullptr;
    const HFONT font = d->font;
    RECT client;
    GetClientRect(window, &client);
    const int room = client.right - 2 * SideMargin;
    return [font, room](const std::u16string& text) {
        const Measure measure(font);
        return measure.Width(text, 0, text.size()) <= room;
    };
}

// The caret, clear of the ink of the letters beside it (a caret touching
// a resh would read as a het).
RECT CaretPlace(const EditData* d, const Measure& measure) {
    // Painting and blinking both take the rectangle from here, so the area invalidated is exactly
    // the one drawn.
    return edit::CaretRect(d->layout, d->text.text, measure, d->text.caret, CaretWidth,
                           edit::TypedLastIsRight(d->text));
}

// Timer procedure. It looks the record up by window on each tick, as the window may have changed
// or gone since the timer was set, and stops the timer once there is no focused edit box behind
// it.
void BlinkCaret(HWND window, UINT, UINT_PTR, DWORD) {
    EditData* d = ControlOf<EditData>(window);
    if (!d || !d->focused) {
        KillTimer(window, CaretTimer);
        return;
    }
    d->caretOn = !d->caretOn;
    const Measure measure(d->font);
    const RECT caret = CaretPlace(d, measure);
    // Only the caret's few pixels are invalidated; Paint then skips the lines that do not touch
    // them.
    InvalidateRect(window, &caret, TRUE);
}

bool SelectionShown(HWND window, const EditData* d) {
    return d->text.HasSelection() && (d->focused || (Style(window) & ES_NOHIDESEL));
}

// Draws line i in the normal colour, then its selected part again on top: a highlight bar and the
// same letters in the highlight text colour.
void PaintLine(HDC dc, HWND window, const EditData* d, const Measure& measure, std::size_t i) {
    const edit::Line& l = d->layout.lines[i];
    const std::u16string& text = d->text.text;
    const int left = edit::LineLeft(d->layout, text, measure, i);
    const int top = edit::LineTop(d->layout, i);
    const int width = measure.Width(text, l.start, l.end);
    const RECT row{d->layout.area.left, top, d->layout.area.right, top + d->layout.lineHeight};
    // A line wider than the area is shifted by scrollX, so it is clipped to the row to keep its
    // letters out of the side margins.
    const bool overlong = width > row.right - row.left;
    const UINT clip = overlong ? ETO_CLIPPED : 0;
    SetTextColor(dc, (Style(window) & WS_DISABLED) ? GreyTextColour : TextColour);
    ExtTextOutW(dc, left, top, clip, overlong ? &row : nullptr, text.data() + l.start,
                static_cast<UINT>(l.end - l.start), nullptr);
    if (!SelectionShown(window, d))
        return;
    const std::size_t a = std::max(l.start, d->text.Start());
    const std::size_t b = std::min(l.end, d->text.End());
    if (a >= b)
        return;
    // Both edges are measured from the start of the line, as PositionToPoint does, so the bar ends
    // where the caret would stand.
    RECT marked{left + measure.Width(text, l.start, a), top, left + measure.Width(text, l.start, b),
                top + d->layout.lineHeight};
    marked.left = std::max(marked.left, row.left);
    marked.right = std::min(marked.right, row.right);
    FillColour(dc, marked, HighlightColour);
    SetTextColor(dc, HighlightTextColour);
    // The letters start at the unclamped x, even when the bar was cut at the row's edge; clipping
    // hides the rest. Starting at marked.left would shift them against the line drawn below.
    ExtTextOutW(dc, left + measure.Width(text, l.start, a), top, ETO_CLIPPED, &marked,
                text.data() + a, static_cast<UINT>(b - a), nullptr);
}

// While a selection exists the highlight stands in for the caret, whatever the blink state.
void PaintCaret(HDC dc, const EditData* d, const Measure& measure) {
    if (!d->focused || !d->caretOn || d->text.HasSelection())
        return;
    const RECT caret = CaretPlace(d, measure);
    FillColour(dc, caret, TextColour);
}

void Paint(HWND window, EditData* d) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    // The background is filled here because WM_ERASEBKGND only reports it as done. Everything
    // drawn after it relies on this fill.
    FillColour(dc, client, WindowColour);
    const Measure measure(d->font);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(d->font));
    SetBkMode(dc, TRANSPARENT);
    // Lines above topLine are out of view, so drawing begins there and ends at the first line
    // below the client area.
    for (std::size_t i = d->layout.topLine; i < d->layout.lines.size(); ++i) {
        const int top = edit::LineTop(d->layout, i);
        if (top >= client.bottom)
            break;
        // Lines wholly outside the invalid rectangle are skipped; this keeps a caret blink cheap
        // in a long text.
        if (top + d->layout.lineHeight > paint.rcPaint.top && top < paint.rcPaint.bottom)
            PaintLine(dc, window, d, measure, i);
    }
    PaintCaret(dc, d, measure);
    // The font belongs to someone else, so it must be out of the DC before the DC is given back.
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

// --- Keys and taps.

std::size_t LineStart(const EditData* d, std::size_t position) {
    return d->layout.lines[edit::LineOf(d->layout, position)].start;
}

// The end lies before the line break, so End does not put the caret beyond CR LF.
std::size_t LineEnd(const EditData* d, std::size_t position) {
    return d->layout.lines[edit::LineOf(d->layout, position)].end;
}

// The unit on the line delta lines away, under the caret.
std::size_t LineAway(const EditData* d, long delta) {
    const Measure measure(d->font);
    const std::size_t line = edit::LineOf(d->layout, d->text.caret);
    const long target = std::clamp<long>(static_cast<long>(line) + delta, 0,
                                         static_cast<long>(d->layout.lines.size()) - 1);
    // The x of the caret is kept and only y is replaced, so PointToPosition finds the stop nearest
    // to the same column.
    POINT at = edit::PositionToPoint(d->layout, d->text.text, measure, d->text.caret);
    at.y = edit::LineTop(d->layout, static_cast<std::size_t>(target));
    return edit::PointToPosition(d->layout, d->text.text, measure, at);
}

// Works out where a key would put the caret without moving it. For keys that do not move it,
// handled comes back false; in a single-line box these include Up, Down, Page Up and Page Down.
std::size_t CaretTarget(HWND window, const EditData* d, WPARAM key, bool* handled) {
    const std::u16string& text = d->text.text;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = (Style(window) & ES_MULTILINE) != 0;
    const auto page = static_cast<long>(edit::VisibleLines(d->layout));
    *handled = true;
    switch (key) {
    case VK_LEFT:
        return edit::PreviousStop(text, d->text.caret);
    case VK_RIGHT:
        return edit::NextStop(text, d->text.caret);
    case VK_HOME:
        // A single-line box has just one line, so Home and End mean the whole text there, as they
        // do with Ctrl in a multi-line one.
        return (ctrl || !multi) ? 0 : LineStart(d, d->text.caret);
    case VK_END:
        return (ctrl || !multi) ? text.size() : LineEnd(d, d->text.caret);
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            const long step = (key == VK_UP || key == VK_DOWN) ? 1 : page;
            return LineAway(d, (key == VK_UP || key == VK_PRIOR) ? -step : step);
        }
        break;
    default:
        break;
    }
    *handled = false;
    return d->text.caret;
}

// A read-only box ignores Delete but still lets the caret move and select.
LRESULT OnKeyDown(HWND window, EditData* d, WPARAM key) {
    if (key == VK_DELETE) {
        if (!ReadOnly(window))
            Notify(window, d, edit::DeleteAhead(d->text));
        return 0;
    }
    bool handled = false;
    // This is the stop counted from the caret, which the lines below may replace. With 3 to 7
    // selected and the caret at 7, Left gives the stop before 7 here and then goes to 3.
    std::size_t to = CaretTarget(window, d, key, &handled);
    if (!handled)
        return 0;
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    // Left and Right without Shift first drop a selection, at its end.
    if (!extend && d->text.HasSelection() && (key == VK_LEFT || key == VK_RIGHT))
        to = key == VK_LEFT ? d->text.Start() : d->text.End();
    edit::MoveCaret(d->text, to, extend);
    Refresh(window, d);
    return 0;
}

constexpr WCHAR Backspace = 0x08;
constexpr WCHAR Return = 0x0D;
constexpr WCHAR CtrlZ = 0x1A;

// Takes WM_CHAR. Backspace, Return and Ctrl+Z arrive as control characters and are handled first;
// the remaining control characters are dropped further down, so that they do not end up in the
// text.
LRESULT OnChar(HWND window, EditData* d, WPARAM unit) {
    if (ReadOnly(window))
        return 0;
    const DWORD style = Style(window);
    switch (unit) {
    case Backspace:
        Notify(window, d, edit::Backspace(d->text));
        return 0;
    case Return:
        // The break goes in as CR LF, which LayOutLines treats as a single break. No fit check is
        // passed, since FitsFor would give none for a multi-line box either.
        if (style & ES_MULTILINE)
            Notify(window, d, edit::ReplaceSelection(d->text, u"\r\n", true, nullptr));
        return 0;
    case CtrlZ:
        // Undo reports only whether it did something, so the outcome is put together here:
        // changed, and not stopped by the limit.
        if (edit::Undo(d->text))
            Notify(window, d, edit::Outcome{true, false});
        return 0;
    default:
        break;
    }
    if (unit < 0x20 || unit == 0x7F)
        return 0;
    // Filters typing only; text from WM_SETTEXT or EM_REPLACESEL does not pass this test.
    if ((style & ES_NUMBER) && (unit < u'0' || unit > u'9'))
        return 0;
    Notify(window, d, edit::TypeUnit(d->text, static_cast<char16_t>(unit), FitsFor(window, d)));
    return 0;
}

// The halves are signed. A point 5 pixels left of the client area arrives as 0xFFFB and must
// become -5, not 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

// Serves both the press and the moves after it. A move counts only while selecting is set, so a
// pointer passing over the box without a press changes nothing.
LRESULT OnPress(HWND window, EditData* d, LPARAM lParam, bool drag) {
    // Taking the focus makes OnFocus notify the parent, which may destroy the window; the Live
    // test below must come before d is used.
    if (!drag && GetFocus() != window)
        SetFocus(window);
    if (!Live(window) || (drag && !d->selecting))
        return 0;
    const Measure measure(d->font);
    const std::size_t at = edit::PointToPosition(d->layout, d->text.text, measure, PointOf(lParam));
    edit::MoveCaret(d->text, at, drag || GetKeyState(VK_SHIFT) < 0);
    // Set after the focus change, because OnFocus clears it.
    d->selecting = true;
    Refresh(window, d);
    return 0;
}

// Moves the view and leaves the caret where it is. It does not go through Refresh, whose
// ScrollToCaret would pull the view straight back to the caret.
LRESULT OnScroll(HWND window, EditData* d, WPARAM request) {
    const auto lines = static_cast<long>(d->layout.lines.size());
    const auto page = static_cast<long>(edit::VisibleLines(d->layout));
    long top = static_cast<long>(d->layout.topLine);
    switch (LOWORD(request)) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // For thumb requests the high word carries the position; for the other requests it is not
        // read.
        top = static_cast<SHORT>(HIWORD(request));
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        // Past the end on purpose; the clamp below brings it back to the last full page.
        top = lines;
        break;
    default:
        return 0;
    }
    // With 10 lines and a page of 4, top stays within 0 to 6. When all lines fit, lines - page is
    // 0 or less and top can only be 0.
    d->layout.topLine =
        static_cast<std::size_t>(std::clamp<long>(top, 0, std::max<long>(0, lines - page)));
    UpdateScrollBar(window, d);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

LRESULT OnFocus(HWND window, EditData* d, bool gained) {
    d->focused = gained;
    // A drag does not outlive a change of focus, so later moves no longer extend the selection.
    d->selecting = false;
    if (gained) {
        RestartBlink(window, d);
    } else {
        d->caretOn = false;
        KillTimer(window, CaretTimer);
    }
    // The whole box is repainted, since the selection is shown or hidden with the focus.
    InvalidateRect(window, nullptr, TRUE);
    // Comes last, because the parent may destroy the window, and d with it.
    NotifyParent(window, gained ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

LRESULT OnGetText(const EditData* d, WPARAM capacity, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || capacity == 0)
        return 0;
    // One unit is kept for the closing zero. For a capacity of 5 and the text "hello!", n is 4:
    // the buffer gets "hell" and a zero, and 4 is returned.
    const std::size_t n = std::min<std::size_t>(capacity - 1, d->text.text.size());
    std::copy_n(d->text.text.begin(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// Replaces the whole text. It counts as unmodified afterwards, and the view starts again at the
// first line before Refresh brings the caret into sight.
LRESULT OnSetText(HWND window, EditData* d, LPARAM text) {
    edit::SetText(d->text, ToString(reinterpret_cast<LPCWSTR>(text)));
    d->modified = false;
    d->layout.topLine = 0;
    Refresh(window, d);
    // A multi-line box says nothing of a text set as a whole.
    if (!(Style(window) & ES_MULTILINE)) {
        NotifyParent(window, EN_UPDATE);
        if (Live(window))
            NotifyParent(window, EN_CHANGE);
    }
    return TRUE;
}

// Enter comes once as a key and once as a character, and the dialog code must be the same for
// both. The message may be null when the sender asks about no particular one.
bool IsReturn(const MSG* message) {
    return message && ((message->message == WM_KEYDOWN && message->wParam == VK_RETURN) ||
                       (message->message == WM_CHAR && message->wParam == Return));
}

// A multi-line box with ES_WANTRETURN keeps Enter for a new line.
UINT DialogCode(HWND window, const MSG* message) {
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const DWORD style = Style(window);
    // All keys are claimed only for Enter itself, so Tab and Escape still reach the dialog.
    if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && IsReturn(message))
        code |= DLGC_WANTALLKEYS;
    return code;
}

// EM_GETSEL: both ends, and MAKELONG of them (-1 when past 65535).
LRESULT OnGetSelection(const EditData* d, WPARAM start, LPARAM end) {
    // Either pointer may be null; the caller can make do with the packed result.
    if (start)
        *reinterpret_cast<DWORD*>(start) = static_cast<DWORD>(d->text.Start());
    if (end)
        *reinterpret_cast<DWORD*>(end) = static_cast<DWORD>(d->text.End());
    if (d->text.End() > 0xFFFF)
        return -1;
    return MAKELONG(static_cast<WORD>(d->text.Start()), static_cast<WORD>(d->text.End()));
}

// A negative number, usually -1, stands for the caret's line. The value arrives unsigned, so it is
// made signed before the test.
std::size_t LineNumberOrCaret(const EditData* d, WPARAM value) {
    const auto asked = static_cast<long>(static_cast<std::intptr_t>(value));
    return asked < 0 ? edit::LineOf(d->layout, d->text.caret) : static_cast<std::size_t>(asked);
}

// The messages about lines and places.
LRESULT OnLineMessage(HWND window, EditData* d, UINT message, WPARAM wParam, LPARAM lParam) {
    const Measure measure(d->font);
    switch (message) {
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(d->layout.lines.size());
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(d->layout.topLine);
    case EM_LINEINDEX: {
        const std::size_t line = LineNumberOrCaret(d, wParam);
        // A line number past the last gives -1. LineOf, used by the next two messages, gives the
        // last line for a position past the end.
        return line < d->layout.lines.size() ? static_cast<LRESULT>(d->layout.lines[line].start)
                                             : -1;
    }
    case EM_LINEFROMCHAR: {
        const auto at = static_cast<long>(static_cast<std::intptr_t>(wParam));
        return static_cast<LRESULT>(
            edit::LineOf(d->layout, at < 0 ? d->text.caret : static_cast<std::size_t>(at)));
    }
    case EM_LINELENGTH: {
        const auto at = static_cast<long>(static_cast<std::intptr_t>(wParam));
        const edit::Line& l = d->layout.lines[edit::LineOf(
            d->layout, at < 0 ? d->text.caret : static_cast<std::size_t>(at))];
        // The length of the line holding that position, without its line break.
        return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_POSFROMCHAR: {
        // A position equal to the text's size is accepted; it is the place after the last letter.
        if (wParam > d->text.text.size())
            return -1;
        const POINT p = edit::PositionToPoint(d->layout, d->text.text, measure, wParam);
        return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
        const std::size_t at =
            edit::PointToPosition(d->layout, d->text.text, measure, PointOf(lParam));
        return MAKELONG(static_cast<WORD>(at), static_cast<WORD>(edit::LineOf(d->layout, at)));
    }
    default:
        (void)window;
        return 0;
    }
}

LRESULT OnEditMessage(HWND window, EditData* d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL:
        return OnGetSelection(d, wParam, lParam);
    case EM_SETSEL:
        // Converted to signed, so that a -1 sent by the caller reaches SetSelection as -1.
        edit::SetSelection(d->text, static_cast<long>(static_cast<std::intptr_t>(wParam)),
                           static_cast<long>(lParam));
        Refresh(window, d);
        return 0;
    case EM_REPLACESEL:
        Notify(window, d,
               edit::ReplaceSelection(d->text, ToString(reinterpret_cast<LPCWSTR>(lParam)),
                                      wParam != 0, FitsFor(window, d)));
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, and larger requests are cut to it. Only the number
        // changes here; text already in the box stays as it is.
        d->text.limit =
            wParam == 0 ? edit::LargestLimit : std::min<std::size_t>(wParam, edit::LargestLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d->text.limit);
    case EM_CANUNDO:
        return d->text.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        if (!edit::Undo(d->text))
            return FALSE;
        Notify(window, d, edit::Outcome{true, false});
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        d->text.canUndo = false;
        d->text.typingRun = false;
        return 0;
    case EM_SETREADONLY: {
        const DWORD style = Style(window);
        // The style bit is the only record of the read-only state; ReadOnly looks at it each time.
        SetWindowLongW(window, GWL_STYLE,
                       static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETMODIFY:
        return d->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        d->modified = wParam != 0;
        return 0;
    case EM_SCROLLCARET:
        Refresh(window, d);
        return TRUE;
    default:
        return OnLineMessage(window, d, message, wParam, lParam);
    }
}

// Live cannot fail here, as AttachControl has just found the window. The window's title becomes
// the first text, and Refresh makes the first layout and trace entry.
LRESULT OnCreate(HWND window, EditData* d) {
    Window* w = Live(window);
    edit::SetText(d->text, w->title);
    d->text.limit = InitialLimit;
    d->text.rightToLeft = (w->exStyle & WS_EX_RTLREADING) != 0;
    Refresh(window, d);
    return 0;
}

// A message in this range that neither OnEditMessage nor OnLineMessage names ends with 0 and does
// not reach DefWindowProcW.
bool IsEditMessage(UINT message) {
    return (message >= EM_GETSEL && message <= EM_CHARFROMPOS) || message == WM_UNDO;
}

} // namespace

// The record is made on whichever message comes first, so the handlers below can count on d.
// Without a live window there is nothing to do.
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EditData* d = AttachControl<EditData>(window);
    if (!d)
        return 0;
    if (IsEditMessage(message))
        return OnEditMessage(window, d, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        return OnCreate(window, d);
    case WM_PAINT:
        Paint(window, d);
        return 0;
    case WM_ERASEBKGND:
        // Says the background is erased although nothing was drawn; Paint fills it together with
        // the text, which avoids a flash in between.
        return 1;
    // A new size moves the wrapping and the scroll limits, and a change of WS_DISABLED alters the
    // text colour.
    case WM_SIZE:
    case WM_ENABLE:
        Refresh(window, d);
        return 0;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wParam);
        Refresh(window, d);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT:
        return OnSetText(window, d, lParam);
    case WM_GETTEXT:
        return OnGetText(d, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(d->text.text.size());
    case WM_CHAR:
        return OnChar(window, d, wParam);
    case WM_KEYDOWN:
        return OnKeyDown(window, d, wParam);
    case WM_LBUTTONDOWN:
        return OnPress(window, d, lParam, false);
    case WM_MOUSEMOVE:
        return OnPress(window, d, lParam, true);
    case WM_LBUTTONUP:
        d->selecting = false;
        return 0;
    case WM_SETFOCUS:
        return OnFocus(window, d, true);
    case WM_KILLFOCUS:
        return OnFocus(window, d, false);
    case WM_GETDLGCODE:
        return DialogCode(window, reinterpret_cast<const MSG*>(lParam));
    case WM_VSCROLL:
        return OnScroll(window, d, wParam);
    case WM_CLEAR:
        // The selection must be tested here, because DeleteAhead without one deletes what follows
        // the caret, as the Delete key does.
        if (!ReadOnly(window) && d->text.HasSelection())
            Notify(window, d, edit::DeleteAhead(d->text));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace user
