// The passage chosen with the mouse or the stylus over the reading view: a
// press, a drag that chooses, a click that pages (or clears what was
// chosen), a double click that chooses a word, and the rows scrolled while
// the pointer is outside the text.
#include "frame/frame.h"

#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <cstdlib>

namespace {

// While the pointer is above or below the text during a drag, the view
// scrolls a row this often.
constexpr UINT ScrollEvery = 50;

// The pointer from its press to its release.
struct PointerTrack {
    bool down;
    bool dragging;   // moved more than the drag distance since the press
    bool wordChosen; // the press was a double click
    bool cleared;    // the press cleared a selection: its release turns no page
    bool scrolling;  // the scroll timer runs
    POINT press;
    POINT last;
    int anchor; // the place under the press; -1: the press was not on the text
    // The click before: the row it left, when it turned a page, which a
    // double click made of it takes back.
    bool clickPaged;
    WORD rowBeforeClick;
};
PointerTrack track = {false, false, false, false, false, {}, {}, -1, false, 0};

POINT PointOf(LPARAM position) {
    const auto bits = static_cast<std::uintptr_t>(position);
    return POINT{static_cast<SHORT>(LOWORD(bits)), static_cast<SHORT>(HIWORD(bits))};
}

bool Above(const TextView* view, POINT p) {
    return p.y < view->top;
}

bool Below(const TextView* view, POINT p) {
    return p.y >= view->top + view->height;
}

void StopScrolling(HWND window) {
    if (track.scrolling) {
        KillTimer(window, SelectionScrollTimer);
        track.scrolling = false;
    }
}

// The selection from the anchor to the character under p (or, outside the
// text, the nearest shown); true when it changed.
bool ExtendTo(TextView* view, POINT p) {
    const int place = ReadingPlaceAt(view, p.x, p.y);
    if (place < 0 || appState.view != view) {
        return false;
    }
    const ReadingRange range = CharactersBetween(view->text, track.anchor, place);
    if (range.start == view->selection.start && range.end == view->selection.end) {
        return false;
    }
    view->selection = range;
    return true;
}

// One row towards the pointer outside the text, the selection after it.
void ScrollTowardsPointer(HWND window, TextView* view) {
    const int delta = Above(view, track.last) ? -1 : 1;
    const bool moved = ScrollTextView(view, delta, ScrollNoPaint, ScrollGuardEnd) == 3;
    if (appState.view == view && (ExtendTo(view, track.last) || moved)) {
        RefreshReadingWindow(window, PaintAll);
    }
}

// The first move beyond the drag distance makes the press a drag.
bool MovedFarEnough(POINT p) {
    return std::abs(p.x - track.press.x) > GetSystemMetrics(SM_CXDRAG) ||
           std::abs(p.y - track.press.y) > GetSystemMetrics(SM_CYDRAG);
}

void StartTrack(HWND window, POINT p) {
    track.down = true;
    track.dragging = false;
    track.wordChosen = false;
    track.cleared = false;
    track.press = track.last = p;
    track.anchor = -1;
    SetCapture(window);
}

} // namespace

SelectionEvent PressOnText(HWND window, LPARAM position) {
    TextView* view = appState.view;
    if (view == nullptr) {
        return SelectionEvent::None;
    }
    const POINT p = PointOf(position);
    StartTrack(window, p);
    track.clickPaged = false;
    SelectionEvent event = SelectionEvent::None;
    if (!IsEmptyRange(view->selection)) {
        ClearSelection(window);
        track.cleared = true;
        event = SelectionEvent::Cleared;
    }
    if (appState.view != nullptr && PointInTextArea(appState.view, p.x, p.y)) {
        track.anchor = ReadingPlaceAt(appState.view, p.x, p.y);
    }
    return event;
}

SelectionEvent DragOnText(HWND window, LPARAM position) {
    TextView* view = appState.view;
    const POINT p = PointOf(position);
    if (view == nullptr || !track.down || track.wordChosen || track.anchor < 0) {
        return SelectionEvent::None;
    }
    if (!track.dragging && !MovedFarEnough(p)) {
        return SelectionEvent::None;
    }
    track.dragging = true;
    track.last = p;
    if (Above(view, p) || Below(view, p)) {
        if (!track.scrolling) {
            track.scrolling = SetTimer(window, SelectionScrollTimer, ScrollEvery, nullptr) != 0;
            ScrollTowardsPointer(window, view);
            return SelectionEvent::Changed;
        }
    } else {
        StopScrolling(window);
    }
    if (ExtendTo(view, p)) {
        RefreshReadingWindow(window, PaintAll);
    }
    return SelectionEvent::Changed;
}

SelectionEvent ReleaseOnText(HWND window, LPARAM) {
    if (!track.down) {
        return SelectionEvent::None;
    }
    track.down = false;
    StopScrolling(window);
    ReleaseCapture();
    TextView* view = appState.view;
    if (view == nullptr) {
        return SelectionEvent::None;
    }
    if (track.dragging) {
        return IsEmptyRange(view->selection) ? SelectionEvent::None : SelectionEvent::Chosen;
    }
    if (track.wordChosen || track.cleared) {
        return SelectionEvent::None;
    }
    // A click: the page turns as a tap turns it.
    const WORD row = view->topRow;
    TapPage(window, view, track.press.x, track.press.y, ScrollPaintWhenMoved);
    track.clickPaged = appState.view == view && view->topRow != row;
    track.rowBeforeClick = row;
    return SelectionEvent::None;
}

SelectionEvent DoubleClickOnText(HWND window, LPARAM position) {
    TextView* view = appState.view;
    if (view == nullptr) {
        return SelectionEvent::None;
    }
    const POINT p = PointOf(position);
    const bool paged = track.clickPaged;
    StartTrack(window, p);
    track.wordChosen = true;
    track.clickPaged = false;
    if (paged) {
        // The first click of the two turned a page: back to where the word was.
        view->topRow = track.rowBeforeClick;
        RefreshReadingWindow(window, PaintAll);
    }
    if (appState.view == nullptr || !PointInTextArea(appState.view, p.x, p.y)) {
        return SelectionEvent::None;
    }
    view = appState.view;
    const int place = ReadingPlaceAt(view, p.x, p.y);
    if (place < 0) {
        return SelectionEvent::None;
    }
    view->selection = WordAround(view->text, place);
    RefreshReadingWindow(window, PaintAll);
    return IsEmptyRange(view->selection) ? SelectionEvent::None : SelectionEvent::Chosen;
}

void ScrollWhileSelecting(HWND window) {
    TextView* view = appState.view;
    if (view == nullptr || !track.down || !track.dragging ||
        !(Above(view, track.last) || Below(view, track.last))) {
        StopScrolling(window);
        return;
    }
    ScrollTowardsPointer(window, view);
}

void ClearSelection(HWND window) {
    TextView* view = appState.view;
    if (view == nullptr || IsEmptyRange(view->selection)) {
        return;
    }
    view->selection = {};
    SetPrimarySelection(nullptr);
    RefreshReadingWindow(window, PaintAll);
}

void EndSelection() {
    if (track.down) {
        StopScrolling(appState.mainWindow);
        ReleaseCapture();
    }
    track.down = false;
    track.dragging = false;
    track.anchor = -1;
    track.clickPaged = false;
    TextView* view = appState.view;
    if (view != nullptr && !IsEmptyRange(view->selection)) {
        view->selection = {};
        SetPrimarySelection(nullptr);
    }
}
