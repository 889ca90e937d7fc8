// Adding and removing the current article's bookmark from the Go menu.
#include "nav/nav.h"
#include "platform/user/user.h"
#include "settings/settings.h"
#include "state/state.h"

namespace {

// Bit tested and set in appState.bookmarkPromptFlags; the other bits are left as they are.
constexpr WORD DontAskAgain = 0x0001;

} // namespace

// Nonzero bookmarked means remove, after a prompt unless it was turned off. Cancel also removes
// and silences later prompts; No changes nothing.
void ToggleBookmark(int bookmarked) {
    if (!bookmarked) {
        AddBookmark();
        return;
    }
    if (appState.bookmarkPromptFlags & DontAskAgain) {
        RemoveBookmark();
        return;
    }
    int answer = MessageBoxW(appState.mainWindow, u"Remove Bookmark?\n\nCancel - Don't ask again",
                             u"Bookmark", MB_YESNOCANCEL);
    if (answer == IDYES) {
        RemoveBookmark();
    } else if (answer == IDCANCEL) {
        appState.bookmarkPromptFlags |= DontAskAgain;
        RemoveBookmark();
    }
}
