// The device screen changing size with the desktop window: the screen, the
// windows on it and the bars across them follow, each window whose size
// changes getting WM_SIZE, as on the handheld when its screen turns; and
// the smallest screen the frame of the program's main window can hold.
#include "platform/gdi/gdi.h"
#include "platform/host/desktop_window.h"
#include "platform/host/host_internal.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace host {
namespace {

constexpr int ClassNameUnits = 64;
constexpr int BarMargin = 2;      // the bar's own margins, left and right
constexpr int ScrollBarParts = 3; // two arrows and a thumb: the least a scroll bar shows
// Below this the screen is not a screen (as --screen's own limit).
constexpr SIZE SmallestScreen{64, 64};

bool IsBar(HWND window) {
    WCHAR name[ClassNameUnits] = {};
    return GetClassNameW(window, name, ClassNameUnits) > 0 &&
           std::u16string_view(name) == platform::BarClassName;
}

// Siblings from the first child of parent on, by handle: any of them may
// be gone by the time its turn comes.
std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (HWND w = GetWindow(parent, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        children.push_back(w);
    }
    return children;
}

void Place(HWND window, const RECT& r) {
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A bar across its parent's client area (a command bar) keeps spanning it.
void KeepBarsAcross(HWND parent, LONG oldClientWidth) {
    RECT client{};
    GetClientRect(parent, &client);
    for (HWND child : ChildrenOf(parent)) {
        if (!IsWindow(child) || !IsBar(child)) {
            continue;
        }
        RECT r{};
        GetWindowRect(child, &r);
        POINT at{r.left, r.top};
        ScreenToClient(parent, &at);
        if (at.x <= 0 && at.x + (r.right - r.left) >= oldClientWidth) {
            MoveWindow(child, at.x, at.y, client.right - at.x, r.bottom - r.top, TRUE);
        }
    }
}

// The width a bar needs for every button it shows, with what lies beside
// it on the screen (a scroll bar, say) kept.
LONG BarNeed(HWND bar, LONG screenWidth) {
    const auto count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    LONG buttons = BarMargin;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        RECT r{};
        if (SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) &&
            !(button.fsState & TBSTATE_HIDDEN) &&
            SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) {
            buttons += r.right - r.left;
        }
    }
    RECT placed{};
    GetWindowRect(bar, &placed);
    return placed.left + buttons + std::max<LONG>(0, screenWidth - placed.right);
}

// The shown bars of a window: its children and the bars it owns.
std::vector<HWND> BarsOf(HWND window) {
    std::vector<HWND> bars;
    for (HWND child : ChildrenOf(window)) {
        if (IsBar(child) && IsWindowVisible(child)) {
            bars.push_back(child);
        }
    }
    for (HWND top : ChildrenOf(GetDesktopWindow())) {
        if (IsBar(top) && IsWindowVisible(top) && GetWindow(top, GW_OWNER) == window) {
            bars.push_back(top);
        }
    }
    return bars;
}

} // namespace

void ResizeDeviceScreen(int width, int height) {
    const platform::DeviceProfile old = platform::Device();
    if (old.screenWidth == width && old.screenHeight == height) {
        return;
    }
    platform::SetDeviceScreen(width, height);
    const SIZE from{old.screenWidth, old.screenHeight};
    const SIZE to{width, height};
    for (HWND window : ChildrenOf(GetDesktopWindow())) {
        if (!IsWindow(window)) {
            continue;
        }
        RECT r{};
        RECT client{};
        GetWindowRect(window, &r);
        GetClientRect(window, &client);
        const RECT placed = ReanchoredWindow(r, from, to, platform::WorkAreaTop(old));
        if (placed.left != r.left || placed.top != r.top || placed.right != r.right ||
            placed.bottom != r.bottom) {
            Place(window, placed);
        }
        if (IsWindow(window)) {
            KeepBarsAcross(window, client.right);
        }
    }
}

SIZE FrameMinimum() {
    const platform::DeviceProfile& device = platform::Device();
    HWND main = MainWindowForHost();
    if (main == nullptr) {
        return SmallestScreen;
    }
    HWND taskBar = platform::TaskBar();
    LONG width = SmallestScreen.cx;
    LONG height = (taskBar != nullptr && IsWindowVisible(taskBar) ? device.taskBarHeight : 0) +
                  ScrollBarParts * device.scrollBarWidth;
    for (HWND bar : BarsOf(main)) {
        RECT r{};
        GetWindowRect(bar, &r);
        width = std::max(width, BarNeed(bar, device.screenWidth));
        height += r.bottom - r.top;
    }
    return SIZE{width, std::max(height, SmallestScreen.cy)};
}

} // namespace host
