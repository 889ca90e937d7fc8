// The reading position of a view (topRow, in rows), moving it, and
// releasing the view.

#include "platform/kernel/kernel.h"
#include "text/internal.h"
#include "text/text.h"

namespace {

// The one view an operation is running on (one thread; operations nest).
struct BusyView {
    TextView* view;
    int depth;
    int layouts;
    bool doomed;
    bool freeRecord;
};
BusyView busy;

void ReleaseView(TextView* view, int freeRecord) {
    HeapFree(GetProcessHeap(), 0, view->text);
    view->text = nullptr;
    LocalFree(view->lines);
    view->lines = nullptr;
    view->lineCount = 0;
    view->lineCapacity = 0;
    ReleaseViewFonts(view);
    ReleaseSelectionBrushes(view);
    if (freeRecord) {
        FontEntry* entry = view->fonts;
        while (entry != nullptr) {
            FontEntry* next = entry->next;
            LocalFree(entry);
            entry = next;
        }
        LocalFree(view);
    }
}

} // namespace

void EnterView(TextView* view, bool layout) {
    if (busy.depth == 0) {
        busy = {view, 0, 0, false, false};
    }
    if (view == busy.view) {
        busy.depth += 1;
        busy.layouts += layout ? 1 : 0;
    }
}

void LeaveView(TextView* view, bool layout) {
    if (view != busy.view || busy.depth == 0) {
        return;
    }
    busy.layouts -= layout ? 1 : 0;
    busy.depth -= 1;
    if (busy.depth == 0) {
        const BusyView ended = busy;
        busy = {};
        if (ended.doomed) {
            ReleaseView(view, ended.freeRecord);
        }
    }
}

bool ViewDoomed(const TextView* view) {
    return view == busy.view && busy.doomed;
}

bool ViewLayingOut(const TextView* view) {
    return view == busy.view && busy.layouts > 0;
}

int ScrollTextView(TextView* view, int delta, int redraw, int guardEnd) {
    if (view == nullptr) {
        return -1;
    }
    const int old = view->topRow;
    int moved = old + delta;
    if (moved < 0) {
        moved = 0;
    } else if (guardEnd || moved > view->totalRows) {
        if (moved >= old && old >= view->maxTopRow) {
            return 1; // at or past the last page, and not moving up
        }
        if (moved > view->totalRows) {
            moved = view->maxTopRow;
        }
    }
    if (redraw == ScrollPaintWhenMoved && moved == old) {
        return 1;
    }
    if (moved != old) {
        view->topRow = static_cast<WORD>(moved);
    }
    if (redraw != ScrollNoPaint) {
        return PaintTextView(view, EraseFirst);
    }
    return moved != old ? 3 : 1;
}

int ShowTextOffset(TextView* view, WORD offset) {
    if (view == nullptr || view->lines == nullptr) {
        return 0;
    }
    int rows = 0;
    for (const LineEntry* line = view->lines;; ++line) {
        if (line->style == 0) {
            return 0;
        }
        if (line->offset <= offset && offset <= static_cast<WORD>(line->offset + line->count)) {
            break;
        }
        rows += (line->style & StyleBlankAfter) ? 2 : 1;
    }
    view->topRow = static_cast<WORD>(rows <= view->maxTopRow ? rows : view->maxTopRow);
    return 1;
}

// Frees the text, the line table and the fonts; with freeRecord also the
// font entries and the record, which nothing may use afterwards. While an
// operation runs on the view, this happens when the operation ends.
void DestroyTextView(TextView* view, int freeRecord) {
    if (view == nullptr) {
        return;
    }
    if (view == busy.view && busy.depth > 0) {
        busy.doomed = true;
        busy.freeRecord = busy.freeRecord || freeRecord != 0;
        return;
    }
    ReleaseView(view, freeRecord);
}
