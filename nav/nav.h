// Navigation: the section tree, the Choose Section dialog and the
// "&Bookmark" command. The bookmark list itself is data kept with the
// settings (settings/settings.h); the section index and the Bookmarks
// section built from that list are the content store's (content/content.h).
#pragma once

#include "platform/types.h"
#include "state/state.h"

// ---------------------------------------------------------------------------
// The section tree: the entry list shown as an indented, right-to-left list of
// titles. It is not a window: a record that measures and draws through a
// device context it is lent and that its owner drives with size changes,
// paint requests, taps and scroll requests. Every entry is laid out into one
// or more rows once; opening and closing sections only changes which rows
// are shown. Scrolling is by whole rows.
//
// Ownership: the tree adopts the entry list given to LayoutSectionTree
// (a plain-heap block, content/content.h) and frees it when it is destroyed
// or given another list. It loads its glyph bitmaps when it is created and
// deletes them with itself. The record, its rows, its fonts and the arrays of
// SaveExpansion come from AllocOrQuit; the caller frees a saved array with
// LocalFree. A failed allocation has then told the user: a layout ends with
// the rows made so far, a font that cannot be had is not selected.
//
// A row belongs to its entry by id: the rows of one entry are consecutive
// and share its id, its indent and, as laid out, its flags. A title that
// wraps puts the start of the title (its stored end: titles are kept in
// display order) on the entry's first row.

struct TreeRow {
    WORD textOffset; // of the row's first title code in the entry list
    WORD textLength; // title codes on this row
    WORD x;          // left edge of the row's text, window pixels
    WORD width;      // of the row's text in pixels
    WORD height;     // the text height of the entry's font
    WORD id;         // the entry's id
    BYTE flags;      // the entry's flags: shown, expanded, style
};

struct TreeFont {
    TreeFont* next;
    HFONT font;
    BYTE style;
};

// The glyph beside an entry's first row: a closed or an open section, or
// an article (bitmaps 201, 202 and 203 of the program).
enum TreeGlyph { ClosedGlyph, OpenGlyph, LeafGlyph, TreeGlyphCount };
constexpr unsigned TreeGlyphFirstBitmap = 201;

struct SectionTree {
    TreeRow* rows; // capacity + 1 rows; an all-zero end row after the last
    HDC dc;        // lent by the owner
    BYTE* entries; // the entry list shown, owned
    LONG rowsDrawn;
    FontSpec font; // a copy of the reading font settings
    TreeFont* fontCache;
    LONG left;
    LONG top;
    LONG width;
    LONG height;
    WORD topRow; // shown rows above the first row drawn
    WORD shownCount;
    WORD rowCount;
    WORD capacity;
    WORD greatestTopRow; // the top row at which the last shown row is drawn at the bottom
    HBITMAP glyphs[TreeGlyphCount]; // none where a bitmap could not be loaded
};

constexpr int TreeIndentStep = 13; // pixels per level, from the right edge
constexpr int TreeGlyphSize = 9;
constexpr int TreeGlyphGap = 4; // between a title and its glyph
constexpr int TreeGlyphZone = TreeGlyphGap + TreeGlyphSize;
constexpr int TreeDialogCapacity = 100;
// TapSectionTree: the tap fell below the last row drawn.
constexpr int TapBelowLastRow = -2147483647 - 1;

enum class TreeColour { Keep, Set };

// No tree without a dc. area none: an empty area at 0, 0. With a capacity
// above 0 the row array is made now, otherwise by the first layout.
SectionTree* CreateSectionTree(HDC dc, const RECT* area, const FontSpec* font, int capacity);
// Lays the list out into rows, all shown state as the list stores it. A list
// that is none, starts with its end record or has an empty first title shows
// nothing.
void LayoutSectionTree(SectionTree* tree, BYTE* list);
void ResizeSectionTree(SectionTree* tree, int width, int height);
// Fills the area white and draws the rows in view, each entry's glyph beside
// its first row.
void PaintSectionTree(SectionTree* tree);
// Moves the top row by delta within 0 and the greatest top row; repaints
// when it moved.
void ScrollSectionTree(SectionTree* tree, int delta);
// Above 0: the number of the article entry tapped. 0: nothing happened.
// Below 0: an entry was opened or closed (minus its number; 0 for number 0)
// and the tree has repainted, or TapBelowLastRow.
int TapSectionTree(SectionTree* tree, int x, int y);
// Opens or closes the entry of rows[row] and repaints; minus its number.
int ToggleSection(SectionTree* tree, int row);
// Makes the article's entry, the entry after it and the path to them shown.
void RevealArticle(SectionTree* tree, WORD article);
// (id, expanded bit) of each shown entry in row order, ended by a pair whose
// second value is SavedExpansionEnd; none when nothing is shown.
constexpr WORD SavedExpansionEnd = 0xFFFF;
WORD* SaveExpansion(const SectionTree* tree);
// Shows the saved entries again and ORs their saved expanded bits in.
void RestoreExpansion(SectionTree* tree, const WORD* saved);
void UpdateGreatestTop(SectionTree* tree);
void DestroySectionTree(SectionTree* tree);
// Selects the font of the style of flags (made once per style) and, with
// TreeColour::Set, the style's text colour. Returns the font displaced, or
// none when no font could be had (nothing was selected).
HFONT SelectTreeFont(SectionTree* tree, BYTE flags, TreeColour colour);

// ---------------------------------------------------------------------------
// The "&Bookmark" command: adds the current article when it is not
// bookmarked; otherwise asks before removing it, unless the user answered
// Cancel earlier in this run ("don't ask again").
void ToggleBookmark(int bookmarked);

// The Choose Section dialog (dialog resource 118): the article tapped, the
// current article when it was closed by OK or could not be opened, 0 when
// it was cancelled.
WORD ChooseSection(HINSTANCE instance, HWND owner, WORD currentArticle, const FontSpec* font);
