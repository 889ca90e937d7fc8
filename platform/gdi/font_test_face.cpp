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
    int ascent = 9;                     // logical
    int quarters = platform::UnitScale; // drawn at this scale: the boxes' edges scaled
    LOGFONTW logical{};

    int Scaled(int v) const { return ScaleEdge(v, quarters, 0); }

    unsigned GlyphIndex(WCHAR unit) override { return unit >= u' ' ? unit : 0; }

    void Load(WCHAR unit, Glyph& g, bool) override {
        if (IsZeroWidthMark(unit)) {
            g.advance = 0;
            g.left = -Scaled(1);
            g.top = Scaled(ascent);
            g.width = Scaled(2);
            g.height = Scaled(ascent + 2) - Scaled(ascent);
            g.solid = true;
            return;
        }
        if (unit == u' ') {
            g.advance = Scaled(h / 3);
            return;
        }
        const int advance = (unit == u'M' || unit == u'W') ? h : h / 2;
        g.advance = Scaled(advance);
        if (advance > 2) {
            g.left = Scaled(1);
            g.top = 0;
            g.width = Scaled(advance - 1) - Scaled(1);
            g.height = Scaled(ascent);
            g.solid = true;
        }
    }

    FontImpl* MakeScaled(int scale) override;
};

TestFace* MakeTestFace(const LOGFONTW& lf, int quarters) {
    auto* face = new TestFace;
    int h = lf.lfHeight > 0 ? lf.lfHeight : lf.lfHeight < 0 ? 2 - lf.lfHeight : 12;
    if (h > 4096)
        h = 4096;
    face->h = h;
    face->ascent = h * 3 / 4;
    face->quarters = quarters;
    face->logical = lf;
    face->family = LUMAVEL_TEST_FACE;
    bool bold = lf.lfWeight >= 600;
    TEXTMETRICW& tm = face->metrics;
    tm.tmHeight = face->Scaled(h);
    tm.tmAscent = face->Scaled(face->ascent);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = h > 2 ? face->Scaled(2) : 0;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = face->Scaled(h / 2);
    tm.tmMaxCharWidth = face->Scaled(h);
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
    const int underlineTop = face->ascent + 1 < h ? face->ascent + 1 : h - 1;
    face->underlineTop = face->Scaled(underlineTop);
    face->underlineThickness = face->Scaled(underlineTop + 1) - face->underlineTop;
    return face;
}

FontImpl* TestFace::MakeScaled(int scale) {
    return MakeTestFace(logical, scale);
}

} // namespace

FontImpl* CreateTestFace(const LOGFONTW& lf) {
    return MakeTestFace(lf, platform::UnitScale);
}

} // namespace gdi
