// The Search dialog: the search string in an edit box, typed or tapped on
// the keyboard picture (each letter to the left of the one before), and OK,
// which stores it and runs the search; the dialog stays open with the text
// selected when nothing is found.
#include "frame/frame.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "state/state.h"
#include "text/text.h"

#include <cstring>

namespace {

constexpr int EditBoxId = 1013;
// The keyboard picture's place in the dialog, in dialog units.
constexpr int PictureX = 7;
constexpr int PictureY = 71;

// Private to the open dialog (it is modal: one at a time).
struct SearchDialogData {
    HFONT editFont;
    int baseX; // the system's dialog base units
    int baseY;
};

SearchDialogData dialogData;

int SearchStringLength() {
    int n = 0;
    while (n < SearchStringCodes && appState.searchString[n] != 0) {
        ++n;
    }
    return n;
}

// The edit box's font: the reading face and size, everything else default.
HFONT CreateEditFont() {
    const FontSpec& font = appState.view != nullptr ? appState.view->font : appState.font;
    LOGFONTW description = {};
    description.lfHeight = font.size;
    static_assert(sizeof description.lfFaceName == sizeof font.faceName);
    std::memcpy(description.lfFaceName, font.faceName, sizeof description.lfFaceName);
    return CreateFontIndirectW(&description);
}

BOOL OnInitDialog(HWND dialog) {
    WCHAR* shown = ConvertToDisplay(appState.searchString, nullptr, SearchStringLength(), nullptr,
                                    ReaderDisplayMode());
    const LONG units = GetDialogBaseUnits();
    dialogData.baseX = LOWORD(static_cast<DWORD>(units));
    dialogData.baseY = HIWORD(static_cast<DWORD>(units));
    dialogData.editFont = CreateEditFont();
    SendDlgItemMessageW(dialog, EditBoxId, WM_SETFONT,
                        reinterpret_cast<WPARAM>(dialogData.editFont), TRUE);
    SendDlgItemMessageW(dialog, EditBoxId, EM_LIMITTEXT, SearchStringCodes, 0);
    if (shown != nullptr) {
        SetDlgItemTextW(dialog, EditBoxId, shown);
        LocalFree(shown);
    }
    return TRUE; // the system puts the focus on the edit box
}

// Shows the input panel's button while the dialog is active; hides the
// task bar again when the reader runs full screen.
void OnActivate(WPARAM wParam) {
    const WORD state = LOWORD(wParam);
    if (state == WA_INACTIVE) {
        return;
    }
    if (AllowSipInHebrewSearch) {
        SHFullScreen(appState.mainWindow, SHFS_SHOWSIPBUTTON);
    }
    if (state != WA_CLICKACTIVE && taskBarWindow != nullptr) {
        ShowWindow(taskBarWindow, SW_HIDE);
    }
}

void CloseSearchDialog(HWND dialog, int result) {
    EndDialog(dialog, result);
    SHSipPreference(dialog, SIP_FORCEDOWN);
    SipShowIM(SIPF_OFF);
    SHFullScreen(appState.mainWindow, SHFS_HIDESIPBUTTON);
}

void OnOk(HWND dialog) {
    WCHAR typed[SearchStringCodes + 1] = {};
    GetDlgItemTextW(dialog, EditBoxId, typed, SearchStringCodes + 1);
    EncodeSearchText(typed, appState.font.asciiBase, appState.searchString);
    if (appState.searchString[0] != 0 && !RunSearch(dialog)) {
        // "Not Found!" has been shown: the next tap replaces the whole text.
        SendDlgItemMessageW(dialog, EditBoxId, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        return;
    }
    CloseSearchDialog(dialog, IDOK);
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOk(dialog);
        return TRUE;
    case IDCANCEL:
        CloseSearchDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_ACTIVATE:
        OnActivate(wParam);
        return FALSE;
    case WM_LBUTTONDOWN:
        return KeyboardHitTest(dialog, static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                               static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_DESTROY:
        DeleteObject(dialogData.editFont);
        dialogData.editFont = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

int KeyboardHitTest(HWND dialog, int x, int y) {
    const int key =
        KeyAtPicture(x - (PictureX * dialogData.baseX) / 4, y - (PictureY * dialogData.baseY) / 8);
    if (key == KeyNone) {
        return 1;
    }
    InsertKey(dialog, key);
    return 0;
}

// The new character goes in as one step that can be undone, and the caret
// goes in front of it, so that the next one lands to its left.
void InsertKey(HWND dialog, int key) {
    HWND edit = GetDlgItem(dialog, EditBoxId);
    const WCHAR character = KeyCharacter(key, appState.font.asciiBase);
    if (edit == nullptr || character == 0) {
        return;
    }
    const WCHAR text[] = {character, 0};
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    DWORD start = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    const WPARAM caret = start > 0 ? start - 1 : 0;
    SendMessageW(edit, EM_SETSEL, caret, static_cast<LPARAM>(caret));
}
