// The shell menu bar: a bar across the bottom of the screen made from an
// SHMENUBAR template (menu id, button count, then seven 16-bit values per
// button: image, command, state, style, caption string id, 0, pop-up index).
#include "platform/kernel/kernel.h"
#include "platform/shell/bar.h"

using namespace shell;

namespace {

// Turns a template resource into a bar of drop-down buttons. SHCreateMenuBar checks the template
// and loads its menu before it creates the window, so a bad resource leaves no bar behind. The bar
// then takes over the menu, and the buttons look up their pop-ups in it.
constexpr std::size_t ValuesPerButton = 7;
constexpr int CaptionCapacity = 64;

struct MenuBarTemplate {
    const BYTE* data = nullptr;
    std::size_t words = 0;
    // Joins two bytes, low one first: 0x34, 0x12 gives 0x1234. The index is not checked, so
    // callers stay within words.
    unsigned Word(std::size_t i) const { return data[2 * i] | (data[2 * i + 1] << 8); }
};

bool ReadTemplate(HINSTANCE instance, UINT id, MenuBarTemplate* out) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    const auto* data =
        static_cast<const BYTE*>(LockResource(found ? LoadResource(instance, found) : nullptr));
    if (!data)
        return false;
    out->data = data;
    out->words = SizeofResource(instance, found) / 2;
    // The first test keeps Word(1) from reading past a tiny resource. Two buttons need 2 + 7 * 2 =
    // 16 words, or 32 bytes.
    return out->words >= 2 && out->words >= 2 + ValuesPerButton * out->Word(1);
}

// The template's buttons: drop-downs opening the menu's pop-ups.
void AddTemplateButtons(Bar& bar, const MenuBarTemplate& t, HINSTANCE instance) {
    for (std::size_t i = 0; i < t.Word(1); ++i) {
        // Button 0 starts at word 2, button 1 at word 9.
        const std::size_t at = 2 + ValuesPerButton * i;
        BarButton b;
        // The signed cast matters: without it 0xFFFE would become image 65534 instead of -2.
        b.image = static_cast<SHORT>(t.Word(at)); // 0xFFFE is I_IMAGENONE
        b.command = static_cast<int>(t.Word(at + 1));
        b.state = static_cast<BYTE>(t.Word(at + 2));
        b.style = static_cast<BYTE>(t.Word(at + 3));
        WCHAR caption[CaptionCapacity];
        if (LoadStringW(instance, t.Word(at + 4), caption, CaptionCapacity) > 0)
            b.caption = caption;
        b.popup = GetSubMenu(bar.menu, static_cast<int>(t.Word(at + 6)));
        b.menu = true;
        bar.buttons.push_back(std::move(b));
    }
}

} // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent))
        return FALSE;
    // Cleared early, so that a failure from here on leaves no stale handle.
    info->hwndMB = nullptr;
    MenuBarTemplate t;
    HMENU menu = nullptr;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        if (!ReadTemplate(info->hInstRes, info->nToolBarId, &t))
            return FALSE;
        menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(t.Word(0)));
        if (!menu)
            return FALSE;
    }
    const auto& d = platform::Device();
    const RECT where{0, d.screenHeight - d.menuBarHeight, d.screenWidth, d.screenHeight};
    Bar* bar =
        CreateBar(BarKind::Menu, info->hwndParent, where, 0, !(info->dwFlags & SHCMBF_HIDDEN));
    if (!bar) {
        // No bar has taken the menu over yet, so it has to be released here.
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    // Must come before AddTemplateButtons, which finds the pop-ups through bar.menu.
    bar->menu = menu;
    if (info->dwFlags & SHCMBF_COLORBK)
        bar->background = info->clrBk;
    if (menu)
        AddTemplateButtons(*bar, t, info->hInstRes);
    // The result is ignored: a bitmap that fails to load does not fail the call.
    if (info->nBmpId && info->cBmpImages > 0)
        CommandBar_AddBitmap(bar->window, info->hInstRes, info->nBmpId, info->cBmpImages, 16, 16);
    Relayout(*bar);
    info->hwndMB = bar->window;
    return TRUE;
}
