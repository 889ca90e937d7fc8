// What the built-in controls share: their window procedures, their record
// kept with the window, notifications to the parent and the few colours
// and timer ids they use. Nothing outside platform/user includes this.
#pragma once

#include "platform/user/internal.h"

namespace user {

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The record of type T kept with a control's window; none for another window.
template <typename T> T* ControlOf(HWND window) {
    Window* w = Live(window);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
// The control's record, made on its first message.
template <typename T> T* AttachControl(HWND window) {
    Window* w = Live(window);
    if (!w)
        return nullptr;
    if (!dynamic_cast<T*>(w->control.get()))
        w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

// WM_COMMAND (its id, code) from the control to its parent.
void NotifyParent(HWND control, int code);

// The font a control draws with: the one it was given, else the system's.
HFONT FontOrSystem(HFONT font);
// Height of the font's cell.
int FontHeight(HFONT font);

constexpr COLORREF TextColour = 0x00000000;
constexpr COLORREF GreyTextColour = 0x00808080;
constexpr COLORREF WindowColour = 0x00FFFFFF;
constexpr COLORREF HighlightColour = 0x00800000; // RGB(0, 0, 128)
constexpr COLORREF HighlightTextColour = 0x00FFFFFF;

void FillColour(HDC dc, const RECT& r, COLORREF colour);

} // namespace user
