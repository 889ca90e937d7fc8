// The Choose Section dialog is not part of this build yet: without its tree,
// its dialog procedure and dialog resource 118 it cannot open, and a dialog
// that cannot open leaves the current article as it is.
#include "nav/nav.h"

WORD ChooseSection(HINSTANCE, HWND, WORD currentArticle, const FontSpec*) {
    return currentArticle;
}
