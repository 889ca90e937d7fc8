// Editing an edit box's text: replacing the selection, typing with the
// right-to-left rule, deleting, one step of undo, and the selection.
//
// Text is shown in logical order, left to right, so right-to-left text
// typed one letter after another would come out backwards. Typing puts
// the caret in front of (left of) a right-to-left letter it has just
// inserted, as the handheld's on-screen keys do, and keeps spaces and
// punctuation typed inside such text in the same order; Backspace and
// Delete follow the direction of the text at the caret.
#include "platform/user/controls/edit_text.h"

#include <algorithm>
#include <utility>

namespace user::edit {
namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsSurrogate(char16_t unit) {
    return IsHighSurrogate(unit) || IsLowSurrogate(unit);
}

// A text cut short never ends in the first half of a pair.
void DropHalfPair(std::u16string& text) {
    if (!text.empty() && IsHighSurrogate(text.back()))
        text.pop_back();
}

// Where the run of left-to-right letters and digits that ends at at
// begins (at itself when none ends there).
std::size_t LeftToRightRunStart(const std::u16string& text, std::size_t at) {
    while (at > 0 && (IsLeftToRight(text[at - 1]) || IsSurrogate(text[at - 1])))
        --at;
    return at;
}

// The start of the undo step of a run of typing: taken once per run.
void BeginTyping(EditText& e) {
    if (e.typingRun && e.canUndo)
        return;
    e.undo = Snapshot{e.text, e.anchor, e.caret};
    e.canUndo = true;
    e.typingRun = true;
}

Outcome Erase(EditText& e, std::size_t from, std::size_t to) {
    if (from >= to)
        return {};
    BeginTyping(e);
    e.text.erase(from, to - from);
    e.anchor = e.caret = from;
    return Outcome{true, false};
}

bool Fit(const Fits& fits, const std::u16string& text) {
    return !fits || fits(text);
}

// The text with the selection replaced.
std::u16string Replaced(const EditText& e, const std::u16string& with) {
    std::u16string out = e.text;
    out.replace(e.Start(), e.End() - e.Start(), with);
    return out;
}

// A point typed in front of the right-to-left letter typed last joins
// that letter, after the points it has already.
Outcome AddPointToLetter(EditText& e, char16_t point, const Fits& fits) {
    if (e.text.size() + 1 > e.limit)
        return Outcome{false, true};
    const std::size_t at = NextStop(e.text, e.caret);
    std::u16string candidate = e.text;
    candidate.insert(at, 1, point);
    if (!Fit(fits, candidate))
        return Outcome{false, true};
    BeginTyping(e);
    e.text = std::move(candidate);
    return Outcome{true, false};
}

} // namespace

bool IsMark(char16_t unit) {
    return (unit >= 0x0591 && unit <= 0x05BD) || unit == 0x05BF || unit == 0x05C1 ||
           unit == 0x05C2 || unit == 0x05C4 || unit == 0x05C5 || unit == 0x05C7 || unit == 0xFB1E ||
           (unit >= 0x0300 && unit <= 0x036F);
}

bool IsRightToLeft(char16_t unit) {
    if (unit >= 0x0590 && unit <= 0x05FF)
        return !IsMark(unit);
    return unit >= 0xFB1D && unit <= 0xFB4F && unit != 0xFB1E && unit != 0xFB29;
}

bool IsLeftToRight(char16_t unit) {
    return unit >= 0x20 && !IsRightToLeft(unit) && !IsNeutral(unit) && !IsMark(unit);
}

bool IsNeutral(char16_t unit) {
    return unit == u' ' || unit == 0x00A0 || (unit >= 0x21 && unit <= 0x2F) ||
           (unit >= 0x3A && unit <= 0x40) || (unit >= 0x5B && unit <= 0x60) ||
           (unit >= 0x7B && unit <= 0x7E);
}

bool RightToLeftAhead(const std::u16string& text, std::size_t at) {
    for (std::size_t i = at; i < text.size(); ++i) {
        if (IsNeutral(text[i]) || IsMark(text[i]))
            continue;
        return IsRightToLeft(text[i]);
    }
    return false;
}

std::size_t NextStop(const std::u16string& text, std::size_t at) {
    if (at >= text.size())
        return text.size();
    ++at;
    if (at < text.size() && IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]))
        ++at;
    while (at < text.size() && IsMark(text[at]))
        ++at;
    return at;
}

std::size_t PreviousStop(const std::u16string& text, std::size_t at) {
    if (at == 0)
        return 0;
    at = std::min(at, text.size()) - 1;
    if (at > 0 && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1]))
        --at;
    while (at > 0 && IsMark(text[at]))
        --at;
    return at;
}

Outcome ReplaceSelection(EditText& e, const std::u16string& replacement, bool undoable,
                         const Fits& fits) {
    const std::size_t kept = e.text.size() - (e.End() - e.Start());
    const std::size_t room = e.limit > kept ? e.limit - kept : 0;
    std::u16string insert = replacement.substr(0, std::min(room, replacement.size()));
    bool full = insert.size() < replacement.size();
    DropHalfPair(insert);
    while (!insert.empty() && !Fit(fits, Replaced(e, insert))) {
        insert.pop_back();
        DropHalfPair(insert);
        full = true;
    }
    if (insert.empty() && !e.HasSelection())
        return Outcome{false, full};
    if (undoable)
        e.undo = Snapshot{e.text, e.anchor, e.caret};
    e.canUndo = undoable;
    e.typingRun = false;
    const std::size_t start = e.Start();
    e.text = Replaced(e, insert);
    e.anchor = e.caret = start + insert.size();
    return Outcome{true, full};
}

Outcome TypeUnit(EditText& e, char16_t unit, const Fits& fits) {
    if (IsMark(unit) && !e.HasSelection() && e.caret < e.text.size() &&
        IsRightToLeft(e.text[e.caret]))
        return AddPointToLetter(e, unit, fits);
    const std::size_t start = e.Start();
    // The second unit of a pair goes right after its first, or not at all.
    if (IsLowSurrogate(unit) &&
        (e.HasSelection() || start == 0 || !IsHighSurrogate(e.text[start - 1]) ||
         (start < e.text.size() && IsLowSurrogate(e.text[start]))))
        return Outcome{false, true};
    const std::size_t kept = e.text.size() - (e.End() - e.Start());
    const std::size_t needed = IsHighSurrogate(unit) ? 2 : 1; // a pair's room, whole
    if (kept + needed > e.limit)
        return Outcome{false, true};
    std::size_t at = start;
    // A right-to-left field: the text runs right to left from its first
    // character; only letters and digits of left-to-right scripts keep
    // their order in runs of their own, so anything else typed at the end
    // of such a run goes before (left of) the run.
    if (e.rightToLeft && !IsLeftToRight(unit) && !IsLowSurrogate(unit) && !e.HasSelection())
        at = LeftToRightRunStart(e.text, start);
    std::u16string candidate = e.text;
    candidate.replace(start, e.End() - start, u"");
    candidate.insert(at, 1, unit);
    if (!Fit(fits, candidate))
        return Outcome{false, true};
    BeginTyping(e);
    e.text = std::move(candidate);
    const bool inFront = e.rightToLeft ? !IsLeftToRight(unit) && !IsSurrogate(unit)
                                       : IsRightToLeft(unit) ||
                                             (IsNeutral(unit) && RightToLeftAhead(e.text, at + 1));
    e.anchor = e.caret = inFront ? at : at + 1;
    return Outcome{true, false};
}

// In a right-to-left field the character typed last is right of the
// caret, unless the caret ends a run of left-to-right letters or digits.
bool EndsLeftToRightRun(const EditText& e) {
    return e.caret > 0 && (IsLeftToRight(e.text[e.caret - 1]) || IsSurrogate(e.text[e.caret - 1]));
}

bool TypedLastIsRight(const EditText& e) {
    return e.rightToLeft ? !EndsLeftToRightRun(e) : RightToLeftAhead(e.text, e.caret);
}

Outcome Backspace(EditText& e) {
    if (e.HasSelection())
        return Erase(e, e.Start(), e.End());
    if (e.rightToLeft && !EndsLeftToRightRun(e) && e.caret < e.text.size())
        return Erase(e, e.caret, NextStop(e.text, e.caret));
    if (!e.rightToLeft && e.caret < e.text.size() && RightToLeftAhead(e.text, e.caret))
        return Erase(e, e.caret, NextStop(e.text, e.caret));
    if (e.caret == 0)
        return {};
    std::size_t from = e.caret - 1;
    if (from > 0 && IsLowSurrogate(e.text[from]) && IsHighSurrogate(e.text[from - 1]))
        --from;
    return Erase(e, from, e.caret);
}

Outcome DeleteAhead(EditText& e) {
    if (e.HasSelection())
        return Erase(e, e.Start(), e.End());
    if (e.rightToLeft && !EndsLeftToRightRun(e))
        return Erase(e, PreviousStop(e.text, e.caret), e.caret);
    if (!e.rightToLeft && e.caret < e.text.size() && RightToLeftAhead(e.text, e.caret))
        return Erase(e, PreviousStop(e.text, e.caret), e.caret);
    return Erase(e, e.caret, NextStop(e.text, e.caret));
}

bool Undo(EditText& e) {
    if (!e.canUndo)
        return false;
    std::swap(e.text, e.undo.text);
    std::swap(e.anchor, e.undo.anchor);
    std::swap(e.caret, e.undo.caret);
    e.typingRun = false;
    return true;
}

void SetText(EditText& e, const std::u16string& text) {
    e.text = text;
    e.anchor = e.caret = 0;
    e.canUndo = false;
    e.typingRun = false;
}

void SetSelection(EditText& e, long start, long end) {
    e.typingRun = false;
    if (start == -1) {
        e.anchor = e.caret;
        return;
    }
    const std::size_t length = e.text.size();
    auto clamp = [length](long v) {
        return (v < 0 || static_cast<std::size_t>(v) > length) ? length
                                                               : static_cast<std::size_t>(v);
    };
    e.anchor = clamp(start);
    e.caret = clamp(end);
}

void MoveCaret(EditText& e, std::size_t to, bool extend) {
    e.caret = std::min(to, e.text.size());
    if (!extend)
        e.anchor = e.caret;
    e.typingRun = false;
}

} // namespace user::edit
