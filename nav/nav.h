// Navigation: the Choose Section dialog and the "&Bookmark" command. The
// bookmark list itself is data kept with the settings (settings/settings.h).
#pragma once

#include "platform/types.h"
#include "state/state.h"

// The "&Bookmark" command: adds the current article when it is not
// bookmarked; otherwise asks before removing it, unless the user answered
// Cancel earlier in this run ("don't ask again").
void ToggleBookmark(int bookmarked);

// The Choose Section dialog (dialog resource 118): the article tapped, the
// current article when it was closed by OK or could not be opened, 0 when
// it was cancelled.
WORD ChooseSection(HINSTANCE instance, HWND owner, WORD currentArticle, const FontSpec* font);
