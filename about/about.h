// The About box and the update check.
#pragma once

#include "platform/types.h"

// The About box's dialog procedure (dialog resource 103, no parameter).
INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Builds and opens the update page for this version.
void CheckForUpdates(HWND mainWindow);
