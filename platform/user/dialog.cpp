// Dialogs from templates. The dialog manager (controls, the dialog's own
// procedure, keyboard navigation) is not built yet: until it is, a dialog
// cannot be made, which callers see as the documented failure, -1.
#include "platform/user/user.h"

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const DLGTEMPLATE*, HWND, DLGPROC, LPARAM) {
    return -1;
}

// No dialog is ever running yet, so there is none to end.
BOOL EndDialog(HWND, INT_PTR) {
    return FALSE;
}
