// Settings changes. The device has no input panel, so a change of its
// state never has to move or resize a window: the activation record is
// only kept up to date.
#include "platform/shell/shell.h"
#include "platform/user/user.h"

BOOL SHHandleWMSettingChange(HWND window, WPARAM, LPARAM, SHACTIVATEINFO* info) {
    if (!info || info->cbSize < sizeof(SHACTIVATEINFO) || !IsWindow(window))
        return FALSE;
    info->fSipUp = 0;
    return FALSE;
}
