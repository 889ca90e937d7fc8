// Inside the dialog manager: the template read into a record, the record a
// dialog window keeps, and the helpers its files share. Nothing outside
// platform/user includes this.
#pragma once

#include "platform/user/internal.h"

#include <string>
#include <vector>

namespace user {

// The class of dialog windows.
constexpr const WCHAR* DialogClassName = u"#32770";

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    WORD id = 0;
    std::u16string className; // a system class's name for an ordinal
    std::u16string title;
    bool titleIsOrdinal = false; // a resource number (a static's bitmap)
    WORD titleOrdinal = 0;
    const BYTE* creationData = nullptr; // handed to WM_CREATE; none when empty
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::u16string title;
    bool hasFont = false;
    WORD pointSize = 0;
    std::u16string face;
    std::vector<DialogItemTemplate> items;
};

// Reads a template in the documented layout. The template comes without
// its size, so texts and counts are held to generous limits instead: false
// for a template that goes past them or names an unknown class ordinal.
bool ReadDialogTemplate(const DLGTEMPLATE* dialog, DialogTemplate* out);

// Dialog units to pixels with the device's base units, dropping the fraction.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// One modal run: the flag its loop waits on and the result.
struct ModalRun {
    bool done = false;
    bool ended = false; // by EndDialog
    INT_PTR result = 0;
};

struct Dialog : ControlData {
    ~Dialog() override;
    DLGPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HFONT font = nullptr; // made for the dialog, deleted with it
    ModalRun* run = nullptr;
    HWND savedFocus = nullptr; // the control to give the focus back to
    int defaultId = 0;         // from DM_SETDEFID; 0: none set
    bool ended = false;        // EndDialog was called (a modeless dialog)
    INT_PTR result = 0;
};

Dialog* DialogOf(HWND window); // none for a window that is not a dialog
// The dialog class's procedure: the dialog procedure, then DefDlgProcW.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keyboard navigation (dialog_keys.cpp): the focus moved to a control by
// the dialog manager; an edit box then has its text selected.
void SetDialogFocus(HWND control);
// The dialog's default id: DM_SETDEFID's, else the BS_DEFPUSHBUTTON's, else IDOK.
int DefaultId(HWND dialog);

} // namespace user
