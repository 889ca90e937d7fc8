// System metrics, all from the device profile.
#include "platform/user/internal.h"

// Looks values up in the device profile at each call and keeps no copy, so a changed profile shows
// at once. Borders and icon sizes are fixed, and an index not listed gives 0.
int GetSystemMetrics(int index) {
    const auto& d = platform::Device();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return d.screenWidth;
    case SM_CYSCREEN:
        return d.screenHeight;
    // The height below the work area's top: 320 with a top of 26 gives 294.
    case SM_CYFULLSCREEN:
        return d.screenHeight - platform::WorkAreaTop(d);
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB:
        return d.scrollBarWidth;
    case SM_CYCAPTION:
        return d.taskBarHeight;
    case SM_CYMENU:
        return d.menuBarHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return d.edge;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return d.doubleClickSize;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return d.dragSize;
    default:
        return 0;
    }
}

UINT GetDoubleClickTime() {
    return static_cast<UINT>(platform::Device().doubleClickTime);
}

UINT GetDpiForWindow(HWND window) {
    if (!user::Live(window))
        return 0;
    const auto& d = platform::Device();
    // The scale is in quarters, so 4 leaves the value as it is. Multiplying first keeps the
    // fraction: 96 at 5 quarters gives 120.
    return static_cast<UINT>(d.dpi * d.quarters / 4);
}
