// The text column: on a text area wider than a comfortable line, the lines
// keep a readable measure and the rest of the area is margin.
#include "frame/frame.h"

#include "platform/gdi/gdi.h"
#include "settings/settings.h"

LONG ReadingMeasure(TextView* view) {
    WORD* const kept = view->widths;
    const HFONT displaced = SelectStyleFont(view, DefaultStyle);
    if (appState.settingsStage == SettingsReleased) {
        return 0; // the memory ran out on the way: the view is gone
    }
    LONG total = 0;
    if (view->widths != nullptr) {
        for (int code = FirstLetterCode; code <= LastLetterCode; ++code) {
            total += view->widths[code - FirstWidthCode];
        }
    }
    SelectObject(view->dc, displaced);
    view->widths = kept;
    constexpr int Letters = LastLetterCode - FirstLetterCode + 1;
    return total * MeasureLetters / Letters;
}

RECT ReadingColumn(TextView* view, RECT area) {
    const LONG measure = ReadingMeasure(view);
    const LONG width = area.right - area.left;
    if (measure > 0 && width > measure) {
        area.left += (width - measure) / 2;
        area.right = area.left + measure;
    }
    return area;
}
