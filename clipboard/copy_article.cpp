// Copy and Append to ClipBoard: the article (or its selection) as plain
// text, then on the clipboard in the form the display font's letter coding
// calls for.
#include "clipboard/clipboard.h"
#include "frame/frame.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

namespace {

bool HasUnicodeLetters() {
    return appState.font.asciiBase > RichTextAsciiBaseAbove;
}

// With Unicode letters the text is made with Reverse inverted: a paragraph
// stored in display order is then exported in reading order exactly when
// the screen does not reverse it. The setting itself is never touched, so
// that an end for want of memory meanwhile saves it as the person left it.
int ExportText(const BYTE* article, ReadingRange range, WCHAR* text, int capacity, int* units) {
    DisplayMode mode = ReaderDisplayMode();
    if (HasUnicodeLetters()) {
        mode.reverse = !mode.reverse;
    }
    return RangeToTextInMode(article, range, mode, text, capacity, units);
}

ReadingRange CopiedRange(const TextView* view) {
    return IsEmptyRange(view->selection) ? WholeArticle : view->selection;
}

void PutUnicodeCopy(TextView* view, const WCHAR* text, int units, bool append, PointsMode points) {
    WCHAR face[LF_FACESIZE] = {};
    ViewFaceName(view, face);
    PutRtfOnClipboard(text, static_cast<DWORD>(units), append, face, points);
}

} // namespace

void ViewFaceName(TextView* view, WCHAR* face) {
    face[0] = 0;
    if (view->dc) {
        HFONT displaced = SelectStyleFont(view, DefaultStyle);
        GetTextFaceW(view->dc, LF_FACESIZE, face);
        SelectObject(view->dc, displaced);
    }
    if (face[0] == 0) {
        for (int i = 0; i < LF_FACESIZE - 1 && view->font.faceName[i] != 0; ++i) {
            face[i] = view->font.faceName[i];
            face[i + 1] = 0;
        }
    }
}

namespace {

void TrimLineEnds(WCHAR* text, DWORD units) {
    while (units > 0 && (text[units - 1] == u'\r' || text[units - 1] == u'\n')) {
        text[--units] = 0;
    }
}

// The selection's text for the primary selection, in text (of capacity
// units); false when it could not be made.
bool OfferedText(TextView* view, WCHAR* text, int capacity) {
    int units = 0;
    if (ExportText(view->text, view->selection, text, capacity, &units) != TextFitted) {
        return false;
    }
    if (!HasUnicodeLetters()) {
        TrimLineEnds(text, static_cast<DWORD>(units));
        return SetPrimarySelection(text) != FALSE;
    }
    const DWORD room = ReadBackRoom(static_cast<DWORD>(units));
    auto* reading = static_cast<WCHAR*>(AllocOrQuit(room * sizeof(WCHAR)));
    if (!reading) {
        return false;
    }
    TrimLineEnds(reading, WriteReadBack(text, PointsMode::Keep, reading));
    SetPrimarySelection(reading);
    LocalFree(reading);
    return true;
}

} // namespace

void OfferSelection(TextView* view) {
    if (!view || !view->text || IsEmptyRange(view->selection)) {
        SetPrimarySelection(nullptr);
        return;
    }
    const int capacity = ArticleTextCapacity(view->text);
    auto* text = static_cast<WCHAR*>(AllocOrQuit(sizeof(WCHAR) * static_cast<SIZE_T>(capacity)));
    if (!text) {
        return;
    }
    OfferedText(view, text, capacity);
    LocalFree(text);
}

void CopyArticle(TextView* view, bool append, PointsMode points) {
    if (!view || !view->text) {
        return;
    }
    const int capacity = ArticleTextCapacity(view->text);
    auto* text = static_cast<WCHAR*>(AllocOrQuit(sizeof(WCHAR) * static_cast<SIZE_T>(capacity)));
    if (!text) {
        return;
    }
    int units = 0;
    if (ExportText(view->text, CopiedRange(view), text, capacity, &units) == TextFitted) {
        if (HasUnicodeLetters()) {
            PutUnicodeCopy(view, text, units, append, points);
        } else {
            PutTextOnClipboard(text, append);
        }
    }
    LocalFree(text);
}
