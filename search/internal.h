// Inside the search: which records of an article a search looks at, and the
// decoded articles kept between searches.
#pragma once

#include "platform/types.h"

// From start down in the record that holds it and on through the records
// after it (as SearchArticle), stopping after the first record looked at
// whose text ends at or after stopAfter. The search's last pass over the
// article it started in stops after the record it started from: the
// records after it were searched by the first pass.
constexpr DWORD NoStop = 0xFFFFFFFF;
struct SearchRange {
    WORD start;
    DWORD stopAfter;
};
WORD SearchArticleRange(const BYTE* text, SearchRange range, int* length);

// The decoded articles kept (ForgetSearchedArticles releases them,
// search/search.h): article n's text, or none. The text stays the search's.
const BYTE* KeptArticle(WORD n);
// Keeps article n's text from LoadArticle: true when the kept texts now own
// it; false, and the text stays the caller's, when it would take them past
// KeptArticleBytes or the heap has no room for its entry.
bool KeepArticle(WORD n, BYTE* text);
// A copy of a kept text for the view to adopt, as LoadArticle would give it
// (plain heap, TextEndPadding 0 bytes after it); none when the heap has no
// room.
BYTE* CopyKeptArticle(const BYTE* kept);
