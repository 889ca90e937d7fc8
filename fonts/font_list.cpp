// The font families the Choose Font dialog lists: collected from the
// enumeration into nodes taken from blocks of the plain heap, kept in
// enumeration order, and freed block by block.
#include "fonts/internal.h"

#include "platform/kernel/kernel.h"

#include <cstring>

FontDialogData fontDialog;

namespace {

bool TakeNodeBlock() {
    auto* block = static_cast<FontListNode*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, FontNodeBlock * sizeof(FontListNode)));
    if (block == nullptr) {
        return false;
    }
    block->blockStart = 1;
    fontDialog.nextFree = block;
    fontDialog.freeCount = FontNodeBlock;
    return true;
}

void CopyFaceName(WCHAR* to, const WCHAR* from) {
    int n = 0;
    for (; n < FaceNameUnits - 1 && from[n] != 0; ++n) {
        to[n] = from[n];
    }
    to[n] = 0;
}

bool SameFaceName(const WCHAR* a, const WCHAR* b) {
    for (int n = 0; n < FaceNameUnits; ++n) {
        if (a[n] != b[n]) {
            return false;
        }
        if (a[n] == 0) {
            return true;
        }
    }
    return true;
}

} // namespace

int CollectFontFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM) {
    if (font == nullptr || metrics == nullptr) {
        return 1;
    }
    if (fontDialog.freeCount == 0 && !TakeNodeBlock()) {
        return 0;
    }
    FontListNode* node = fontDialog.nextFree++;
    --fontDialog.freeCount;
    CopyFaceName(node->faceName, font->lfFaceName);
    node->charSet = metrics->tmCharSet;
    if (fontDialog.link == nullptr) {
        fontDialog.link = &fontDialog.first;
    }
    *fontDialog.link = node;
    fontDialog.link = &node->next;
    return 1;
}

void ResetFontList() {
    FontSpec* font = fontDialog.font;
    std::memset(&fontDialog, 0, sizeof fontDialog);
    fontDialog.font = font;
    fontDialog.link = &fontDialog.first;
}

// A block is freed once the walk has left it: its nodes come before the
// next block's first node, since blocks are used up in list order.
void FreeFontList() {
    FontListNode* block = nullptr;
    for (FontListNode* node = fontDialog.first; node != nullptr; node = node->next) {
        if (node->blockStart) {
            HeapFree(GetProcessHeap(), 0, block);
            block = node;
        }
    }
    HeapFree(GetProcessHeap(), 0, block);
    fontDialog.first = nullptr;
    fontDialog.shown = nullptr;
    fontDialog.link = &fontDialog.first;
    fontDialog.nextFree = nullptr;
    fontDialog.freeCount = 0;
}

namespace {

// Hebrew families first, then by name without case.
bool ShownBefore(const FontListNode* a, const FontListNode* b) {
    const bool hebrewA = a->charSet == HEBREW_CHARSET;
    const bool hebrewB = b->charSet == HEBREW_CHARSET;
    if (hebrewA != hebrewB) {
        return hebrewA;
    }
    return lstrcmpiW(a->faceName, b->faceName) < 0;
}

// Two ordered runs along shownNext made one; equal names keep their order.
FontListNode* MergeShown(FontListNode* a, FontListNode* b) {
    FontListNode* head = nullptr;
    FontListNode** tail = &head;
    while (a != nullptr && b != nullptr) {
        FontListNode** from = ShownBefore(b, a) ? &b : &a;
        *tail = *from;
        tail = &(*from)->shownNext;
        *from = (*from)->shownNext;
    }
    *tail = a != nullptr ? a : b;
    return head;
}

// A merge sort of the run along shownNext: no memory but the stack's.
FontListNode* SortShown(FontListNode* run) {
    if (run == nullptr || run->shownNext == nullptr) {
        return run;
    }
    FontListNode* slow = run;
    for (FontListNode* fast = run->shownNext; fast != nullptr && fast->shownNext != nullptr;
         fast = fast->shownNext->shownNext) {
        slow = slow->shownNext;
    }
    FontListNode* second = slow->shownNext;
    slow->shownNext = nullptr;
    return MergeShown(SortShown(run), SortShown(second));
}

} // namespace

void SortFontFamilies() {
    for (FontListNode* node = fontDialog.first; node != nullptr; node = node->next) {
        node->shownNext = node->next;
    }
    fontDialog.shown = SortShown(fontDialog.first);
}

const FontListNode* FindFontFamily(const WCHAR* name) {
    for (const FontListNode* node = fontDialog.first; node != nullptr; node = node->next) {
        if (SameFaceName(node->faceName, name)) {
            return node;
        }
    }
    return nullptr;
}
