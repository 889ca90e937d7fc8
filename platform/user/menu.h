// Inside the window system: the records behind menu handles, shared by the
// menu files. Nothing outside platform/user includes this.
#pragma once

#include "platform/user/user.h"

#include <string>
#include <vector>

namespace user {

struct Menu;

struct MenuItem {
    UINT flags = 0;      // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    UINT id = 0;         // the command; 0 for pop-ups and separators
    std::u16string text; // label, then 0x08 and the shortcut text
    DWORD_PTR data = 0;
    Menu* popup = nullptr; // owned by this item
};

struct Menu {
    std::uintptr_t id = 0;
    std::vector<MenuItem> items;
    Menu* parent = nullptr; // the menu holding this one as a pop-up
};

Menu* LiveMenu(HMENU handle); // none for anything but a live menu
HMENU MenuHandle(const Menu* menu);

// The label of an item (before 0x08) and its shortcut text (after it).
std::u16string MenuLabel(const MenuItem& item);
std::u16string MenuShortcut(const MenuItem& item);
// An enabled command item. A pop-up inside a pop-up is shown (with an
// arrow) but not opened: nested pop-ups are not tracked.
bool Selectable(const MenuItem& item);

} // namespace user
