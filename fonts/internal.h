// Inside the Choose Font dialog: its one record, the list of font families
// it enumerates, and the operations its procedure is made of.
//
// Ownership: the dialog owns the family nodes from the enumeration to OK or
// Cancel (FreeFontList) and the sample font from the first update to the
// next update or the dialog's destruction. The FontSpec it edits belongs to
// the caller; the dialog writes into it directly.
#pragma once

#include "fonts/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/types.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

// Control identifiers of dialog resource 105. CodingLettersControl (the
// coding 97) is reserved and not in the resource: every operation on it
// does nothing.
constexpr int FontListControl = 1001;
constexpr int SampleControl = 1002;
constexpr int CodingLettersControl = 1003;
constexpr int CodingCodePageControl = 1004;
constexpr int CodingUnicodeControl = 1005;
constexpr int SizeListControl = 1006;

constexpr int FaceNameUnits = 32; // with the terminating zero

// Heights in pixels the size list offers (besides a stored size below 10).
constexpr LONG SizePresets[] = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 52, 72};

// One enumerated font family. Nodes come in zero-filled blocks of
// FontNodeBlock; the first node of a block carries blockStart and is the
// address the block is freed through. next keeps the enumeration order
// (and so the blocks'); shownNext the order the list shows (SortFontFamilies).
struct FontListNode {
    FontListNode* next;
    WCHAR faceName[FaceNameUnits];
    BYTE charSet;
    BYTE blockStart;
    FontListNode* shownNext;
};
constexpr int FontNodeBlock = 25;

// The dialog's record, cleared when the dialog opens.
struct FontDialogData {
    FontListNode* first;
    FontListNode** link; // where the next node is attached
    FontListNode* nextFree;
    int freeCount;
    HFONT sampleFont;
    LOGFONTW sampleDescription; // height and face name only
    FontSpec* font;
    FontListNode* shown;       // the first family the list shows
    bool sampleSaysUndrawable; // the sample shows that the face cannot be drawn
};
extern FontDialogData fontDialog;

// The sample: the 27 letters from coding + 26 down to coding + 0.
constexpr int SampleLetters = 27;
extern WCHAR sampleText[SampleLetters + 1];

// Flags of UpdateFontChoice.
constexpr int ChoiceStore = 1;
constexpr int ChoiceListChanged = 2;

void InitFontDialog(HWND dialog, FontSpec* font);
void UpdateFontChoice(HWND dialog, int flags);
void ShowLetterSample(HWND dialog, int coding);
void LayOutFontDialog(HWND dialog);

// The enumeration callback: one node per family, in enumeration order.
// Returns 0 (ending the enumeration) when a node block cannot be had.
int CollectFontFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                      LPARAM data);
// Clears the dialog's record, keeping the FontSpec pointer.
void ResetFontList();
// Frees every node block and clears the list. The sample font stays for the
// dialog's destruction to delete: the sample control still draws with it.
void FreeFontList();
// The node whose face name equals name exactly, or none.
const FontListNode* FindFontFamily(const WCHAR* name);
// Orders the families as the list shows them, from fontDialog.shown along
// shownNext: those that draw the Hebrew letters first, then the others,
// each part alphabetically without case.
void SortFontFamilies();

// With nothing stored, what the dialog opens on (font_defaults.cpp): the
// face fontconfig ranks first for Hebrew book text, when it draws every
// letter and point of the book, else the first Hebrew family of the list
// that does; and a size that reads comfortably at the window's scale.
void SelectBookFace(HWND dialog);
LONG ComfortableSize(HWND dialog);
// The same for a window shown at dpi (96 times its scale).
LONG ComfortableSizeAt(UINT dpi);

// The sample (font_sample.cpp), the dialog's owner-drawn control 1002: the
// alphabet in the chosen face, size and coding, alef at the right (lines
// filled from alef on when it does not fit one), and below it one pointed
// word of the book drawn as the book draws it; or, when the face and coding
// draw no Hebrew letters, a line that says so.
void DrawFontSample(HWND dialog, const DRAWITEMSTRUCT* item);
constexpr int SamplePointedWordCodes = 7;
extern const ContentCode SamplePointedWord[SamplePointedWordCodes + 1];
// The sample's face and coding draw the Hebrew letters (no sample font:
// nothing to tell, so true).
bool SampleDrawsHebrew(HWND dialog);
