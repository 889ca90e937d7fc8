// The search: the Search dialog with its Hebrew keyboard, and the engine
// that finds the search string in the book and shows the hit.
//
// Matching works on ContentCode bytes compared by key (SearchKey): letters
// without their points, dagesh and dots; "?" is any one character that is not
// a point, "*" any run within one paragraph. A paragraph is scanned from its
// highest position down, which is reading order for right-to-left records.
//
// Ownership: an article loaded for the search belongs to the search until
// the view adopts it (a hit) or it is freed (no hit). The search keeps the
// articles of the ring it has decoded (KeptArticleBytes in all), so that
// searching again does not decode them again; they stay until
// ForgetSearchedArticles, and the view gets a copy of a kept one.
#pragma once

#include "platform/types.h"
#include "text/text.h"

// ---------------------------------------------------------------------------
// The engine.

// The search string holds at most SearchStringCodes (text/text.h) codes
// before its 0.
constexpr BYTE SearchAnyRun = '*';
constexpr BYTE SearchAnyOne = '?';

// The comparison key of a code: 0 for the end of text and for the vowel
// points; a letter's own value for a letter with or without its marks;
// punctuation, digits and space themselves. A code the table does not cover
// (1..15, 124..255) is a key of its own that no other code shares.
WORD SearchKey(BYTE code);

// The matcher on one paragraph whose first text byte is begin: the highest
// position at or below from where pattern[0..count-1] ends, and the hit's
// length in *length (the hit covers hit - length + 1 .. hit); none if there
// is none. Nothing below begin or above from is read.
const BYTE* MatchBackward(const BYTE* begin, const BYTE* pattern, int count, const BYTE* from,
                          int* length);

// The first hit of appState.searchString at or below start in the paragraph
// that holds start, or in a later paragraph; 0 when there is none. The hit
// covers offsets (hit - *length + 1) .. hit.
WORD SearchArticle(const BYTE* text, WORD start, int* length);

// Where the search in the view's article starts: the top line's highest
// position, or just after the highlighted hit when it is on the top line.
WORD SearchStartOffset(const TextView* view);

// One search step from the current state; true when a hit was shown. The
// owner window owns the "Not Found!" message box.
bool RunSearch(HWND owner);

// The most bytes of keyed articles kept. Whoever changes the articles the
// ring numbers (another book) forgets them first; the program's end does too.
constexpr DWORD KeptArticleBytes = 1 << 20;
void ForgetSearchedArticles();

// ---------------------------------------------------------------------------
// The Search dialog (dialog resource 115, no parameter) and its keyboard.

INT_PTR SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The keyboard picture (bitmap 119): three rows of nine 17 x 25 keys, the
// first key of a row at its right, and the space bar below them.
constexpr int KeyCount = 28; // key 0 is the space bar, 1..27 the letters
constexpr int KeyNone = -1;
// The content code of each letter key's letter, keys 1..27 in order (the
// alphabet, each final form right after its regular form), and a 0.
extern const BYTE KeyLetterTable[KeyCount];
// The key at (x, y) of the picture, or KeyNone.
int KeyAtPicture(int x, int y);
// The character a key types in the letter coding whose alef is asciiBase;
// 0 for a key number outside 0..27.
WCHAR KeyCharacter(int key, LONG asciiBase);
// A tap at dialog client pixels (x, y): 0 when it hit a key (which was
// inserted), 1 otherwise.
int KeyboardHitTest(HWND dialog, int x, int y);
// Inserts key 0..27's character into the edit box, in front of the caret.
void InsertKey(HWND dialog, int key);
