// The Search dialog is not part of this build yet: its dialog resource is
// absent, so the Search command opens nothing.
#include "search/search.h"

INT_PTR SearchDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
