// The About box and the update check are not part of this build yet: the
// About box's dialog resource is absent, so the command shows nothing, and
// the update check opens nothing.
#include "about/about.h"

INT_PTR AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

void CheckForUpdates(HWND) {}
