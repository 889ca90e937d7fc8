// Arbitrary index bytes and bookmark lists, checked as the loader checks the
// index, put behind a Bookmarks section, then laid out, painted, tapped,
// toggled, scrolled and laid out again at several control sizes. Nothing may
// read outside the list, the layout must end, and the tree's counts must
// agree with its rows.
//
// Input: width, height, font size, reveal, bookmark count k, k bookmarks
// (16 bits each), then the index bytes.
#include "content/content.h"
#include "nav/nav.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Drives the section tree with fuzzer bytes. After the prelude and the bookmarks, the remaining
// bytes serve twice: as the index the tree shows and as the script of taps, toggles and scrolls
// run on it. Each of three areas gets its own list and tree, which are laid out, exercised and
// destroyed before the next. The surface, its dc and the glyph bitmaps are made once and shared by
// all inputs, while the bookmarks sit in appState and must be set before a list is built. A count
// that disagrees with the rows traps.
constexpr int SurfaceSize = 300;
constexpr int Prelude = 5;
constexpr int MaxBookmarks = 16;

struct Target {
    platform::Surface* surface;
    HDC dc;
};

Target& Shared() {
    static Target target = [] {
        Target t = {};
        t.surface = platform::CreateSurface(SurfaceSize, SurfaceSize);
        RECT clip = {0, 0, SurfaceSize, SurfaceSize};
        t.dc = platform::CreateSurfaceDC(t.surface, 0, 0, &clip);
        appState.font.asciiBase = UnicodeAsciiBase;
        return t;
    }();
    return target;
}

// The target carries no resources: the tree is given glyphs to draw.
void GiveGlyphs(SectionTree* tree, HDC dc) {
    if (tree == nullptr) {
        return;
    }
    for (HBITMAP& glyph : tree->glyphs) {
        if (glyph == nullptr) {
            glyph = CreateCompatibleBitmap(dc, TreeGlyphSize, TreeGlyphSize);
        }
    }
}

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Recounts the shown rows from their flags, because the tree adjusts shownCount step by step and a
// missed step would otherwise go unnoticed. The end row must stay zero: painting reads its flags
// when no row is in view.
void CheckCounts(const SectionTree* tree) {
    if (tree == nullptr || tree->rows == nullptr) {
        return;
    }
    int shown = 0;
    for (int i = 0; i < tree->rowCount; ++i) {
        shown += (tree->rows[i].flags & EntryShown) ? 1 : 0;
    }
    Check(shown == tree->shownCount);
    Check(tree->rows[tree->rowCount].flags == 0);
    Check(tree->greatestTopRow <= tree->shownCount);
}

// Bookmarks are read low byte first, so 0x34 0x12 becomes 0x1234. The extra slot holds the closing
// 0, and the list of the previous input is freed first.
void SetBookmarks(const std::uint8_t* data, int count) {
    LocalFree(appState.bookmarks);
    appState.bookmarks = static_cast<WORD*>(LocalAlloc(0, (count + 1) * sizeof(WORD)));
    for (int i = 0; i < count; ++i) {
        appState.bookmarks[i] = static_cast<WORD>(data[2 * i] | data[2 * i + 1] << 8);
    }
    appState.bookmarks[count] = 0;
    appState.bookmarkCount = static_cast<WORD>(count);
}

BYTE* CheckedIndex(const std::uint8_t* data, std::size_t size) {
    // An exact copy: reading a byte past it is caught.
    auto* index = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
    if (size > 0) {
        std::memcpy(index, data, size);
    }
    if (!CheckEntryList(index, static_cast<DWORD>(size))) {
        HeapFree(GetProcessHeap(), 0, index);
        return nullptr;
    }
    return index;
}

void Exercise(SectionTree* tree, const std::uint8_t* data, std::size_t size, WORD reveal) {
    RevealArticle(tree, reveal);
    CheckCounts(tree);
    PaintSectionTree(tree);
    for (std::size_t i = 0; i + 1 < size && i < 24; i += 2) {
        // The remainder reaches width + 1, one pixel past the last x the tree accepts, so taps
        // just outside are tried too. Adding 2 also keeps the divisor above zero for an empty
        // area.
        const int x = tree->left + data[i] % (tree->width + 2);
        const int y = tree->top + data[i + 1] % (tree->height + 2);
        TapSectionTree(tree, x, y);
        CheckCounts(tree);
        // The index may equal rowCount, which ToggleSection must refuse.
        ToggleSection(tree, data[i] % (tree->rowCount + 1));
        CheckCounts(tree);
        ScrollSectionTree(tree, static_cast<signed char>(data[i + 1]));
    }
    ScrollSectionTree(tree, -tree->rowsDrawn);
    // The expansion is saved before the resize because the new layout resets every row's flags to
    // those stored in the list.
    WORD* saved = SaveExpansion(tree);
    ResizeSectionTree(tree, tree->height, tree->width);
    RestoreExpansion(tree, saved);
    LocalFree(saved);
    CheckCounts(tree);
    PaintSectionTree(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Prelude) {
        return 0;
    }
    Target& t = Shared();
    const int width = data[0];
    const int height = data[1];
    const LONG fontSize = data[2] % 40;
    const WORD reveal = data[3];
    const int count = data[4] % MaxBookmarks;
    data += Prelude;
    size -= Prelude;
    if (size < static_cast<std::size_t>(2 * count)) {
        return 0;
    }
    SetBookmarks(data, count);
    data += 2 * count;
    size -= 2 * count;

    FontSpec spec = {};
    const WCHAR* face = LUMAVEL_TEST_FACE;
    for (int i = 0; face[i] != 0 && i < 31; ++i) {
        spec.faceName[i] = face[i];
    }
    spec.size = fontSize;
    spec.asciiBase = UnicodeAsciiBase;

    const RECT areas[] = {{0, 0, width, height}, {0, 0, 227, 294}, {5, 3, 18, 15}};
    for (const RECT& area : areas) {
        BYTE* list = PrependBookmarksSection(CheckedIndex(data, size));
        if (list != nullptr) {
            Check(CheckEntryList(list, EntryListLength(list) + EndRecordSize));
        }
        SectionTree* tree =
            CreateSectionTree(t.dc, &area, &spec, area.left ? 0 : TreeDialogCapacity);
        GiveGlyphs(tree, t.dc);
        LayoutSectionTree(tree, list);
        CheckCounts(tree);
        Exercise(tree, data, size, reveal);
        DestroySectionTree(tree);
    }
    LocalFree(appState.bookmarks);
    appState.bookmarks = nullptr;
    appState.bookmarkCount = 0;
    return 0;
}
