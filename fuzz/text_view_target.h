// The drawing surface and the 240 x 320 text view that the text fuzz
// targets share across inputs: made once, in the built-in test face, so
// every run measures and draws the same way.
#pragma once

#include "platform/gdi/gdi.h"
#include "text/text.h"

struct TextViewTarget {
    platform::Surface* surface;
    HDC dc;
    TextView* view;
};

// The surface may be larger than the view, so that drawing past the view's
// edges stays inside it and a fault shows as a read or write out of bounds
// rather than as a clipped pixel.
inline TextViewTarget& SharedTextView(int surfaceWidth, int surfaceHeight) {
    static TextViewTarget target = [&] {
        TextViewTarget t = {};
        t.surface = platform::CreateSurface(surfaceWidth, surfaceHeight);
        RECT clip = {0, 0, surfaceWidth, surfaceHeight};
        t.dc = platform::CreateSurfaceDC(t.surface, 0, 0, &clip);
        FontSpec spec = {};
        const WCHAR* face = LUMAVEL_TEST_FACE;
        for (int i = 0; face[i] != 0 && i < 31; ++i) {
            spec.faceName[i] = face[i];
        }
        spec.asciiBase = UnicodeAsciiBase;
        RECT r = {0, 0, 240, 320};
        t.view = CreateTextView(t.dc, &r, &spec, 100);
        return t;
    }();
    return target;
}
