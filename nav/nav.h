// Navigation: the bookmark list. The list lives in appState: bookmarks is an
// array of article numbers in the order they were added, ended by one 0
// element (none until a value is loaded or a bookmark is added), and
// bookmarkCount the number of elements before that 0. The list is always a
// LocalAlloc block owned by appState; FreeBookmarks releases it.
#pragma once

#include "platform/types.h"

// Reads "Bookmarks" into the list; no list when the value is missing or
// unreadable. A malformed value is taken up to its first 0 element or its
// last whole element, and the list in memory always ends with a 0 element.
void LoadBookmarks();
// Writes "Bookmarks": the list and its 0 element, or one 0 element when
// there is no list. The outcome is not looked at.
void SaveBookmarks();
void FreeBookmarks();
// 1 when the current article is in the list, 0 otherwise.
int IsBookmarked();
// Adds the current article at the end unless it is already there; out of
// memory leaves the list as it is and shows nothing.
void AddBookmark();
// Removes every element equal to the current article; the array stays.
void RemoveBookmark();

// The "&Bookmark" command: adds the current article when it is not
// bookmarked; otherwise asks before removing it, unless the user answered
// Cancel earlier in this run ("don't ask again").
void ToggleBookmark(int bookmarked);

// The Choose Section dialog (dialog resource 118): the article tapped, the
// current article when it was closed by OK or could not be opened, 0 when
// it was cancelled.
struct FontSpec;
WORD ChooseSection(HINSTANCE instance, HWND owner, WORD currentArticle, const FontSpec* font);
