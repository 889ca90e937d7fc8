// Text with the installed faces (Culmus and DejaVu): placement of points,
// measuring against drawing, enumeration, weights and sizes.
#include "platform/gdi/gdi.h"
#include "tests/gdi/canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using gdi_test::Canvas;

// Draws short Hebrew and Latin strings on small canvases and compares the results with each other
// (letter against pointed letter, measured against drawn, clipped against whole) or with fixed
// limits, not with stored pictures. A font handle is selected into a canvas's DC, text is drawn or
// measured through it, and the pixels are read back as an ink box, an ink amount, rows or single
// pixels. Draw bundles these steps for the tests that need only box, amount and advance. A handle
// is taken out of the DC before it is deleted. An unknown face name falls back to a Hebrew face,
// so a font that is not installed shows up as failed expectations, not as a null handle.
constexpr UINT kCellFormat = 0x825;
const char16_t kAlef = u'\x05D0';
// A combining point that sits under its letter and has no advance of its own, so it shows both
// vertical placement and zero width.
const char16_t kQamats = u'\x05B8';

// The caller owns the handle and must delete it. The structure starts zeroed and at most
// LF_FACESIZE - 1 units are copied, so the name stays terminated even when cut. A positive height
// asks for the cell, a negative one for the em.
HFONT Font(const char16_t* face, int height, int weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// The ink box is in canvas coordinates, with right and bottom exclusive; the advance comes from
// measuring, not from the pixels, so the two can be checked independently.
struct Drawn {
    RECT ink;
    long amount;
    int advance;
};

// Draws text at the left of a wide canvas in the face and measures it.
Drawn Draw(const char16_t* face, int height, std::u16string text, int weight = FW_NORMAL) {
    // Three times the height leaves room for points below the letter: at height 24 the canvas has
    // 82 rows and the text rectangle covers rows 5 to 76, so DrawTextW's clipping does not cut
    // them.
    Canvas c(400, 3 * height + 10);
    HFONT f = Font(face, height, weight);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{20, 5, 400, 3 * height + 5};
    DrawTextW(c.dc, text.data(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    SIZE size{};
    // Measured while the font is still selected, since the extent depends on the DC's current
    // font.
    GetTextExtentPoint32W(c.dc, text.data(), static_cast<int>(text.size()), &size);
    // GDI wants a font out of every DC before it is deleted, so the old one goes back first. The
    // pixels stay on the canvas and can still be read below.
    SelectObject(c.dc, old);
    DeleteObject(f);
    return Drawn{c.Ink(), c.InkAmount(), static_cast<int>(size.cx)};
}

const char16_t* const kHebrewFaces[] = {u"David CLM", u"Frank Ruehl CLM", u"DejaVu Sans"};

TEST(RealFonts, FacesAreFoundByFamilyAndHebrewOnesSayCharset177) {
    Canvas c(1, 1);
    struct Case {
        const char16_t* face;
        int charset;
    } cases[] = {
        {u"David CLM", 177}, {u"Frank Ruehl CLM", 177}, {u"DejaVu Sans", 177}, {u"Nimbus Sans", 0}};
    for (const Case& k : cases) {
        HFONT f = Font(k.face, 20);
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, 20);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, 20);
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
        // The label narrows the first five units of the name to chars, which needs ASCII names of
        // at least five units: "David", "Frank", "DejaV", "Nimbu". The other tests build their
        // labels the same way.
        EXPECT_EQ(tm.tmCharSet, k.charset) << std::string(k.face, k.face + 5);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(RealFonts, HeightsNegativeZeroAndEmptyName) {
    Canvas c(1, 1);
    // A negative height gives the em, so internal leading is taken off the cell before comparing
    // with 16; zero leaves the choice of size to the implementation.
    for (int h : {-16, 0}) {
        HFONT f = Font(u"David CLM", h);
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc, &tm);
        if (h == 0)
            EXPECT_EQ(tm.tmHeight, 16); // the default cell
        else
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16); // the em
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
    // No name, or a name nobody has: the best Hebrew face.
    for (const char16_t* name : {u"", u"No Such Family 123", u"Tahoma"}) {
        HFONT f = Font(name, 18);
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc, &tm);
        EXPECT_EQ(tm.tmCharSet, HEBREW_CHARSET);
        SIZE size{};
        // A charset alone could be reported without a usable glyph; a positive advance for alef
        // shows that the fallback face really measures a Hebrew letter.
        GetTextExtentPoint32W(c.dc, &kAlef, 1, &size);
        EXPECT_GT(size.cx, 0);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(RealFonts, AlefWithQamatsPutsInkBelowTheLetter) {
    for (const char16_t* face : kHebrewFaces) {
        Drawn alef = Draw(face, 24, std::u16string(1, kAlef));
        Drawn pointed = Draw(face, 24, std::u16string{kAlef, kQamats});
        // The bottom edge must drop by at least two rows, so a one-row difference in antialiasing
        // does not pass for a point.
        EXPECT_GT(pointed.ink.bottom, alef.ink.bottom + 1) << std::string(face, face + 5);
        EXPECT_EQ(pointed.advance, alef.advance); // the point takes no room
    }
}

TEST(RealFonts, MeasuredWidthIsTheAdvanceThatIsDrawn) {
    // Text drawn at x and again at x + its measured width is the same, pixel
    // for pixel, as the text twice over drawn in one call.
    const std::u16string texts[] = {
        u"\x05D1\x05B0\x05BC\x05E8\x05B5\x05D0\x05E9\x05B4\x05C1\x05D9\x05EA", u"Hello, world",
        u"\x05E9\x05C1\x05B8\x05DC\x05D5\x05B9\x05DD 12"};
    for (const char16_t* face :
         {u"David CLM", u"Frank Ruehl CLM", u"DejaVu Sans", u"Stam Ashkenaz CLM"}) {
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            for (const std::u16string& t : texts) {
                HFONT f = Font(face, 19, weight);
                Canvas once(600, 40), twice(600, 40);
                SelectObject(once.dc, f);
                SelectObject(twice.dc, f);
                SetBkMode(once.dc, TRANSPARENT);
                SetBkMode(twice.dc, TRANSPARENT);
                int n = static_cast<int>(t.size());
                SIZE size{};
                // The array must hold one entry per unit; the longest text here has 12, well under
                // 32.
                int fit = 0, extents[32] = {};
                // The limit of 10000 pixels is far wider than any of the texts, so every unit has
                // to fit and the last running extent has to equal the whole width.
                GetTextExtentExPointW(once.dc, t.data(), n, 10000, &fit, extents, &size);
                EXPECT_EQ(fit, n);
                EXPECT_EQ(extents[n - 1], size.cx);
                // The first copy goes through ExtTextOutW and the second through DrawTextW, so
                // both calls must also agree on where a pen position puts the ink. DT_NOCLIP keeps
                // ink that leans left of the second rectangle.
                ExtTextOutW(once.dc, 30, 5, 0, nullptr, t.data(), n, nullptr);
                RECT r{30 + size.cx, 5, 600, 40};
                DrawTextW(once.dc, t.data(), n, &r,
                          DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
                std::u16string doubled = t + t;
                ExtTextOutW(twice.dc, 30, 5, 0, nullptr, doubled.data(), 2 * n, nullptr);
                EXPECT_EQ(once.Rows(0, 40), twice.Rows(0, 40))
                    << std::string(face, face + 5) << " " << weight;
                // Ink stays near the measured box: no more than a few pixels out.
                Canvas single(600, 40);
                SelectObject(single.dc, f);
                ExtTextOutW(single.dc, 30, 5, 0, nullptr, t.data(), n, nullptr);
                // With a measured width of 80 the exclusive right edge may lie from 106 to 113:
                // slightly past the pen's end at 110 for overhang, slightly short of it for side
                // bearing.
                EXPECT_LE(single.Ink().right, 30 + size.cx + 3);
                EXPECT_GE(single.Ink().right, 30 + size.cx - 4);
                // All three canvases still hold the font here, so each gets the stock font before
                // the handle is deleted.
                SelectObject(single.dc, GetStockObject(SYSTEM_FONT));
                SelectObject(once.dc, GetStockObject(SYSTEM_FONT));
                SelectObject(twice.dc, GetStockObject(SYSTEM_FONT));
                DeleteObject(f);
            }
        }
    }
}

TEST(RealFonts, WidthsAndInkDoNotDependOnWhetherTextWasMeasuredOrDrawnFirst) {
    // Measuring fills only advances; drawing adds the ink later. Two fonts
    // that share no glyph cache (they differ in a field that changes
    // nothing) see the same text in the two orders.
    const std::u16string text = u"\x05E9\x05C1\x05B8\x05DC\x05D5\x05B9\x05DD \x05D1\x05BC\x05B0 Wy";
    const int n = static_cast<int>(text.size());
    for (const char16_t* face : {u"David CLM", u"Frank Ruehl CLM", u"DejaVu Sans"}) {
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            LOGFONTW lf{};
            lf.lfHeight = 17;
            lf.lfWeight = weight;
            std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
            HFONT measuredFirst = CreateFontIndirectW(&lf);
            // Changed only after the first handle is made, so the two fonts differ in this field
            // alone.
            lf.lfQuality = 1;
            HFONT drawnFirst = CreateFontIndirectW(&lf);
            Canvas a(400, 40), b(400, 40);
            SelectObject(a.dc, measuredFirst);
            SelectObject(b.dc, drawnFirst);
            int extentsA[32] = {}, extentsB[32] = {};
            SIZE sizeA{}, sizeB{};
            // The order of the next four calls is the test: a measures and then draws, b draws and
            // then measures. Swapping either pair would make both fonts follow the same path.
            GetTextExtentExPointW(a.dc, text.data(), n, 10000, nullptr, extentsA, &sizeA);
            ExtTextOutW(a.dc, 10, 5, 0, nullptr, text.data(), n, nullptr);
            ExtTextOutW(b.dc, 10, 5, 0, nullptr, text.data(), n, nullptr);
            GetTextExtentExPointW(b.dc, text.data(), n, 10000, nullptr, extentsB, &sizeB);
            std::string name(face, face + 5);
            EXPECT_EQ(sizeA.cx, sizeB.cx) << name << " " << weight;
            for (int i = 0; i < n; ++i) {
                // Extents are running totals, so the first unit that differs points at the glyph
                // whose advance changed with the order.
                EXPECT_EQ(extentsA[i], extentsB[i]) << name << " " << weight << " unit " << i;
            }
            EXPECT_EQ(a.Rows(0, 40), b.Rows(0, 40)) << name << " " << weight;
            SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
            SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(measuredFirst);
            DeleteObject(drawnFirst);
        }
    }
}

TEST(RealFonts, BoldIsHeavierAndSynthesisedBoldIsWider) {
    const std::u16string text = u"\x05D0\x05D1\x05D2\x05D3\x05D4";
    for (const char16_t* face : {u"David CLM", u"DejaVu Sans", u"Stam Ashkenaz CLM"}) {
        Drawn regular = Draw(face, 24, text);
        Drawn bold = Draw(face, 24, text, FW_BOLD);
        // Integer arithmetic: a regular amount of 1000 requires more than 1100, so bold must add
        // over a tenth more ink, not just a few pixels.
        EXPECT_GT(bold.amount, regular.amount * 11 / 10) << std::string(face, face + 5);
    }
    // Stam Ashkenaz CLM has no bold face: the emboldened letters advance more.
    EXPECT_GT(Draw(u"Stam Ashkenaz CLM", 24, text, FW_BOLD).advance,
              Draw(u"Stam Ashkenaz CLM", 24, text).advance);
    Canvas c(1, 1);
    HFONT f = Font(u"Stam Ashkenaz CLM", 24, FW_BOLD);
    SelectObject(c.dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SIZE size{};
    GetTextExtentPoint32W(c.dc, &kQamats, 1, &size);
    EXPECT_EQ(size.cx, 0); // points stay without advance when emboldened
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(RealFonts, LargerHeightGivesTallerInk) {
    for (const char16_t* face : kHebrewFaces) {
        // Starting from zero makes the smallest size prove that it drew something; each later size
        // must then be strictly taller than the one before.
        int last = 0;
        for (int h : {12, 16, 24, 32}) {
            Drawn d = Draw(face, h, u"\x05DC\x05E7");
            int tall = d.ink.bottom - d.ink.top;
            EXPECT_GT(tall, last) << h;
            last = tall;
        }
    }
}

// The darkest pixel of each ink row of a letter drawn black on white, top
// down (0 black).
std::vector<int> DarkestOfEachRow(const char16_t* face, int height, char16_t letter) {
    Canvas c(40, 40);
    HFONT f = Font(face, height);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    RECT cell{5, 5, 35, 35};
    DrawTextW(c.dc, &letter, 1, &cell, DT_LEFT | DT_TOP | DT_SINGLELINE);
    const RECT ink = c.Ink();
    std::vector<int> rows;
    for (int y = ink.top; y < ink.bottom; ++y) {
        int darkest = 255;
        // Takes the low byte, the blue channel, as the shade: 0 is black and 255 is white, which
        // is also where the minimum starts.
        for (int x = ink.left; x < ink.right; ++x)
            darkest = std::min<int>(darkest, static_cast<int>(c.At(x, y) & 0xFF));
        rows.push_back(darkest);
    }
    SelectObject(c.dc, old);
    DeleteObject(f);
    return rows;
}

// The bar on top of dalet, he and resh fills a whole row in the reader's
// sizes, as light hinting draws it: near the top there is a solid row, and
// above it at most the light tip of the letter's ear, not half of the bar.
// (David CLM's outlines are CFF; its letter height is put on the pixel grid.)
TEST(RealFonts, TopBarsOfTheLettersFillWholeRows) {
    constexpr int kSolid = 8;      // darkest pixel of a solid row
    constexpr int kLight = 96;     // darkest pixel allowed above it
    constexpr int kNearTheTop = 3; // rows
    for (int h : {16, 20, 24}) {
        for (char16_t letter : {u'\x05D3', u'\x05D4', u'\x05E8'}) {
            const std::vector<int> rows = DarkestOfEachRow(u"David CLM", h, letter);
            // Becomes the index of the first solid row. For rows 120, 0, 0 it stops at 1, which is
            // below 3, and only row 0 is then held to the lightness limit. With no solid row it
            // ends at the row count.
            std::size_t bar = 0;
            while (bar < rows.size() && rows[bar] > kSolid)
                ++bar;
            std::string label = std::to_string(h) + " px " + std::to_string(int(letter));
            EXPECT_LT(bar, kNearTheTop) << label;
            for (std::size_t y = 0; y < bar && y < rows.size(); ++y)
                EXPECT_GE(rows[y], kLight) << label << " row " << y;
        }
    }
}

TEST(RealFonts, LoneMarkIsCentredInItsCell) {
    const char16_t marks[] = {kQamats, u'\x05B4', u'\x05B7', u'\x05B0', u'\x05B9', u'\x05BC'};
    for (const char16_t* face : kHebrewFaces) {
        for (char16_t mark : marks) {
            // Odd, even and very narrow cells: the parity changes how the remainder is halved, and
            // the 3-pixel cell can be narrower than the mark itself, which is why DT_NOCLIP is
            // added to the centring format.
            for (int width : {9, 10, 3}) {
                Canvas c(40, 40);
                HFONT f = Font(face, 20);
                HGDIOBJ old = SelectObject(c.dc, f);
                SetBkMode(c.dc, TRANSPARENT);
                RECT cell{12, 10, 12 + width, 30};
                DrawTextW(c.dc, &mark, 1, &cell, kCellFormat | DT_NOCLIP);
                RECT ink = c.Ink();
                // An empty ink box has no middle to compare, so the test stops here if the mark
                // drew nothing.
                ASSERT_LT(ink.left, ink.right)
                    << std::string(face, face + 5) << std::hex << int(mark);
                // The ink box's middle is the cell's middle, to half a pixel.
                int twiceOff = (ink.left + ink.right) - (cell.left + cell.right);
                // Sums of edges are twice the middle, which avoids fractions. Cell 12 to 21 sums
                // to 33; ink 14 to 18 sums to 32, giving -1, half a pixel off. That much is
                // unavoidable when cell and ink widths differ in parity.
                EXPECT_LE(std::abs(twiceOff), 1)
                    << std::string(face, face + 5) << " " << std::hex << int(mark);
                SelectObject(c.dc, old);
                DeleteObject(f);
            }
        }
    }
}

TEST(RealFonts, ClippedTextIsTheUnclippedTextCutToTheRectangle) {
    const std::u16string t = u"\x05E9\x05C1\x05B8\x05DC\x05D5\x05B9\x05DD Wg";
    const UINT n = static_cast<UINT>(t.size());
    for (const char16_t* face : kHebrewFaces) {
        HFONT f = Font(face, 22);
        Canvas whole(120, 40), cut(120, 40);
        SelectObject(whole.dc, f);
        SelectObject(cut.dc, f);
        SetBkMode(whole.dc, TRANSPARENT);
        SetBkMode(cut.dc, TRANSPARENT);
        ExtTextOutW(whole.dc, 4, 6, 0, nullptr, t.data(), n, nullptr);
        RECT box{9, 12, 31, 21}; // cuts glyphs on every side
        ExtTextOutW(cut.dc, 4, 6, ETO_CLIPPED, &box, t.data(), n, nullptr);
        int inside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                // Right and bottom are exclusive, as in GDI rectangles: x 30 is inside the box and
                // x 31 is not.
                bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                EXPECT_EQ(cut.At(x, y), in ? whole.At(x, y) : gdi_test::kWhite) << x << "," << y;
                inside += in && cut.At(x, y) != gdi_test::kWhite;
            }
        // Guards against an empty success: if nothing were drawn, every pixel would be white on
        // both canvases and the comparison above would pass.
        EXPECT_GT(inside, 10) << std::string(face, face + 5);
        // Cut at the left and top edges of a glyph as well.
        Canvas edge(120, 40);
        SelectObject(edge.dc, f);
        SetBkMode(edge.dc, TRANSPARENT);
        // Text starts at 4,6, so only columns 4 to 6 and rows 6 to 13 of it can show, which cuts
        // through the start of the line.
        RECT corner{0, 0, 7, 14};
        ExtTextOutW(edge.dc, 4, 6, ETO_CLIPPED, &corner, t.data(), n, nullptr);
        EXPECT_LE(edge.Ink().right, 7);
        EXPECT_LE(edge.Ink().bottom, 14);
        SelectObject(whole.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(cut.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(edge.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
}

TEST(RealFonts, EnumerationListsEveryFamilyFontconfigKnows) {
    std::set<std::string> expected;
    // Fontconfig's own list is the reference. Each output line may hold several comma-separated
    // names for one family, and every one of them is expected.
    std::FILE* p = popen("fc-list :scalable=true family", "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        std::size_t start = 0;
        // For "A,B" the first pass stores "A" and moves start to 2, and the second stores "B" and
        // leaves. The test is <= because a trailing comma puts start at the size, where substr
        // gives an empty name that is skipped.
        while (start <= s.size()) {
            std::size_t comma = s.find(',', start);
            std::string name =
                s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!name.empty())
                expected.insert(name);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    pclose(p);
    // popen runs a shell, so it can succeed even when fc-list is missing; the list is then empty
    // and the loop over it would check nothing.
    ASSERT_FALSE(expected.empty());

    // Names are kept as UTF-8 to match fc-list's bytes. Being sets, they collapse a family that is
    // reported more than once.
    struct Seen {
        std::set<std::string> names;
        std::set<std::string> hebrew;
    } seen;
    // Captures nothing, so it converts to the plain function pointer the call takes; its state
    // travels through the LPARAM instead.
    auto collect = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM data) -> int {
        auto* s = reinterpret_cast<Seen*>(data);
        std::string utf8;
        for (int i = 0; lf->lfFaceName[i]; ++i) {
            char16_t c = lf->lfFaceName[i];
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                // Two-byte form for Hebrew among others: 0x05D0 becomes 0xD7, from its upper bits
                // 0x17, and 0x90, from its low six bits 0x10.
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        EXPECT_EQ(lf->lfCharSet, tm->tmCharSet);
        s->names.insert(utf8);
        if (tm->tmCharSet == HEBREW_CHARSET)
            s->hebrew.insert(utf8);
        // Any nonzero value asks for the next family.
        return 1;
    };
    Canvas c(1, 1);
    EnumFontFamiliesW(c.dc, nullptr, collect, reinterpret_cast<LPARAM>(&seen));
    for (const std::string& name : expected)
        EXPECT_TRUE(seen.names.count(name)) << name;
    // Every expected name was found above, so equal sizes mean the enumeration reports no family
    // beyond fontconfig's.
    EXPECT_EQ(seen.names.size(), expected.size());
    for (const char* hebrew :
         {"David CLM", "Frank Ruehl CLM", "Miriam CLM", "DejaVu Sans", "Keter YG"})
        EXPECT_TRUE(seen.hebrew.count(hebrew)) << hebrew;
    for (const char* latin : {"Nimbus Sans", "Caladings CLM", "Z003"})
        EXPECT_FALSE(seen.hebrew.count(latin)) << latin;

    // Returning 0 stops the enumeration.
    int calls = 0;
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
        ++*reinterpret_cast<int*>(data);
        return 0;
    };
    // The result is the last value the callback returned, so stopping at the first family gives 0
    // with a single call.
    EXPECT_EQ(EnumFontFamiliesW(c.dc, nullptr, stop, reinterpret_cast<LPARAM>(&calls)), 0);
    EXPECT_EQ(calls, 1);
}

TEST(RealFonts, UnderlineDrawsALineUnderTheText) {
    Canvas plain(100, 40), under(100, 40);
    LOGFONTW lf{};
    lf.lfHeight = 20;
    lf.lfWeight = FW_NORMAL;
    std::u16string(u"DejaVu Sans").copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT a = CreateFontIndirectW(&lf);
    // Set after the plain font is made, so underlining is the only difference between the two.
    lf.lfUnderline = 1;
    HFONT b = CreateFontIndirectW(&lf);
    SelectObject(plain.dc, a);
    SelectObject(under.dc, b);
    ExtTextOutW(plain.dc, 10, 5, 0, nullptr, u"oo", 2, nullptr);
    ExtTextOutW(under.dc, 10, 5, 0, nullptr, u"oo", 2, nullptr);
    // The letters "oo" have no descenders, so ink reaching lower than in the plain text has to
    // come from the line.
    EXPECT_GT(under.Ink().bottom, plain.Ink().bottom);
    EXPECT_GT(under.InkAmount(), plain.InkAmount());
    SelectObject(plain.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(under.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(a);
    DeleteObject(b);
}

} // namespace
