// The text of an edit box without its window: the units, the selection, the
// limit, one step of undo, and the editing operations with the
// right-to-left typing rule. Nothing outside platform/user includes this.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace user::edit {

constexpr std::size_t LargestLimit = 0x7FFFFFFE;

struct Snapshot {
    std::u16string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

struct EditText {
    std::u16string text;
    std::size_t anchor = 0; // where the selection started
    std::size_t caret = 0;  // its moving end, where the caret is
    std::size_t limit = LargestLimit;
    bool rightToLeft = false; // a right-to-left field (WS_EX_RTLREADING)
    bool canUndo = false;
    bool typingRun = false; // the undo step is a run of typing still growing
    Snapshot undo;          // what EM_UNDO brings back

    std::size_t Start() const { return anchor < caret ? anchor : caret; }
    std::size_t End() const { return anchor < caret ? caret : anchor; }
    bool HasSelection() const { return anchor != caret; }
};

// Characters as typing sees them.
bool IsRightToLeft(char16_t unit); // Hebrew letters and punctuation
bool IsMark(char16_t unit);        // combining points, which join the letter before
bool IsNeutral(char16_t unit);     // spaces and ASCII punctuation
// Letters and digits of left-to-right scripts: neither of the above, nor
// a point, nor a control.
bool IsLeftToRight(char16_t unit);
// The first letter at or after at, past neutral characters and marks, is
// right to left.
bool RightToLeftAhead(const std::u16string& text, std::size_t at);
// Whether the character typed last (the one the caret goes with) is right
// of the caret: in a right-to-left field unless the caret ends a run of
// left-to-right letters or digits; elsewhere when right-to-left text
// follows the caret.
bool TypedLastIsRight(const EditText& e);
// Caret stops: never inside a letter's points or a surrogate pair.
std::size_t NextStop(const std::u16string& text, std::size_t at);
std::size_t PreviousStop(const std::u16string& text, std::size_t at);

// Whether a text would still fit the box (single-line boxes that do not
// scroll); none: any text fits.
using Fits = std::function<bool(const std::u16string&)>;

struct Outcome {
    bool changed = false;
    bool full = false; // refused or cut short: the limit or the width was reached
};

// The selection becomes replacement (cut to the limit, never inside a
// surrogate pair), the caret after it.
// undoable: one step EM_UNDO takes back; otherwise there is nothing to undo.
Outcome ReplaceSelection(EditText& e, const std::u16string& replacement, bool undoable,
                         const Fits& fits);
// A typed unit, with the right-to-left rule (see platform/user/dialogs.h).
// A character of two units (a surrogate pair) is taken whole or not at all:
// its first unit only when both fit, its second only right after its first.
Outcome TypeUnit(EditText& e, char16_t unit, const Fits& fits);
// Backspace and Delete: the selection, else one letter behind or ahead of
// the caret in the direction of the text there.
Outcome Backspace(EditText& e);
Outcome DeleteAhead(EditText& e);
// Swaps the text with the undo step (so that a second undo redoes).
bool Undo(EditText& e);
void SetText(EditText& e, const std::u16string& text);
// EM_SETSEL's rules: start -1 drops the selection, an end past the text
// (or -1) is the end.
void SetSelection(EditText& e, long start, long end);
void MoveCaret(EditText& e, std::size_t to, bool extend);

} // namespace user::edit
