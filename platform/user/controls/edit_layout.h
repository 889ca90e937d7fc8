// Where an edit box's text goes: its lines (wrapped at the width, broken at
// CR LF), each aligned as the style says, the horizontal and vertical
// scroll that keep the caret in view, and the way between a unit and a
// point of the box. Nothing outside platform/user includes this.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace user::edit {

struct Line {
    std::size_t start = 0;
    std::size_t end = 0;  // the line's units end here (a break not counted)
    std::size_t next = 0; // the next line starts here
};

// Measures in one font for as long as it lives.
class Measure {
  public:
    explicit Measure(HFONT font);
    ~Measure();
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    int Width(const std::u16string& text, std::size_t from, std::size_t to) const;
    // How many units from from fit within width (at least 0).
    std::size_t Fit(const std::u16string& text, std::size_t from, std::size_t to, int width) const;
    int LineHeight() const { return lineHeight_; }
    // Where a unit's ink lies from its pen: columns [left, right); none
    // (false) for a unit without ink.
    bool Ink(char16_t unit, int* left, int* right) const;

  private:
    HDC dc_;
    HGDIOBJ old_;
    int lineHeight_ = 0;
};

struct Layout {
    RECT area{}; // where text goes, client coordinates
    bool multiLine = false;
    bool wrap = false; // multi-line without ES_AUTOHSCROLL
    UINT align = 0;    // ES_LEFT, ES_CENTER or ES_RIGHT
    std::vector<Line> lines;
    int lineHeight = 1;
    int scrollX = 0; // pixels scrolled off the left of an overlong line
    std::size_t topLine = 0;
};

// Lays the text out in area.
void LayOutLines(Layout& layout, const std::u16string& text, const Measure& measure);
std::size_t LineOf(const Layout& layout, std::size_t position);
std::size_t VisibleLines(const Layout& layout);
// Left of a line's first unit, client coordinates.
int LineLeft(const Layout& layout, const std::u16string& text, const Measure& measure,
             std::size_t line);
int LineTop(const Layout& layout, std::size_t line);
POINT PositionToPoint(const Layout& layout, const std::u16string& text, const Measure& measure,
                      std::size_t position);
// The caret stop nearest a point (client coordinates).
std::size_t PointToPosition(const Layout& layout, const std::u16string& text,
                            const Measure& measure, POINT point);
// Where the caret stands (width columns wide, client coordinates): between
// the letters beside it and clear of their ink, with a column of its own
// between it and the ink of the letter on the side typedRight says (the
// letter typed last), and between it and the other letter's too when the
// gap leaves room.
RECT CaretRect(const Layout& layout, const std::u16string& text, const Measure& measure,
               std::size_t caret, int width, bool typedRight);

// Scrolls so that the caret is inside the area.
void ScrollToCaret(Layout& layout, const std::u16string& text, const Measure& measure,
                   std::size_t caret);

} // namespace user::edit
