// The Choose Font dialog is not part of this build yet: its dialog resource
// is absent, so neither the command nor the first run opens it.
#include "fonts/fonts.h"

INT_PTR FontDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
