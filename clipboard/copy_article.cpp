// Copy and Append to ClipBoard: the article as plain text, then on the
// clipboard in the form the display font's letter coding calls for.
#include "clipboard/clipboard.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

namespace {

bool HasUnicodeLetters() {
    return appState.font.asciiBase > RichTextAsciiBaseAbove;
}

// With Unicode letters the Reverse bit is inverted while the text is made:
// a paragraph stored in display order is then exported in reading order
// exactly when the screen does not reverse it.
int ExportText(const BYTE* article, WCHAR* text, int capacity) {
    const DWORD flags = appState.flags;
    if (HasUnicodeLetters()) {
        appState.flags ^= FlagReverse;
    }
    const int result = ArticleToText(article, text, capacity);
    appState.flags = flags;
    return result;
}

} // namespace

void CopyArticle(TextView* view, bool append) {
    if (!view || !view->text) {
        return;
    }
    const int capacity = ArticleTextCapacity(view->text);
    auto* text = static_cast<WCHAR*>(AllocOrQuit(sizeof(WCHAR) * static_cast<SIZE_T>(capacity)));
    if (!text) {
        return;
    }
    if (ExportText(view->text, text, capacity) == TextFitted) {
        if (HasUnicodeLetters()) {
            PutRtfOnClipboard(text, append);
        } else {
            PutTextOnClipboard(text, append);
        }
    }
    LocalFree(text);
}
