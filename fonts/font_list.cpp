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
    fontDialog.link = &fontDialog.first;
    fontDialog.nextFree = nullptr;
    fontDialog.freeCount = 0;
}

const FontListNode* FindFontFamily(const WCHAR* name) {
    for (const FontListNode* node = fontDialog.first; node != nullptr; node = node->next) {
        if (SameFaceName(node->faceName, name)) {
            return node;
        }
    }
    return nullptr;
}
