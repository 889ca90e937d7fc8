// The reading view and the layout of an article into lines.
//
// The view record, its line table and the reading-order copies of
// right-to-left records come from AllocOrQuit and are released with
// LocalFree; the article text is a plain-heap block the view adopts.

#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/internal.h"
#include "text/text.h"

#include <cstring>

namespace {

constexpr int LinesPerGrowth = 128;
constexpr int MaxLineCapacity = 0xFFFE;
// Room wider than any line: the measure of codes that must go on a line.
constexpr int UnlimitedRoom = 0x7FFF;

LineEntry* AllocLines(int entries) {
    return static_cast<LineEntry*>(AllocOrQuit(sizeof(LineEntry) * static_cast<SIZE_T>(entries)));
}

// Measures count codes of body, by the width table for right-to-left text
// and by the platform otherwise.
void MeasureBody(TextView* view, bool rtl, const BYTE* body, int* width, int* count) {
    if (rtl) {
        MeasureByWidths(view->widths, body, width, count);
    } else {
        MeasureRun(view->dc, body, width, count, ViewDisplayMode(view));
    }
}

// Where not even one code fits the room (a view narrower than a glyph, or an
// indent and hanging area that leave no room), the line still takes the
// body's first code with the zero-width codes that follow it (its points),
// so that every line advances the text and the layout ends. Such a line is
// wider than its room and is clipped when drawn.
void TakeAtLeastOneCode(TextView* view, bool rtl, const BYTE* body, int available, int* width,
                        int* count) {
    if (*count > 0 || available == 0 || body[0] == 0) {
        return;
    }
    int taken = 1;
    while (taken < available && body[taken] != 0 && !HasGlyphWidth(body[taken])) {
        ++taken;
    }
    *width = UnlimitedRoom;
    *count = taken;
    MeasureBody(view, rtl, body, width, count);
}

// The width the table gives count codes (codes without a width of their own
// take none).
int WidthByTable(const WORD* widths, const BYTE* codes, int count) {
    int width = 0;
    for (int i = 0; i < count; ++i) {
        if (HasGlyphWidth(codes[i])) {
            width += widths[codes[i] - FirstWidthCode];
        }
    }
    return width;
}

// Steps the body of a line through: the codes that fit the room (*width
// enters as the room, *count as the codes left), taken back to the last
// space or hyphen when the line would end inside a word. The first line of
// a paragraph with a hanging word may hold the word alone; any other line
// takes at least one code.
void FitBody(TextView* view, bool rtl, const BYTE* body, bool hanging, int* width, int* count) {
    const int room = *width;
    const int available = *count;
    MeasureBody(view, rtl, body, width, count);
    if (body[*count] != 0 && body[*count] != SpaceCode) {
        const int fitted = *count;
        int breakAt = fitted - 1;
        while (breakAt >= 1 && body[breakAt] != SpaceCode && body[breakAt] != HyphenCode) {
            --breakAt;
        }
        measuredCodes += static_cast<unsigned>(fitted - breakAt);
        if (breakAt >= 1) {
            *count = body[breakAt] == HyphenCode ? breakAt + 1 : breakAt;
            if (rtl) {
                // The table's widths add up code by code: what is taken back
                // comes off the width measured.
                *width -= WidthByTable(view->widths, body + *count, fitted - *count);
            } else {
                *width = room;
                MeasureBody(view, rtl, body, width, count);
            }
        }
    }
    if (!hanging) {
        TakeAtLeastOneCode(view, rtl, body, available, width, count);
    }
}

// The left edge of a line's body by its alignment; lead = indent + hang.
int AlignedX(const TextView* view, BYTE style, int indent, int lead, int width) {
    if ((style & AlignMask) == AlignRight) {
        return view->left + view->width - lead - width;
    }
    if ((style & AlignMask) == AlignCenter) {
        return view->left + indent + (view->width - lead - width) / 2;
    }
    return view->left + lead;
}

// A line wider than its room (see TakeAtLeastOneCode) stays inside the
// view, against the edge it would cross, and is clipped there when drawn;
// one wider than the view starts at its left edge.
int KeepInView(const TextView* view, int x, int width) {
    const int right = view->left + view->width;
    if (x + width > right) {
        x = right - width;
    }
    return x < view->left ? view->left : x;
}

struct LayoutState {
    TextView* view;
    const BYTE* article;
    int line;         // index of the next line entry
    int indent;       // indent of the current line, in pixels
    int lineHeight;   // tmHeight of the current font
    int maxCharWidth; // tmMaxCharWidth of the current font
    int fontStyle;    // the style whose font is selected
    HFONT displaced;  // the font the layout found selected
};

void ReadFontMetrics(LayoutState* layout) {
    TEXTMETRICW metrics = {};
    GetTextMetricsW(layout->view->dc, &metrics);
    layout->lineHeight = metrics.tmHeight;
    layout->maxCharWidth = metrics.tmMaxCharWidth;
}

WORD OffsetIn(const LayoutState* layout, const BYTE* at) {
    return static_cast<WORD>(at - layout->article);
}

// Returns 0, or the layout's 65534: the table could not grow, or an
// allocation failure has ended the program while the layout ran.
int MakeRoomForLine(LayoutState* layout) {
    if (ViewDoomed(layout->view)) {
        return LayoutNoMemory;
    }
    if (layout->line < layout->view->lineCapacity) {
        return 0;
    }
    return GrowLineTable(layout->view, layout->line) == 0 ? 0 : LayoutNoMemory;
}

// A rule of length 0 takes no line.
int LayoutRule(LayoutState* layout, const ArticleRecord& rule) {
    if (rule.indentByte == 0) {
        return 0;
    }
    if (int failed = MakeRoomForLine(layout)) {
        return failed;
    }
    TextView* view = layout->view;
    int length = RuleLength(rule, view->width);
    if (length > view->width) {
        length = view->width;
    }
    int x = view->left;
    if ((rule.style & AlignMask) == AlignRight) {
        x = view->left + view->width - length;
    } else if ((rule.style & AlignMask) == AlignCenter) {
        x = view->left + (view->width - length) / 2;
    }
    LineEntry* entry = &view->lines[layout->line];
    entry->offset = OffsetIn(layout, rule.text);
    entry->count = 0;
    entry->x = static_cast<WORD>(x);
    entry->hangWidth = 0;
    entry->width = static_cast<WORD>(length);
    entry->height = static_cast<WORD>(layout->lineHeight);
    entry->style = rule.style;
    layout->line += 1;
    if (rule.style & StyleBlankAfter) {
        view->totalRows += 1;
    }
    return 0;
}

// Where a line starts in the reading-order codes of its record: its first
// code, and the first code of its body (past the hanging word and the
// spaces after it on the first line of a hanging paragraph).
struct LineStart {
    int first;
    int body;
};

int SkipSpaces(const BYTE* reading, int at) {
    while (reading[at] == SpaceCode) {
        ++at;
    }
    return at;
}

LineStart StartLine(const BYTE* reading, int first, bool hanging) {
    LineStart start = {first, first};
    if (hanging) {
        while (reading[start.body] != 0 && reading[start.body] != SpaceCode) {
            ++start.body;
        }
        start.body = SkipSpaces(reading, start.body);
    }
    return start;
}

// Lays out the lines of one text record. reading holds its codes in reading
// order: the record's text itself, or its reversed copy for right-to-left
// text. hang is the width of the hanging area, 0 without a hanging word.
int LayoutTextLines(LayoutState* layout, const ArticleRecord& record, const BYTE* reading,
                    int hang) {
    TextView* view = layout->view;
    const bool rtl = (record.style & StyleRtl) != 0;
    int position = 0;
    for (;;) {
        position = SkipSpaces(reading, position);
        if (reading[position] == 0) {
            return 0;
        }
        if (int failed = MakeRoomForLine(layout)) {
            return failed;
        }
        const LineStart start = StartLine(reading, position, hang != 0);
        int count = record.length - start.body;
        // A room below 0 (indent and hanging area wider than the view) is no
        // room at all; see TakeAtLeastOneCode.
        int width = view->width - layout->indent - hang;
        if (width < 0) {
            width = 0;
        }
        FitBody(view, rtl, reading + start.body, hang != 0, &width, &count);
        // A right-to-left line's offset is where its body lies in the stored
        // text; a left-to-right one starts at its first code.
        const BYTE* first =
            rtl ? record.text + record.length - start.body - count : record.text + start.first;
        const int lead = layout->indent + hang;
        const int x =
            KeepInView(view, AlignedX(view, record.style, layout->indent, lead, width), width);
        LineEntry* entry = &view->lines[layout->line];
        entry->offset = OffsetIn(layout, first);
        entry->count = static_cast<WORD>(count);
        entry->x = static_cast<WORD>(x);
        entry->hangWidth = static_cast<WORD>(hang);
        entry->width = static_cast<WORD>(width);
        entry->height = static_cast<WORD>(layout->lineHeight);
        layout->indent = lead;
        hang = 0;
        position = start.body + count;
        // The paragraph's blank row follows the line that takes its last
        // code (spaces left after a line are not laid out).
        entry->style = record.style;
        if (reading[position] != 0) {
            entry->style = static_cast<BYTE>(record.style & ~StyleBlankAfter);
        } else if (record.style & StyleBlankAfter) {
            view->totalRows += 1;
        }
        layout->line += 1;
    }
}

// The hanging area of a paragraph of hanging class hangClass (1 to 3):
// (class + 1) half widest glyphs of the paragraph's font.
int HangWidth(const LayoutState* layout, int hangClass) {
    return (hangClass + 1) * layout->maxCharWidth / 2;
}

int LayoutTextRecord(LayoutState* layout, const ArticleRecord& record, int hangClass) {
    TextView* view = layout->view;
    if (((record.style ^ layout->fontStyle) & FontKeyMask) != 0) {
        SelectStyleFont(view, record.style);
        ReadFontMetrics(layout);
    }
    layout->fontStyle = record.style;
    const int hang = hangClass != 0 ? HangWidth(layout, hangClass) : 0;
    BYTE* copy = nullptr;
    const BYTE* reading = record.text;
    if (record.style & StyleRtl) {
        copy = static_cast<BYTE*>(AllocOrQuit(static_cast<SIZE_T>(record.length) + 1));
        if (copy == nullptr) {
            return LayoutNoMemory;
        }
        ReverseCodes(record.text, record.length, copy);
        reading = copy;
    }
    // A negative indent (a continuation after an indent that was dropped)
    // counts as 0, as does one that leaves the view no room.
    if (layout->indent < 0 || layout->indent >= view->width) {
        layout->indent = 0;
    }
    const int result = LayoutTextLines(layout, record, reading, hang);
    LocalFree(copy);
    return result;
}

// Ends a failed layout: the table stays terminated at the current line and
// the font the layout found is selected back.
int AbandonLayout(LayoutState* layout, int code) {
    layout->view->lines[layout->line] = {};
    SelectObject(layout->view->dc, layout->displaced);
    return code;
}

// A record with a hanging class whose text starts with a space, after the
// article's first line, continues the paragraph before it: no hanging word
// of its own, and its lines go on from the indent the paragraph reached.
bool ContinuesParagraph(const LayoutState& layout, const ArticleRecord& record) {
    return HangClass(record) != 0 && record.text[0] == SpaceCode && layout.line != 0;
}

int OwnHangClass(const LayoutState& layout, const ArticleRecord& record) {
    return ContinuesParagraph(layout, record) ? 0 : HangClass(record);
}

// The indent a record starts from: a continuation moves the indent reached
// by the difference of its own indent and the previous record's
// (previousIndent); any other record starts at its own. A rule's length
// byte stands as the indent a continuation after it goes on from.
void StartRecord(LayoutState* layout, const ArticleRecord& record, int previousIndent) {
    if (ContinuesParagraph(*layout, record)) {
        layout->indent += RecordIndent(record) - previousIndent;
    } else if (IsSeparatorRecord(record.style)) {
        layout->indent = record.indentByte;
    } else {
        layout->indent = RecordIndent(record);
    }
}

} // namespace

TextView* CreateTextView(HDC dc, const RECT* rectangle, const FontSpec* font, int capacity) {
    if (dc == nullptr) {
        return nullptr;
    }
    TextView* view = static_cast<TextView*>(AllocOrQuit(sizeof(TextView)));
    if (view == nullptr) {
        return nullptr;
    }
    std::memset(view, 0, sizeof(TextView));
    view->dc = dc;
    if (font != nullptr) {
        view->font = *font;
    }
    if (rectangle != nullptr) {
        view->left = rectangle->left;
        view->top = rectangle->top;
        view->width = rectangle->right - rectangle->left;
        view->height = rectangle->bottom - rectangle->top;
    }
    if (capacity > 0) {
        view->lines = AllocLines(capacity + 1);
        if (view->lines != nullptr) {
            view->lines[0] = {};
            view->lineCapacity = static_cast<WORD>(capacity);
        }
    }
    return view;
}

namespace {

int LayoutView(TextView* view, BYTE* text, int replace) {
    view->highlightStart = 0;
    view->highlightEnd = 0;
    view->totalRows = 0;
    view->maxTopRow = 0;
    if (text == nullptr) {
        if (replace) {
            HeapFree(GetProcessHeap(), 0, view->text);
            view->text = nullptr;
        }
        return LayoutNoText;
    }
    ArticleRecord first;
    if (!ReadRecord(text, &first) || (!IsSeparatorRecord(first.style) && first.length == 0)) {
        return LayoutMalformed;
    }
    // Laying out the text the view already holds never frees it.
    if (replace && view->text != text) {
        HeapFree(GetProcessHeap(), 0, view->text);
        view->text = nullptr;
    }
    if (view->lines == nullptr || view->lineCapacity == 0) {
        LocalFree(view->lines);
        view->lines = AllocLines(LinesPerGrowth + 1);
        if (view->lines == nullptr) {
            view->lineCapacity = 0;
            return LayoutNoMemory;
        }
        view->lineCapacity = LinesPerGrowth;
    }
    LayoutState layout = {};
    layout.view = view;
    layout.article = text;
    layout.displaced = SelectStyleFont(view, DefaultStyle);
    ReadFontMetrics(&layout);
    layout.fontStyle = DefaultStyle;
    int previousIndent = 0;
    ArticleRecord record;
    for (const BYTE* at = text; ReadRecord(at, &record); at = NextRecord(record)) {
        StartRecord(&layout, record, previousIndent);
        previousIndent = RecordIndent(record);
        const int failed = IsSeparatorRecord(record.style)
                               ? LayoutRule(&layout, record)
                               : LayoutTextRecord(&layout, record, OwnHangClass(layout, record));
        if (failed != 0) {
            return AbandonLayout(&layout, failed);
        }
    }
    const int lines = layout.line;
    view->lines[lines] = {};
    view->lineCount = static_cast<WORD>(lines);
    view->totalRows = static_cast<WORD>(view->totalRows + lines);
    // No blank row after the article's last line.
    if (lines != 0 && (view->lines[lines - 1].style & StyleBlankAfter)) {
        view->lines[lines - 1].style &= static_cast<BYTE>(~StyleBlankAfter);
        view->totalRows -= 1;
    }
    view->text = text;
    ComputeMaxTopRow(view);
    SelectObject(view->dc, layout.displaced);
    return LayoutDone;
}

} // namespace

int LayoutArticle(TextView* view, BYTE* text, int replace) {
    if (view == nullptr) {
        return -1;
    }
    EnterView(view, true);
    const int result = LayoutView(view, text, replace);
    LeaveView(view, true);
    return result;
}

// The table grows by half of itself (at least LinesPerGrowth lines), so that
// the copies of a long layout add up to a few times its lines; a line count
// and the end entry's index stay 16-bit.
int GrowLineTable(TextView* view, int index) {
    const int capacity = view->lineCapacity;
    int wanted = capacity + (capacity / 2 > LinesPerGrowth ? capacity / 2 : LinesPerGrowth);
    if (wanted > MaxLineCapacity) {
        wanted = MaxLineCapacity;
    }
    LineEntry* grown = wanted > capacity ? AllocLines(wanted + 1) : nullptr;
    if (grown == nullptr) {
        view->lines[index] = {};
        return -2;
    }
    std::memcpy(grown, view->lines, sizeof(LineEntry) * static_cast<SIZE_T>(capacity));
    LocalFree(view->lines);
    view->lines = grown;
    view->lineCapacity = static_cast<WORD>(wanted);
    return 0;
}

int ComputeMaxTopRow(TextView* view) {
    if (view->lines == nullptr || view->lineCount == 0 || view->totalRows == 0) {
        return -1;
    }
    int budget = static_cast<SHORT>(view->height);
    int rows = 0;
    for (int index = view->lineCount - 1; index >= 0; --index) {
        const LineEntry& line = view->lines[index];
        if (line.height > budget) {
            break;
        }
        budget -= line.height;
        rows += 1;
        if (line.style & StyleBlankAfter) {
            budget -= line.height;
            rows += 1;
        }
    }
    if (budget < 0) {
        rows -= 1;
    }
    view->maxTopRow = static_cast<WORD>(view->totalRows - rows);
    return view->maxTopRow;
}

int ResizeTextView(TextView* view, int width, int height) {
    if (view == nullptr) {
        return -1;
    }
    if (width <= 0 || height <= 0) {
        return -5;
    }
    view->width = width;
    view->height = height;
    return LayoutArticle(view, view->text, KeepText);
}

int ApplyViewFont(TextView* view, const FontSpec* font) {
    if (view == nullptr) {
        return -1;
    }
    if (font == nullptr) {
        ReleaseViewFonts(view);
        return 0;
    }
    view->font = *font;
    for (FontEntry* entry = view->fonts; entry != nullptr; entry = entry->next) {
        if (entry->font != nullptr) {
            DeleteObject(entry->font);
        }
        CreateStyleFont(view, entry, entry->key);
    }
    EnterView(view, false);
    int result = 1;
    if (LayoutArticle(view, view->text, KeepText) == LayoutDone) {
        result = PaintTextView(view, EraseFirst);
    }
    LeaveView(view, false);
    return result;
}
