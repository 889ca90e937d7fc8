// The section tree: laying entries out into rows, painting them with their
// glyphs, taps, opening and closing sections, scrolling, and keeping what
// was open across a new layout.
#include <cstring>

#include "content/content.h"
#include "frame/frame.h"
#include "nav/nav.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

namespace {

// Packed entry records become rows of title text, which are then painted, scrolled, tapped, opened
// and closed. LayoutSectionTree does the measuring; its rows hold offsets into the entry list, so
// list and rows must be replaced together. ToggleSection, RevealArticle and RestoreExpansion only
// flip row flags and keep shownCount in step, after which UpdateGreatestTop works out the scroll
// limit again. Painting and tapping walk the rows from the same starting point with the same
// height test, so a tap lands on what was drawn. Titles run right to left: indents are measured
// from the right edge and glyphs stand to the right of the text.
constexpr BYTE TreeBaseStyle = 1; // the style of the shipped titles
constexpr int GrowthRows = 128;
// 65535 - 128 = 65407, so capacity, and with it every row index, fits the WORD fields of the tree.
constexpr int MaxRowCapacity = 0xFFFF - GrowthRows; // counts stay 16-bit
constexpr int WideRoom = 0x7FFF;
constexpr BYTE Space = 32;
constexpr BYTE BlueStyles = StyleLarge | StyleBold;

bool IsShown(const TreeRow& row) {
    return (row.flags & EntryShown) != 0;
}

// Rows are set against the right edge, so the indent is recovered from the row itself. With left
// 0, width 200, x 130 and row width 50 it is 200 - 130 - 50 = 20. It is the only record of an
// entry's depth once the layout is done.
int RowIndent(const SectionTree* tree, const TreeRow& row) {
    return tree->left + tree->width - row.x - row.width;
}

WORD ClampWord(long value) {
    return static_cast<WORD>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

// Keeps the first font a sequence of selections displaced.
void KeepFirst(HFONT* before, HFONT displaced) {
    // Later selections displace the tree's own fonts; only the first displaced one belongs to the
    // caller and must be put back.
    if (*before == nullptr) {
        *before = displaced;
    }
}

void RestoreFont(const SectionTree* tree, HFONT before) {
    if (before != nullptr) {
        SelectObject(tree->dc, before);
    }
}

int TextHeight(HDC dc) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight;
}

// --- Fonts ------------------------------------------------------------------

HFONT MakeStyleFont(const SectionTree* tree, BYTE style) {
    LOGFONTW description{};
    description.lfHeight = StyleFontHeight(tree->font.size, style);
    description.lfWeight = (style & StyleBold) ? FW_BOLD : FW_NORMAL;
    // Stops one short of LF_FACESIZE: the description starts zeroed, so a name that fills the
    // array still ends in a zero.
    for (int i = 0; i < LF_FACESIZE - 1 && tree->font.faceName[i] != 0; ++i) {
        description.lfFaceName[i] = tree->font.faceName[i];
    }
    return CreateFontIndirectW(&description);
}

// The cached font of the style, made on first use; none when it cannot be
// had (the entry is then not kept).
HFONT StyleFont(SectionTree* tree, BYTE style) {
    for (TreeFont* entry = tree->fontCache; entry != nullptr; entry = entry->next) {
        if (entry->style == style && entry->font != nullptr) {
            return entry->font;
        }
    }
    auto* entry = static_cast<TreeFont*>(AllocOrQuit(sizeof(TreeFont)));
    if (entry == nullptr) {
        return nullptr;
    }
    entry->font = MakeStyleFont(tree, style);
    if (entry->font == nullptr) {
        LocalFree(entry);
        return nullptr;
    }
    // The entry joins the list only once its font exists, so a failed style is tried again at the
    // next request.
    entry->style = style;
    entry->next = tree->fontCache;
    tree->fontCache = entry;
    return entry->font;
}

void ReleaseTreeFonts(SectionTree* tree) {
    TreeFont* entry = tree->fontCache;
    while (entry != nullptr) {
        // The link is read before the entry that holds it is freed.
        TreeFont* next = entry->next;
        DeleteObject(entry->font);
        LocalFree(entry);
        entry = next;
    }
    tree->fontCache = nullptr;
}

// --- Layout -------------------------------------------------------------------

struct LayoutPass {
    SectionTree* tree;
    int row;        // the next row to write
    int textHeight; // of the font selected now
    BYTE lastFlags; // of the entry laid out last
    HFONT before;   // the font selected before the layout
};

// A new row array of capacity + 1 rows; false (and no array) when none.
bool MakeRows(SectionTree* tree, int capacity) {
    // The extra row is for the zeroed end row. A layout may fill all of capacity and still write
    // rows[rowCount], and painting may read that row when nothing is in view.
    auto* rows =
        static_cast<TreeRow*>(AllocOrQuit((static_cast<SIZE_T>(capacity) + 1) * sizeof(TreeRow)));
    if (rows == nullptr) {
        return false;
    }
    rows[0] = {};
    tree->rows = rows;
    tree->capacity = static_cast<WORD>(capacity);
    return true;
}

bool GrowRows(SectionTree* tree, int used) {
    // Growth is refused above 65407 - 128 = 65279, so the capacity never passes MaxRowCapacity. On
    // refusal or failed allocation the old array stays in place and usable.
    if (tree->capacity > MaxRowCapacity - GrowthRows) {
        return false;
    }
    const int capacity = tree->capacity + GrowthRows;
    auto* rows =
        static_cast<TreeRow*>(AllocOrQuit((static_cast<SIZE_T>(capacity) + 1) * sizeof(TreeRow)));
    if (rows == nullptr) {
        return false;
    }
    std::memcpy(rows, tree->rows, static_cast<SIZE_T>(used) * sizeof(TreeRow));
    // The old array goes away here, so a TreeRow reference taken before the call must not be used
    // after it.
    LocalFree(tree->rows);
    tree->rows = rows;
    tree->capacity = static_cast<WORD>(capacity);
    return true;
}

// How many of the remaining codes at text go on one row, and their width:
// as many as fit in room, ended at the last space that fits when a word
// would be cut, a word cut where it does not fit at all, and never fewer
// than one code (with the points that follow it), so that rows advance.
void FitRun(HDC dc, const BYTE* text, int remaining, int room, int* run, int* runWidth) {
    const DisplayMode mode = ReaderDisplayMode();
    int width = room;
    int count = remaining;
    // Width goes in as the room and comes back as the width used; count goes in as the codes on
    // offer and comes back as those that fit.
    MeasureRun(dc, text, &width, &count, mode);
    // A cut that falls just before a space is already between words. For "ab cd" with room for
    // four codes, text[4] is 'd', so the search goes back to the space at 2 and the row becomes
    // "ab".
    if (count < remaining && text[count] != Space) {
        int k = count - 1;
        while (k >= 1 && text[k] != Space) {
            --k;
        }
        // A space at index 0 does not count, since breaking there would give an empty run. With no
        // usable space the word stays cut where the room ended.
        if (k >= 1) {
            width = room;
            count = k;
            // Measured again because the row's width must be that of the shortened run: x is
            // worked out from it.
            MeasureRun(dc, text, &width, &count, mode);
        }
    }
    // Not even one code fits. Its own width is measured with ample room and then used as the room
    // for the rest of the text, so that codes adding no width come along with it.
    if (count == 0) {
        int first = WideRoom;
        count = 1;
        MeasureRun(dc, text, &first, &count, mode);
        width = first;
        count = remaining;
        MeasureRun(dc, text, &width, &count, mode);
    }
    if (count == 0) {
        count = 1; // nothing could be measured: still move on
        width = 0;
    }
    *run = count;
    *runWidth = width;
}

// Lays one entry out into rows; false when memory ran out.
bool LayOutEntry(LayoutPass& pass, const BYTE* record) {
    SectionTree* tree = pass.tree;
    const BYTE flags = record[EntryFlagsOffset];
    const int length = static_cast<int>(EntryTitleLength(record));
    const int titleOffset = static_cast<int>(record + EntryTitleOffset - tree->entries);
    int indent = record[EntryLevelOffset] * TreeIndentStep;
    // A level too deep for a narrow tree starts at the edge instead, which keeps some room for
    // text.
    if (indent >= tree->width) {
        indent = 0;
    }
    if ((flags & EntryStyleMask) != (pass.lastFlags & EntryStyleMask)) {
        // Rows measured in another font would not match what is drawn.
        HFONT displaced = SelectTreeFont(tree, flags, TreeColour::Keep);
        if (displaced == nullptr) {
            return false;
        }
        KeepFirst(&pass.before, displaced);
        pass.textHeight = TextHeight(tree->dc);
    }
    pass.lastFlags = flags;

    // Rows are cut from the title in reading order: the stored title reversed.
    auto* reversed = static_cast<BYTE*>(AllocOrQuit(static_cast<SIZE_T>(length) + 1));
    if (reversed == nullptr) {
        return false;
    }
    ReverseCodes(record + EntryTitleOffset, length, reversed);

    bool complete = true;
    int p = 0;
    for (;;) {
        // Drops the space at which the previous row was broken, so no row starts with a gap. A
        // title made only of spaces gets no row at all.
        while (reversed[p] == Space) {
            ++p;
        }
        if (reversed[p] == 0) {
            break;
        }
        // Growing comes before the reference to the new row is taken, because it replaces the
        // array. If it fails, the rows written so far are kept.
        if (pass.row == tree->capacity && !GrowRows(tree, pass.row)) {
            complete = false;
            break;
        }
        int run = 0;
        int runWidth = 0;
        FitRun(tree->dc, reversed + p, length - p, tree->width - indent, &run, &runWidth);
        TreeRow& row = tree->rows[pass.row++];
        // Turns a position in the reversed copy back into one in the stored title. With length 10,
        // the run of 4 at p = 0 is stored at 6 to 9; after a space, the run of 5 at p = 5 is
        // stored at 0 to 4.
        row.textOffset = static_cast<WORD>(titleOffset + length - p - run);
        row.textLength = static_cast<WORD>(run);
        // Sets the run's right end at the indent: left 10, width 200, indent 20 and a run of 50
        // give x = 140, ending at 190.
        row.x = ClampWord(tree->left + tree->width - indent - runWidth);
        row.width = ClampWord(runWidth);
        row.height = ClampWord(pass.textHeight);
        row.id = EntryId(record);
        row.flags = flags;
        if (flags & EntryShown) {
            // Counts rows, not entries: a shown title that wraps onto three rows adds three.
            // Scrolling relies on this unit.
            ++tree->shownCount;
        }
        p += run;
    }
    LocalFree(reversed);
    return complete;
}

void AdoptEntries(SectionTree* tree, BYTE* list) {
    // The tree owns its list, which must come from the process heap. Laying out the same list
    // again, as ResizeSectionTree does, must not free it.
    if (list != tree->entries) {
        HeapFree(GetProcessHeap(), 0, tree->entries);
        tree->entries = list;
    }
}

void ClearRows(SectionTree* tree) {
    if (tree->rows != nullptr) {
        tree->rows[0] = {};
    }
    tree->rowCount = 0;
}

// --- Walking rows ---------------------------------------------------------------

// The first row in view: past topRow shown rows (and the hidden rows among
// them) from the first row.
int FirstRowInView(const SectionTree* tree) {
    // With topRow 2 and rows shown, hidden, shown, hidden, shown, the result is 3. That row is
    // itself hidden, so callers must skip hidden rows from here on. The result can equal rowCount.
    int i = 0;
    for (int passed = 0; passed < tree->topRow && i < tree->rowCount; ++i) {
        if (IsShown(tree->rows[i])) {
            ++passed;
        }
    }
    return i;
}

bool SameEntry(const SectionTree* tree, const TreeRow& a, const TreeRow& b) {
    return a.id == b.id && RowIndent(tree, a) == RowIndent(tree, b);
}

// Shows the hidden rows of the entry of rows[from], walking in step (+1 or
// -1) while the id stays the same; a section shown this way is closed.
// Returns the index where the walk stopped.
int ShowEntryRows(SectionTree* tree, int from, int step) {
    const WORD id = tree->rows[from].id;
    int i = from;
    for (; i >= 0 && i < tree->rowCount && tree->rows[i].id == id; i += step) {
        TreeRow& row = tree->rows[i];
        // Rows already shown keep their expanded bit, so a section that is open stays open.
        if (IsShown(row)) {
            continue;
        }
        row.flags |= EntryShown;
        if (id & EntrySection) {
            row.flags &= static_cast<BYTE>(~EntryExpanded);
        }
        ++tree->shownCount;
    }
    return i;
}

// --- Painting -----------------------------------------------------------------

void LoadGlyphs(SectionTree* tree) {
    for (unsigned i = 0; i < TreeGlyphCount; ++i) {
        tree->glyphs[i] =
            LoadBitmapW(appState.instance, MAKEINTRESOURCEW(TreeGlyphFirstBitmap + i));
    }
}

void DeleteGlyphs(SectionTree* tree) {
    for (HBITMAP& glyph : tree->glyphs) {
        if (glyph != nullptr) {
            DeleteObject(glyph);
            glyph = nullptr;
        }
    }
}

void DrawGlyph(const SectionTree* tree, const TreeRow& row, int y) {
    TreeGlyph which = LeafGlyph;
    if (row.id & EntrySection) {
        which = (row.flags & EntryExpanded) ? OpenGlyph : ClosedGlyph;
    }
    HBITMAP glyph = tree->glyphs[which];
    // A picture that failed to load only leaves its place empty; the title is still drawn.
    if (glyph == nullptr) {
        return;
    }
    HDC memory = CreateCompatibleDC(tree->dc);
    if (memory == nullptr) {
        return;
    }
    HGDIOBJ previous = SelectObject(memory, glyph);
    int offset = (row.height - TreeGlyphSize) / 2;
    // A row lower than the glyph gets it at the row's top rather than above it.
    if (offset < 0) {
        offset = 0;
    }
    // A one-bit picture takes the text and background colours: the page's
    // (by day black and white, which copy it as it is), whatever colour the
    // title is drawn in.
    const COLORREF text = SetTextColor(tree->dc, ReaderColours().text);
    const COLORREF back = SetBkColor(tree->dc, ReaderColours().ground);
    BitBlt(tree->dc, row.x + row.width + TreeGlyphGap, y + offset, TreeGlyphSize, TreeGlyphSize,
           memory, 0, 0, SRCCOPY);
    // Both colours go back before the title is drawn, since the caller set them for this row's
    // style.
    SetBkColor(tree->dc, back);
    SetTextColor(tree->dc, text);
    // The glyph is taken out of the memory DC before that is deleted, leaving it free to be
    // selected for the next row.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

bool Unusable(const SectionTree* tree) {
    return tree == nullptr || tree->entries == nullptr || tree->rows == nullptr;
}

} // namespace

SectionTree* CreateSectionTree(HDC dc, const RECT* area, const FontSpec* font, int capacity) {
    if (dc == nullptr) {
        return nullptr;
    }
    auto* tree = static_cast<SectionTree*>(AllocOrQuit(sizeof(SectionTree)));
    if (tree == nullptr) {
        return nullptr;
    }
    *tree = {};
    // The DC is borrowed: it must outlive the tree, and DestroySectionTree does not release it.
    tree->dc = dc;
    LoadGlyphs(tree);
    if (font != nullptr) {
        tree->font = *font;
    }
    if (area != nullptr) {
        tree->left = area->left;
        tree->top = area->top;
        tree->width = area->right - area->left;
        tree->height = area->bottom - area->top;
    }
    // Without a capacity, or if this allocation fails, rows stays null and the first layout makes
    // an array of GrowthRows.
    if (capacity > 0) {
        MakeRows(tree, capacity < MaxRowCapacity ? capacity : MaxRowCapacity);
    }
    return tree;
}

HFONT SelectTreeFont(SectionTree* tree, BYTE flags, TreeColour colour) {
    if (tree == nullptr) {
        return nullptr;
    }
    const BYTE style = flags & EntryStyleMask;
    HFONT font = StyleFont(tree, style);
    // The colour is set even when the font could not be had, so a null result does not mean that
    // nothing changed in the DC.
    if (colour == TreeColour::Set) {
        // Both bits are needed: a title that is only bold or only large keeps the text colour.
        const bool blue = (style & BlueStyles) == BlueStyles;
        SetTextColor(tree->dc, blue ? ReaderColours().heading : ReaderColours().text);
    }
    if (font == nullptr) {
        return nullptr;
    }
    return static_cast<HFONT>(SelectObject(tree->dc, font));
}

// Takes ownership of list and frees the one before it. Row flags come afresh from the records, so
// sections the user opened are lost unless SaveExpansion ran before and RestoreExpansion runs
// after. topRow is left as it was, and nothing is painted.
void LayoutSectionTree(SectionTree* tree, BYTE* list) {
    if (tree == nullptr) {
        return;
    }
    AdoptEntries(tree, list);
    tree->shownCount = 0;
    tree->greatestTopRow = 0;
    // No list, an end record at once, or an empty first title all give an empty tree. The row
    // array is kept for the next layout.
    if (list == nullptr || IsEndRecord(list) || list[EntryTitleOffset] == 0) {
        ClearRows(tree);
        return;
    }
    if (tree->rows == nullptr || tree->capacity == 0) {
        LocalFree(tree->rows);
        tree->rows = nullptr;
        tree->capacity = 0;
        tree->rowCount = 0;
        if (!MakeRows(tree, GrowthRows)) {
            return;
        }
    }
    // lastFlags starts as the style selected just below, so the first entry changes font only if
    // its style differs.
    LayoutPass pass{tree, 0, 0, TreeBaseStyle, nullptr};
    pass.before = SelectTreeFont(tree, TreeBaseStyle, TreeColour::Keep);
    pass.textHeight = TextHeight(tree->dc);
    // Without the base font no entry is laid out, and the tree ends up with no rows.
    for (const BYTE* record = list; pass.before != nullptr && !IsEndRecord(record);
         record = NextEntry(record)) {
        // When memory runs out, the rows made so far still form a valid, shorter tree.
        if (!LayOutEntry(pass, record)) {
            break;
        }
    }
    tree->rows[pass.row] = {};
    tree->rowCount = static_cast<WORD>(pass.row);
    UpdateGreatestTop(tree);
    RestoreFont(tree, pass.before);
}

void ResizeSectionTree(SectionTree* tree, int width, int height) {
    if (tree == nullptr) {
        return;
    }
    tree->width = width;
    tree->height = height;
    LayoutSectionTree(tree, tree->entries);
}

void UpdateGreatestTop(SectionTree* tree) {
    if (Unusable(tree) || tree->rowCount == 0) {
        return;
    }
    if (tree->shownCount == 0) {
        tree->greatestTopRow = 0; // nothing to scroll to
        return;
    }
    long room = tree->height;
    int counted = 0;
    // Counts from the end how many shown rows fill the height. With a height of 100 and ten shown
    // rows of 30, three fit and the greatest top row is 7, which puts the last row at the bottom
    // of the view.
    for (int i = tree->rowCount - 1; i >= 0; --i) {
        const TreeRow& row = tree->rows[i];
        if (row.height > room) {
            break;
        }
        if (IsShown(row)) {
            room -= row.height;
            ++counted;
        }
    }
    tree->greatestTopRow = static_cast<WORD>(tree->shownCount - counted);
}

void PaintSectionTree(SectionTree* tree) {
    if (Unusable(tree)) {
        return;
    }
    const COLORREF colour = GetTextColor(tree->dc);
    // Titles are drawn opaque: behind them, the page's ground.
    const COLORREF ground = SetBkColor(tree->dc, ReaderColours().ground);
    const DisplayMode mode = ReaderDrawingMode();
    tree->rowsDrawn = 0;
    // Closing sections can leave topRow past the rows that remain; the view then falls back to the
    // last full page.
    if (tree->topRow > tree->shownCount) {
        tree->topRow = tree->greatestTopRow;
    }
    int i = FirstRowInView(tree);
    HFONT before = nullptr;
    // i may equal rowCount here; the zeroed end row makes the read valid.
    BYTE style = tree->rows[i].flags & EntryStyleMask;
    KeepFirst(&before, SelectTreeFont(tree, style, TreeColour::Set));
    FillViewRect(tree->dc, tree->left, tree->top, tree->width, tree->height,
                 ReaderColours().groundBrush);

    long y = tree->top;
    long room = tree->height;
    bool drewAny = false;
    WORD lastId = 0;
    for (; i < tree->rowCount; ++i) {
        const TreeRow& row = tree->rows[i];
        // A row that does not fit whole is not drawn, and nothing after it is.
        if (row.height > room) {
            break;
        }
        if (!IsShown(row)) {
            continue;
        }
        if ((row.flags & EntryStyleMask) != style) {
            style = row.flags & EntryStyleMask;
            KeepFirst(&before, SelectTreeFont(tree, style, TreeColour::Set));
        }
        // One glyph per entry, on its first row in view, so a wrapped title scrolled halfway still
        // has one. drewAny covers the first row, whose id could equal the initial lastId.
        if (!drewAny || row.id != lastId) {
            DrawGlyph(tree, row, static_cast<int>(y));
        }
        DrawRunPlain(tree->dc, tree->entries + row.textOffset, row.textLength, row.x,
                     static_cast<int>(y), row.width, row.height, mode);
        y += row.height;
        room -= row.height;
        ++tree->rowsDrawn;
        lastId = row.id;
        drewAny = true;
    }
    RestoreFont(tree, before);
    SetBkColor(tree->dc, ground);
    SetTextColor(tree->dc, colour);
}

void ScrollSectionTree(SectionTree* tree, int delta) {
    if (tree == nullptr) {
        return;
    }
    // Worked out as a signed long, since a WORD would wrap: topRow 2 with delta -5 gives -3, which
    // becomes 0.
    long next = static_cast<long>(tree->topRow) + delta;
    if (next < 0) {
        next = 0;
    } else if (next > tree->greatestTopRow) {
        next = tree->greatestTopRow;
    }
    if (next == tree->topRow) {
        return;
    }
    tree->topRow = static_cast<WORD>(next);
    PaintSectionTree(tree);
}

// Returns an article's number, the negated number of a section that was toggled, TapBelowLastRow,
// or 0 when the tap hit nothing that reacts.
int TapSectionTree(SectionTree* tree, int x, int y) {
    if (Unusable(tree) || x < tree->left || x > tree->left + tree->width || y < tree->top ||
        y > tree->top + tree->height) {
        return 0;
    }
    int i = FirstRowInView(tree);
    long room = tree->height;
    long bottom = tree->top;
    for (;; ++i) {
        if (i >= tree->rowCount || tree->rows[i].height > room) {
            return TapBelowLastRow;
        }
        const TreeRow& row = tree->rows[i];
        if (!IsShown(row)) {
            continue;
        }
        room -= row.height;
        bottom += row.height;
        // bottom is the lower edge of row i, and a tap on the edge belongs to the upper row. With
        // top 0 and rows of 20, y = 20 hits the first row and y = 30 the second.
        if (bottom >= y) {
            break;
        }
    }
    const TreeRow& row = tree->rows[i];
    // The zone runs from the text's left end across the glyph at its right.
    const int zoneEnd = row.x + row.width + TreeGlyphZone;
    if (x >= row.x && x <= zoneEnd) {
        if (row.id & EntryArticle) {
            return row.id & EntryNumberMask;
        }
        return ToggleSection(tree, i);
    }
    // A section also reacts to the right of its glyph, in the indent; an article does not. Left of
    // the text neither does.
    if (x > zoneEnd && (row.id & EntrySection)) {
        return ToggleSection(tree, i);
    }
    return 0;
}

// Closing hides every row deeper than the entry, up to the next row at its
// indent or shallower; opening shows the rows one level down and keeps
// their own subtrees as they were. The entry's own rows (a title that
// wraps) change only their expanded bit; an entry without deeper rows hides
// and shows nothing.
int ToggleSection(SectionTree* tree, int row) {
    if (Unusable(tree) || row < 0 || row >= tree->rowCount) {
        return 0;
    }
    const TreeRow tapped = tree->rows[row];
    int first = row;
    // Any row of a wrapped title may be tapped, so its first and last rows are found before the
    // flags change.
    while (first > 0 && SameEntry(tree, tree->rows[first - 1], tapped)) {
        --first;
    }
    int last = row;
    while (last + 1 < tree->rowCount && SameEntry(tree, tree->rows[last + 1], tapped)) {
        ++last;
    }
    const bool wasExpanded = (tapped.flags & EntryExpanded) != 0;
    for (int i = first; i <= last; ++i) {
        if (wasExpanded) {
            tree->rows[i].flags &= static_cast<BYTE>(~EntryExpanded);
        } else {
            tree->rows[i].flags |= EntryExpanded;
        }
    }

    const WORD shownBefore = tree->shownCount;
    const int indent = RowIndent(tree, tapped);
    const int after = last + 1;
    if (after < tree->rowCount && RowIndent(tree, tree->rows[after]) > indent) {
        const int childIndent = RowIndent(tree, tree->rows[after]);
        // With the tapped entry at indent 0 and rows at 20, 40, 20, 0 after it, opening shows the
        // two at 20, closing hides all three deeper rows, and the row at 0 ends the walk.
        for (int i = after; i < tree->rowCount && RowIndent(tree, tree->rows[i]) > indent; ++i) {
            TreeRow& child = tree->rows[i];
            if (wasExpanded && IsShown(child)) {
                child.flags &= static_cast<BYTE>(~EntryShown);
                --tree->shownCount;
            } else if (!wasExpanded && !IsShown(child) && RowIndent(tree, child) == childIndent) {
                child.flags |= EntryShown;
                ++tree->shownCount;
            }
        }
    }
    if (tree->shownCount != shownBefore) {
        UpdateGreatestTop(tree);
    }
    PaintSectionTree(tree);
    // Negative, so that TapSectionTree's caller can tell a section from an article.
    return -(tapped.id & EntryNumberMask);
}

// Changes flags and the scroll range only; it neither scrolls to the article nor paints.
void RevealArticle(SectionTree* tree, WORD article) {
    if (Unusable(tree) || article == 0) {
        return;
    }
    int found = 0;
    // Section and article numbers may coincide, so section rows are passed over.
    while (found < tree->rowCount && ((tree->rows[found].id & EntryNumberMask) != article ||
                                      (tree->rows[found].id & EntrySection))) {
        ++found;
    }
    if (found == tree->rowCount || IsShown(tree->rows[found])) {
        return;
    }
    const WORD shownBefore = tree->shownCount;
    const int next = ShowEntryRows(tree, found, +1);
    // The entry right after the article is shown as well, whatever its level.
    if (next < tree->rowCount) {
        ShowEntryRows(tree, next, +1);
    }
    int reference = RowIndent(tree, tree->rows[found]);
    for (int i = found - 1; i >= 0; --i) {
        const int indent = RowIndent(tree, tree->rows[i]);
        // Each row shallower than all those passed so far belongs to an enclosing entry. Going up
        // from an article at 40 past rows at 40, 20, 20 and 0, one entry at 20 and the one at 0
        // are shown, while the neighbour at 40 stays hidden. The backward step takes in the upper
        // rows of a wrapped title.
        if (indent < reference) {
            reference = indent;
            ShowEntryRows(tree, i, -1);
        }
    }
    // The scroll range follows the rows that became shown.
    if (tree->shownCount != shownBefore) {
        UpdateGreatestTop(tree);
    }
}

// Records each run of shown rows with one id as a pair: the id and its expanded bit. The caller
// owns the block. Null means there was nothing to save or no memory, and RestoreExpansion accepts
// it.
WORD* SaveExpansion(const SectionTree* tree) {
    if (Unusable(tree)) {
        return nullptr;
    }
    int count = 0;
    bool recorded = false;
    WORD lastId = 0;
    for (int i = 0; i < tree->rowCount; ++i) {
        const TreeRow& row = tree->rows[i];
        if (IsShown(row) && (!recorded || row.id != lastId)) {
            ++count;
            lastId = row.id;
            recorded = true;
        }
    }
    if (count == 0) {
        return nullptr;
    }
    // Two words per pair and one pair more for the end mark: three entries take (3 + 1) * 2 = 8
    // words.
    auto* saved =
        static_cast<WORD*>(AllocOrQuit((static_cast<SIZE_T>(count) + 1) * 2 * sizeof(WORD)));
    if (saved == nullptr) {
        return nullptr;
    }
    WORD* pair = saved;
    // The second pass must apply the same test as the first, or the pairs would not match the
    // space counted. Clearing this makes the lastId left from the first pass harmless.
    recorded = false;
    for (int i = 0; i < tree->rowCount; ++i) {
        const TreeRow& row = tree->rows[i];
        if (IsShown(row) && (!recorded || row.id != lastId)) {
            pair[0] = row.id;
            pair[1] = row.flags & EntryExpanded;
            pair += 2;
            lastId = row.id;
            recorded = true;
        }
    }
    pair[0] = 0;
    // The end is marked in the second word, so an id of 0 does not end the list.
    pair[1] = SavedExpansionEnd;
    return saved;
}

// Only adds flags: it shows rows and marks them expanded but never hides or closes any, so it
// belongs right after a fresh layout.
void RestoreExpansion(SectionTree* tree, const WORD* saved) {
    if (Unusable(tree) || saved == nullptr) {
        return;
    }
    int from = 0;
    for (const WORD* pair = saved; pair[1] != SavedExpansionEnd; pair += 2) {
        int i = from;
        // The search only moves forward, relying on the saved pairs being in row order. An id not
        // found ahead ends the restoring, and later pairs are not applied.
        while (i < tree->rowCount && tree->rows[i].id != pair[0]) {
            ++i;
        }
        if (i == tree->rowCount) {
            break;
        }
        for (; i < tree->rowCount && tree->rows[i].id == pair[0]; ++i) {
            TreeRow& row = tree->rows[i];
            // Counted before the flag is set, so rows the layout already shows are not counted
            // twice.
            if (!IsShown(row)) {
                ++tree->shownCount;
            }
            row.flags |= static_cast<BYTE>(EntryShown | (pair[1] & EntryExpanded));
        }
        // Resumes at the last row matched; at least one did, so i - 1 is a valid index.
        from = i - 1;
    }
    UpdateGreatestTop(tree);
}

void DestroySectionTree(SectionTree* tree) {
    if (tree == nullptr) {
        return;
    }
    // Each block goes back to where it came from: the entry list to the process heap, the rows and
    // the tree to LocalFree.
    HeapFree(GetProcessHeap(), 0, tree->entries);
    LocalFree(tree->rows);
    ReleaseTreeFonts(tree);
    DeleteGlyphs(tree);
    LocalFree(tree);
}
