// Every family EnumFontFamiliesW lists is a face a person can choose: made
// by its name, it is that family (not a stand-in) and draws, Hebrew or not.
#include "platform/gdi/gdi.h"
#include "tests/gdi/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gdi_test::Canvas;

constexpr int kHeight = 20;
const char16_t kHebrewSample[] = u"\x05D0\x05D1\x05D2\x05E9";
const char16_t kLatinSample[] = u"Aag";

struct Listed {
    std::u16string name;
    int charset;
    TEXTMETRICW metrics;
    DWORD type;
};

std::vector<Listed> ListFamilies() {
    std::vector<Listed> all;
    Canvas c(1, 1);
    EnumFontFamiliesW(
        c.dc, nullptr,
        [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
            auto* list = reinterpret_cast<std::vector<Listed>*>(data);
            list->push_back(Listed{lf->lfFaceName, lf->lfCharSet, *tm, type});
            return 1;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

std::string Name(const std::u16string& name) {
    std::string out;
    for (char16_t c : name)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The sample drawn in the named family, as pixels.
struct Drawing {
    TEXTMETRICW metrics{};
    long ink = 0;
    std::vector<std::uint32_t> pixels;
};

Drawing Draw(const std::u16string& family, const char16_t* sample) {
    LOGFONTW lf{};
    lf.lfHeight = kHeight;
    lf.lfWeight = FW_NORMAL;
    family.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    Canvas c(160, 40);
    HGDIOBJ old = SelectObject(c.dc, font);
    Drawing d;
    GetTextMetricsW(c.dc, &d.metrics);
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{4, 4, 156, 36};
    DrawTextW(c.dc, sample, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    d.ink = c.InkAmount();
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            d.pixels.push_back(c.At(x, y));
    SelectObject(c.dc, old);
    DeleteObject(font);
    return d;
}

TEST(FontList, EveryListedFamilyIsMadeByItsNameAndDraws) {
    const std::vector<Listed> families = ListFamilies();
    ASSERT_GT(families.size(), 10u);
    // The stand-ins a name that is not found would get: the best Hebrew face
    // and fontconfig's own choice for an unknown name.
    const Drawing standIns[] = {Draw(u"David CLM", kHebrewSample),
                                Draw(u"No Such Family Here", kHebrewSample)};
    for (const Listed& f : families) {
        SCOPED_TRACE(Name(f.name));
        EXPECT_EQ(f.metrics.tmCharSet, f.charset);
        const bool hebrew = f.charset == HEBREW_CHARSET;
        Drawing d = Draw(f.name, hebrew ? kHebrewSample : kLatinSample);
        EXPECT_EQ(d.metrics.tmHeight, kHeight);
        // A stand-in would be the best Hebrew face: the charset would say so
        // for a family without Hebrew, the drawing for one with it.
        EXPECT_EQ(d.metrics.tmCharSet, f.charset);
        EXPECT_GT(d.ink, 0) << "draws nothing";
        for (const Drawing& standIn : standIns) {
            if (hebrew && d.pixels == standIn.pixels) {
                EXPECT_TRUE(f.name == u"David CLM" || f.name == u"DejaVu Sans")
                    << "drawn in a stand-in";
            }
        }
    }
}

TEST(FontList, HebrewFacesSayCharset177AndTheOthersDoNot) {
    std::vector<std::u16string> hebrew, other;
    for (const Listed& f : ListFamilies())
        (f.charset == HEBREW_CHARSET ? hebrew : other).push_back(f.name);
    auto listed = [](const std::vector<std::u16string>& v, const char16_t* name) {
        return std::find(v.begin(), v.end(), name) != v.end();
    };
    for (const char16_t* name :
         {u"David CLM", u"Frank Ruehl CLM", u"Miriam CLM", u"DejaVu Sans", u"Aharoni CLM"})
        EXPECT_TRUE(listed(hebrew, name)) << Name(name);
    for (const char16_t* name : {u"Nimbus Sans", u"Caladings CLM", u"Z003"})
        EXPECT_TRUE(listed(other, name)) << Name(name);
}

TEST(FontList, TrueTypeAndOpenTypeFacesSaySo) {
    for (const Listed& f : ListFamilies()) {
        SCOPED_TRACE(Name(f.name));
        const bool sfnt = (f.metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
        EXPECT_EQ(f.type == TRUETYPE_FONTTYPE, sfnt);
        if (f.name == u"DejaVu Sans Mono") {
            EXPECT_EQ(f.metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "fixed pitch";
        }
        if (f.name == u"David CLM") {
            EXPECT_TRUE(sfnt && (f.metrics.tmPitchAndFamily & TMPF_FIXED_PITCH));
        }
    }
}

} // namespace
