// Laying out an edit box's text: lines broken at CR LF and, when wrapping,
// after the last space that fits (or between letters, never inside a
// letter's points, for a word longer than the line); each line aligned
// left, centred or right; the scroll that keeps the caret in view.
#include "platform/user/controls/edit_layout.h"
#include "platform/user/controls/edit_text.h"
#include "platform/user/user.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace user::edit {
namespace {

// The second half of a surrogate pair; CutAt must not begin a line with it.
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where a paragraph [start, end) too wide for the line is cut.
std::size_t CutAt(const std::u16string& text, std::size_t start, std::size_t fit) {
    // The caller makes sure that start + fit lies before the paragraph's end, so text[cut], the
    // first unit that does not fit, can be read. With "hello world" and fit 8, cut is 8, the
    // search goes back to 6, just after the space, and the next line begins with "world".
    std::size_t cut = start + fit;
    if (text[cut] == u' ')
        return cut + 1; // a space that does not fit hangs at the end of the line
    std::size_t space = cut;
    while (space > start && text[space - 1] != u' ')
        --space;
    if (space > start)
        return space;
    // One word fills the line, so it is cut between letters. Stepping back over marks and low
    // surrogates keeps them with the letter they belong to.
    while (cut > start && (IsMark(text[cut]) || IsLowSurrogate(text[cut])))
        --cut;
    // When not even one letter fits, one stop is taken all the same. The cut must lie past start,
    // or WrapParagraph would loop for ever.
    return cut > start ? cut : NextStop(text, start);
}

// Adds the lines of one paragraph; next is where the following paragraph starts, past the break.
// An empty paragraph still adds one line, so the caret has somewhere to stand.
void WrapParagraph(Layout& layout, const std::u16string& text, const Measure& measure,
                   std::size_t start, std::size_t end, std::size_t next) {
    const int width = layout.area.right - layout.area.left;
    while (layout.wrap && start < end) {
        const std::size_t fit = measure.Fit(text, start, end, width);
        if (start + fit >= end)
            break;
        const std::size_t cut = CutAt(text, start, fit);
        if (cut >= end)
            break; // only a hanging space did not fit
        // A wrapped line has no break of its own, so its end and next are equal; only the
        // paragraph's last line gets the real next.
        layout.lines.push_back(Line{start, cut, cut});
        start = cut;
    }
    layout.lines.push_back(Line{start, end, next});
}

} // namespace

// A memory DC with the font selected, for measuring away from the screen. The object owns the DC
// but not the font, which must stay valid as long as the object lives.
Measure::Measure(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    old_ = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    // At least 1, so that a font without usable metrics does not give lines of no height.
    lineHeight_ = std::max<int>(1, metrics.tmHeight);
}

Measure::~Measure() {
    // The old font goes back first, so the caller's font is no longer selected when the DC is
    // deleted.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
}

int Measure::Width(const std::u16string& text, std::size_t from, std::size_t to) const {
    to = std::min(to, text.size());
    if (from >= to)
        return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.data() + from, static_cast<int>(to - from), &size);
    return size.cx;
}

// The columns a letter's ink covers, counted from its origin, right exclusive. False when the font
// gives no widths or the letter has no ink; left and right are then untouched.
bool Measure::Ink(char16_t unit, int* left, int* right) const {
    ABC abc{};
    if (!GetCharABCWidthsW(dc_, unit, unit, &abc) || abc.abcB == 0)
        return false;
    *left = abc.abcA;
    *right = abc.abcA + static_cast<int>(abc.abcB);
    return true;
}

// How many units from the given start fit the width. A negative width counts as 0.
std::size_t Measure::Fit(const std::u16string& text, std::size_t from, std::size_t to,
                         int width) const {
    to = std::min(to, text.size());
    if (from >= to)
        return 0;
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc_, text.data() + from, static_cast<int>(to - from), std::max(0, width),
                          &fit, nullptr, &size);
    return static_cast<std::size_t>(std::max(0, fit));
}

// Splits the text into lines that cover it without gaps. CR LF, a lone CR and a lone LF each count
// as one break. "ab\r\ncd" gives {0, 2, 4} and {4, 6, 6}. At least one line results, even for an
// empty text, and callers rely on that.
void LayOutLines(Layout& layout, const std::u16string& text, const Measure& measure) {
    layout.lines.clear();
    layout.lineHeight = measure.LineHeight();
    const std::size_t n = text.size();
    if (!layout.multiLine) {
        layout.lines.push_back(Line{0, n, n});
        return;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        std::size_t next = end;
        if (next < n)
            next += (text[next] == u'\r' && next + 1 < n && text[next + 1] == u'\n') ? 2 : 1;
        WrapParagraph(layout, text, measure, start, end, next);
        if (end >= n)
            return;
        start = next;
        if (start >= n) { // the text ends with a break: an empty last line
            layout.lines.push_back(Line{n, n, n});
            return;
        }
    }
}

std::size_t LineOf(const Layout& layout, std::size_t position) {
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& l = layout.lines[i];
        if (position < l.next || (position == l.end && l.next > l.end))
            return i;
    }
    return layout.lines.empty() ? 0 : layout.lines.size() - 1;
}

// Whole lines only: a height of 50 with lines of 16 gives 3. At least 1, so paging always moves.
std::size_t VisibleLines(const Layout& layout) {
    const int height = layout.area.bottom - layout.area.top;
    return static_cast<std::size_t>(std::max(1, height / std::max(1, layout.lineHeight)));
}

int LineLeft(const Layout& layout, const std::u16string& text, const Measure& measure,
             std::size_t line) {
    if (line >= layout.lines.size())
        return layout.area.left;
    const Line& l = layout.lines[line];
    const int width = measure.Width(text, l.start, l.end);
    const int room = layout.area.right - layout.area.left;
    // Alignment has no meaning for a line wider than the area; such a line starts at the left and
    // is moved by scrollX.
    if (width > room)
        return layout.area.left - layout.scrollX;
    switch (layout.align) {
    case ES_CENTER:
        return layout.area.left + (room - width) / 2;
    case ES_RIGHT:
        return layout.area.left + room - width;
    default:
        return layout.area.left;
    }
}

// Negative for lines scrolled off the top, hence the signed casts before the subtraction.
int LineTop(const Layout& layout, std::size_t line) {
    return layout.area.top +
           (static_cast<int>(line) - static_cast<int>(layout.topLine)) * layout.lineHeight;
}

POINT PositionToPoint(const Layout& layout, const std::u16string& text, const Measure& measure,
                      std::size_t position) {
    const std::size_t line = LineOf(layout, position);
    if (line >= layout.lines.size())
        return POINT{layout.area.left, layout.area.top};
    const Line& l = layout.lines[line];
    // A position inside the line break, between CR and LF, is placed at the end of the letters.
    const int x = LineLeft(layout, text, measure, line) +
                  measure.Width(text, l.start, std::min(position, l.end));
    return POINT{x, LineTop(layout, line)};
}

std::size_t PointToPosition(const Layout& layout, const std::u16string& text,
                            const Measure& measure, POINT point) {
    if (layout.lines.empty())
        return 0;
    const int offset = point.y - layout.area.top;
    // Division rounds towards zero, so an offset of -3 would give row 0. Any point above the area
    // is row -1 instead, which lets a drag out of the top scroll up line by line.
    const long row = offset < 0 ? -1 : offset / std::max(1, layout.lineHeight);
    const long wanted = static_cast<long>(layout.topLine) + row;
    const auto line = static_cast<std::size_t>(
        std::clamp<long>(wanted, 0, static_cast<long>(layout.lines.size()) - 1));
    const Line& l = layout.lines[line];
    const int left = LineLeft(layout, text, measure, line);
    std::size_t best = l.start;
    int bestDistance = std::abs(point.x - left);
    // Tries each stop on the line, so the result never falls inside a letter's points. On a tie
    // the earlier stop stays, because only a smaller distance replaces it. The test at > l.start
    // ends the walk on an empty line.
    for (std::size_t at = NextStop(text, l.start); at <= l.end && at > l.start;
         at = NextStop(text, at)) {
        const int distance = std::abs(point.x - (left + measure.Width(text, l.start, at)));
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
        if (at >= l.end)
            break;
    }
    return best;
}

// Places the caret between two letters without touching either. It needs at least one line in the
// layout.
RECT CaretRect(const Layout& layout, const std::u16string& text, const Measure& measure,
               std::size_t caret, int width, bool typedRight) {
    const POINT at = PositionToPoint(layout, text, measure, caret);
    const Line& line = layout.lines[LineOf(layout, caret)];
    // The caret's left column may run from lowest to highest to keep one
    // clear column to each letter's ink.
    int lowest = INT_MIN / 2;
    int highest = INT_MAX / 2;
    int inkLeft = 0;
    int inkRight = 0;
    // With at.x 20, ink beginning 1 column in and width 1, highest is 20 + 1 - 1 - 1 = 19: the
    // caret takes column 19, 20 stays clear and the ink starts at 21.
    if (caret < line.end && measure.Ink(text[caret], &inkLeft, &inkRight))
        highest = at.x + inkLeft - 1 - width;
    const std::size_t before = caret > line.start ? PreviousStop(text, caret) : caret;
    // The width of the letter before is taken off to reach its origin. An origin of 12 with ink up
    // to 7 gives 12 + 7 + 1 = 20: ink ends in column 18 and 19 stays clear.
    if (before < caret && measure.Ink(text[before], &inkLeft, &inkRight))
        lowest = at.x - measure.Width(text, before, caret) + inkRight + 1;
    int x = at.x - width / 2;
    if (lowest <= highest)
        x = std::clamp(x, lowest, highest);
    else
        x = typedRight ? highest : lowest; // no room: clear of the letter typed last
    return RECT{x, at.y, x + width, at.y + layout.lineHeight};
}

void ScrollToCaret(Layout& layout, const std::u16string& text, const Measure& measure,
                   std::size_t caret) {
    if (layout.lines.empty())
        return;
    const std::size_t line = LineOf(layout, caret);
    const std::size_t visible = VisibleLines(layout);
    if (line < layout.topLine)
        layout.topLine = line;
    else if (line >= layout.topLine + visible)
        layout.topLine = line - visible + 1;
    const Line& l = layout.lines[line];
    const int width = measure.Width(text, l.start, l.end);
    const int room = layout.area.right - layout.area.left;
    // The caret's line fits, so an old sideways scroll is dropped.
    if (width <= room) {
        layout.scrollX = 0;
        return;
    }
    // x is where the caret stands from the line's start. With room 100 and x 250, scrollX becomes
    // 151 and the caret lands in column 99, the last visible one.
    const int x = measure.Width(text, l.start, std::min(caret, l.end));
    if (x - layout.scrollX < 0)
        layout.scrollX = x;
    else if (x - layout.scrollX > room - 1)
        layout.scrollX = x - room + 1;
    // After a deletion the old scroll may exceed the line. The extra 1 leaves a column for a caret
    // at the very end: width 300 and room 100 allow up to 201.
    layout.scrollX = std::clamp(layout.scrollX, 0, width - room + 1);
}

} // namespace user::edit
