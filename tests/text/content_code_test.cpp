// The content code tables and the conversions built on them.
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/unicode_data.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the code tables against Unicode and against one another, then the conversions that read
// them. The table tests derive each entry from a second source: decompositions from the Unicode
// data or a written-out copy, the code page table from the pair table. ConvertToDisplay is tried
// on small cases in the shared buffer and then compared with ExpectedDisplay, a plain second
// implementation, over all code values and many lengths. The last tests make allocations fail on
// purpose. Pair takes a code from FirstTableCode to LastTableCode and gives its two units, the
// second 0 when there is only one.
const WCHAR* Pair(int code) {
    return DisplayPairTable[code - FirstTableCode];
}

// Alef to tav with the final letters, 27 units in all, as many as the letter codes 97 to 123.
bool IsLetter(WCHAR u) {
    return u >= 0x05D0 && u <= 0x05EA;
}
// Sheva to qubuts. Dagesh, U+05BC, and the shin and sin dots lie outside; the tables hold them
// only as part of presentation forms.
bool IsPoint(WCHAR u) {
    return u >= 0x05B0 && u <= 0x05BB;
}
// The range has gaps, such as U+FB37, so a unit that passes here need not have a decomposition;
// the table tests look that up separately.
bool IsForm(WCHAR u) {
    return u >= 0xFB2A && u <= 0xFB4B;
}

// An entry is the form, its letter, then one or two marks, with 0 in the last place when there is
// only one mark. Null means the table does not list the form.
const WCHAR* FindDecomposition(WCHAR form) {
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] == form) {
            return entry;
        }
    }
    return nullptr;
}

// Canonical decompositions of U+FB2A..U+FB4B read from the Unicode data
// file, fully decomposed; empty when the file is not installed.
std::map<int, std::vector<int>> ReadUnicodeDecompositions() {
    std::map<int, std::vector<int>> all;
    for (const std::vector<std::string>& fields : testing_unicode::UnicodeDataLines()) {
        // Field 5 is the decomposition. One that starts with '<' is a compatibility mapping, not a
        // canonical one, and would add pairs the table must not have.
        if (fields.size() < 6 || fields[5].empty() || fields[5][0] == '<') {
            continue;
        }
        std::vector<int> parts;
        std::stringstream units(fields[5]);
        std::string hex;
        while (units >> hex) {
            parts.push_back(std::stoi(hex, nullptr, 16));
        }
        all[std::stoi(fields[0], nullptr, 16)] = parts;
    }
    std::map<int, std::vector<int>> forms;
    for (int form = 0xFB2A; form <= 0xFB4B; ++form) {
        auto it = all.find(form);
        if (it == all.end()) {
            continue;
        }
        std::vector<int> full = it->second;
        // U+FB2C is listed as FB49 05C1, and FB49 as 05E9 05BC, so one round gives 05E9 05BC 05C1.
        // In this range the parts after the first are marks that decompose no further.
        while (all.count(full[0]) != 0) { // the first part decomposes further
            std::vector<int> head = all[full[0]];
            head.insert(head.end(), full.begin() + 1, full.end());
            full = head;
        }
        forms[form] = full;
    }
    return forms;
}

// The same decompositions written out from the standard's Hebrew
// presentation forms block, used when the data file is absent.
const std::map<int, std::vector<int>> kStandardForms = {
    {0xFB2A, {0x05E9, 0x05C1}},         {0xFB2B, {0x05E9, 0x05C2}},
    {0xFB2C, {0x05E9, 0x05BC, 0x05C1}}, {0xFB2D, {0x05E9, 0x05BC, 0x05C2}},
    {0xFB2E, {0x05D0, 0x05B7}},         {0xFB2F, {0x05D0, 0x05B8}},
    {0xFB30, {0x05D0, 0x05BC}},         {0xFB31, {0x05D1, 0x05BC}},
    {0xFB32, {0x05D2, 0x05BC}},         {0xFB33, {0x05D3, 0x05BC}},
    {0xFB34, {0x05D4, 0x05BC}},         {0xFB35, {0x05D5, 0x05BC}},
    {0xFB36, {0x05D6, 0x05BC}},         {0xFB38, {0x05D8, 0x05BC}},
    {0xFB39, {0x05D9, 0x05BC}},         {0xFB3A, {0x05DA, 0x05BC}},
    {0xFB3B, {0x05DB, 0x05BC}},         {0xFB3C, {0x05DC, 0x05BC}},
    {0xFB3E, {0x05DE, 0x05BC}},         {0xFB40, {0x05E0, 0x05BC}},
    {0xFB41, {0x05E1, 0x05BC}},         {0xFB43, {0x05E3, 0x05BC}},
    {0xFB44, {0x05E4, 0x05BC}},         {0xFB46, {0x05E6, 0x05BC}},
    {0xFB47, {0x05E7, 0x05BC}},         {0xFB48, {0x05E8, 0x05BC}},
    {0xFB49, {0x05E9, 0x05BC}},         {0xFB4A, {0x05EA, 0x05BC}},
    {0xFB4B, {0x05D5, 0x05B9}},
};

TEST(ContentCodeTables, DecompositionsAreUnicodes) {
    std::map<int, std::vector<int>> forms = ReadUnicodeDecompositions();
    if (forms.empty()) {
        forms = kStandardForms; // no Unicode data file on this machine
    }
    // Alef with patah and alef with qamats are not in the program's table; without these two, 29
    // forms become 27.
    forms.erase(0xFB2E);
    forms.erase(0xFB2F);
    ASSERT_EQ(forms.size(), 27u);
    int i = 0;
    for (const auto& [form, parts] : forms) {
        SCOPED_TRACE(form);
        // The map runs in ascending order of form, so comparing by place also requires the table
        // to be sorted that way.
        const WCHAR* entry = PresentationDecomposition[i++];
        EXPECT_EQ(entry[0], form);
        // A longer list would not fit an entry, so the test stops here instead of comparing a part
        // of it.
        ASSERT_LE(parts.size(), 3u);
        EXPECT_EQ(entry[1], parts[0]);
        EXPECT_EQ(entry[2], parts[1]);
        EXPECT_EQ(entry[3], parts.size() == 3 ? parts[2] : 0);
    }
}

TEST(ContentCodeTables, CodePageTableFollowsFromPairTable) {
    for (int code = FirstTableCode; code <= LastTableCode; ++code) {
        SCOPED_TRACE(code);
        const WCHAR* pair = Pair(code);
        // Where a pair has two units the second is the letter, and the letter decides the code
        // page value. Code 16 is qamats and final kaf, U+05DA, so 0xE0 + 0x0A = 0xEA.
        const WCHAR unit = pair[1] != 0 ? pair[1] : pair[0];
        int expected = unit;
        if (IsLetter(unit)) {
            expected = 0xE0 + (unit - 0x05D0);
        } else if (IsForm(unit)) {
            const WCHAR* entry = FindDecomposition(unit);
            ASSERT_NE(entry, nullptr);
            // A form counts as its base letter: U+FB2A decomposes to shin, U+05E9, which gives
            // 0xE0 + 0x19 = 0xF9.
            expected = 0xE0 + (entry[1] - 0x05D0);
        } else if (IsPoint(unit)) {
            // 0 means no unit at all, and the conversion leaves such a code out of its result.
            expected = 0;
        } else {
            ASSERT_LT(unit, 128);
        }
        EXPECT_EQ(CodePageTable[code - FirstTableCode], expected);
    }
}

TEST(ContentCodeTables, CategoriesHoldTheirKindsOfUnit) {
    for (int code = FirstTableCode; code <= LastTableCode; ++code) {
        SCOPED_TRACE(code);
        const WCHAR* pair = Pair(code);
        // The order of the branches carries meaning. Code 20 is a form below the points, so it
        // must be caught before the test for 31, and 65 to 88 before the one for 90, which then
        // stands for 89 and 90 alone.
        if (code <= 19) { // a point, then final kaf plain or with dagesh
            EXPECT_TRUE(pair[0] == 0x05B8 || pair[0] == 0x05B0);
            EXPECT_TRUE(pair[1] == 0x05DA || pair[1] == 0xFB3A);
        } else if (code == 20 || (code >= 65 && code <= 88)) {
            EXPECT_TRUE(IsForm(pair[0]));
            EXPECT_NE(FindDecomposition(pair[0]), nullptr);
            EXPECT_EQ(pair[1], 0);
        } else if (code <= 31) {
            EXPECT_TRUE(IsPoint(pair[0]));
            EXPECT_EQ(pair[1], 0);
        } else if (code <= 64 || (code >= 91 && code <= 96)) {
            EXPECT_EQ(pair[0], code);
            EXPECT_EQ(pair[1], 0);
        } else if (code <= 90) {
            // Codes 89 and 90 are a holam followed by a form, so here the point comes first and
            // the letter second.
            EXPECT_EQ(pair[0], 0x05B9);
            EXPECT_TRUE(IsForm(pair[1]));
            EXPECT_NE(FindDecomposition(pair[1]), nullptr);
        } else {
            EXPECT_EQ(pair[0], 0x05D0 + (code - 97));
            EXPECT_EQ(pair[1], 0);
        }
    }
    EXPECT_EQ(Pair(31)[0], 0x05B9); // holam
}

// The named ranges say what the tables hold.
TEST(ContentCodeTables, NamedRangesAgreeWithTheTables) {
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        // The table may be read only for codes inside it; the && below keeps Pair from being
        // called with any other byte.
        const bool tabled = code >= FirstTableCode && code <= LastTableCode;
        // A second unit of 0 is part of the rule: code 16 also starts with a point, but it carries
        // a letter and so is no point code.
        const bool point = tabled && Pair(code)[1] == 0 && IsPoint(Pair(code)[0]);
        EXPECT_EQ(IsPointCode(static_cast<BYTE>(code)), point);
        // Every code from 16 to 127 that is not a point is expected to have a width, whether the
        // tables hold it or not.
        EXPECT_EQ(HasGlyphWidth(static_cast<BYTE>(code)), code >= 16 && code <= 127 && !point);
    }
    EXPECT_EQ(Pair(HolamCode)[0], 0x05B9);
    EXPECT_EQ(Pair(SpaceCode)[0], u' ');
    EXPECT_EQ(Pair(HyphenCode)[0], u'-');
    EXPECT_EQ(Pair(FirstLetterCode)[0], 0x05D0);
    EXPECT_EQ(Pair(LastLetterCode)[0], 0x05EA);
    EXPECT_EQ(LastTableCode - FirstTableCode + 1, TableCodeCount);
}

TEST(ContentCodeTables, PointsAndFormsAreDistinctAndCoverPointedText) {
    std::map<WCHAR, int> points;
    std::map<WCHAR, int> forms;
    for (int code = 21; code <= 31; ++code) {
        points[Pair(code)[0]]++;
    }
    // The map counts distinct units, so 11 entries for the 11 codes 21 to 31 mean that no point
    // has two codes. In the same way 24 codes and code 20 must give 25 forms.
    EXPECT_EQ(points.size(), 11u);
    for (int code = 65; code <= 88; ++code) {
        forms[Pair(code)[0]]++;
    }
    forms[Pair(20)[0]]++;
    EXPECT_EQ(forms.size(), 25u);
    // Every letter but alef with dagesh, and the four shin forms.
    for (const auto& entry : PresentationDecomposition) {
        // Two of the 27 decomposed forms have no code: alef with dagesh and vav with holam. That
        // leaves the 25 counted above.
        const bool wanted = entry[0] != 0xFB30 && entry[0] != 0xFB4B;
        EXPECT_EQ(forms.count(entry[0]) != 0, wanted) << std::hex << static_cast<int>(entry[0]);
    }
}

class ConvertToDisplayTest : public ::testing::Test {
  protected:
    // A fresh state gives each test an empty conversion buffer, which the checks of its capacity
    // depend on.
    void SetUp() override { appState = AppState{}; }
    void TearDown() override {
        LocalFree(appState.conversion.units);
        // The state outlives the test, so the freed pointer must not stay in it.
        appState.conversion = ConversionBuffer{};
    }
    // Runs one conversion in the shared buffer with a closing 0 added to the codes, so a length
    // past their end stops there. The result is copied because the next conversion overwrites the
    // buffer. extra receives the units written less the codes converted.
    std::u16string Convert(const std::vector<BYTE>& codes, int length, int* extra) {
        std::vector<BYTE> text = codes;
        text.push_back(0);
        WCHAR* out = ConvertToDisplay(text.data(), &appState.conversion, length, extra, mode);
        EXPECT_NE(out, nullptr);
        return out == nullptr ? std::u16string() : std::u16string(out);
    }
    DisplayMode mode = {UnicodeAsciiBase, false};
};

TEST_F(ConvertToDisplayTest, UnicodeModeAddsOneUnitPerPairCode) {
    // bet-dagesh, qamats, final kaf with qamats, holam shin, 'a' range letter
    const std::vector<BYTE> codes = {69, 29, 16, 89, 97, 5, 200};
    int extra = -7;
    const std::u16string out = Convert(codes, 7, &extra);
    // Codes 16 and 89 give two units each and the other five one each: 9 units from 7 codes. 5 and
    // 200 lie outside the tables and pass through unchanged.
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(out,
              (std::u16string{0xFB31, 0x05B8, 0x05B8, 0x05DA, 0x05B9, 0xFB2A, 0x05D0, 5, 200}));
}

TEST_F(ConvertToDisplayTest, CodePageModeDropsPoints) {
    mode.asciiBase = CodePageAsciiBase;
    const std::vector<BYTE> codes = {98, 29, 21, 16, 89, 45, 123};
    int extra = 0;
    const std::u16string out = Convert(codes, 7, &extra);
    // Codes 29 and 21 are points and give nothing, and 16 and 89 give only their letter: 5 units
    // from 7 codes.
    EXPECT_EQ(extra, -2);
    EXPECT_EQ(out, (std::u16string{0xE1, 0xEA, 0xF9, u'-', 0xFA}));
}

// Without points (drawing and copying only): each code is its plain letter,
// a point code nothing; with Reverse the letters are reversed as ever. The
// 8-bit coding has no points to leave out.
TEST_F(ConvertToDisplayTest, WithoutPointsEachCodeIsItsPlainLetter) {
    // bet-dagesh, qamats, final kaf with qamats, holam shin, shin with dagesh
    // and sin dot, final kaf with dagesh and sheva, tav-dagesh, alef, hyphen
    const std::vector<BYTE> codes = {69, 29, 16, 89, 68, 19, 20, 97, 45};
    mode.withoutPoints = true;
    int extra = 0;
    EXPECT_EQ(Convert(codes, 9, &extra),
              (std::u16string{0x05D1, 0x05DA, 0x05E9, 0x05E9, 0x05DA, 0x05EA, 0x05D0, u'-'}));
    // Of the nine codes only 29 is a point by itself, so eight units remain.
    EXPECT_EQ(extra, -1);
    mode.reverse = true;
    EXPECT_EQ(Convert({97, 21, 98, u'('}, 4, &extra), (std::u16string{u')', 0x05D1, 0x05D0}));
    mode = {CodePageAsciiBase, false, true};
    EXPECT_EQ(Convert(codes, 9, &extra),
              (std::u16string{0xE1, 0xEA, 0xF9, 0xF9, 0xEA, 0xFA, 0xE0, u'-'}));
}

// The cases sit on both sides of each limit. Maqaf, U+05BE, and sof pasuq, U+05C3, lie among the
// points but are punctuation and stay; U+FB1D lies below the forms that are taken apart and stays
// too.
TEST(PlainLetter, FormsBecomeTheirLettersPointsNothingOtherUnitsThemselves) {
    const std::pair<WCHAR, WCHAR> cases[] = {
        {0xFB2A, 0x05E9}, {0xFB2D, 0x05E9}, {0xFB31, 0x05D1}, {0xFB4A, 0x05EA},
        {0xFB4B, 0x05D5}, {0x05B0, 0},      {0x05BC, 0},      {0x05C1, 0},
        {0x05C2, 0},      {0x0591, 0},      {0x05C7, 0},      {0x05BE, 0x05BE},
        {0x05C3, 0x05C3}, {0x05D0, 0x05D0}, {u'a', u'a'},     {0xFB1D, 0xFB1D},
    };
    for (const auto& [unit, plain] : cases) {
        EXPECT_EQ(PlainLetter(unit), plain) << std::hex << static_cast<int>(unit);
    }
}

// A 0 code ends the run before its length. extra counts only the two codes converted, so it is 0
// and not -3.
TEST_F(ConvertToDisplayTest, StopsAtZeroCode) {
    const std::vector<BYTE> codes = {97, 98, 0, 99, 100};
    int extra = 0;
    EXPECT_EQ(Convert(codes, 5, &extra), (std::u16string{0x05D0, 0x05D1}));
    EXPECT_EQ(extra, 0);
}

TEST_F(ConvertToDisplayTest, ReverseMirrorsBracketsUnlessBaseIs97) {
    mode.reverse = true;
    const std::vector<BYTE> codes = {'(', 97, 16, ']'};
    int extra = 0;
    // The units are reversed, not the codes: 16 becomes qamats and final kaf, and comes out with
    // final kaf first. Each bracket turns into its partner, so the closing one from the end opens
    // the result.
    EXPECT_EQ(Convert(codes, 4, &extra), (std::u16string{u'[', 0x05DA, 0x05B8, 0x05D0, u')'}));
    EXPECT_EQ(extra, 1);

    mode.asciiBase = NoReverseAsciiBase;
    // This base ignores the Reverse flag, so order and brackets stay; its letters are code page
    // letters and the qamats of code 16 is dropped.
    EXPECT_EQ(Convert(codes, 4, nullptr), (std::u16string{u'(', 0xE0, 0xEA, u']'}));

    mode.asciiBase = CodePageAsciiBase;
    // 'z' is 122, a letter code here: 0xE0 + 25 = 0xF9. The point 29 gives nothing, and the two
    // letters change places.
    EXPECT_EQ(Convert({'z', 29, 97}, 3, nullptr), (std::u16string{0xE0, 0xF9}));
}

// Only the two units converted may be reversed. Reversing over the full length of 4 would bring
// the closing 0 forward and cut the text short.
TEST_F(ConvertToDisplayTest, ReverseOfAnEarlyStoppedRunKeepsItsUnits) {
    mode.reverse = true;
    EXPECT_EQ(Convert({'(', 97, 0, 98}, 4, nullptr), (std::u16string{0x05D0, u')'}));
}

// The text has codes, but no length to convert. extra must be overwritten with 0, and a negative
// length gives an empty string as well.
TEST_F(ConvertToDisplayTest, LengthZeroGivesEmptyString) {
    mode.reverse = true;
    int extra = 5;
    EXPECT_EQ(Convert({97, 98}, 0, &extra), u"");
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(Convert({97, 98}, -3, &extra), u"");
}

TEST_F(ConvertToDisplayTest, BufferGrowsForLongerRunsAndIsReused) {
    const std::vector<BYTE> longRun(40, 16);
    Convert({97, 98, 99}, 3, nullptr);
    WCHAR* first = appState.conversion.units;
    ASSERT_NE(first, nullptr);
    // The capacity counts codes, not units; it stays 3 when a shorter run uses the same area
    // again.
    EXPECT_EQ(appState.conversion.capacity, 3);

    Convert({97, 98}, 2, nullptr);
    EXPECT_EQ(appState.conversion.units, first);
    EXPECT_EQ(appState.conversion.capacity, 3);

    int extra = 0;
    const std::u16string out = Convert(longRun, 40, &extra);
    EXPECT_EQ(appState.conversion.capacity, 40);
    EXPECT_EQ(out.size(), 80u); // the worst case: two units for every code
    EXPECT_EQ(extra, 40);
    WCHAR* grown = appState.conversion.units;
    // A short run after a long one keeps the larger area, so the buffer does not shrink.
    Convert({97}, 1, nullptr);
    EXPECT_EQ(appState.conversion.units, grown);
}

TEST_F(ConvertToDisplayTest, WithoutBufferResultIsCallers) {
    const BYTE text[] = {97, 31, 0};
    // With no buffer the result is an allocation of its own that the caller must release with
    // LocalFree, and the shared buffer stays untouched.
    WCHAR* out = ConvertToDisplay(text, nullptr, 2, nullptr, mode);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out), (std::u16string{0x05D0, 0x05B9}));
    EXPECT_EQ(appState.conversion.units, nullptr);
    LocalFree(out);
}

// What the Reverse step makes of one unit.
WCHAR Mirrored(WCHAR unit) {
    const std::u16string from = u"()[]{}";
    const std::u16string to = u")(][}{";
    const std::size_t place = from.find(unit);
    return place == std::u16string::npos ? unit : to[place];
}

// The conversion written out code by code from the tables: the units of the
// first length codes (up to a 0 code), reversed and mirrored when asked.
std::u16string ExpectedDisplay(const std::vector<BYTE>& codes, int length, DisplayMode mode,
                               int* extra) {
    std::u16string units;
    int converted = 0;
    // Three things end the run: its length, the end of the vector and a 0 code. The vector's size
    // has to be checked here because these codes lack the closing 0 that Convert adds.
    for (; converted < length && converted < static_cast<int>(codes.size()) &&
           codes[static_cast<std::size_t>(converted)] != 0;
         ++converted) {
        const int c = codes[static_cast<std::size_t>(converted)];
        const bool tabled = c >= FirstTableCode && c <= LastTableCode;
        if (!tabled) {
            units += static_cast<WCHAR>(c);
        } else if (IsUnicodeMode(mode)) {
            units += Pair(c)[0];
            if (Pair(c)[1] != 0) {
                units += Pair(c)[1];
            }
        } else if (CodePageTable[c - FirstTableCode] != 0) {
            units += static_cast<WCHAR>(CodePageTable[c - FirstTableCode]);
        }
    }
    *extra = static_cast<int>(units.size()) - converted;
    if (ReverseApplies(mode) && length > 0) {
        std::u16string reversed(units.rbegin(), units.rend());
        for (WCHAR& unit : reversed) {
            unit = Mirrored(unit);
        }
        return reversed;
    }
    return units;
}

// Every code value, in both modes, with and without Reverse, at run lengths
// around every size of block the conversion might work in, and runs cut
// short by a 0 code.
TEST_F(ConvertToDisplayTest, EveryCodeAtEveryRunLengthAgreesWithTheTables) {
    std::vector<BYTE> codes;
    for (int i = 0; i < 255; ++i) {
        // 97 and 255 have no common factor, so the remainders run through 0 to 254 once each and
        // every code from 1 to 255 appears once. The codes start 1, 98, 195, 37.
        codes.push_back(static_cast<BYTE>(1 + (i * 97) % 255)); // 1..255, mixed
    }
    for (const char* bracket = "([{)]}"; *bracket != 0; ++bracket) {
        codes.push_back(static_cast<BYTE>(*bracket));
    }
    std::vector<BYTE> stopped = codes;
    // From length 31 on, runs over this text stop at the 0 and must give the same 30 codes' worth
    // of units.
    stopped[30] = 0;
    const DisplayMode modes[] = {{UnicodeAsciiBase, false},
                                 {UnicodeAsciiBase, true},
                                 {CodePageAsciiBase, false},
                                 {CodePageAsciiBase, true},
                                 {NoReverseAsciiBase, true}};
    for (const DisplayMode& m : modes) {
        mode = m;
        for (const std::vector<BYTE>* text : {&codes, &stopped}) {
            // The last length is one more than the codes, so it reaches the 0 that Convert adds
            // and must stop there.
            for (int length = 0; length <= static_cast<int>(text->size()) + 1; ++length) {
                SCOPED_TRACE(testing::Message() << "base " << m.asciiBase << " reverse "
                                                << m.reverse << " length " << length);
                int expectedExtra = 0;
                const std::u16string expected = ExpectedDisplay(*text, length, m, &expectedExtra);
                int extra = -99;
                ASSERT_EQ(Convert(*text, length, &extra), expected);
                ASSERT_EQ(extra, expectedExtra);
            }
        }
    }
}

TEST(ReverseDisplayRun, ReversesAndMirrors) {
    std::u16string run = u"a(b)[c]{d}";
    EXPECT_EQ(ReverseDisplayRun(run.data(), static_cast<int>(run.size())), 0);
    // Plain reversal would give "}d{]c[)b(a"; turning each bracket round makes the pairs open and
    // close properly again. The return value 0 means the run was reversed.
    EXPECT_EQ(run, u"{d}[c](b)a");
    std::u16string one = u"(";
    EXPECT_EQ(ReverseDisplayRun(one.data(), 1), 0);
    EXPECT_EQ(one, u")");
}

// Every unit value once, and runs of every length up to three blocks of
// eight units with brackets at every place.
TEST(ReverseDisplayRun, EveryUnitAndEveryRunLength) {
    std::u16string all;
    // The run holds a 0 unit and lone surrogates as well, so the function has to go by the count
    // and not by a closing 0.
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        all += static_cast<WCHAR>(unit);
    }
    ASSERT_EQ(ReverseDisplayRun(all.data(), static_cast<int>(all.size())), 0);
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        // A unit starts at the place equal to its value and must end as far from the other end,
        // mirrored if it is a bracket.
        ASSERT_EQ(all[all.size() - 1 - static_cast<std::size_t>(unit)],
                  Mirrored(static_cast<WCHAR>(unit)))
            << unit;
    }

    // Near misses too: units that differ from a bracket only in a high bit.
    const std::u16string some = u"a(b)[c]{d}\u05D0\u0128\u015B\u017D|;{\u0129)";
    // some has 19 units; doubled it has 38, enough for the longest count of 25.
    const std::u16string mixed = some + some;
    for (std::size_t count = 0; count <= 3 * 8 + 1; ++count) {
        // The three units behind the run are outside the count and must come through unchanged.
        // The expected text leaves them out of the reversal, hence the + 3, and adds them again at
        // the end.
        std::u16string run = mixed.substr(0, count) + u"xyz";
        std::u16string expected(run.rbegin() + 3, run.rend());
        for (WCHAR& unit : expected) {
            unit = Mirrored(unit);
        }
        expected += u"xyz";
        EXPECT_EQ(ReverseDisplayRun(run.data(), static_cast<int>(count)), 0);
        EXPECT_EQ(run, expected) << count;
    }
}

// codes lists the expected bytes without the closing 0, which the test adds before it compares.
struct SearchCase {
    int base;
    std::u16string typed;
    std::vector<BYTE> codes;
};

// Hebrew letters become 97 to 123 from either coding: U+05D0 and 0xE0 both give 97. Several spaces
// become one, also where a dropped emoji stood between two of them. U+05EB, just past tav, is
// dropped, while 0xFB fits a byte and is kept.
TEST(EncodeSearchText, Cases) {
    const SearchCase cases[] = {
        {UnicodeAsciiBase, u"\u05D0\u05EA\u05EB", {97, 123}},
        {UnicodeAsciiBase, u"\u05D1   \u05D2", {98, ' ', 99}},
        {UnicodeAsciiBase, u"?*a", {'?', '*', 'a'}},
        {CodePageAsciiBase, u"\u00E0\u00FA\u00FB\u05D0", {97, 123, 0xFB, 97}},
        // Units beyond one byte that are no letter are left out: an emoji
        // (whose low surrogate would end the string), a point, U+0100 (low
        // byte 0), Arabic teh (low byte "*"), a fullwidth "?".
        {UnicodeAsciiBase, u"\u05D0\U0001F600\u05D1", {97, 98}},
        {UnicodeAsciiBase, u"\u05D0\u05B8\u0100\u062A\uFF1F\u05D1", {97, 98}},
        {UnicodeAsciiBase, u"\u05D0 \U0001F600 \u05D1", {97, ' ', 98}},
        {NoReverseAsciiBase, u"a{|", {97, 123, '|'}},
        {UnicodeAsciiBase, u"", {}},
    };
    for (const SearchCase& c : cases) {
        BYTE codes[SearchStringCodes + 1];
        // The filling is not 0, so the closing 0 that the comparison looks for can only come from
        // the function.
        std::memset(codes, 0x55, sizeof codes);
        EncodeSearchText(c.typed.c_str(), c.base, codes);
        std::vector<BYTE> expected = c.codes;
        expected.push_back(0);
        EXPECT_EQ(std::vector<BYTE>(codes, codes + expected.size()), expected);
    }
}

TEST(EncodeSearchText, NeverWritesPastTheSearchString) {
    BYTE codes[SearchStringCodes + 2];
    std::memset(codes, 0x55, sizeof codes);
    // Sixty letters are more than the search string takes. Dalet, U+05D3, is the fourth letter, so
    // every place must hold 97 + 3 = 100.
    const std::u16string typed(60, u'\u05D3');
    EncodeSearchText(typed.c_str(), UnicodeAsciiBase, codes);
    for (int i = 0; i < SearchStringCodes; ++i) {
        EXPECT_EQ(codes[i], 100);
    }
    EXPECT_EQ(codes[SearchStringCodes], 0);
    // The byte after the closing 0 still has its filling, so nothing was written past the end.
    EXPECT_EQ(codes[SearchStringCodes + 1], 0x55);
    // The limit used here must be that of the program's own array; a change to only one of them
    // fails to compile.
    static_assert(sizeof appState.searchString == SearchStringCodes + 1);
}

// Running out of memory: the reporting allocation tells the user and ends
// the run (the fixture answers its message and keeps the registry apart).
class ConversionMemoryTest : public settings_test::SettingsTest {
  protected:
    void TearDown() override {
        // Comes first, so that the clean-up below and the base class do not run with a failure
        // still set.
        platform::FailAllocation(0, false);
        LocalFree(appState.conversion.units);
        appState.conversion = ConversionBuffer{};
        SettingsTest::TearDown();
    }
};

TEST_F(ConversionMemoryTest, NoMemoryGivesNoneAndKeepsTheSharedArea) {
    LoadSettings();
    const DisplayMode mode = {UnicodeAsciiBase, false};
    const BYTE text[] = {97, 98, 99, 100, 101, 102, 0};
    // This run sizes the shared area for two codes, so the six codes below cannot fit and must ask
    // for memory.
    ASSERT_NE(ConvertToDisplay(text, &appState.conversion, 2, nullptr, mode), nullptr);
    WCHAR* area = appState.conversion.units;

    // Both conversions below have to fail, the one that grows the shared area and the one that
    // allocates for its caller.
    platform::FailAllocation(1, true);
    EXPECT_EQ(ConvertToDisplay(text, &appState.conversion, 6, nullptr, mode), nullptr);
    EXPECT_EQ(ConvertToDisplay(text, nullptr, 1, nullptr, mode), nullptr);
    // A failed growth must leave the old area and its capacity as they were, since later runs and
    // the clean-up still use them.
    EXPECT_EQ(appState.conversion.units, area);
    EXPECT_EQ(appState.conversion.capacity, 2);
    EXPECT_FALSE(settings_test::ShownMessages().empty());

    // A run that fits the shared area needs no memory at all.
    WCHAR* out = ConvertToDisplay(text, &appState.conversion, 2, nullptr, mode);
    ASSERT_EQ(out, area);
    EXPECT_EQ(std::u16string(out), u"\u05D0\u05D1");
}

TEST_F(ConversionMemoryTest, NoScratchLeavesTheRunUnreversed) {
    LoadSettings();
    std::u16string run = u"(ab";
    platform::FailAllocation(1, false);
    // The result 1 says that the run was not reversed; its text must then be whole and in its old
    // order, not half turned.
    EXPECT_EQ(ReverseDisplayRun(run.data(), 3), 1);
    EXPECT_EQ(run, u"(ab");

    const DisplayMode mode = {UnicodeAsciiBase, true};
    const BYTE text[] = {'(', 97, 0};
    // This first run sizes the shared area, so the second one allocates nothing before the scratch
    // and the failure strikes there.
    ASSERT_NE(ConvertToDisplay(text, &appState.conversion, 2, nullptr, mode), nullptr);
    platform::FailAllocation(1, false); // the scratch of the Reverse step
    WCHAR* out = ConvertToDisplay(text, &appState.conversion, 2, nullptr, mode);
    ASSERT_NE(out, nullptr);
    // The conversion still succeeds without the scratch: the text comes back in its given order,
    // with the bracket not mirrored.
    EXPECT_EQ(std::u16string(out), u"(\u05D0");
}

} // namespace
