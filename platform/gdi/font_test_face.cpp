// The built-in test face ("Lumavel Test Face"): fixed metrics, glyphs drawn
// as solid boxes, no font file. Layout and drawing tests are exact with it.
//
// Metrics, with h the cell height:
//   h = lfHeight when lfHeight > 0; |lfHeight| + 2 when lfHeight < 0; 12 when 0.
//   tmAscent = h * 3 / 4 (rounded down), tmDescent = h - tmAscent,
//   tmInternalLeading = 2 (0 when h <= 2), tmExternalLeading = 0.
//   Advances: letters and every other spacing character h / 2; 'M' and 'W' h;
//   space h / 3; Hebrew points (the combining marks of U+0591..U+05C7) and
//   U+0300..U+036F 0; control characters below U+0020 0. Bold has the same
//   advances. tmAveCharWidth = h / 2, tmMaxCharWidth = h, tmCharSet 177,
//   tmWeight 700 for lfWeight >= 600, else 400.
//   Ink: a spacing glyph is a solid box one pixel inside its cell on the left
//   and on the right, from the cell top down to the baseline (rows 0 to
//   tmAscent - 1); space has no ink. A zero-width mark is a 2 x 2 box just
//   below the baseline (rows tmAscent and tmAscent + 1), centred on the pen
//   (columns pen - 1 and pen).
//   At h = 12: ascent 9, descent 3, letters 6, 'M' 12, space 4.
#include "platform/gdi/internal.h"

namespace gdi {

namespace {

struct TestFace : FontImpl {
    int h = 12;

    unsigned GlyphIndex(WCHAR unit) override { return unit >= u' ' ? unit : 0; }

    void Load(WCHAR unit, Glyph& g, bool) override {
        int ascent = metrics.tmAscent;
        if (IsZeroWidthMark(unit)) {
            g.advance = 0;
            g.left = -1;
            g.top = ascent;
            g.width = 2;
            g.height = 2;
            g.solid = true;
            return;
        }
        if (unit == u' ') {
            g.advance = h / 3;
            return;
        }
        g.advance = (unit == u'M' || unit == u'W') ? h : h / 2;
        if (g.advance > 2) {
            g.left = 1;
            g.top = 0;
            g.width = g.advance - 2;
            g.height = ascent;
            g.solid = true;
        }
    }
};

} // namespace

FontImpl* CreateTestFace(const LOGFONTW& lf) {
    auto* face = new TestFace;
    int h = lf.lfHeight > 0 ? lf.lfHeight : lf.lfHeight < 0 ? 2 - lf.lfHeight : 12;
    if (h > 4096)
        h = 4096;
    face->h = h;
    face->family = LUMAVEL_TEST_FACE;
    bool bold = lf.lfWeight >= 600;
    TEXTMETRICW& tm = face->metrics;
    tm.tmHeight = h;
    tm.tmAscent = h * 3 / 4;
    tm.tmDescent = h - tm.tmAscent;
    tm.tmInternalLeading = h > 2 ? 2 : 0;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = h / 2;
    tm.tmMaxCharWidth = h;
    tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x0020;
    tm.tmLastChar = 0xFFFD;
    tm.tmDefaultChar = u'?';
    tm.tmBreakChar = u' ';
    tm.tmItalic = 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = 0;
    tm.tmPitchAndFamily = TMPF_FIXED_PITCH; // which means variable pitch
    tm.tmCharSet = HEBREW_CHARSET;
    face->underline = lf.lfUnderline != 0;
    face->underlineTop = tm.tmAscent + 1 < h ? tm.tmAscent + 1 : h - 1;
    face->underlineThickness = 1;
    return face;
}

} // namespace gdi
