// Message boxes: a modal pop-up centred in the work area with an optional
// caption, an icon, the wrapped text and a row of buttons, run on a nested
// loop of the one queue. Each box shown and each answer go to the trace.
#include "platform/user/internal.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace user {
namespace {

// Answers a MessageBoxW call through an installed responder or, without one, through RunBox, with
// a trace line before and after either route. RunBox keeps a Box on its stack, lays it out, ties
// it to a new window through GWL_USERDATA and runs the modal loop until Box::done is set. BoxProc
// finds that Box again and hands painting and keys to helpers; an answer goes through Finish,
// which ends the loop. The responder and the class registration outlive a call, so
// ResetMessageBoxes must follow an emptied class registry or the next box would skip registering.
constexpr LPCWSTR BoxClass = u"#MessageBox";
constexpr int Margin = 8;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 56;
constexpr int ButtonHeight = 22;
constexpr int ButtonGap = 6;

// The label points at a string literal, so nothing is owned. The place stays empty until LayOutBox
// fills it, and drawing and hit testing share it.
struct Button {
    int id;
    LPCWSTR label;
    RECT place; // client coordinates
};

// Lives in RunBox's frame while the window holds a bare pointer to it, so the pointer must be
// cleared before RunBox returns.
struct Box {
    std::u16string text;
    // The caller's flags: bits 0-3 choose the buttons, bits 4-7 the icon and bits 8-11 the default
    // button.
    UINT type = 0;
    std::vector<Button> buttons;
    int focused = 0;  // the button Enter presses
    int pressed = -1; // the button the stylus went down on
    int cancel = 0;   // what Escape and a close request answer; 0: nothing
    // Zero stands for no answer, as when the window is destroyed under the loop.
    int answer = 0;
    // The modal loop watches this field by address and tests it between messages.
    bool done = false;
    HFONT font = nullptr; // the system font
    RECT textPlace{};
};

struct BoxState {
    platform::MessageBoxResponder responder = nullptr;
    bool registered = false;
};

BoxState& B() {
    static BoxState b;
    return b;
}

const char* ButtonsName(UINT type) {
    // The icon and default-button bits must be masked off first: 0x24 gives 4, yes/no, here and
    // 0x20, the question icon, in IconName. Values not listed count as a plain OK box, the same
    // choice ButtonsFor makes.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return "okcancel";
    case MB_YESNOCANCEL:
        return "yesnocancel";
    case MB_YESNO:
        return "yesno";
    default:
        return "ok";
    }
}

const char* AnswerName(int answer) {
    switch (answer) {
    case IDOK:
        return "ok";
    case IDCANCEL:
        return "cancel";
    case IDYES:
        return "yes";
    case IDNO:
        return "no";
    default:
        return "none";
    }
}

const char* IconName(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return "hand";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    case MB_ICONASTERISK:
        return "asterisk";
    default:
        return "none";
    }
}

// A null answer marks the line written before the box runs; the line written afterwards carries
// the result, with 0 traced as "none".
void Trace(LPCWSTR caption, LPCWSTR text, UINT type, const int* answer) {
    if (!platform::TraceEnabled())
        return;
    std::string line = "{\"ev\":\"messagebox\",\"caption\":";
    // A missing caption becomes a bare JSON null, which keeps it apart from an empty string.
    line += caption ? JsonString(ToString(caption)) : "null";
    line += ",\"text\":" + JsonString(ToString(text));
    line += ",\"buttons\":\"" + std::string(ButtonsName(type)) + "\"";
    line += ",\"icon\":\"" + std::string(IconName(type)) + "\"";
    if (answer)
        line += ",\"answer\":\"" + std::string(AnswerName(*answer)) + "\"";
    line += "}";
    platform::TraceLine(line.c_str());
}

// The order matters: it is the left-to-right order on screen and the numbering that the focus and
// the default-button flag use. The list is never empty, which OnKey relies on, and cancel is set
// in every case.
std::vector<Button> ButtonsFor(UINT type, int* cancel) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        *cancel = IDCANCEL;
        return {{IDOK, u"OK", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_YESNOCANCEL:
        *cancel = IDCANCEL;
        return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_YESNO:
        *cancel = IDNO; // no Cancel button: a close request answers No
        return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}};
    default:
        *cancel = IDOK;
        return {{IDOK, u"OK", {}}};
    }
}

// Null until RunBox attaches the Box and again once it detaches it; BoxProc depends on both.
Box* BoxOf(HWND window) {
    return reinterpret_cast<Box*>(GetWindowLongPtrW(window, GWL_USERDATA));
}

// May run more than once for a box, in which case the last answer stands. The posted message has
// no window, so it passes even while a program-modal box holds other messages back.
void Finish(Box* box, int answer) {
    box->answer = answer;
    box->done = true;
    // Wakes the loop when the box ends outside a dispatched message (its
    // owner destroyed while the host served another copy, say).
    PostMessageW(nullptr, WM_NULL, 0, 0);
}

// Icons, drawn from horizontal spans.
void Span(HDC dc, int x0, int x1, int y, HBRUSH brush) {
    // FillRect leaves out the right and bottom edges, so this is one row high and x1 itself is not
    // painted.
    const RECT r{x0, y, x1, y + 1};
    FillRect(dc, &r, brush);
}

void Disc(HDC dc, int cx, int cy, int radius, HBRUSH brush) {
    // Runs over 2 * radius + 1 rows. With radius 15 the middle row is 31 pixels wide (half is 15)
    // and the top and bottom rows are a single pixel.
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half =
            static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
        Span(dc, cx - half, cx + half + 1, cy + dy, brush);
    }
}

void DrawIcon(HDC dc, UINT type, int left, int top) {
    const UINT icon = type & 0xF0;
    if (!icon)
        return;
    const int cx = left + IconSize / 2;
    const int cy = top + IconSize / 2;
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (icon == MB_ICONEXCLAMATION) {
        HBRUSH yellow = CreateSolidBrush(RGB(0xFF, 0xD8, 0x00));
        // A triangle that widens by a pixel a side every second row: row 0 has half 1 and is 4
        // pixels wide, row 29 has half 15 and fills all 32. The yellow is inset two pixels a side
        // and skips the first and last two rows, which leaves a black outline.
        for (int row = 0; row < IconSize - 2; ++row) {
            const int half = row / 2 + 1;
            Span(dc, cx - half - 1, cx + half + 1, top + 1 + row, black);
            if (row > 1 && row < IconSize - 4)
                Span(dc, cx - half + 1, cx + half - 1, top + 1 + row, yellow);
        }
        DeleteObject(yellow);
        const RECT bar{cx - 2, top + 10, cx + 2, top + 22};
        FillRect(dc, &bar, black);
        const RECT dot{cx - 2, top + 24, cx + 2, top + 27};
        FillRect(dc, &dot, black);
        return;
    }
    // Red for the hand, blue for the question mark and the "i".
    const COLORREF colour = icon == MB_ICONHAND ? RGB(0xD0, 0x10, 0x10) : RGB(0x10, 0x40, 0xC0);
    HBRUSH disc = CreateSolidBrush(colour);
    Disc(dc, cx, cy, IconSize / 2 - 1, disc);
    DeleteObject(disc);
    if (icon == MB_ICONHAND) { // a white cross
        // Each row gets a piece of both diagonals, three pixels wide; they meet at d = 0.
        for (int d = -8; d <= 8; ++d) {
            Span(dc, cx + d - 1, cx + d + 2, cy + d, white);
            Span(dc, cx - d - 1, cx - d + 2, cy + d, white);
        }
    } else if (icon == MB_ICONQUESTION) { // a white question mark
        const RECT parts[] = {{cx - 5, cy - 10, cx + 5, cy - 7},
                              {cx + 3, cy - 8, cx + 6, cy - 2},
                              {cx - 1, cy - 3, cx + 4, cy},
                              {cx - 1, cy, cx + 2, cy + 4},
                              {cx - 1, cy + 6, cx + 2, cy + 9}};
        for (const RECT& r : parts)
            FillRect(dc, &r, white);
    } else { // an "i"
        const RECT dot{cx - 2, cy - 10, cx + 2, cy - 6};
        FillRect(dc, &dot, white);
        const RECT stem{cx - 2, cy - 3, cx + 2, cy + 10};
        FillRect(dc, &stem, white);
    }
}

void DrawButton(HDC dc, const Button& b, bool focused, bool pressed) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH face = static_cast<HBRUSH>(GetStockObject(pressed ? GRAY_BRUSH : LTGRAY_BRUSH));
    // The border is what remains of this black fill once the face is painted inside it: two pixels
    // for the focused button, one for the others.
    FillRect(dc, &b.place, black);
    const int edge = focused ? 2 : 1;
    const RECT inner{b.place.left + edge, b.place.top + edge, b.place.right - edge,
                     b.place.bottom - edge};
    FillRect(dc, &inner, face);
    RECT label = b.place;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Uses whatever font the DC holds, so Paint must have selected the box's font before calling
    // this.
    DrawTextW(dc, b.label, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(HWND window, Box* box) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT all;
    GetClientRect(window, &all);
    // The background is filled here because BoxProc reports WM_ERASEBKGND as handled without
    // drawing.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIcon(dc, box->type, Margin, Margin);
    HGDIOBJ old = SelectObject(dc, box->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text = box->textPlace;
    // The wrapping flags and the font must match those LayOutBox measured with, or the lines could
    // break elsewhere and overrun the measured height.
    DrawTextW(dc, box->text.c_str(), static_cast<int>(box->text.size()), &text,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    for (std::size_t i = 0; i < box->buttons.size(); ++i)
        DrawButton(dc, box->buttons[i], static_cast<int>(i) == box->focused,
                   static_cast<int>(i) == box->pressed);
    // The font goes back before EndPaint deletes the DC.
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

int ButtonAt(const Box* box, LPARAM lParam) {
    // The cast to SHORT keeps the sign: a low word of 0xFFFB is -5, left of the box, and not
    // 65531.
    const int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    for (std::size_t i = 0; i < box->buttons.size(); ++i) {
        const RECT& r = box->buttons[i].place;
        // Right and bottom edges are outside, as in FillRect, so the gaps between buttons hit
        // nothing.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void OnKey(HWND window, Box* box, WPARAM key) {
    const int count = static_cast<int>(box->buttons.size());
    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        Finish(box, box->buttons[static_cast<std::size_t>(box->focused)].id);
        return;
    // A yes/no box ignores Escape, though a close request still answers No.
    case VK_ESCAPE:
        // Escape is Cancel where there is one, OK for a box with only OK.
        if ((box->type & 0xF) != MB_YESNO)
            Finish(box, box->cancel);
        return;
    case VK_TAB:
    case VK_RIGHT:
        box->focused = (box->focused + 1) % count;
        break;
    case VK_LEFT:
        // Adding count first keeps the remainder from going negative: with three buttons, going
        // left from 0 gives (0 + 3 - 1) % 3 = 2.
        box->focused = (box->focused + count - 1) % count;
        break;
    default:
        for (const Button& b : box->buttons) {
            // Works because the virtual key of a letter equals its capital, and the labels start
            // with one.
            if (static_cast<WPARAM>(b.label[0]) == key) { // Y, N, O, C
                Finish(box, b.id);
                return;
            }
        }
        return;
    }
    // Reached only when the focus moved, to redraw the button borders.
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* box = BoxOf(window);
    // Creation messages arrive before the Box is attached, and those of the final DestroyWindow
    // after it is detached.
    if (!box)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(window, box);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        OnKey(window, box, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        box->pressed = ButtonAt(box, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        const int at = ButtonAt(box, lParam);
        // The stylus must lift on the button it went down on; sliding off before lifting cancels
        // the press. The -1 of a miss never matches.
        if (at >= 0 && at == box->pressed)
            Finish(box, box->buttons[static_cast<std::size_t>(at)].id);
        box->pressed = -1;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_CLOSE:
        Finish(box, box->cancel);
        return 0;
    // RunBox detaches the Box before its own DestroyWindow, so this is reached only when something
    // else destroys the window.
    case WM_DESTROY: // destroyed with its owner: no answer
        Finish(box, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterBoxClass() {
    if (B().registered)
        return true;
    WNDCLASSW c{};
    c.lpfnWndProc = BoxProc;
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = BoxClass;
    // A failure is not remembered as success, so the next box tries again.
    B().registered = RegisterClassW(&c) != 0;
    return B().registered;
}

// Sizes the box to its text and buttons and centres it in the work area.
// It spans the screen less a margin each side, and is never narrower than
// its row of buttons.
RECT LayOutBox(Box* box, bool hasCaption) {
    const auto& d = platform::Device();
    const int count = static_cast<int>(box->buttons.size());
    // Three buttons take 3 * 56 + 2 * 6 = 180 pixels. On a screen 240 wide the box is then
    // max(194, 224) = 224. The 2 added or taken off in these sums is the one-pixel border on both
    // sides.
    const int rowWidth = count * ButtonWidth + (count - 1) * ButtonGap;
    const int width = std::max(rowWidth + 2 * ButtonGap + 2, d.screenWidth - 2 * Margin);
    const int iconRoom = (box->type & 0xF0) ? IconSize + Margin : 0;
    RECT text{Margin + iconRoom, Margin, width - 2 - Margin, Margin};
    // The window does not exist yet, so the text is measured on a memory DC with the same font.
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(measure, box->font);
    RECT calc{text.left, text.top, text.right, text.top};
    DrawTextW(measure, box->text.c_str(), static_cast<int>(box->text.size()), &calc,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(measure, old);
    DeleteDC(measure);
    const int textHeight = std::max<int>(calc.bottom - calc.top, 0);
    // Beside an icon, short text still reserves the icon's 32 pixels, so the buttons start below
    // it.
    const int bodyHeight = std::max(textHeight, iconRoom ? IconSize : 0);
    text.bottom = text.top + std::max(bodyHeight, textHeight);
    box->textPlace = text;
    const int buttonsTop = Margin + bodyHeight + Margin;
    // Centres the row in the client width: (224 - 2 - 180) / 2 = 21 pixels are left at either end.
    int x = (width - 2 - rowWidth) / 2;
    for (Button& b : box->buttons) {
        b.place = RECT{x, buttonsTop, x + ButtonWidth, buttonsTop + ButtonHeight};
        x += ButtonWidth + ButtonGap;
    }
    const int clientHeight = buttonsTop + ButtonHeight + Margin;
    // With an icon and one line of text 16 high, the buttons start at 48, the client area is 78
    // high and the box 80, plus the caption bar if there is one.
    const int height = clientHeight + 2 + (hasCaption ? GetSystemMetrics(SM_CYCAPTION) : 0);
    const POINT at = CentreInWorkArea(width, height);
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

int RunBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (!RegisterBoxClass())
        return 0;
    Box box;
    box.text = ToString(text);
    box.type = type;
    box.buttons = ButtonsFor(type, &box.cancel);
    const int defaultButton = static_cast<int>((type >> 8) & 0xF);
    // The flag can name a button the box lacks: 0x200 asks for index 2, which an OK box clamps to
    // 0.
    box.focused = std::min(defaultButton, static_cast<int>(box.buttons.size()) - 1);
    box.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const bool hasCaption = caption != nullptr;
    const RECT place = LayOutBox(&box, hasCaption);

    // The owner passed in may be a child window; its top-level window is the one to disable.
    Window* ownerWindow = TopLevelOf(Live(owner));
    const HWND ownerHandle = Handle(ownerWindow);
    // An owner that was already disabled, say by an outer box, must stay so afterwards.
    const bool disableOwner = ownerWindow && IsWindowEnabled(ownerHandle);
    const DWORD style = WS_POPUP | (hasCaption ? WS_CAPTION : WS_BORDER);
    HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, BoxClass, caption ? caption : u"", style,
                                  place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, ownerHandle, nullptr, nullptr, nullptr);
    if (!window)
        return 0;
    // Has to come before the window is shown, or its first paint would find no Box.
    SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    if (disableOwner)
        EnableWindow(ownerHandle, FALSE);
    // Modal to the whole program: from here on nothing else runs until the
    // box is answered (no window of the program but the box takes input or
    // has its messages taken).
    Window* const soleBefore = SoleWindow();
    if (type & MB_TASKMODAL)
        SetSoleWindow(Live(window));
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    UpdateWindow(window);
    const bool answered = platform::RunModalLoop(&box.done);
    // Puts back the previous window instead of clearing it, so a box opened from within another
    // leaves the outer one modal.
    SetSoleWindow(soleBefore);
    // The owner may have been destroyed while the loop ran.
    if (disableOwner && Live(ownerHandle))
        EnableWindow(ownerHandle, TRUE);
    // Detaching first keeps WM_DESTROY from reaching Finish, which would overwrite the user's
    // answer with 0.
    SetWindowLongPtrW(window, GWL_USERDATA, 0);
    DestroyWindow(window);
    ScreenMayHaveChanged();
    // The loop reports false when a quit message or the end of input broke it off; the caller then
    // gets 0.
    return answered ? box.answer : 0;
}

} // namespace

void ResetMessageBoxes() {
    B().registered = false; // the class registry was emptied
}

} // namespace user

using namespace user;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    Trace(caption, text, type, nullptr);
    // A responder replaces the window entirely: nothing is created and no loop runs.
    const int answer = B().responder ? B().responder(owner, text, caption, type)
                                     : RunBox(owner, text, caption, type);
    Trace(caption, text, type, &answer);
    return answer;
}

namespace platform {

// Passing null brings back the real boxes.
void SetMessageBoxResponder(MessageBoxResponder responder) {
    user::B().responder = responder;
}

bool IsMessageBox(HWND window) {
    // The class name takes 11 characters and a terminator, so 16 is enough; a longer name cannot
    // match.
    WCHAR name[16] = {};
    return GetClassNameW(window, name, 16) > 0 &&
           user::SameClassName(name, std::u16string(user::BoxClass));
}

} // namespace platform
