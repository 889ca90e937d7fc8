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

LineEntry* AllocLines(int entries) {
    return static_cast<LineEntry*>(AllocOrQuit(sizeof(LineEntry) * static_cast<SIZE_T>(entries)));
}

int LineHeight(HDC dc, TEXTMETRICW* metrics) {
    *metrics = {};
    GetTextMetricsW(dc, metrics);
    return metrics->tmHeight;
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
    int n = 1;
    while (n < available && body[n] != 0 && !HasGlyphWidth(body[n])) {
        ++n;
    }
    *width = 0x7FFF;
    *count = n;
    MeasureBody(view, rtl, body, width, count);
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
        int k = *count - 1;
        while (k >= 1 && body[k] != SpaceCode && body[k] != HyphenCode) {
            --k;
        }
        if (k >= 1) {
            *count = body[k] == HyphenCode ? k + 1 : k;
            *width = room;
            MeasureBody(view, rtl, body, width, count);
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
    const BYTE* t;
    int i;          // line index
    int indent;     // indent of the current line, in pixels
    int lineHeight; // tmHeight of the current font
    int curStyle;
    HFONT displaced; // the font the layout found selected
};

// Returns 0, or the layout's 65534: the table could not grow, or an
// allocation failure has ended the program while the layout ran.
int MakeRoomForLine(LayoutState* s) {
    if (ViewDoomed(s->view)) {
        return LayoutNoMemory;
    }
    if (s->i < s->view->lineCapacity) {
        return 0;
    }
    return GrowLineTable(s->view, s->i) == 0 ? 0 : LayoutNoMemory;
}

int LayoutRule(LayoutState* s, BYTE style, BYTE a, const BYTE* text) {
    if (a == 0) {
        return 0;
    }
    if (int failed = MakeRoomForLine(s)) {
        return failed;
    }
    TextView* view = s->view;
    int length = a <= 160 ? a : (a - 160) * view->width * 2 / 100;
    if (length > view->width) {
        length = view->width;
    }
    int x = view->left;
    if ((style & AlignMask) == AlignRight) {
        x = view->left + view->width - length;
    } else if ((style & AlignMask) == AlignCenter) {
        x = view->left + (view->width - length) / 2;
    }
    LineEntry* e = &view->lines[s->i];
    e->offset = static_cast<WORD>(text - s->t);
    e->count = 0;
    e->x = static_cast<WORD>(x);
    e->hangWidth = 0;
    e->width = static_cast<WORD>(length);
    e->height = static_cast<WORD>(s->lineHeight);
    e->style = style;
    s->i += 1;
    if (style & StyleBlankAfter) {
        view->totalRows += 1;
    }
    return 0;
}

// Lays out the lines of one text record. w is the walked string (the text
// itself, or its reading-order copy for right-to-left text), n its length.
int LayoutTextLines(LayoutState* s, BYTE style, const BYTE* text, const BYTE* w, int n, int hang) {
    TextView* view = s->view;
    const bool rtl = (style & StyleRtl) != 0;
    const int length = n; // L: the record text's full length
    int p = 0;
    while (w[p] != 0) {
        while (w[p] == SpaceCode) {
            ++p;
            --n;
        }
        if (w[p] == 0) {
            break;
        }
        if (int failed = MakeRoomForLine(s)) {
            return failed;
        }
        int count = n;
        int room = view->width - s->indent;
        int q = p;
        if (hang != 0) {
            while (w[q] != 0 && w[q] != SpaceCode) {
                ++q;
                --count;
            }
            while (w[q] == SpaceCode) {
                ++q;
                --count;
            }
            room -= hang;
        }
        // A room below 0 (indent and hanging area wider than the view) is no
        // room at all; see TakeAtLeastOneCode.
        if (room < 0) {
            room = 0;
        }
        const BYTE* body = w + q;
        int width = room;
        FitBody(view, rtl, body, hang != 0, &width, &count);
        int offset = 0;
        if (rtl) {
            offset = static_cast<int>(text - s->t) + length - q - count;
        } else {
            offset = static_cast<int>(w + p - s->t);
        }
        const int lead = s->indent + hang;
        const int x = KeepInView(view, AlignedX(view, style, s->indent, lead, width), width);
        LineEntry* e = &view->lines[s->i];
        e->offset = static_cast<WORD>(offset);
        e->count = static_cast<WORD>(count);
        e->x = static_cast<WORD>(x);
        e->hangWidth = static_cast<WORD>(hang);
        e->width = static_cast<WORD>(width);
        e->height = static_cast<WORD>(s->lineHeight);
        s->indent = lead;
        if (hang != 0) {
            hang = 0;
            count += q - p;
        }
        if (count == n) {
            e->style = style;
            if (style & StyleBlankAfter) {
                view->totalRows += 1;
            }
        } else {
            e->style = static_cast<BYTE>(style & ~StyleBlankAfter);
        }
        s->i += 1;
        p += count;
        n -= count;
    }
    return 0;
}

int LayoutTextRecord(LayoutState* s, BYTE style, int h, const BYTE* text) {
    TextView* view = s->view;
    TEXTMETRICW metrics;
    if (((style ^ s->curStyle) & FontKeyMask) != 0) {
        SelectStyleFont(view, style);
        s->lineHeight = LineHeight(view->dc, &metrics);
    }
    s->curStyle = style;
    const int n = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)));
    int hang = 0;
    if (h != 0) {
        s->indent &= 0x3F;
        LineHeight(view->dc, &metrics);
        hang = (h + 1) * metrics.tmMaxCharWidth / 2;
    }
    BYTE* copy = nullptr;
    const BYTE* w = text;
    if (style & StyleRtl) {
        copy = static_cast<BYTE*>(AllocOrQuit(static_cast<SIZE_T>(n) + 1));
        if (copy == nullptr) {
            return LayoutNoMemory;
        }
        for (int k = 0; k < n; ++k) {
            copy[k] = text[n - 1 - k];
        }
        copy[n] = 0;
        w = copy;
    }
    // A negative indent (a continuation after an indent that was dropped)
    // counts as 0, as does one that leaves the view no room.
    if (s->indent < 0 || s->indent >= view->width) {
        s->indent = 0;
    }
    const int result = LayoutTextLines(s, style, text, w, n, hang);
    LocalFree(copy);
    return result;
}

// Ends a failed layout: the table stays terminated at the current line and
// the font the layout found is selected back.
int AbandonLayout(LayoutState* s, int code) {
    s->view->lines[s->i] = {};
    SelectObject(s->view->dc, s->displaced);
    return code;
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
    if (text[0] == 0 || (!IsSeparatorRecord(text[0]) && text[2] == 0)) {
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
    LayoutState s = {};
    s.view = view;
    s.t = text;
    s.displaced = SelectStyleFont(view, DefaultStyle);
    TEXTMETRICW metrics;
    s.lineHeight = LineHeight(view->dc, &metrics);
    s.curStyle = DefaultStyle;
    int previousIndentByte = 0;
    const BYTE* r = text;
    while (r[0] != 0) {
        const BYTE style = r[0];
        const BYTE a = r[1];
        const BYTE* recordText = r + 2;
        int h = a >> 6;
        if (h != 0 && recordText[0] == SpaceCode && s.i != 0) {
            if ((a & 0x3F) != (previousIndentByte & 0x3F)) {
                s.indent = s.indent + (a & 0x3F) - (previousIndentByte & 0x3F);
            }
            h = 0;
        } else {
            s.indent = a;
        }
        previousIndentByte = a;
        int failed = 0;
        if (IsSeparatorRecord(style)) {
            failed = LayoutRule(&s, style, a, recordText);
        } else {
            failed = LayoutTextRecord(&s, style, h, recordText);
        }
        if (failed != 0) {
            return AbandonLayout(&s, failed);
        }
        r = recordText + std::strlen(reinterpret_cast<const char*>(recordText)) + 1;
    }
    view->lines[s.i] = {};
    view->lineCount = static_cast<WORD>(s.i);
    view->totalRows = static_cast<WORD>(view->totalRows + s.i);
    if (s.i != 0 && (view->lines[s.i - 1].style & StyleBlankAfter)) {
        view->lines[s.i - 1].style &= static_cast<BYTE>(~StyleBlankAfter);
        view->totalRows -= 1;
    }
    view->text = text;
    ComputeMaxTopRow(view);
    SelectObject(view->dc, s.displaced);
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

int GrowLineTable(TextView* view, int index) {
    const int capacity = view->lineCapacity;
    if (capacity + LinesPerGrowth > 0xFFFF) {
        view->lines[index] = {};
        return -2;
    }
    LineEntry* grown = AllocLines(capacity + LinesPerGrowth + 1);
    if (grown == nullptr) {
        view->lines[index] = {};
        return -2;
    }
    std::memcpy(grown, view->lines, sizeof(LineEntry) * static_cast<SIZE_T>(capacity));
    LocalFree(view->lines);
    view->lines = grown;
    view->lineCapacity = static_cast<WORD>(capacity + LinesPerGrowth);
    return 0;
}

int ComputeMaxTopRow(TextView* view) {
    if (view->lines == nullptr || view->lineCount == 0 || view->totalRows == 0) {
        return -1;
    }
    int budget = static_cast<SHORT>(view->height);
    int rows = 0;
    for (int k = view->lineCount - 1; k >= 0; --k) {
        const LineEntry& line = view->lines[k];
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
    for (FontEntry* e = view->fonts; e != nullptr; e = e->next) {
        if (e->font != nullptr) {
            DeleteObject(e->font);
        }
        CreateStyleFont(view, e, e->key);
    }
    EnterView(view, false);
    int result = 1;
    if (LayoutArticle(view, view->text, KeepText) == LayoutDone) {
        result = PaintTextView(view, EraseFirst);
    }
    LeaveView(view, false);
    return result;
}
