// Menus: loading the normal menu template of a MENU resource, the records
// behind menu handles, and the calls that read and change items.
#include "platform/user/menu.h"
#include "platform/kernel/kernel.h"
#include "platform/user/internal.h"

#include <algorithm>
#include <map>
#include <memory>

namespace user {
namespace {

// Turns a binary menu template into a tree of Menu records and serves the calls that read and
// change it. One map owns the records, and a handle is just a record's id, so each call looks the
// record up again and a destroyed menu's handle finds nothing. The links between menus, an item's
// popup and a menu's parent, are plain pointers into that map and must be kept in step. Items lie
// by value in their menu's vector, so a MenuItem pointer holds only until that vector changes.
constexpr WORD EndFlag = 0x0080;   // the last item of its level
constexpr WORD PopupFlag = 0x0010; // a pop-up; its items follow it
constexpr WORD StateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;
// The top menu is depth 0 and only a depth above 8 is refused, so nine levels can load.
constexpr int MaxDepth = 8;

// Holding each Menu through a unique_ptr keeps its address fixed while the map changes, which the
// popup and parent pointers rely on.
std::map<std::uintptr_t, std::unique_ptr<Menu>>& Menus() {
    static std::map<std::uintptr_t, std::unique_ptr<Menu>> menus;
    return menus;
}

// The record is in the map from the start, still empty, so a caller that gives up must pass it to
// FreeMenu.
Menu* NewMenu(Menu* parent) {
    auto menu = std::make_unique<Menu>();
    menu->id = NewHandleId();
    menu->parent = parent;
    Menu* raw = menu.get();
    Menus()[raw->id] = std::move(menu);
    return raw;
}

// Frees the pop-ups below first, then the record whose items the loop was walking. The item that
// holds this menu, if any, is not touched: its popup would dangle, so the caller must drop that
// item.
void FreeMenu(Menu* menu) {
    for (MenuItem& item : menu->items) {
        if (item.popup)
            FreeMenu(item.popup);
    }
    Menus().erase(menu->id);
}

// Reads the little-endian template, refusing anything that runs past its end.
struct TemplateReader {
    const BYTE* data;
    std::size_t size;
    // Byte offset of the next read. It may lie past size after LoadMenuW's skip; Word then fails.
    std::size_t at = 0;

    bool Word(WORD* out) {
        if (at + 2 > size)
            return false;
        *out = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        at += 2;
        return true;
    }
    // Takes units up to a zero word, which is consumed but not stored. Text without an end fails
    // when Word runs out of data.
    bool Text(std::u16string* out) {
        for (WORD unit = 0;;) {
            if (!Word(&unit))
                return false;
            if (unit == 0)
                return true;
            out->push_back(static_cast<char16_t>(unit));
        }
    }
};

// Reads one level. A pop-up's items follow its text directly, so the recursive call leaves the
// reader at this level's next item. On failure the part already built stays linked under menu for
// the caller to free.
bool ReadItems(TemplateReader& reader, Menu* menu, int depth) {
    if (depth > MaxDepth)
        return false;
    for (;;) {
        WORD flags = 0;
        if (!reader.Word(&flags))
            return false;
        MenuItem item;
        item.flags = flags & StateFlags;
        // A pop-up entry has no id word; reading one would swallow the first unit of its text.
        if (!(flags & PopupFlag)) {
            WORD id = 0;
            if (!reader.Word(&id))
                return false;
            item.id = id;
        }
        if (!reader.Text(&item.text))
            return false;
        if (flags & PopupFlag) {
            item.flags |= MF_POPUP;
            item.popup = NewMenu(menu);
            // The item goes in before its pop-up is read, so that after a failure FreeMenu reaches
            // the pop-up from the top.
            menu->items.push_back(std::move(item));
            if (!ReadItems(reader, menu->items.back().popup, depth + 1))
                return false;
        } else {
            if (item.id == 0 && item.text.empty())
                item.flags = MF_SEPARATOR;
            menu->items.push_back(std::move(item));
        }
        // These are this item's own flags, tested after any nested level: with 0x0090 the pop-up's
        // items are read first, then this level ends.
        if (flags & EndFlag)
            return true;
    }
}

// The item by command (depth first through the pop-ups) or by position.
MenuItem* FindItem(Menu* menu, UINT item, bool byPosition, int depth = 0) {
    if (byPosition)
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    if (depth > MaxDepth)
        return nullptr;
    for (MenuItem& i : menu->items) {
        // Pop-ups and separators keep id 0, so a search for command 0 must pass over them. Among
        // equal ids the first in tree order wins.
        if (!i.popup && !(i.flags & MF_SEPARATOR) && i.id == item)
            return &i;
        if (i.popup) {
            if (MenuItem* found = FindItem(i.popup, item, false, depth + 1))
                return found;
        }
    }
    return nullptr;
}

// The menu, at any depth below menu, whose items hold item; none if none.
Menu* HolderOf(Menu* menu, const MenuItem* item, int depth = 0) {
    // Items are matched by address, not id, so a repeated command cannot lead to the wrong menu.
    if (depth > MaxDepth)
        return nullptr;
    for (MenuItem& i : menu->items) {
        if (&i == item)
            return menu;
        if (i.popup) {
            if (Menu* holder = HolderOf(i.popup, item, depth + 1))
                return holder;
        }
    }
    return nullptr;
}

std::size_t ShortcutMark(const std::u16string& text) {
    return text.find(u'\x08');
}

} // namespace

Menu* LiveMenu(HMENU handle) {
    auto it = Menus().find(reinterpret_cast<std::uintptr_t>(handle));
    return it == Menus().end() ? nullptr : it->second.get();
}

HMENU MenuHandle(const Menu* menu) {
    return menu ? reinterpret_cast<HMENU>(menu->id) : nullptr;
}

std::u16string MenuLabel(const MenuItem& item) {
    return item.text.substr(0, ShortcutMark(item.text));
}

std::u16string MenuShortcut(const MenuItem& item) {
    const std::size_t mark = ShortcutMark(item.text);
    // Without the test, npos + 1 would wrap to 0 and the whole label would come back as the
    // shortcut.
    return mark == std::u16string::npos ? std::u16string() : item.text.substr(mark + 1);
}

bool Selectable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && !item.popup;
}

} // namespace user

using namespace user;

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC found = FindResourceW(instance, name, RT_MENU);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    if (!data)
        return nullptr;
    TemplateReader reader{data, SizeofResource(instance, found)};
    WORD version = 0;
    WORD offset = 0;
    if (!reader.Word(&version) || !reader.Word(&offset) || version != 0)
        return nullptr;
    // The offset counts from the end of the two header words: 0 starts the items at byte 4, 4
    // starts them at byte 8.
    reader.at += offset;
    Menu* menu = NewMenu(nullptr);
    if (!ReadItems(reader, menu, 0)) {
        FreeMenu(menu);
        return nullptr;
    }
    return MenuHandle(menu);
}

HMENU CreatePopupMenu() {
    return MenuHandle(NewMenu(nullptr));
}

BOOL DestroyMenu(HMENU handle) {
    Menu* menu = LiveMenu(handle);
    // A menu held by an item goes with its parent or through DeleteMenu; freeing it here would
    // leave that item pointing at nothing.
    if (!menu || menu->parent)
        return FALSE;
    FreeMenu(menu);
    return TRUE;
}

HMENU GetSubMenu(HMENU handle, int position) {
    Menu* menu = LiveMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size())
        return nullptr;
    return MenuHandle(menu->items[static_cast<std::size_t>(position)].popup);
}

int GetMenuItemCount(HMENU handle) {
    Menu* menu = LiveMenu(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
    Menu* menu = LiveMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size())
        return 0xFFFFFFFFu;
    const MenuItem& item = menu->items[static_cast<std::size_t>(position)];
    // A pop-up gives the same value as a bad position; a separator gives 0.
    return item.popup ? 0xFFFFFFFFu : item.id;
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags) {
    Menu* menu = LiveMenu(handle);
    MenuItem* found = menu ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!found)
        return 0xFFFFFFFFu;
    const DWORD before = found->flags & MF_CHECKED;
    // Only the check bit is taken from flags, which may also carry MF_BYPOSITION.
    found->flags = (found->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

DWORD EnableMenuItem(HMENU handle, UINT item, UINT flags) {
    Menu* menu = LiveMenu(handle);
    MenuItem* found = menu ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!found)
        return 0xFFFFFFFFu;
    const DWORD before = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags =
        (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

BOOL GetMenuItemInfoW(HMENU handle, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    Menu* menu = LiveMenu(handle);
    if (!menu || !info || info->cbSize < sizeof(MENUITEMINFOW))
        return FALSE;
    const MenuItem* found = FindItem(menu, item, byPosition != 0);
    if (!found)
        return FALSE;
    if (info->fMask & MIIM_STATE) {
        info->fState = (found->flags & MF_CHECKED) |
                       ((found->flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0);
    }
    if (info->fMask & MIIM_ID)
        info->wID = found->id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = MenuHandle(found->popup);
    if (info->fMask & MIIM_DATA)
        info->dwItemData = found->data;
    if (info->fMask & MIIM_TYPE) {
        info->fType = (found->flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
        const UINT length = static_cast<UINT>(found->text.size());
        // cch counts the terminator: "Open" with cch 3 stores "Op" and a zero, and cch becomes 2.
        // The test for cch above 0 keeps cch - 1 from wrapping. Without a buffer cch becomes the
        // full length, terminator not counted.
        if (info->dwTypeData && info->cch > 0 && !(found->flags & MF_SEPARATOR)) {
            const UINT copied = std::min(length, info->cch - 1);
            found->text.copy(reinterpret_cast<char16_t*>(info->dwTypeData), copied);
            info->dwTypeData[copied] = 0;
            info->cch = copied;
        } else {
            info->cch = length;
        }
    }
    return TRUE;
}

BOOL DeleteMenu(HMENU handle, UINT item, UINT flags) {
    Menu* menu = LiveMenu(handle);
    MenuItem* found = menu ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    // A search by command may find the item in a nested pop-up, and it must be erased from the
    // vector that holds it.
    Menu* holder = found ? HolderOf(menu, found) : nullptr;
    if (!holder)
        return FALSE;
    const auto at = holder->items.begin() + (found - holder->items.data());
    // The pop-up is freed while the item still links to it; erasing the item alone would leave its
    // record in the map.
    if (at->popup)
        FreeMenu(at->popup);
    holder->items.erase(at);
    return TRUE;
}

// With MF_POPUP, id carries the handle of the menu to hang below this one. The checks come before
// the first change, so a refusal leaves both menus as they were.
BOOL AppendMenuW(HMENU handle, UINT flags, UINT_PTR id, LPCWSTR text) {
    Menu* menu = LiveMenu(handle);
    if (!menu)
        return FALSE;
    MenuItem item;
    item.flags = flags & (StateFlags | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        Menu* popup = LiveMenu(reinterpret_cast<HMENU>(id));
        // A menu has one holder at most; with two, freeing one would leave the other's item
        // dangling.
        if (!popup || popup->parent)
            return FALSE;
        // A loop in the tree would keep FreeMenu and this walk from ending.
        for (const Menu* up = menu; up; up = up->parent) {
            if (up == popup)
                return FALSE; // a menu inside itself
        }
        // From here on the pop-up belongs to the item, and DestroyMenu refuses its handle.
        popup->parent = menu;
        item.popup = popup;
        item.flags |= MF_POPUP;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(id);
    }
    if (text && !(flags & MF_SEPARATOR))
        item.text = ToString(text);
    menu->items.push_back(std::move(item));
    return TRUE;
}
