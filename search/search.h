// The search dialog and the search engine.
#pragma once

#include "platform/types.h"

// Dialog resource 115's procedure (no parameter).
INT_PTR SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// One search step from the current state; true when a hit was shown. The
// owner window owns the "Not Found!" message box.
bool RunSearch(HWND owner);
