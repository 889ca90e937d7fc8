// The program-wide record, the shell options, the reporting allocation and
// the one place where the current article changes.
#include "state/state.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace {

// None until SetExhaustionHook gives one, so AllocOrQuit tests it before the call.
ExhaustionHook exhaustionHook = nullptr;

} // namespace

AppState appState;

BOOL FullScreen;
BOOL IgnoreActivate;
BOOL AllowSipInHebrewSearch;
HWND taskBarWindow;

void* AllocOrQuit(SIZE_T bytes) {
    void* block = LocalAlloc(LMEM_FIXED, bytes);
    if (block != nullptr) {
        return block;
    }
    MessageBoxW(nullptr, u"There is not enough memory, aborting", u"Error", MB_ICONHAND | MB_OK);
    if (exhaustionHook != nullptr) {
        exhaustionHook();
    }
    return nullptr;
}

void SetExhaustionHook(ExhaustionHook hook) {
    exhaustionHook = hook;
}

void SetCurrentArticle(WORD n) {
    // Number 0 asks for no particular article: with none current it chooses article 1 from its
    // top, while a current article 3 stays 3 with its position.
    if (n == 0) {
        if (appState.currentArticle == 0) {
            appState.currentArticle = 1;
            appState.lastPosition = 0;
        }
        return;
    }
    // The position is reset only on a real change, so choosing the current article again keeps the
    // reader's place.
    if (n != appState.currentArticle) {
        appState.currentArticle = n;
        appState.lastPosition = 0;
    }
}
