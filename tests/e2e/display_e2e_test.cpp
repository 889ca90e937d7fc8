// How the book is drawn, in the whole program: Hide Points and Night
// change only the drawing, are kept across a restart in a setting of their
// own ("Display", never a bit of "Flags"), and a page drawn after the
// command equals the page a reader started with that setting draws.
#include "tests/e2e/reader_run.h"
#include "tests/e2e/snap_pixels.h"
#include "tests/support/unicode_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::TextDrawn;

constexpr std::uint32_t DefaultFlags = 0xD1140040;

// Unicode's own answer for what a unit shows without its marks: its
// canonical decomposition with the nonspacing marks (category Mn) left out.
class Unpointing {
  public:
    Unpointing() {
        for (const std::vector<std::string>& f : testing_unicode::UnicodeDataLines()) {
            if (f.size() < 6) {
                continue;
            }
            const char16_t unit = static_cast<char16_t>(std::stoul(f[0], nullptr, 16));
            if (f[2] == "Mn") {
                plain_[unit] = u"";
            } else if (!f[5].empty() && f[5][0] != '<') {
                std::u16string letters;
                std::istringstream parts(f[5]);
                for (std::string part; parts >> part;) {
                    letters += static_cast<char16_t>(std::stoul(part, nullptr, 16));
                }
                plain_[unit] = letters;
            }
        }
    }
    bool Ready() const { return !plain_.empty(); }
    std::u16string Plain(const std::u16string& text) const {
        std::u16string out;
        for (char16_t unit : text) {
            out += Decomposed(unit);
        }
        return out;
    }

  private:
    // Fully: shin with dagesh and shin dot is shin with dagesh and a dot.
    std::u16string Decomposed(char16_t unit) const {
        const auto found = plain_.find(unit);
        if (found == plain_.end()) {
            return std::u16string(1, unit);
        }
        std::u16string out;
        for (char16_t part : found->second) {
            out += Decomposed(part);
        }
        return out;
    }
    std::map<char16_t, std::u16string> plain_;
};

// A page as the pointed page would be drawn without its points: each text
// in the same place and colours, its marks left out, and nothing for a
// text that is marks alone.
std::vector<TextDrawn> WithoutPoints(const std::vector<TextDrawn>& page,
                                     const Unpointing& unpointing) {
    std::vector<TextDrawn> out;
    for (TextDrawn drawn : page) {
        drawn.s = unpointing.Plain(drawn.s);
        if (!drawn.s.empty()) {
            out.push_back(drawn);
        }
    }
    return out;
}

// The text drawn in the reading area of the default device: below the task
// bar (26 pixels) and above the menu bar (26 pixels at the bottom of 320).
std::vector<TextDrawn> InTextArea(const std::vector<TextDrawn>& page) {
    constexpr int Top = 26, Bottom = 320 - 26;
    std::vector<TextDrawn> out;
    for (const TextDrawn& drawn : page) {
        if (drawn.y >= Top && drawn.y + drawn.h <= Bottom) {
            out.push_back(drawn);
        }
    }
    return out;
}

// Where two pages first differ, for the failure's message.
std::string FirstDifference(const std::vector<TextDrawn>& a, const std::vector<TextDrawn>& b) {
    auto describe = [](const TextDrawn& d) {
        std::string units;
        for (char16_t u : d.s) {
            units += std::to_string(static_cast<int>(u)) + " ";
        }
        return "[" + units + "] at " + std::to_string(d.x) + "," + std::to_string(d.y) + " " +
               std::to_string(d.w) + "x" + std::to_string(d.h) + " " + d.fg + " on " + d.bg;
    };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (!(a[i] == b[i])) {
            return "text " + std::to_string(i) + ": " + describe(a[i]) + " against " +
                   describe(b[i]);
        }
    }
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

#define EXPECT_SAME_PAGE(a, b) EXPECT_TRUE((a) == (b)) << FirstDifference((a), (b))

int PointsIn(const std::vector<TextDrawn>& page) {
    int points = 0;
    for (const TextDrawn& drawn : page) {
        for (char16_t unit : drawn.s) {
            points += unit >= 0x05B0 && unit <= 0x05C2 && unit != 0x05BE && unit != 0x05C0;
        }
    }
    return points;
}

// Dark pixels in the check column of the open menu's item with this
// label (the column lies left of the label), in the snap.
int CheckMarkInk(const ReaderRun& run, const std::string& snap, const std::u16string& label) {
    const auto pages = e2e::TextPerSnap(run.trace);
    const TextDrawn* item = nullptr;
    for (const auto& page : pages) {
        for (const TextDrawn& drawn : page) {
            item = drawn.s == label ? &drawn : item;
        }
    }
    int width = 0;
    const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
    if (item == nullptr || pixels.empty()) {
        return -1;
    }
    int ink = 0;
    for (int y = item->y; y < item->y + item->h; ++y) {
        for (int x = item->x - 14; x < item->x - 2; ++x) {
            ink += pixels[static_cast<std::size_t>(y) * width + x] == 0 ? 1 : 0;
        }
    }
    return ink;
}

std::uint32_t Saved(const ReaderFolder& folder, const char16_t* name) {
    std::uint32_t value = 0xDEADBEEF;
    folder.ReadNumber(BookKey, name, &value);
    return value;
}

ReaderRun RunChecked(const ReaderFolder& folder, const std::string& script) {
    ReaderRun run = folder.Run(script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run;
}

TEST(DisplayE2E, HidePointsDrawsTheLettersAloneWhereTheyWereAndIsKeptOnItsOwn) {
    const Unpointing unpointing;
    ASSERT_TRUE(unpointing.Ready()) << "the Unicode character database is not installed";
    ReaderFolder folder;
    const std::string pointed = folder.Path("pointed.png");
    const std::string hidden = folder.Path("hidden.png");
    const std::string menu = folder.Path("menu.png");
    const ReaderRun first = RunChecked(folder, "snap " + pointed + "\nkey ctrl+H\nsnap " + hidden +
                                                   "\nkey F10\nsnap " + menu + "\nkey ESCAPE\n");
    const auto pages = e2e::TextPerSnap(first.trace);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_GT(CheckMarkInk(first, menu, u"Hide Points"), 0) << "the File menu's item is checked";
    EXPECT_GT(PointsIn(pages[0]), 100) << "the first page is pointed";
    EXPECT_EQ(PointsIn(pages[1]), 0);
    EXPECT_SAME_PAGE(pages[1], WithoutPoints(InTextArea(pages[0]), unpointing));
    EXPECT_EQ(Saved(folder, u"Display"), 1u);
    EXPECT_EQ(Saved(folder, u"Flags"), DefaultFlags) << "Flags is not where it is kept";

    // A reader started with the points hidden draws the same page; the
    // command shows them again, and that is kept too.
    const std::string restarted = folder.Path("restarted.png");
    const std::string shown = folder.Path("shown.png");
    const std::string unchecked = folder.Path("unchecked.png");
    const ReaderRun second =
        RunChecked(folder, "snap " + restarted + "\ncommand 130\nsnap " + shown +
                               "\nkey F10\nsnap " + unchecked + "\nkey ESCAPE\n");
    const auto again = e2e::TextPerSnap(second.trace);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(CheckMarkInk(second, unchecked, u"Hide Points"), 0);
    EXPECT_SAME_PAGE(again[0], WithoutPoints(pages[0], unpointing)) << "the whole first frame";
    EXPECT_EQ(e2e::ReadFile(restarted), e2e::ReadFile(hidden));
    EXPECT_GT(PointsIn(again[1]), 100);
    EXPECT_SAME_PAGE(WithoutPoints(again[1], unpointing), pages[1]) << "the page drawn again";
    EXPECT_EQ(e2e::ReadFile(shown), e2e::ReadFile(pointed));
    EXPECT_EQ(Saved(folder, u"Display"), 0u);
}

// The same page in other colours: every text in the same place.
std::vector<TextDrawn> Uncoloured(std::vector<TextDrawn> page) {
    for (TextDrawn& drawn : page) {
        drawn.fg.clear();
        drawn.bg.clear();
    }
    return page;
}

// The share of a snap's pixels in the reading area that have this colour.
double ShareOf(const std::string& snap, std::uint32_t colour) {
    int width = 0;
    const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
    int of = 0, all = 0;
    for (int y = 26; width > 0 && y < 320 - 26; ++y) {
        for (int x = 0; x < width - 13; ++x) { // the scroll bar is the platform's
            of += pixels[static_cast<std::size_t>(y) * width + x] == colour;
            ++all;
        }
    }
    return all == 0 ? 0 : static_cast<double>(of) / all;
}

TEST(DisplayE2E, NightDrawsTheSamePageLightOnDarkAndIsKeptOnItsOwn) {
    ReaderFolder folder;
    const std::string day = folder.Path("day.png");
    const std::string night = folder.Path("night.png");
    const std::string menu = folder.Path("menu.png");
    const std::string tree = folder.Path("tree.png");
    const ReaderRun first = RunChecked(
        folder, "snap " + day + "\nkey ctrl+shift+N\nsnap " + night + "\nkey F10\nsnap " + menu +
                    "\nkey ESCAPE\ncommand 119\nsnap " + tree + "\nkey ESCAPE\n");
    const auto pages = e2e::TextPerSnap(first.trace);
    ASSERT_EQ(pages.size(), 4u);
    // The table of contents: its titles light on dark too.
    const std::vector<TextDrawn> titles = InTextArea(pages[3]);
    ASSERT_FALSE(titles.empty());
    for (const TextDrawn& drawn : titles) {
        EXPECT_EQ(drawn.fg, "#E0E0E0");
        EXPECT_EQ(drawn.bg, "#000000");
    }
    EXPECT_GT(ShareOf(tree, 0x000000), 0.6);
    EXPECT_SAME_PAGE(Uncoloured(pages[1]), Uncoloured(InTextArea(pages[0])));
    int headings = 0;
    for (const TextDrawn& drawn : pages[1]) {
        EXPECT_TRUE(drawn.fg == "#E0E0E0" || drawn.fg == "#80B0FF") << drawn.fg;
        EXPECT_EQ(drawn.bg, "#000000");
        headings += drawn.fg == "#80B0FF";
    }
    EXPECT_GT(headings, 0) << "the large bold headings keep a colour of their own";
    EXPECT_GT(ShareOf(day, 0xFFFFFF), 0.6);
    EXPECT_GT(ShareOf(night, 0x000000), 0.6) << "the page and the gutter are dark";
    EXPECT_EQ(ShareOf(night, 0xFFFFFF), 0.0);
    EXPECT_GT(CheckMarkInk(first, menu, u"Night"), 0);
    EXPECT_EQ(Saved(folder, u"Display"), 2u);
    EXPECT_EQ(Saved(folder, u"Flags"), DefaultFlags);

    const std::string restarted = folder.Path("restarted.png");
    const std::string again = folder.Path("again.png");
    const ReaderRun second =
        RunChecked(folder, "snap " + restarted + "\ncommand 131\nsnap " + again + "\n");
    const auto later = e2e::TextPerSnap(second.trace);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_SAME_PAGE(InTextArea(later[0]), pages[1]);
    EXPECT_EQ(e2e::ReadFile(restarted), e2e::ReadFile(night));
    EXPECT_EQ(e2e::ReadFile(again), e2e::ReadFile(day));
    EXPECT_EQ(Saved(folder, u"Display"), 0u);
}

} // namespace
