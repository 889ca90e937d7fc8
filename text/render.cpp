// Drawing a laid-out view: the visible lines, rules, hanging words, the
// search highlight and the heading banner, and the run-drawing operations
// shared with the section tree. Steady painting allocates nothing: Unicode
// mode draws straight from the pair table, 8-bit mode converts through the
// shared conversion buffer.

#include "state/state.h"
#include "text/internal.h"
#include "text/text.h"

#include <initializer_list>

// By day the Parts' colours: black and blue text on white, blue on yellow
// for a hit, red on yellow in a red, white and blue frame for the banner; a
// chosen passage white on navy, the handheld's highlight.
const ReadingColours DayColours = {
    0x00000000, 0x00FF0000, 0x00FFFFFF, WHITE_BRUSH, BLACK_BRUSH,
    0x00FF0000, 0x0000FFFF, 0x000000FF, 0x0000FFFF,  {0x000000FF, 0x00FFFFFF, 0x00FF0000},
    0x00FFFFFF, 0x00800000,
};
// By night light grey text and soft blue headings on black, grey rules; a
// hit in light gold on dark gold, the banner in soft red on dark indigo
// framed soft red, black and soft blue, a chosen passage white on steel
// blue: they stay apart from each other and from the page.
const ReadingColours NightColours = {
    0x00E0E0E0, 0x00FFB080, 0x00000000, BLACK_BRUSH, LTGRAY_BRUSH,
    0x0078E6FF, 0x00004A5C, 0x00A0A0FF, 0x00502424,  {0x007878FF, 0x00000000, 0x00FFB080},
    0x00FFFFFF, 0x008F5F3A,
};

namespace {

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
// text from being taken as an underline mark.
constexpr UINT RunFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX; // 0x825
constexpr WCHAR Holam = 0x05B9;
constexpr int HolamAdvance = 3; // room a holam takes left of its letter
// Passed to the measuring calls as a width or a count that sets no limit, so that the other value
// alone decides where they stop.
constexpr int WideRoom = 0x7FFF;

// One unit of a code into its cell. With the points hidden a point is not
// drawn and a letter that carries one is drawn as its plain letter, in the
// same cell: the pen moves exactly as with the points.
void DrawCellUnit(TextView* view, WCHAR unit, RECT* cell) {
    if (view->hidePoints) {
        unit = PlainLetter(unit);
        if (unit == 0) {
            return;
        }
    }
    DrawTextW(view->dc, &unit, 1, cell, RunFormat);
}

// The end of what a line shows: its range, and on the first line of a
// right-to-left paragraph the hanging word above it, so that a hit in that
// word lights the line.
int ShownEnd(const BYTE* text, const LineEntry& line) {
    if (line.hangWidth == 0 || !(line.style & StyleRtl)) {
        return line.offset + line.count;
    }
    // The end is looked for from the hanging word, not from the line's own codes, and turned from
    // a pointer into an offset of the article so that it compares with highlightStart.
    return static_cast<int>(EndOfText(RtlHangingWord(text, line)) - text);
}

// A one-pixel line across the middle of the row, filled with the rule's
// stock brush (the pixels the black outline of a one-pixel rectangle takes).
void DrawRule(const TextView* view, const LineEntry& line, int y) {
    // FillRect leaves out the bottom edge: with y 100 and a height of 16 the rule covers pixel row
    // 108 alone.
    const int middle = y + line.height / 2;
    const RECT rule = {line.x, middle, line.x + line.width, middle + 1};
    FillRect(view->dc, &rule, static_cast<HBRUSH>(GetStockObject(ViewColours(view).ruleBrush)));
}

// Expects the line's font and colours to be in the DC already. A hanging word is drawn as a run of
// its own, to the right of the body in a right-to-left line and to the left of it otherwise.
void DrawTextLine(TextView* view, const LineEntry& line, int y) {
    const BYTE* text = view->text;
    if (line.hangWidth != 0 && (line.style & StyleRtl)) {
        const BYTE* word = RtlHangingWord(text, line);
        int width = line.hangWidth;
        int count = WideRoom;
        MeasureByWidths(view->widths, word, &width, &count);
        // The word ends at the outer edge of the hanging room, whatever its measured width. With x
        // 20, width 200, hangWidth 50 and a word 44 wide it starts at 226 and ends at 270.
        DrawRun(view, word, count, line.x + line.width + line.hangWidth - width, y, width,
                line.height);
        DrawRun(view, text + line.offset, line.count, line.x, y, line.width, line.height);
    } else if (line.hangWidth != 0) {
        const BYTE* word = text + line.offset;
        int width = line.hangWidth;
        // Here line.offset names the hanging word itself and line.count counts only the codes
        // after it, so the word's length has to be found separately and the body starts at
        // PastHangingWord.
        int count = WordLength(word);
        MeasureRun(view->dc, word, &width, &count, ViewDisplayMode(view));
        DrawRunPlain(view->dc, word, count, line.x - line.hangWidth, y, width, line.height,
                     ViewDrawingMode(view));
        DrawRun(view, PastHangingWord(word), line.count, line.x, y, line.width, line.height);
    } else {
        DrawRun(view, text + line.offset, line.count, line.x, y, line.width, line.height);
    }
}

// Without a brush the fill is skipped and the caller goes on. The brush is deleted on each call,
// since GDI handles are limited.
void FillSolid(HDC dc, const RECT* rectangle, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush != nullptr) {
        FillRect(dc, rectangle, brush);
        DeleteObject(brush);
    }
}

// Splits the line as DrawTextLine does, so the coloured runs land on the ones already painted. A
// right-to-left hanging word is coloured whole; the other runs go through DrawHighlightPart, which
// cuts them to the hit.
void HighlightLine(TextView* view, const LineEntry& line, int y) {
    const BYTE* text = view->text;
    if (line.hangWidth != 0 && (line.style & StyleRtl)) {
        const BYTE* word = RtlHangingWord(text, line);
        int width = line.hangWidth;
        int count = WideRoom;
        MeasureByWidths(view->widths, word, &width, &count);
        DrawRunColored(view->dc, word, count, line.x + line.width + line.hangWidth - width, y,
                       width, line.height, ViewColours(view).highlightText,
                       ViewColours(view).highlightGround, ViewDrawingMode(view));
        DrawHighlightPart(view, text, text + line.offset, line.count, line.x, y, &line);
    } else if (line.hangWidth != 0) {
        const BYTE* word = text + line.offset;
        DrawHighlightPart(view, text, word, WordLength(word), line.x - line.hangWidth, y, &line);
        DrawHighlightPart(view, text, PastHangingWord(word), line.count, line.x, y, &line);
    } else {
        DrawHighlightPart(view, text, text + line.offset, line.count, line.x, y, &line);
    }
}

} // namespace

namespace {

// Paints in layers: ground, lines, search highlight, then selection, so a later layer covers an
// earlier one. Callers must have passed CannotPaint and entered the view, because DestroyTextView
// then only marks it and the lines stay valid during the walk. The result is that of the highlight
// pass, or 0 without one.
int PaintView(TextView* view, int erase) {
    view->rowsDrawn = 0;
    VisibleStart start = FindFirstVisibleLine(view);
    HDC dc = view->dc;
    const COLORREF keptColour = GetTextColor(dc);
    // Runs drawn opaque (the 8-bit coding) fill behind them with the page.
    const COLORREF keptGround = SetBkColor(dc, ViewColours(view).ground);
    WORD curStyle = StartStyle(*start.line);
    // Only this first call yields the caller's font; the selections in the loop drop their result,
    // so this handle is the one to put back.
    HFONT displaced = SelectStyleFont(view, static_cast<WORD>(curStyle | StyleFontSetsColour));
    if (erase) {
        FillViewRect(dc, view->left, view->top, view->width, view->height,
                     ViewColours(view).groundBrush);
    }
    int y = start.y;
    int room = start.room;
    for (const LineEntry* line = start.line; line->style != 0 && !ViewDoomed(view); ++line) {
        if (room < line->height) {
            break;
        }
        if (IsSeparatorRecord(line->style)) {
            DrawRule(view, *line, y);
        } else {
            // curStyle follows the font now in the DC. Only the bits in FontKeyMask call for
            // another font, and a rule leaves curStyle alone because it selects none.
            if (((line->style ^ curStyle) & FontKeyMask) != 0) {
                SelectStyleFont(view, static_cast<WORD>(line->style | StyleFontSetsColour));
            }
            curStyle = line->style;
            DrawTextLine(view, *line, y);
        }
        // A line may take more than one row, and the further rows stay empty. They count in
        // rowsDrawn even past the bottom: height 16, two rows and room 20 leave room at -12, which
        // stops the next line.
        for (int row = 0; row < RowsOf(*line); ++row) {
            y += line->height;
            room -= line->height;
            view->rowsDrawn += 1;
        }
    }
    // The caller's font and colours go back before the other layers start, since each of those
    // saves and restores the DC state by itself.
    SelectObject(dc, displaced);
    SetBkColor(dc, keptGround);
    SetTextColor(dc, keptColour);
    int result = 0;
    // Both ends at 0 mean that there is no hit. A doomed view gets no further layers, as it is
    // released once the outermost operation leaves.
    if ((view->highlightStart != 0 || view->highlightEnd != 0) && !ViewDoomed(view)) {
        result = PaintHighlight(view);
    }
    if (!IsEmptyRange(view->selection) && !ViewDoomed(view)) {
        PaintSelection(view);
    }
    return result;
}

// Walks the same lines with the same steps in y as PaintView, but selects fonts without
// StyleFontSetsColour, because the drawing calls below set the highlight colours.
int HighlightView(TextView* view) {
    VisibleStart start = FindFirstVisibleLine(view);
    WORD curStyle = StartStyle(*start.line);
    HFONT displaced = SelectStyleFont(view, curStyle);
    int y = start.y;
    int room = start.room;
    for (const LineEntry* line = start.line;
         line->style != 0 && room >= line->height && !ViewDoomed(view); ++line) {
        // A hit that merely touches the line is let through. For a hit 40 to 50 and a run starting
        // at 50, DrawHighlightPart finds a limit of 0 and draws nothing.
        const bool outside =
            view->highlightEnd < line->offset || view->highlightStart > ShownEnd(view->text, *line);
        if (!IsSeparatorRecord(line->style) && !outside) {
            if (((line->style ^ curStyle) & FontKeyMask) != 0) {
                SelectStyleFont(view, line->style);
            }
            curStyle = line->style;
            HighlightLine(view, *line, y);
        }
        // Skipped lines and rules take their room too, or the lines below would be highlighted at
        // the wrong height.
        y += line->height * RowsOf(*line);
        room -= line->height * RowsOf(*line);
    }
    SelectObject(view->dc, displaced);
    return 0;
}

} // namespace

int PaintTextView(TextView* view, int erase) {
    if (CannotPaint(view)) {
        return -1;
    }
    EnterView(view, false);
    const int result = PaintView(view, erase);
    // This may free the view if it was destroyed while painting, so the result is kept in a local
    // and the view is not touched afterwards.
    LeaveView(view, false);
    return result;
}

void DrawRun(TextView* view, const BYTE* run, int count, int x, int y, int width, int height) {
    if (IsUnicodeMode(ViewDisplayMode(view))) {
        const RECT box = {x, y, x + width, y + height};
        DrawRunPointed(view, run, count, &box);
    } else {
        DrawRunPlain(view->dc, run, count, x, y, width, height, ViewDrawingMode(view));
    }
}

// Works from the last code to the first, moving left from the rectangle's right edge. A letter
// takes its width; a point reuses the cell of the letter just drawn and moves nothing. From 100, a
// letter 9 wide gets 91 to 100, its point the same cell, and the next letter, 7 wide, 84 to 91.
void DrawRunPointed(TextView* view, const BYTE* run, int count, const RECT* rectangle) {
    // Points and letters share cells, so an opaque background would wipe out the letter under its
    // point.
    SetBkMode(view->dc, TRANSPARENT);
    int adv = 0;
    int edge = rectangle->right; // the left edge of the letter drawn last
    for (int k = count - 1; k >= 0; --k) {
        const BYTE c = run[k];
        RECT cell = {edge, rectangle->top, edge, rectangle->bottom};
        if (IsPointCode(c)) {
            if (c == HolamCode) {
                adv = HolamAdvance;
            }
            cell.right = cell.left + adv;
        } else {
            // HasGlyphWidth must come first, as it guards the index into the table. A code without
            // a width leaves the edge where it is.
            adv = (HasGlyphWidth(c) && view->widths != nullptr) ? view->widths[c - FirstWidthCode]
                                                                : 0;
            cell.left = edge - adv;
        }
        WCHAR main = c;
        WCHAR extra = 0;
        if (c >= FirstTableCode && c <= LastTableCode) {
            const WCHAR* pair = DisplayPairTable[c - FirstTableCode];
            main = pair[0];
            extra = pair[1];
            // The letter has to be the main unit, because it fills the whole cell while the holam
            // gets a narrow one of its own.
            if (extra != 0 && main == Holam) {
                main = pair[1];
                extra = Holam;
            }
        }
        DrawCellUnit(view, main, &cell);
        if (extra != 0) {
            RECT extraCell = cell;
            if (extra == Holam) {
                // Three pixels that overlap the letter by one: with cell.left at 91 the holam gets
                // 89 to 92. The edge still moves only to 91, so the holam adds nothing to the
                // run's width.
                extraCell.right = cell.left + 1;
                extraCell.left = cell.left + 1 - HolamAdvance;
                adv = HolamAdvance;
            }
            DrawCellUnit(view, extra, &extraCell);
        }
        edge = cell.left;
    }
}

void DrawRunPlain(HDC dc, const BYTE* run, int count, int x, int y, int width, int height,
                  DisplayMode mode) {
    int extra = 0;
    // The units lie in the shared buffer, so they must be drawn before anything else is converted.
    // The conversion reports in extra how many units it needs beyond one for each code.
    const WCHAR* units = ConvertToDisplay(run, &appState.conversion, count, &extra, mode);
    if (units == nullptr) {
        return;
    }
    // The conversion stops at a 0 code; never draw past what it wrote.
    int length = 0;
    while (length < count + extra && units[length] != 0) {
        ++length;
    }
    RECT box = {x, y, x + width, y + height};
    DrawTextW(dc, units, length, &box, RunFormat);
}

void DrawRunColored(HDC dc, const BYTE* run, int count, int x, int y, int width, int height,
                    COLORREF textColour, COLORREF backColour, DisplayMode mode) {
    const COLORREF oldText = SetTextColor(dc, textColour);
    const COLORREF oldBack = SetBkColor(dc, backColour);
    DrawRunPlain(dc, run, count, x, y, width, height, mode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
}

// Borrows DrawRun for text outside an article through a temporary view that holds just the DC, the
// widths and the coding. The run ends at the box's right edge: in a box from 10 to 110, a run 60
// wide starts at 50. Returns the measured width.
int DrawRunAlone(HDC dc, const BYTE* run, int count, const RECT* box, LONG asciiBase) {
    WORD widths[WidthTableSize] = {}; // only the run's codes are measured
    const DisplayMode mode = {asciiBase, false};
    MeasureWidthTable(dc, mode, widths, run, count);
    int width = box->right - box->left;
    int taken = count;
    if (IsUnicodeMode(mode)) {
        // The box does not limit the width here, so a run 130 wide in that box would start at -20.
        width = WideRoom;
        MeasureByWidths(widths, run, &width, &taken);
    } else {
        MeasureRun(dc, run, &width, &taken, mode);
    }
    TextView view = {};
    view.dc = dc;
    view.widths = widths;
    view.font.asciiBase = asciiBase;
    DrawRun(&view, run, count, box->right - width, box->top, width, box->bottom - box->top);
    return width;
}

void FillViewRect(HDC dc, int left, int top, int width, int height, int stockObject) {
    const RECT box = {left, top, left + width, top + height};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(stockObject)));
}

int PaintHighlight(TextView* view) {
    if (CannotPaint(view)) {
        return -1;
    }
    // Entering nests: called from PaintView this only raises the depth, and the release of a
    // doomed view waits for the outer call.
    EnterView(view, false);
    const int result = HighlightView(view);
    LeaveView(view, false);
    return result;
}

// Cuts the run to the hit and draws that piece over the painted line. For a run at offset 100 with
// 20 codes and a hit from 105 to 112, d is 5, x moves past five codes, 15 remain, and the limit of
// 7 leaves seven to draw.
void DrawHighlightPart(TextView* view, const BYTE* text, const BYTE* run, int count, int x, int y,
                       const LineEntry* line) {
    const int d = view->highlightStart - static_cast<int>(run - text);
    if (d >= 0) {
        if (d > count) {
            return;
        }
        int width = WideRoom;
        int taken = d;
        MeasureByWidths(view->widths, run, &width, &taken);
        run += d;
        x += width;
        count -= d;
    }
    // Measured from the run as already moved forward, so it has to follow the step above. A hit
    // that began before the run has a negative d and leaves the run's start as it was.
    const int limit = view->highlightEnd - static_cast<int>(run - text);
    if (count > limit) {
        count = limit;
    }
    if (count <= 0) {
        return;
    }
    int w = WideRoom;
    int taken = count;
    MeasureByWidths(view->widths, run, &w, &taken);
    const RECT back = {x, y - 1, x + w, y + line->height + 1};
    const ReadingColours& colours = ViewColours(view);
    // The fill must come before the text: it covers the letters painted earlier, which would show
    // through a transparent run.
    FillSolid(view->dc, &back, colours.highlightGround);
    const COLORREF oldText = SetTextColor(view->dc, colours.highlightText);
    const COLORREF oldBack = SetBkColor(view->dc, colours.highlightGround);
    DrawRun(view, run, count, x, y, w, line->height);
    SetBkColor(view->dc, oldBack);
    SetTextColor(view->dc, oldText);
}

// Looks only at the start of the article: a title, then a subtitle, or a subtitle alone. Either
// output may be null. A heading not found keeps a null text and a width of 0, and one found points
// into the article, so it lasts only as long as that text.
void FindArticleHeadings(const BYTE* text, Heading* title, Heading* subtitle) {
    if (title != nullptr) {
        *title = {};
    }
    if (subtitle != nullptr) {
        *subtitle = {};
    }
    ArticleRecord record;
    if (text == nullptr || !ReadRecord(text, &record)) {
        return;
    }
    if (record.style == TitleStyle) {
        if (title != nullptr) {
            *title = {record.text, record.length, 0};
        }
        if (!ReadRecord(NextRecord(record), &record)) {
            return;
        }
    }
    if (record.style == SubtitleStyle && subtitle != nullptr) {
        *subtitle = {record.text, record.length, 0};
    }
}

// Draws n one-pixel outlines, each inside the last, and leaves the rectangle shrunk so that the
// next call continues inward: 100 to 200 with n 2 becomes 102 to 198. It shrinks without a pen as
// well, which keeps the caller's layout the same.
void DrawNestedFrame(HDC dc, RECT* rectangle, COLORREF colour, int n) {
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ old = pen != nullptr ? SelectObject(dc, pen) : nullptr;
    for (int k = 0; k < n; ++k) {
        if (pen != nullptr) {
            Rectangle(dc, rectangle->left, rectangle->top, rectangle->right, rectangle->bottom);
        }
        rectangle->left += 1;
        rectangle->top += 1;
        rectangle->right -= 1;
        rectangle->bottom -= 1;
    }
    if (pen != nullptr) {
        // A pen still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void DrawHeadingBanner(TextView* view) {
    if (view == nullptr) {
        return;
    }
    Heading title;
    Heading subtitle;
    FindArticleHeadings(view->text, &title, &subtitle);
    if (title.text == nullptr && subtitle.text == nullptr) {
        return;
    }
    // Entered only after the early returns, so that it is matched by the one LeaveView at the end.
    EnterView(view, false);
    HDC dc = view->dc;
    HFONT displaced = SelectStyleFont(view, StyleSmall | StyleFontColourBits);
    const int rows = (title.text != nullptr && subtitle.text != nullptr) ? 2 : 1;
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int th = metrics.tmHeight;
    for (Heading* h : {&title, &subtitle}) {
        if (h->text != nullptr) {
            // The width goes in as the room available and comes back as the room used; the length
            // is likewise cut to what fits.
            h->width = view->width;
            MeasureRun(dc, h->text, &h->width, &h->length, ViewDisplayMode(view));
        }
    }
    int boxWidth = (title.width > subtitle.width ? title.width : subtitle.width) + 2 * (th + 4);
    if (boxWidth > view->width) {
        boxWidth = view->width;
    }
    RECT box;
    box.left = view->left + (view->width - boxWidth) / 2;
    box.right = box.left + boxWidth;
    // The height is the rows plus 10, which is what the five frame lines take at top and bottom.
    // With th 16, two rows and the view's bottom at 400, the box runs from 356 to 398 and its
    // inside from 361 to 393, exactly 32.
    box.top = view->top + view->height - rows * th - 12;
    box.bottom = view->top + view->height - 2;
    const ReadingColours& colours = ViewColours(view);
    DrawNestedFrame(dc, &box, colours.bannerFrame[0], 2);
    DrawNestedFrame(dc, &box, colours.bannerFrame[1], 1);
    DrawNestedFrame(dc, &box, colours.bannerFrame[2], 2);
    FillSolid(dc, &box, colours.bannerGround);
    int y = box.top;
    const int innerWidth = box.right - box.left;
    for (const Heading* h : {&title, &subtitle}) {
        if (h->text != nullptr) {
            DrawRunColored(dc, h->text, h->length, box.left + (innerWidth - h->width) / 2, y,
                           h->width, th, colours.bannerText, colours.bannerGround,
                           ViewDrawingMode(view));
            y += th;
        }
    }
    // The font goes back before LeaveView, which may release the view's fonts; none of them should
    // then still be selected.
    SelectObject(dc, displaced);
    LeaveView(view, false);
}
