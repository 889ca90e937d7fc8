// The Choose Font dialog.
#pragma once

#include "platform/types.h"

// Dialog resource 105's procedure; the parameter is the FontSpec to edit.
// Ends with IDOK or IDCANCEL.
INT_PTR FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
