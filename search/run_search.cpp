// One search step: the current article from the place on screen, the other
// articles of the ring (kept from an earlier search, or loaded now and kept
// when there is room), the current article above the place; then the hit
// shown at the top of the view, highlighted, with the article's heading
// banner.
#include "content/content.h"
#include "frame/frame.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "search/internal.h"
#include "search/search.h"
#include "state/state.h"

namespace {

constexpr WORD NoHit = 0;

struct Hit {
    WORD offset; // the hit's highest position, NoHit for none
    int length;
};

int RowsOf(const LineEntry& line) {
    return (line.style & StyleBlankAfter) ? 2 : 1;
}

// The highest position of a line entry, in 16-bit arithmetic.
WORD HighestOf(const LineEntry& line) {
    return static_cast<WORD>(line.offset + line.count - 1);
}

// Searches article n of the ring, in its kept text or in the text loaded
// now (and kept when there is room); on a hit the view has taken the
// article, or a copy of its kept text, and it is current. false when the
// heap ran out (the search is over).
bool SearchOtherArticle(WORD n, Hit* hit) {
    const BYTE* kept = KeptArticle(n);
    BYTE* loaded = nullptr;
    if (kept == nullptr) {
        loaded = LoadArticle(n, nullptr);
        if (loaded == nullptr) {
            return true; // an article that cannot be loaded is skipped
        }
        if (KeepArticle(n, loaded)) {
            kept = loaded;
            loaded = nullptr;
        }
    }
    hit->offset = SearchArticle(kept != nullptr ? kept : loaded, 0, &hit->length);
    if (hit->offset == NoHit) {
        HeapFree(GetProcessHeap(), 0, loaded);
        return true;
    }
    // The view takes the text and n becomes current; a text the layout
    // refuses (or a copy the heap has no room for) cannot be shown, so the
    // ring goes on.
    BYTE* shown = loaded != nullptr ? loaded : CopyKeptArticle(kept);
    if (shown == nullptr || !LayOutArticle(n, shown, 1)) {
        hit->offset = NoHit;
        return appState.view != nullptr;
    }
    return true;
}

// The articles after the current one, wrapping from the last to the first,
// up to the one before it. false when the heap ran out.
bool SearchRing(Hit* hit) {
    const WORD c = appState.currentArticle;
    WORD n = c;
    const int articles = ArticlesInBook();
    for (int step = 0; step < articles && hit->offset == NoHit; ++step) {
        n = n + 1 > articles ? 1 : static_cast<WORD>(n + 1);
        if (n == c) {
            break;
        }
        if (!SearchOtherArticle(n, hit)) {
            return false;
        }
    }
    return true;
}

// The line that shows a position: the one whose range holds it or, for a
// hit in the hanging word of a right-to-left paragraph, which no line's
// range holds, the paragraph's first line (the line starting highest below
// it). Without this the view would stay where it was and Search Again would
// find the same hit again and again.
void ShowLineOf(TextView* view, WORD offset) {
    if (ShowTextOffset(view, offset) != 0) {
        return;
    }
    const LineEntry* below = nullptr;
    for (const LineEntry* line = view->lines; line != nullptr && line->style != 0; ++line) {
        if (line->offset <= offset && (below == nullptr || line->offset > below->offset)) {
            below = line;
        }
    }
    if (below != nullptr) {
        ShowTextOffset(view, below->offset);
    }
}

void ShowHit(TextView* view, Hit hit) {
    HWND window = appState.mainWindow;
    ShowLineOf(view, hit.offset);
    RefreshReadingWindow(window, PaintAll);
    view->highlightStart = static_cast<WORD>(hit.offset - hit.length + 1);
    view->highlightEnd = static_cast<WORD>(hit.offset + 1);
    PaintTextView(view, 1);
    UpdateBookmarkCheck(window, CheckModeSet);
    DrawHeadingBanner(view);
}

} // namespace

WORD SearchStartOffset(const TextView* view) {
    static const LineEntry endEntry = {};
    if (view == nullptr || view->lines == nullptr) {
        return 0;
    }
    const LineEntry* line = view->lines;
    int counter = view->topRow;
    while (line->style != 0 && counter > 0) {
        counter -= RowsOf(*line);
        ++line;
    }
    const LineEntry& top = *line;
    const LineEntry& next = top.style != 0 ? line[1] : endEntry;
    if (view->highlightStart == 0) {
        return HighestOf(top);
    }
    const bool hitOnTopLine =
        view->highlightEnd >= top.offset && view->highlightEnd <= top.offset + top.count;
    if (!hitOnTopLine && view->topRow < view->maxTopRow) {
        return HighestOf(top);
    }
    // Resume after the hit; a hit that ends its line goes on in the next line,
    // so a hit at a paragraph's end is not found again.
    if (view->highlightStart == top.offset) {
        return static_cast<WORD>(next.offset + next.count);
    }
    return static_cast<WORD>(view->highlightStart - 1);
}

bool RunSearch(HWND owner) {
    TextView* view = appState.view;
    if (appState.searchString[0] == 0 || view == nullptr) {
        return false;
    }
    Hit hit = {NoHit, 0};
    const WORD start = SearchStartOffset(view);
    if (view->text != nullptr) {
        hit.offset = SearchArticle(view->text, start, &hit.length);
    }
    if (hit.offset == NoHit && !SearchRing(&hit)) {
        return false;
    }
    view = appState.view;
    // Last, the current article above where the search started: up to the
    // record it started in, the rest having been searched first.
    if (hit.offset == NoHit && view->text != nullptr) {
        hit.offset = SearchArticleRange(view->text, SearchRange{0, start}, &hit.length);
    }
    if (hit.offset == NoHit) {
        MessageBoxW(owner, u"Not Found!", u"Lumavel", MB_OK);
        return false;
    }
    ShowHit(view, hit);
    return true;
}
