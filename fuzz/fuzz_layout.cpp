// Arbitrary article bytes laid out and painted at several widths: 1 px,
// narrower than most indents (10 px) and the handheld's 240 px, in both
// display modes, with a highlight, the banner, scrolling and a jump to an
// offset. The layout must end and nothing may read outside the text.
#include "fuzz/text_view_target.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An article is below 65,536 bytes; the loader's buffer ends in zeros,
    // so that the last record is always terminated.
    if (size > 65532) {
        size = 65532;
    }
    TextViewTarget& t = SharedTextView(260, 340);
    auto* text = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size + 3));
    if (text == nullptr) {
        return 0;
    }
    if (size > 0) {
        std::memcpy(text, data, size);
    }
    std::memset(text + size, 0, 3);
    t.view->font.asciiBase = UnicodeAsciiBase;
    t.view->reverse = false;
    if (LayoutArticle(t.view, text, ReplaceText) != LayoutDone) {
        HeapFree(GetProcessHeap(), 0, text);
        return 0;
    }
    const WORD end = static_cast<WORD>(size);
    for (int width : {1, 10, 240}) {
        for (int asciiBase : {UnicodeAsciiBase, CodePageAsciiBase}) {
            t.view->font.asciiBase = asciiBase;
            t.view->reverse = asciiBase == CodePageAsciiBase;
            ResizeTextView(t.view, width, 320);
            t.view->highlightStart = static_cast<WORD>(end / 3);
            t.view->highlightEnd = static_cast<WORD>(end / 2);
            PaintTextView(t.view, EraseFirst);
            DrawHeadingBanner(t.view);
            ScrollTextView(t.view, t.view->rowsDrawn - 1, ScrollPaintWhenMoved, ScrollGuardEnd);
            ScrollTextView(t.view, 1000, ScrollPaintWhenMoved, ScrollUnguarded);
            ShowTextOffset(t.view, static_cast<WORD>(end / 2));
            PaintTextView(t.view, PaintOver);
            t.view->topRow = 0;
        }
    }
    return 0;
}
