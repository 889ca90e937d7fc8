// The title the desktop's window manager shows: the reader's name (the main
// window's text), a dash, and the current article's title in reading order.
#include "frame/frame.h"

#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "settings/settings.h"

namespace {

// Spaces around an em dash: "Lumavel — title".
constexpr WCHAR Separator[] = u" \u2014 ";
constexpr int SeparatorUnits = 3;

// Appends the title record's text in reading order (a right-to-left record
// is stored in display order), with Unicode letters whatever the reading
// font's coding; false when there is no title or no memory for it.
bool AppendArticleTitle(const TextView* view, WCHAR* title, int* used, int capacity) {
    Heading heading{};
    FindArticleHeadings(view->text, &heading, nullptr);
    if (heading.text == nullptr || heading.length == 0) {
        return false;
    }
    int extra = 0;
    const DisplayMode reading{UnicodeAsciiBase, true};
    const WCHAR* units =
        ConvertToDisplay(heading.text, &appState.conversion, heading.length, &extra, reading);
    if (units == nullptr || appState.settingsStage == SettingsReleased) {
        return false;
    }
    const int length = heading.length + extra;
    if (*used + SeparatorUnits >= capacity) {
        return false;
    }
    for (int i = 0; i < SeparatorUnits; ++i) {
        title[(*used)++] = Separator[i];
    }
    const int start = *used;
    for (int i = 0; i < length && *used < capacity; ++i) {
        title[(*used)++] = units[i];
    }
    // Reversed into reading order, numbers would read backwards.
    ReverseNumbers(title + start, *used - start);
    return true;
}

} // namespace

void ShowArticleTitle(const TextView* view) {
    if (appState.mainWindow == nullptr || view == nullptr) {
        return;
    }
    WCHAR title[DesktopTitleUnits + 1] = {};
    int used = GetWindowTextW(appState.mainWindow, title, DesktopTitleUnits + 1);
    AppendArticleTitle(view, title, &used, DesktopTitleUnits);
    title[used] = 0;
    SetDesktopTitle(title);
}
