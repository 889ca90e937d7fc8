// The search is not part of this build yet: its dialog resource is absent,
// and a search step finds nothing and shows nothing.
#include "search/search.h"

INT_PTR SearchDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

bool RunSearch(HWND) { return false; }
