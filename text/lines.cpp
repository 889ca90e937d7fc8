// The lines a paint shows: where the first one is, what each shows and
// where, for the drawing and for the pointer over it.
#include "text/internal.h"
#include "text/text.h"

namespace {

constexpr int WideRoom = 0x7FFF;

} // namespace

int RowsOf(const LineEntry& line) {
    return (line.style & StyleBlankAfter) ? 2 : 1;
}

VisibleStart FindFirstVisibleLine(TextView* view) {
    if (view->topRow > view->totalRows) {
        view->topRow = view->maxTopRow;
    }
    const LineEntry* line = view->lines;
    const LineEntry* previous = nullptr;
    int rowsBefore = 0;
    while (line->style != 0 && rowsBefore < view->topRow) {
        rowsBefore += RowsOf(*line);
        previous = line;
        ++line;
    }
    VisibleStart start = {line, view->top, view->height};
    if (rowsBefore > view->topRow && previous != nullptr) {
        // The top row is the blank row after the previous line.
        start.y += previous->height;
        start.room -= previous->height;
    }
    return start;
}

// The style whose font starts a paint: a rule or the terminator has none.
WORD StartStyle(const LineEntry& line) {
    return (line.style == 0 || IsSeparatorRecord(line.style)) ? DefaultStyle : line.style;
}

// The hanging word of a right-to-left line: after the body in stored order,
// past the codes up to a space and the spaces, to the end of the text.
const BYTE* RtlHangingWord(const BYTE* text, const LineEntry& line) {
    const BYTE* p = text + line.offset + line.count;
    while (*p != 0 && *p != SpaceCode) {
        ++p;
    }
    while (*p == SpaceCode) {
        ++p;
    }
    return p;
}

int WordLength(const BYTE* p) {
    int n = 0;
    while (p[n] != 0 && p[n] != SpaceCode) {
        ++n;
    }
    return n;
}

// The body of a left-to-right first line: past the hanging word and its spaces.
const BYTE* PastHangingWord(const BYTE* p) {
    p += WordLength(p);
    while (*p == SpaceCode) {
        ++p;
    }
    return p;
}

// Missing parts, or a paint re-entered during a layout of the same view.
bool CannotPaint(const TextView* view) {
    return view == nullptr || view->text == nullptr || view->lines == nullptr ||
           ViewLayingOut(view);
}

int RunWidth(const TextView* view, const BYTE* codes, int count) {
    int width = WideRoom;
    int taken = count;
    MeasureByWidths(view->widths, codes, &width, &taken);
    return width;
}

int ShownRuns(TextView* view, const LineEntry& line, ShownRun* runs) {
    const BYTE* text = view->text;
    if (line.hangWidth != 0 && (line.style & StyleRtl)) {
        const BYTE* word = RtlHangingWord(text, line);
        int width = line.hangWidth;
        int count = WideRoom;
        MeasureByWidths(view->widths, word, &width, &count);
        runs[0] = {text + line.offset, line.count, line.x};
        runs[1] = {word, count, line.x + line.width + line.hangWidth - width};
        return 2;
    }
    if (line.hangWidth != 0) {
        const BYTE* word = text + line.offset;
        int width = line.hangWidth;
        int count = WordLength(word);
        MeasureRun(view->dc, word, &width, &count, ViewDisplayMode(view));
        runs[0] = {word, count, line.x - line.hangWidth};
        runs[1] = {PastHangingWord(word), line.count, line.x};
        return 2;
    }
    runs[0] = {text + line.offset, line.count, line.x};
    return 1;
}
