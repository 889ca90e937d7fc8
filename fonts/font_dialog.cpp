// The Choose Font dialog: every font family of the device in a list (those
// that draw the Hebrew letters first), a fixed list of sizes, two buttons
// for the letter coding, and the 27 Hebrew letters and a pointed word shown
// in the chosen face, size and coding. OK writes the choice into the
// caller's FontSpec; the caller applies it to the view.
#include "fonts/internal.h"

#include "frame/frame.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "text/text.h"

#include <cstring>

WCHAR sampleText[SampleLetters + 1];

namespace {

// The dialog fills the screen without a menu bar, the input panel down.
constexpr DWORD FontDialogShellFlags =
    SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR;

constexpr int SmallestPreset = SizePresets[0];
constexpr int NumberUnits = 12; // "-2147483648" and its 0

// The sample's words for a face that cannot be drawn.
constexpr const WCHAR* CannotBeDrawn = u"This face cannot be drawn";

// Margins of the layout on a size change, in pixels.
constexpr int LayoutMargin = 7;
constexpr int SizeListTop = 59;
constexpr int CodingButtonHeight = 10;
constexpr int CodingLettersTop = 7;
constexpr int CodingCodePageTop = 24;
constexpr int CodingUnicodeTop = 41;

LRESULT SendToControl(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

bool IsChecked(HWND dialog, int id) {
    return SendToControl(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetCheck(HWND dialog, int id, WPARAM state) {
    SendToControl(dialog, id, BM_SETCHECK, state, 0);
}

// The "%d" text of a number.
void DecimalText(LONG number, WCHAR* text) {
    char digits[NumberUnits];
    int n = 0;
    unsigned long magnitude =
        number < 0 ? 0ul - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int at = 0;
    if (number < 0) {
        text[at++] = u'-';
    }
    while (n > 0) {
        text[at++] = static_cast<WCHAR>(digits[--n]);
    }
    text[at] = 0;
}

// A text taken as a decimal number: its leading digits (after an optional
// sign), 0 when there are none.
LONG DecimalValue(const WCHAR* text) {
    bool negative = text[0] == u'-';
    long value = 0;
    for (const WCHAR* p = negative ? text + 1 : text; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        if (value > 0x7FFFFFFF) {
            value = 0x7FFFFFFF;
        }
    }
    return static_cast<LONG>(negative ? -value : value);
}

// The selected entry's text of a list box, when there is a selection and
// the text fits capacity units with its 0.
bool SelectedText(HWND dialog, int id, WCHAR* text, int capacity) {
    LRESULT selected = SendToControl(dialog, id, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) {
        return false;
    }
    LRESULT length = SendToControl(dialog, id, LB_GETTEXTLEN, selected, 0);
    if (length == LB_ERR || length >= capacity) {
        return false;
    }
    return SendToControl(dialog, id, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(text)) !=
           LB_ERR;
}

void AddSizeEntry(HWND dialog, LONG size) {
    WCHAR text[NumberUnits];
    DecimalText(size, text);
    SendToControl(dialog, SizeListControl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The Hebrew families first (SortFontFamilies); the stored face selected,
// or with none the book's face.
void FillFontList(HWND dialog) {
    SendToControl(dialog, FontListControl, LB_RESETCONTENT, 0, 0);
    SortFontFamilies();
    for (const FontListNode* node = fontDialog.shown; node != nullptr; node = node->shownNext) {
        SendToControl(dialog, FontListControl, LB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(node->faceName));
    }
    if (fontDialog.font->faceName[0] == 0) {
        SelectBookFace(dialog);
        return;
    }
    SendToControl(dialog, FontListControl, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                  reinterpret_cast<LPARAM>(fontDialog.font->faceName));
}

void FillSizeList(HWND dialog) {
    LONG size = fontDialog.font->size;
    SendToControl(dialog, SizeListControl, LB_RESETCONTENT, 0, 0);
    if (size >= 1 && size < SmallestPreset) {
        AddSizeEntry(dialog, size);
    }
    for (int preset : SizePresets) {
        AddSizeEntry(dialog, preset);
    }
    // Without a stored size, one that reads comfortably.
    WCHAR text[NumberUnits];
    DecimalText(size != 0 ? size : ComfortableSize(dialog), text);
    SendToControl(dialog, SizeListControl, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                  reinterpret_cast<LPARAM>(text));
}

// The button of a coding; the coding 97 has only the reserved control.
int CodingControl(LONG coding) {
    if (coding == CodePageAsciiBase) {
        return CodingCodePageControl;
    }
    if (coding == UnicodeAsciiBase) {
        return CodingUnicodeControl;
    }
    return CodingLettersControl;
}

void CollectFamilies(HDC dc) {
    EnumFontFamiliesW(dc, nullptr, CollectFontFamily, 0);
}

// A family whose character set is Hebrew is drawn in Unicode letters.
void FollowFamilyCoding(HWND dialog, int flags) {
    const WCHAR* face = fontDialog.sampleDescription.lfFaceName;
    if (face[0] == 0 || fontDialog.first == nullptr) {
        return;
    }
    const FontListNode* family = FindFontFamily(face);
    if (family == nullptr || family->charSet != HEBREW_CHARSET ||
        IsChecked(dialog, CodingUnicodeControl)) {
        return;
    }
    SetCheck(dialog, CodingCodePageControl, BST_UNCHECKED);
    SetCheck(dialog, CodingLettersControl, BST_UNCHECKED);
    SetCheck(dialog, CodingUnicodeControl, BST_CHECKED);
    if (!(flags & ChoiceStore)) {
        ShowLetterSample(dialog, UnicodeAsciiBase);
    }
}

void StoreChoice(HWND dialog) {
    FontSpec* font = fontDialog.font;
    if (font == nullptr) {
        return;
    }
    const LOGFONTW& chosen = fontDialog.sampleDescription;
    if (chosen.lfHeight != 0) {
        font->size = chosen.lfHeight;
    }
    if (IsChecked(dialog, CodingCodePageControl)) {
        font->asciiBase = CodePageAsciiBase;
    } else if (IsChecked(dialog, CodingLettersControl)) {
        font->asciiBase = NoReverseAsciiBase;
    } else if (IsChecked(dialog, CodingUnicodeControl)) {
        font->asciiBase = UnicodeAsciiBase;
    }
    if (chosen.lfFaceName[0] != 0) {
        std::memcpy(font->faceName, chosen.lfFaceName, sizeof font->faceName);
    }
}

// Names equal but for the case of ASCII letters (the face's own spelling
// of the name chosen).
bool SameLetters(const WCHAR* a, const WCHAR* b) {
    auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
    for (int n = 0; n < FaceNameUnits; ++n) {
        if (lower(a[n]) != lower(b[n])) {
            return false;
        }
        if (a[n] == 0) {
            return true;
        }
    }
    return true;
}

// Whether the sample font draws the face chosen: the platform names the
// face that stands in for it otherwise (its file cut short or unreadable).
bool DrawsChosenFace(HWND dialog) {
    const WCHAR* chosen = fontDialog.sampleDescription.lfFaceName;
    HDC dc = chosen[0] != 0 ? GetDC(dialog) : nullptr;
    if (dc == nullptr) {
        return true;
    }
    HGDIOBJ old = SelectObject(dc, fontDialog.sampleFont);
    WCHAR drawn[FaceNameUnits] = {};
    const int units = GetTextFaceW(dc, FaceNameUnits, drawn);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return units == 0 || SameLetters(drawn, chosen);
}

// The letters in the face chosen, or the words that say it cannot be drawn
// (in the dialog's own face).
void ShowSampleFont(HWND dialog) {
    fontDialog.sampleFont = CreateFontIndirectW(&fontDialog.sampleDescription);
    const bool drawable = DrawsChosenFace(dialog);
    if (drawable == fontDialog.sampleSaysUndrawable) {
        SetDlgItemTextW(dialog, SampleControl, drawable ? sampleText : CannotBeDrawn);
        fontDialog.sampleSaysUndrawable = !drawable;
    }
    SendToControl(dialog, SampleControl, WM_SETFONT,
                  reinterpret_cast<WPARAM>(drawable ? fontDialog.sampleFont : nullptr), TRUE);
}

void DeleteSampleFont() {
    if (fontDialog.sampleFont != nullptr) {
        DeleteObject(fontDialog.sampleFont);
        fontDialog.sampleFont = nullptr;
    }
}

void MoveControl(HWND dialog, int id, int x, int y, int width, int height) {
    MoveWindow(GetDlgItem(dialog, id), x, y, width, height, TRUE);
}

// A face and coding that draw no Hebrew letters are taken only when the
// reader says so.
bool KeepChoice(HWND dialog) {
    return SampleDrawsHebrew(dialog) ||
           MessageBoxW(dialog,
                       u"This face draws no Hebrew letters in this letter coding: the book would "
                       u"show none of its letters.\n\nUse it anyway?",
                       u"Choose Font", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        if (!KeepChoice(dialog)) {
            return TRUE;
        }
        UpdateFontChoice(dialog, ChoiceStore);
        FreeFontList();
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        FreeFontList();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case FontListControl:
    case SizeListControl:
        UpdateFontChoice(dialog, ChoiceListChanged);
        return FALSE;
    case CodingCodePageControl:
        ShowLetterSample(dialog, CodePageAsciiBase);
        UpdateFontChoice(dialog, 0);
        return FALSE;
    case CodingUnicodeControl:
        ShowLetterSample(dialog, UnicodeAsciiBase);
        UpdateFontChoice(dialog, 0);
        return FALSE;
    case CodingLettersControl:
        ShowLetterSample(dialog, NoReverseAsciiBase);
        UpdateFontChoice(dialog, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

// Activation other than by a tap hides the task bar again in full-screen mode.
void OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_ACTIVE && taskBarWindow != nullptr) {
        ShowWindow(taskBarWindow, SW_HIDE);
    }
}

} // namespace

void ShowLetterSample(HWND dialog, int coding) {
    for (int i = 0; i < SampleLetters; ++i) {
        sampleText[i] = static_cast<WCHAR>(coding + SampleLetters - 1 - i);
    }
    sampleText[SampleLetters] = 0;
    SetDlgItemTextW(dialog, SampleControl, sampleText);
    fontDialog.sampleSaysUndrawable = false;
}

void InitFontDialog(HWND dialog, FontSpec* font) {
    fontDialog.font = font;
    HDC dc = GetDC(GetParent(dialog));
    InitHandheldDialog(dialog, FontDialogShellFlags);
    ResetFontList();
    if (font == nullptr) {
        ReleaseDC(GetParent(dialog), dc);
        return;
    }
    if (font->asciiBase == 0) {
        font->asciiBase = UnicodeAsciiBase;
    }
    ShowLetterSample(dialog, font->asciiBase);
    CheckRadioButton(dialog, CodingLettersControl, CodingUnicodeControl,
                     CodingControl(font->asciiBase));
    CollectFamilies(dc);
    ReleaseDC(GetParent(dialog), dc);
    FillFontList(dialog);
    FillSizeList(dialog);
    SetFocus(GetDlgItem(dialog, FontListControl));
}

void UpdateFontChoice(HWND dialog, int flags) {
    LOGFONTW& chosen = fontDialog.sampleDescription;
    WCHAR face[FaceNameUnits] = {}; // 0 after the name: equal choices, equal descriptions
    if (SelectedText(dialog, FontListControl, face, FaceNameUnits)) {
        std::memcpy(chosen.lfFaceName, face, sizeof face);
    }
    WCHAR size[NumberUnits] = {};
    if (SelectedText(dialog, SizeListControl, size, NumberUnits)) {
        chosen.lfHeight = DecimalValue(size);
    }
    DeleteSampleFont();
    if (flags & ChoiceListChanged) {
        FollowFamilyCoding(dialog, flags);
    }
    if (flags & ChoiceStore) {
        StoreChoice(dialog);
    } else {
        ShowSampleFont(dialog);
    }
}

// W and H are the client size less the margins; the lists share the width
// two to one, the sample takes the lower third.
void LayOutFontDialog(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const int width = client.right - 2 * LayoutMargin;
    const int height = client.bottom - 2 * LayoutMargin;
    const int split = 2 * width / 3;
    const int sampleTop = 2 * height / 3;
    const int side = split + LayoutMargin;
    MoveControl(dialog, FontListControl, LayoutMargin, LayoutMargin, split - LayoutMargin,
                sampleTop - LayoutMargin);
    MoveControl(dialog, SizeListControl, side, SizeListTop, width - split, sampleTop - SizeListTop);
    MoveControl(dialog, SampleControl, LayoutMargin, sampleTop, width, height - sampleTop);
    MoveControl(dialog, CodingLettersControl, side, CodingLettersTop, width - split,
                CodingButtonHeight);
    MoveControl(dialog, CodingCodePageControl, side, CodingCodePageTop, width - split,
                CodingButtonHeight);
    MoveControl(dialog, CodingUnicodeControl, side, CodingUnicodeTop, width - split,
                CodingButtonHeight);
}

INT_PTR FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitFontDialog(dialog, reinterpret_cast<FontSpec*>(lParam));
        return FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_SIZE:
        LayOutFontDialog(dialog);
        return FALSE;
    case WM_ACTIVATE:
        OnActivate(wParam);
        return FALSE;
    case WM_DRAWITEM:
        DrawFontSample(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        // A dialog ended by the quit message has not freed its list yet.
        FreeFontList();
        DeleteSampleFont();
        return TRUE;
    default:
        return FALSE;
    }
}
