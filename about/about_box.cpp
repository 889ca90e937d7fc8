// The About box: the link to the home page, drawn by the dialog as blue,
// underlined, extra-bold text, and the dialog procedure.
#include "about/about.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Room for the button's text with its zero, both when measuring and when drawing: a text of more
// than 99 units is cut alike in both places.
constexpr int LinkTextUnits = 100;
constexpr LONG LinkWeight = 800;
constexpr LONG LinkPoints = 10;
constexpr LONG PointsPerInch = 72;
constexpr COLORREF LinkBlue = 0xFF0000; // blue, in blue-green-red order
constexpr COLORREF White = 0xFFFFFF;
constexpr const WCHAR* LinkFace = u"Tahoma";

// The link font while the About box is open.
HFONT linkFont = nullptr;

// Works on a description of the font the button already has. The underline and the weight are
// forced, while the face and the height are filled in only where the description has none, so the
// link otherwise matches the dialog's text.
void UseLinkLook(LOGFONTW* font, HDC dc) {
    font->lfUnderline = TRUE;
    if (font->lfFaceName[0] == 0) {
        for (int i = 0; LinkFace[i] != 0; ++i) {
            font->lfFaceName[i] = LinkFace[i];
        }
    }
    if (font->lfHeight == 0) {
        // A negative height asks for the height of the characters without the leading. Multiplying
        // first keeps the precision: at 96 dots per inch, -960 / 72 gives -13.
        font->lfHeight = (-LinkPoints * GetDeviceCaps(dc, LOGPIXELSY)) / PointsPerInch;
    }
    font->lfWeight = LinkWeight;
}

// The button takes the font and the size of its text with an edge round it.
void FitButtonToText(HWND button, HDC dc, HFONT font) {
    WCHAR text[LinkTextUnits] = {};
    const int length = GetWindowTextW(button, text, LinkTextUnits);
    // This changes only what the button draws with. The measuring below relies on the caller
    // having selected the same font into dc.
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    SetWindowPos(button, nullptr, 0, 0, size.cx + 2 * GetSystemMetrics(SM_CXEDGE),
                 size.cy + 2 * GetSystemMetrics(SM_CYEDGE),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

} // namespace

HFONT CreateLinkFont(HWND dialog) {
    HWND button = GetDlgItem(dialog, LinkButtonId);
    HDC dc = GetDC(button);
    if (!dc) {
        return nullptr;
    }
    LOGFONTW description = {};
    // A control that uses the system font answers null here. GetObjectW then fills in nothing, and
    // the zeroed description gets its face and height from UseLinkLook.
    HGDIOBJ current = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
    GetObjectW(current, sizeof description, &description);
    UseLinkLook(&description, dc);
    HFONT font = CreateFontIndirectW(&description);
    if (!font) {
        ReleaseDC(button, dc);
        return nullptr;
    }
    HGDIOBJ displaced = SelectObject(dc, font);
    FitButtonToText(button, dc, font);
    // The new font must leave the device context before that is released, because a font still
    // selected somewhere cannot be deleted properly later.
    SelectObject(dc, displaced);
    ReleaseDC(button, dc);
    return font;
}

void DrawLinkButton(HWND dialog, int controlId, const DRAWITEMSTRUCT* item) {
    WCHAR text[LinkTextUnits] = {};
    const UINT length = GetDlgItemTextW(dialog, controlId, text, LinkTextUnits);
    SetTextColor(item->hDC, LinkBlue);
    // Only the strokes of the letters are painted, and the background behind them stays.
    SetBkMode(item->hDC, TRANSPARENT);
    SetBkColor(item->hDC, White);
    ExtTextOutW(item->hDC, GetSystemMetrics(SM_CXEDGE) / 2, 0, ETO_CLIPPED, &item->rcItem, text,
                length, nullptr);
}

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        linkFont = CreateLinkFont(dialog);
        return FALSE; // the focus stays where it is
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        DrawLinkButton(dialog, static_cast<int>(item->CtlID), item);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            // The font is null when CreateLinkFont failed; DeleteObject then merely reports
            // failure.
            DeleteObject(linkFont);
            linkFont = nullptr;
            return TRUE;
        }
        if (LOWORD(wParam) == LinkButtonId) {
            // For a command from a control lParam is the control's window, so the link button
            // itself is handed on as the owner.
            OpenHomePage(reinterpret_cast<HWND>(lParam));
        }
        return FALSE;
    default:
        return FALSE;
    }
}
