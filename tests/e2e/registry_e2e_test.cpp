// The registry file in the whole program: one that is read-only is left
// unchanged while the reader runs and ends as usual, saying once that its
// settings are not saved; one with a line that cannot be read is used
// without that line, and the original is kept aside; font values the
// reader cannot draw with give way to their defaults.
#include "tests/e2e/reader_run.h"
#include "tests/e2e/snap_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::TextDrawn;

const std::string Head = "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                         "\"FontName\"=\"David CLM\"\n";

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RegistryE2E, AReadOnlyFileIsLeftUnchangedAndSaidOnce) {
    ReaderFolder folder;
    const std::string text = Head + "\"Lesson\"=dword:00000002\n";
    folder.WriteRegistry(text);
    ASSERT_EQ(chmod(folder.Path("registry.reg").c_str(), 0444), 0);
    // Next Article, then time for the delayed write to be due (it is not
    // tried), then the end's save.
    const ReaderRun run = folder.Run("key RIGHT\nwait 3000\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_NE(run.errors.find("read-only"), std::string::npos) << run.errors;
    EXPECT_EQ(e2e::ReadFile(folder.Path("registry.reg")), text);
    struct stat st {};
    ASSERT_EQ(stat(folder.Path("registry.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(RegistryE2E, ALineThatCannotBeReadIsLeftOutAndTheRestIsUsed) {
    ReaderFolder folder;
    const std::string text = Head + "\"Flags\"=dword:not a number\n\"Lesson\"=dword:00000003\n";
    folder.WriteRegistry(text);
    const ReaderRun run = folder.Run("");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_NE(run.errors.find("left out line 5"), std::string::npos) << run.errors;
    const std::size_t at = run.errors.find(folder.Path("registry.reg") + ".broken-");
    ASSERT_NE(at, std::string::npos) << run.errors;
    EXPECT_EQ(e2e::ReadFile(run.errors.substr(at, run.errors.find_first_of(" \n", at) - at)), text);
    // The good lines were used (the reader opened article 3 and saved it),
    // and the save left the bad line out.
    std::uint32_t lesson = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"Lesson", &lesson));
    EXPECT_EQ(lesson, 3u);
    EXPECT_TRUE(folder.HasValue(e2e::BookKey, u"FontName"));
    EXPECT_EQ(e2e::ReadFile(folder.Path("registry.reg")).find("not a number"), std::string::npos);
}

// The handheld's page: below the title bar, above the menu bar, left of
// the scroll bar.
constexpr int PageTop = 26;
constexpr int PageBottom = 294;
constexpr int PageRight = 227;
constexpr int ScreenWidth = 240;
constexpr int DefaultLargeCell = 20;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
// Ink may reach this far above or below the cell it was drawn in.
constexpr int InkSlack = 2;
// A rule of the page: a run of black pixels at least this long.
constexpr int RuleRun = 20;

std::string Dword(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Whether a drawn text holds a letter of the coding: a Hebrew letter, or
// for the 8-bit codings its code page 1255 place.
bool HasLetter(const TextDrawn& drawn, bool unicode) {
    return std::any_of(drawn.s.begin(), drawn.s.end(), [&](char16_t c) {
        return unicode ? c >= 0x05D0 && c <= 0x05EA : c >= 0xE0 && c <= 0xFA;
    });
}

bool RowHasRule(const std::vector<std::uint32_t>& pixels, int width, int y) {
    int run = 0;
    for (int x = 0; x < PageRight; ++x) {
        run = pixels[static_cast<std::size_t>(y) * width + x] == Black ? run + 1 : 0;
        if (run >= RuleRun) {
            return true;
        }
    }
    return false;
}

// The rows of the page that hold ink above the first drawn cell or below
// the last one (a rule's rows apart): glyphs drawn taller than the rows
// laid out for them.
int RowsInkedBeyondTheCells(const std::vector<TextDrawn>& page,
                            const std::vector<std::uint32_t>& pixels, int width) {
    int top = PageBottom;
    int bottom = PageTop;
    for (const TextDrawn& drawn : page) {
        top = std::min(top, drawn.y - InkSlack);
        bottom = std::max(bottom, drawn.y + drawn.h + InkSlack);
    }
    int rows = 0;
    for (int y = PageTop; y < PageBottom; ++y) {
        bool inked = false;
        for (int x = 0; x < PageRight && !inked; ++x) {
            inked = pixels[static_cast<std::size_t>(y) * width + x] != White;
        }
        rows += inked && (y < top || y >= bottom) && !RowHasRule(pixels, width, y);
    }
    return rows;
}

// Stored font values, each on a run of its own: a value the reader can
// draw with is kept exactly; one it cannot (a negative size, rows taller
// than the page, a coding whose letters are no characters) is said once on
// standard error and its default takes its place, in the file too. Either
// way the first page shows the letters of the coding in use, inside the
// screen, and the glyphs keep to the rows laid out for them.
TEST(RegistryE2E, FontValuesTheReaderCannotDrawWithGiveWayToTheirDefaults) {
    struct Case {
        const char* label;
        std::uint32_t size, base;           // stored
        std::uint32_t sizeAfter, baseAfter; // in the file after the run
        const char* said;                   // the value named on stderr, or none
    };
    const Case cases[] = {
        {"the usual size and coding", 16, 1488, 16, 1488, nullptr},
        {"the dialog's smallest size", 1, 1488, 1, 1488, nullptr},
        {"a small size below the presets", 5, 1488, 5, 1488, nullptr},
        {"the largest preset", 72, 1488, 72, 1488, nullptr},
        {"the largest usable size", 200, 1488, 200, 1488, nullptr},
        {"a size past the largest", 201, 1488, 0, 1488, "FontSize"},
        {"a size far beyond the page", 0x7FFF, 1488, 0, 1488, "FontSize"},
        {"a negative size", 0xFFFFFFFF, 1488, 0, 1488, "FontSize"},
        {"the code page coding", 16, 224, 16, 224, nullptr},
        {"the coding without reversing", 16, 97, 16, 97, nullptr},
        {"another 8-bit coding", 16, 0x5C0, 16, 0x5C0, nullptr},
        {"a coding of 0", 16, 0, 16, 1488, "FontAsciiBase"},
        {"a negative coding", 16, 0xFFFFFFFF, 16, 1488, "FontAsciiBase"},
        {"a coding past one unit", 16, 0x10000, 16, 1488, "FontAsciiBase"},
        {"the most negative coding", 16, 0x80000000, 16, 1488, "FontAsciiBase"},
        {"a coding among the surrogates", 16, 0xD7F0, 16, 1488, "FontAsciiBase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ReaderFolder folder;
        folder.WriteRegistry(Head + "\"FontSize\"=dword:" + Dword(c.size) +
                             "\n\"FontAsciiBase\"=dword:" + Dword(c.base) + "\n");
        const std::string snap = folder.Path("page.png");
        const ReaderRun run = folder.Run("snap " + snap + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        if (c.said != nullptr) {
            EXPECT_EQ(Lines(run.errors), 1) << run.errors;
            EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        } else {
            EXPECT_EQ(run.errors, "");
        }
        std::uint32_t size = 0xDEADBEEF;
        std::uint32_t base = 0xDEADBEEF;
        EXPECT_TRUE(folder.ReadNumber(e2e::BookKey, u"FontSize", &size));
        EXPECT_TRUE(folder.ReadNumber(e2e::BookKey, u"FontAsciiBase", &base));
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(base, c.baseAfter);

        const auto pages = e2e::TextPerSnap(run.trace);
        ASSERT_FALSE(pages.empty());
        std::vector<TextDrawn> page;
        for (const TextDrawn& drawn : pages[0]) {
            if (drawn.y >= PageTop && drawn.y < PageBottom) {
                page.push_back(drawn);
            }
        }
        const bool unicode = c.baseAfter == 1488;
        const auto letters = std::count_if(
            page.begin(), page.end(), [&](const TextDrawn& d) { return HasLetter(d, unicode); });
        EXPECT_GE(letters, 1) << "the page shows the letters of its coding";
        // No style's rows are taller than the large style's 5/4 of the size
        // (20 pixels for the platform's default size).
        const int tallest = c.sizeAfter != 0 ? std::max(1, static_cast<int>(c.sizeAfter) * 5 / 4)
                                             : DefaultLargeCell;
        for (const TextDrawn& drawn : page) {
            EXPECT_TRUE(drawn.x >= 0 && drawn.x + drawn.w <= ScreenWidth && drawn.w >= 0 &&
                        drawn.h > 0 && drawn.h <= tallest)
                << "a cell at " << drawn.x << "," << drawn.y << " " << drawn.w << "x" << drawn.h;
        }
        int width = 0;
        const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
        ASSERT_EQ(width, ScreenWidth);
        EXPECT_EQ(RowsInkedBeyondTheCells(page, pixels, width), 0);
    }
}

} // namespace
