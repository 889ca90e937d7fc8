// The pointer over the text: the character under a point, whole characters
// between two places, the word around one, and the selection drawn over
// the lines. Places are reading offsets (text.h); lines and runs hold
// stored offsets, display order in a right-to-left record, so each step
// goes through the record that holds the place.
#include "text/internal.h"
#include "text/text.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The record whose text (with its end) holds an offset of the article, and
// where that text starts.
struct PlaceRecord {
    ArticleRecord record;
    int start; // offset of its text
    bool found;
};

PlaceRecord RecordOf(const BYTE* article, int offset) {
    ArticleRecord record;
    for (const BYTE* at = article; ReadRecord(at, &record); at = NextRecord(record)) {
        const int start = static_cast<int>(record.text - article);
        if (offset < start) {
            break;
        }
        if (offset <= start + record.length) {
            return {record, start, true};
        }
    }
    return {{}, 0, false};
}

bool IsRightToLeft(const ArticleRecord& record) {
    return (record.style & StyleRtl) != 0;
}

// The reading index of a stored index of the record, and back (the same
// mapping both ways); the paragraph's end stays the end.
int Flipped(const ArticleRecord& record, int index) {
    if (index >= record.length || !IsRightToLeft(record)) {
        return index;
    }
    return record.length - 1 - index;
}

// The code read k-th in the record.
BYTE CodeRead(const ArticleRecord& record, int k) {
    return record.text[Flipped(record, k)];
}

// Codes of a word: letters (with their dagesh, dots and points), digits,
// and the Latin-1 letters that pass through the conversion.
bool IsWordCode(BYTE c) {
    constexpr BYTE FirstPairCode = 16; // final kaf with a point, a shin form
    constexpr BYTE FirstFormCode = 65; // the letters with dagesh or a dot
    constexpr BYTE LastFormCode = 90;  // shin and sin with holam
    constexpr BYTE FirstLatinCode = 0xC0;
    return (c >= FirstPairCode && c <= LastPointCode) || (c >= '0' && c <= '9') ||
           (c >= FirstFormCode && c <= LastFormCode) ||
           (c >= FirstLetterCode && c <= LastLetterCode) || c >= FirstLatinCode;
}

int Width(const TextView* view, BYTE c) {
    return (HasGlyphWidth(c) && view->widths != nullptr) ? view->widths[c - FirstWidthCode] : 0;
}

// The line a point is over, among those shown, and where that line is
// drawn: above the first, the first; below the last, the last.
struct LineAt {
    const LineEntry* line;
    int y;
};

LineAt FindLineAt(TextView* view, int y) {
    const VisibleStart start = FindFirstVisibleLine(view);
    LineAt found = {nullptr, start.y};
    int top = start.y;
    int room = start.room;
    for (const LineEntry* line = start.line; line->style != 0 && room >= line->height; ++line) {
        found = {line, top};
        const int rows = RowsOf(*line) * line->height;
        if (y < top + rows) {
            break;
        }
        top += rows;
        room -= rows;
    }
    return found;
}

// The stored offset of the code drawn nearest to x on a text line (codes
// without width, points, go with their letters).
int NearestCode(TextView* view, const LineEntry& line, int x) {
    ShownRun runs[MaxShownRuns];
    const int count = ShownRuns(view, line, runs);
    const BYTE* nearest = runs[0].codes;
    int best = -1;
    for (int r = 0; r < count; ++r) {
        int left = runs[r].x;
        for (int k = 0; k < runs[r].count; ++k) {
            const int width = Width(view, runs[r].codes[k]);
            if (width == 0) {
                continue;
            }
            const int right = left + width;
            const int distance = x < left ? left - x : (x >= right ? x - right + 1 : 0);
            if (best < 0 || distance < best) {
                best = distance;
                nearest = runs[r].codes + k;
            }
            left = right;
        }
    }
    return static_cast<int>(nearest - view->text);
}

// The stored stretch [first, end) of the record that a range of places
// covers (its paragraph's end aside).
struct StoredStretch {
    int first;
    int end;
};

StoredStretch StoredPart(const PlaceRecord& holder, ReadingRange range) {
    const ArticleRecord& record = holder.record;
    const int from = std::max(0, range.start - holder.start);
    const int to = std::min(record.length, range.end - holder.start);
    if (from >= to) {
        return {0, 0};
    }
    if (!IsRightToLeft(record)) {
        return {holder.start + from, holder.start + to};
    }
    return {holder.start + record.length - to, holder.start + record.length - from};
}

// The view's brushes in its selection colours, made when the colours are
// not the ones they were made for.
void MakeSelectionBrushes(TextView* view) {
    const ReadingColours& colours = ViewColours(view);
    if (view->selectionBrushes.colours == &colours) {
        return;
    }
    ReleaseSelectionBrushes(view);
    view->selectionBrushes.colours = &colours;
    view->selectionBrushes.ground = CreateSolidBrush(colours.selectionGround);
    view->selectionBrushes.text = CreateSolidBrush(colours.selectionText);
}

void DrawSelectedRule(TextView* view, const LineEntry& line, int y) {
    const RECT back = {line.x, y, line.x + line.width, y + line.height};
    FillRect(view->dc, &back, view->selectionBrushes.ground);
    const int middle = y + line.height / 2;
    const RECT rule = {line.x, middle, line.x + line.width, middle + 1};
    FillRect(view->dc, &rule, view->selectionBrushes.text);
}

// The part of a run inside the stored stretch, on the highlight.
void DrawSelectedPart(TextView* view, const ShownRun& run, StoredStretch part, int y, int height) {
    const int runStart = static_cast<int>(run.codes - view->text);
    const int first = std::max(part.first, runStart);
    const int end = std::min(part.end, runStart + run.count);
    if (first >= end) {
        return;
    }
    const int x = run.x + RunWidth(view, run.codes, first - runStart);
    const int width = RunWidth(view, view->text + first, end - first);
    const RECT back = {x, y, x + width, y + height};
    FillRect(view->dc, &back, view->selectionBrushes.ground);
    DrawRun(view, view->text + first, end - first, x, y, width, height);
}

void DrawSelectedLine(TextView* view, const LineEntry& line, int y) {
    const PlaceRecord holder = RecordOf(view->text, line.offset);
    if (!holder.found) {
        return;
    }
    const StoredStretch part = StoredPart(holder, view->selection);
    if (part.first >= part.end) {
        return;
    }
    ShownRun runs[MaxShownRuns];
    const int count = ShownRuns(view, line, runs);
    for (int r = 0; r < count; ++r) {
        DrawSelectedPart(view, runs[r], part, y, line.height);
    }
}

bool RuleSelected(const TextView* view, const LineEntry& line) {
    return view->selection.start <= line.offset && line.offset < view->selection.end;
}

int SelectionView(TextView* view) {
    const VisibleStart start = FindFirstVisibleLine(view);
    WORD curStyle = StartStyle(*start.line);
    HFONT displaced = SelectStyleFont(view, curStyle);
    MakeSelectionBrushes(view);
    const ReadingColours& colours = ViewColours(view);
    const COLORREF oldText = SetTextColor(view->dc, colours.selectionText);
    const COLORREF oldBack = SetBkColor(view->dc, colours.selectionGround);
    int y = start.y;
    int room = start.room;
    for (const LineEntry* line = start.line;
         line->style != 0 && room >= line->height && !ViewDoomed(view); ++line) {
        if (IsSeparatorRecord(line->style)) {
            if (RuleSelected(view, *line)) {
                DrawSelectedRule(view, *line, y);
            }
        } else {
            if (((line->style ^ curStyle) & FontKeyMask) != 0) {
                SelectStyleFont(view, line->style);
            }
            curStyle = line->style;
            DrawSelectedLine(view, *line, y);
        }
        y += line->height * RowsOf(*line);
        room -= line->height * RowsOf(*line);
    }
    SetBkColor(view->dc, oldBack);
    SetTextColor(view->dc, oldText);
    SelectObject(view->dc, displaced);
    return 0;
}

int PlaceOnLine(TextView* view, const LineEntry& line, int x) {
    if (IsSeparatorRecord(line.style)) {
        return line.offset;
    }
    HFONT displaced = SelectStyleFont(view, line.style);
    const int stored = NearestCode(view, line, x);
    SelectObject(view->dc, displaced);
    const PlaceRecord holder = RecordOf(view->text, stored);
    if (!holder.found) {
        return -1;
    }
    return holder.start + Flipped(holder.record, stored - holder.start);
}

} // namespace

int ReadingPlaceAt(TextView* view, int x, int y) {
    if (CannotPaint(view)) {
        return -1;
    }
    EnterView(view, false);
    const LineAt at = FindLineAt(view, y);
    const int place = at.line != nullptr ? PlaceOnLine(view, *at.line, x) : -1;
    LeaveView(view, false);
    return ViewDoomed(view) ? -1 : place;
}

ReadingRange CharactersBetween(const BYTE* article, int from, int to) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    const PlaceRecord first = RecordOf(article, low);
    const PlaceRecord last = RecordOf(article, high);
    if (!first.found || !last.found) {
        return {};
    }
    int start = low - first.start;
    while (start > 0 && start < first.record.length && IsPointCode(CodeRead(first.record, start))) {
        --start; // a point goes with its letter, read before it
    }
    int end = high - last.start + 1;
    while (end < last.record.length && IsPointCode(CodeRead(last.record, end))) {
        ++end;
    }
    return {static_cast<WORD>(first.start + start), static_cast<WORD>(last.start + end)};
}

ReadingRange WordAround(const BYTE* article, int place) {
    const PlaceRecord holder = RecordOf(article, place);
    if (!holder.found) {
        return {};
    }
    const ArticleRecord& record = holder.record;
    const int k = place - holder.start;
    if (k >= record.length || !IsWordCode(CodeRead(record, k))) {
        return CharactersBetween(article, place, place);
    }
    int start = k;
    while (start > 0 && IsWordCode(CodeRead(record, start - 1))) {
        --start;
    }
    int end = k + 1;
    while (end < record.length && IsWordCode(CodeRead(record, end))) {
        ++end;
    }
    return {static_cast<WORD>(holder.start + start), static_cast<WORD>(holder.start + end)};
}

void ReleaseSelectionBrushes(TextView* view) {
    for (HBRUSH* brush : {&view->selectionBrushes.ground, &view->selectionBrushes.text}) {
        if (*brush != nullptr) {
            DeleteObject(*brush);
            *brush = nullptr;
        }
    }
    view->selectionBrushes.colours = nullptr;
}

int PaintSelection(TextView* view) {
    if (CannotPaint(view)) {
        return -1;
    }
    EnterView(view, false);
    const int result = SelectionView(view);
    LeaveView(view, false);
    return result;
}
