// Inside the shell: the bar window both the command bar and the shell menu
// bar are made of. Nothing outside platform/shell includes this.
#pragma once

#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <string>
#include <vector>

namespace shell {

enum class BarKind { Command, Menu };

struct BarButton {
    int image = I_IMAGENONE;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    std::u16string caption;
    HMENU popup = nullptr; // opened by the button; owned by the bar's menu
    bool menu = false;     // one of the menu's buttons (they share tooltip 0)
    bool close = false;    // the close adornment: WM_CLOSE to the parent
    RECT rect{};           // bar client coordinates
};

struct BarImages {
    HBITMAP bitmap = nullptr; // owned by the bar
    int count = 0;
    int width = 0;
    int height = 0;
};

struct Bar {
    BarKind kind = BarKind::Command;
    HWND window = nullptr;
    HWND parent = nullptr; // receives WM_COMMAND and WM_CLOSE
    HMENU menu = nullptr;  // owned by the bar
    std::vector<BarButton> buttons;
    std::vector<BarImages> images;
    int imageWidth = 16; // of the next bitmap added
    int imageHeight = 16;
    std::vector<std::u16string> tips;
    std::vector<bool> hasTip;
    COLORREF background = 0x00C0C0C0; // the button-face grey
    int pressed = -1;                 // the button held down
    bool pressedInside = false;
    HWND tooltip = nullptr;
};

// Creates a bar window with the record; none on failure. Command bars are
// children of parent; menu bars are top-level windows owned by it.
Bar* CreateBar(BarKind kind, HWND parent, const RECT& where, int id, bool visible);
Bar* BarOf(HWND window); // none for anything but a bar

// Buttons of the menu's pop-ups (a plain top-level item: a command button),
// inserted at position.
void InsertMenuButtons(Bar& bar, HMENU menu, std::size_t position);
// Lays the buttons out again and repaints.
void Relayout(Bar& bar);

} // namespace shell
