// Inside the text engine: keeping a view alive while an operation runs on it,
// and the count of the measuring's work.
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
