// Inside the text engine: keeping a view alive while an operation runs on
// it, the count of the measuring's work, and the lines a paint shows.
//
// AllocOrQuit may save the settings and release the program's view before it
// returns (settings/settings.h), in the middle of a layout or a paint that
// still walks the view. A public operation that may allocate brackets its
// work with EnterView and LeaveView; DestroyTextView called in between only
// marks the view, and the outermost LeaveView releases it once the operation
// has stopped using it. A doomed view makes the operation stop early, so
// that one failure is reported once.
#pragma once

#include "text/text.h"

void EnterView(TextView* view, bool layout);
void LeaveView(TextView* view, bool layout);
// The view was destroyed while an operation was running on it.
bool ViewDoomed(const TextView* view);
// A layout of the view is under way (a paint re-entered from the message
// loop of an allocation failure report must not walk its half-built lines).
bool ViewLayingOut(const TextView* view);

// Codes the measuring of runs has stepped through since the program started
// (counted, converted or measured): the work of a layout, which a test
// bounds by the length of the text.
inline unsigned long long measuredCodes = 0;

// ---------------------------------------------------------------------------
// The lines a paint draws, shared by the drawing and the pointer.

int RowsOf(const LineEntry& line); // 1, or 2 with the blank row after
// The first line shown from topRow, where drawing starts and how much room
// the view has below that point. A topRow beyond the article becomes
// maxTopRow first.
struct VisibleStart {
    const LineEntry* line;
    int y;
    int room;
};
VisibleStart FindFirstVisibleLine(TextView* view);
// The style whose font starts a paint: a rule or the terminator has none.
WORD StartStyle(const LineEntry& line);
// The hanging word of a right-to-left line: after the body in stored order,
// past the codes up to a space and the spaces, to the end of the text.
const BYTE* RtlHangingWord(const BYTE* text, const LineEntry& line);
int WordLength(const BYTE* p); // codes up to a space or the end
// The body of a left-to-right first line: past the hanging word and its spaces.
const BYTE* PastHangingWord(const BYTE* p);
// Missing parts, or a paint re-entered during a layout of the same view.
bool CannotPaint(const TextView* view);

// What a text line shows, left to right, each run where it is drawn: the
// body, and on a paragraph's first line with a hanging word the word too
// (right of the body in a right-to-left paragraph, left of it otherwise).
// Positions inside a run follow the view's current width table (the line's
// font selected), from the run's first code rightwards, as the highlight
// draws them. Returns the number of runs.
struct ShownRun {
    const BYTE* codes;
    int count;
    int x;
};
constexpr int MaxShownRuns = 2;
int ShownRuns(TextView* view, const LineEntry& line, ShownRun* runs);
// The width of count codes from the view's current width table.
int RunWidth(const TextView* view, const BYTE* codes, int count);
