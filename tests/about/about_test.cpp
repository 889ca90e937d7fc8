// The update address, and the About box (the program's dialog 103) on the
// headless screen with the test face: the link's font, size and drawing,
// and what its commands open. What is opened is read from the trace.
#include "about/about.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One row of the table: the identifier given to BuildUpdateUrl and the form it must take inside
// the address; what names the row when it fails.
struct UrlCase {
    const char* what;
    std::u16string identifier;
    std::u16string escaped;
};

TEST(UpdateUrl, IdentifierIsEscapedUnitByUnit) {
    // Letters, digits, '.' and '/' stay, a space becomes '+', and any other unit becomes '%' with
    // its hexadecimal value: a tab is 9 and gives %09, U+05D0 gives %5D0 with no leading 0.
    const UrlCase cases[] = {
        {"the product", u"Orvanet/Lumavel", u"Orvanet/Lumavel"},
        {"a space and parentheses", u"Ab (c)", u"Ab+%28c%29"},
        {"kept as they are", u"az.AZ/09", u"az.AZ/09"},
        {"two digits at least", u"\t-_~&?", u"%09%2D%5F%7E%26%3F"},
        {"above U+00FF, as many digits as needed", u"\u00E9\u05D0\uFB31", u"%E9%5D0%FB31"},
        {"an empty identifier", u"", u""},
    };
    for (const UrlCase& c : cases) {
        WCHAR url[UpdateUrlUnits];
        ASSERT_TRUE(BuildUpdateUrl(u"https://update.orvanet.example", c.identifier.c_str(), url,
                                   UpdateUrlUnits));
        // The whole address is compared, so a stray unit before or after the escaped identifier
        // fails as well.
        EXPECT_EQ(std::u16string(url), u"https://update.orvanet.example/cgi-bin/upgrade?p=arm/" +
                                           c.escaped + u"&v=1.84a")
            << c.what;
    }
}

// However long the identifier, the address fits its room and ends with the
// version: the identifier is cut before the first escape that does not fit.
TEST(UpdateUrl, ATooLongIdentifierIsCutAtAWholeEscape) {
    const std::u16string base = u"https://update.orvanet.example";
    const std::u16string fixed = base + u"/cgi-bin/upgrade?p=arm/" + u"&v=1.84a";
    // The address without an identifier, and the ending 0, are taken off the buffer size; what
    // remains is all that the escapes may fill.
    const int room = UpdateUrlUnits - 1 - static_cast<int>(fixed.size()); // units for escapes
    // Each leading "a" takes one unit, so the five rounds move the cut to five successive offsets
    // within the nine units of a "%5D0%FB31" pair.
    for (int shift = 0; shift < 5; ++shift) {
        // "a" then escapes of five units ("%5D0" is four, "%FB31" five).
        std::u16string identifier(static_cast<std::size_t>(shift), u'a');
        // Sixty units alternate between the two escapes and grow to 30 * 4 + 30 * 5 = 270 units,
        // which must be more than room for a cut to happen at all.
        for (int i = 0; i < 60; ++i) {
            identifier += i % 2 ? u"\uFB31" : u"\u05D0";
        }
        // Eight units more than BuildUpdateUrl is told about. They are filled with '#', so a write
        // just past the stated room shows up below.
        WCHAR url[UpdateUrlUnits + 8];
        std::fill(std::begin(url), std::end(url), u'#');
        ASSERT_TRUE(BuildUpdateUrl(base.c_str(), identifier.c_str(), url, UpdateUrlUnits));
        const std::u16string built(url);
        EXPECT_LE(built.size(), static_cast<std::size_t>(UpdateUrlUnits - 1));
        EXPECT_EQ(url[UpdateUrlUnits], u'#') << "nothing past the room";
        // Stops the test here, because the unsigned difference of the two sizes below would wrap
        // if the address were shorter than its fixed parts.
        ASSERT_GE(built.size(), fixed.size());
        EXPECT_EQ(built.substr(built.size() - 8), u"&v=1.84a");
        // The escapes start after the base and the 23 units of "/cgi-bin/upgrade?p=arm/", and
        // their length is whatever the address has beyond its fixed parts.
        std::u16string escapes = built.substr(base.size() + 23, built.size() - fixed.size());
        EXPECT_LE(static_cast<int>(escapes.size()), room);
        // The longest escape has five units, so at most four units may be left unused when the
        // next one does not fit.
        EXPECT_GT(static_cast<int>(escapes.size()), room - 5) << "only what does not fit is cut";
        // What is kept is whole escapes: "a"s, then "%5D0" and "%FB31" in turn.
        std::u16string expected(static_cast<std::size_t>(shift), u'a');
        // Adds whole escapes until the length is reached. If the address held half an escape, this
        // text would come out longer and differ: 6 units kept would be compared with 4 + 5 = 9.
        for (int i = 0; expected.size() < escapes.size(); ++i) {
            expected += i % 2 ? u"%FB31" : u"%5D0";
        }
        EXPECT_EQ(escapes, expected) << "shift " << shift;
    }
}

// The fixed parts take 30 + 23 + 8 = 61 units and the ending 0 one more, so a room of 40 is too
// small even without an identifier. The result must then be an empty string, not a shortened
// address.
TEST(UpdateUrl, NoRoomForTheAddressGivesNone) {
    WCHAR url[40];
    EXPECT_FALSE(BuildUpdateUrl(u"https://update.orvanet.example", u"x", url, 40));
    EXPECT_EQ(url[0], 0);
    // A room of 0 has no place even for the ending 0, so only the returned value is tested.
    EXPECT_FALSE(BuildUpdateUrl(u"https://a", u"x", url, 0));
}

// Gives an empty string when the file cannot be opened, which then shows as missing lines in the
// test that asked.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines keep their order in the text, so a test can compare the whole list or take the last
// one as the latest event.
std::vector<std::string> Lines(const std::string& text, const std::string& containing) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(containing) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class AboutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ResetWindowSystem();
        platform::UseTestFaceByDefault(true);
        char pattern[] = "/tmp/lumavel-about-trace-XXXXXX";
        // mkstemp creates the file and puts its real name into pattern. Only the name is needed
        // afterwards, so the descriptor is closed at once.
        close(mkstemp(pattern));
        trace = pattern;
        ASSERT_TRUE(platform::OpenTrace(trace.c_str()));
    }
    // The trace is closed before its file is removed, and the windows of a test that stopped early
    // go with the reset.
    void TearDown() override {
        platform::CloseTrace();
        platform::ResetWindowSystem();
        unlink(trace.c_str());
    }
    // Closes the trace while its file is read and opens it again under the same name, so a test
    // can look at the events and still go on.
    std::string Trace() {
        platform::CloseTrace();
        std::string text = ReadWhole(trace);
        platform::OpenTrace(trace.c_str());
        return text;
    }
    // The About box, not modal, shown and painted.
    HWND OpenAboutBox() {
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(103), RT_DIALOG);
        EXPECT_NE(found, nullptr) << "dialog resource 103";
        // An ASSERT cannot be used in a function that returns a value, so the helper returns none
        // and each test asserts on the handle.
        if (!found) {
            return nullptr;
        }
        const auto* dialog =
            static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found)));
        // CreateDialogIndirectParamW returns at once, where a modal box would run its own message
        // loop and keep the test from sending clicks.
        HWND about = CreateDialogIndirectParamW(nullptr, dialog, nullptr, AboutDialogProc, 0);
        ShowWindow(about, SW_SHOW);
        Pump();
        return about;
    }
    // Empties the queue without waiting for more, then paints, then composes the screen. The order
    // matters: the pixels read later must come from windows that have handled their messages and
    // been painted.
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        UpdateWindow(nullptr);
        platform::ComposeScreen();
    }
    std::string trace;
};

TEST_F(AboutTest, CheckForUpdatesOpensTheUpdatePage) {
    CheckForUpdates(nullptr);
    // Comparing the whole list also proves that just one address was opened.
    EXPECT_EQ(
        Lines(Trace(), "open-url"),
        std::vector<std::string>{"{\"ev\":\"open-url\",\"url\":\"https://update.orvanet.example"
                                 "/cgi-bin/upgrade?p=arm/Orvanet/Lumavel&v=1.84a\"}"});
}

TEST_F(AboutTest, TheLinkIsUnderlinedExtraBoldAndSizedToItsText) {
    HWND about = OpenAboutBox();
    ASSERT_NE(about, nullptr);
    HWND link = GetDlgItem(about, LinkButtonId);
    ASSERT_NE(link, nullptr);
    LOGFONTW font = {};
    ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(link, WM_GETFONT, 0, 0)),
                         sizeof font, &font),
              static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfUnderline, TRUE);
    EXPECT_EQ(font.lfWeight, 800);

    // Its size: the text in that font and an edge all round; its place kept
    // (7, 58 in dialog units: 10, 94 pixels).
    HDC dc = GetDC(link);
    // The text has to be measured in the link's own font; the old font is selected back before the
    // device context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(link, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32W(dc, u"orvanet.example", 15, &text);
    SelectObject(dc, old);
    ReleaseDC(link, dc);
    RECT client = {};
    GetClientRect(link, &client);
    EXPECT_EQ(client.right, text.cx + 2 * GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(client.bottom, text.cy + 2 * GetSystemMetrics(SM_CYEDGE));
    // Both client origins are turned into screen coordinates, so their difference is the link's
    // place inside the box wherever the box stands.
    POINT at = {0, 0};
    ClientToScreen(link, &at);
    POINT origin = {0, 0};
    ClientToScreen(about, &origin);
    EXPECT_EQ(at.x - origin.x, 10);
    EXPECT_EQ(at.y - origin.y, 94);

    // Drawn in blue, without a background, over the button.
    const std::vector<std::string> drawn = Lines(Trace(), "\"s\":\"orvanet.example\"");
    ASSERT_FALSE(drawn.empty());
    // The link may have been drawn more than once, so the latest drawing is the one tested.
    const std::string& line = drawn.back();
    // The comma after each number closes it, so that a y of 94 is not found in 940.
    EXPECT_NE(line.find("\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(at.y) + ","),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"fg\":\"#0000FF\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"opaque\":false"), std::string::npos) << line;
    // The text starts half an edge in: the button's first column has no
    // ink, the next one (the underline's start) has.
    const platform::Surface* screen = platform::ScreenSurface();
    const std::uint32_t* pixels = platform::SurfacePixels(screen);
    const int width = platform::SurfaceWidth(screen);
    // Looks down one screen column over the link's height for pure blue; pixels are stored row by
    // row, so the one at x, y has index y * width + x.
    auto blueInColumn = [&](int x) {
        for (int y = at.y; y < at.y + client.bottom; ++y) {
            if (pixels[y * width + x] == 0x0000FF) {
                return true;
            }
        }
        return false;
    };
    // With an edge of 2, half is 1: column at.x must have no blue and column at.x + 1 must have
    // some.
    const int half = GetSystemMetrics(SM_CXEDGE) / 2;
    EXPECT_FALSE(blueInColumn(at.x + half - 1));
    EXPECT_TRUE(blueInColumn(at.x + half));
    DestroyWindow(about);
}

TEST_F(AboutTest, TheLinkOpensTheHomePageAndTheBoxStays) {
    HWND about = OpenAboutBox();
    ASSERT_NE(about, nullptr);
    HWND link = GetDlgItem(about, LinkButtonId);
    // The second click shows that the first neither closed the box nor left the link dead.
    for (int i = 0; i < 2; ++i) {
        SendMessageW(link, BM_CLICK, 0, 0);
        Pump();
    }
    EXPECT_TRUE(IsWindow(about));
    const std::string opened = "{\"ev\":\"open-url\",\"url\":\"https://orvanet.example/\"}";
    EXPECT_EQ(Lines(Trace(), "open-url"), (std::vector<std::string>{opened, opened}));
    DestroyWindow(about);
}

// A page no browser could be started for is said in a message box owned by
// the window that asked (the shell itself shows nothing). A started one
// says nothing.
std::vector<std::u16string> shownTexts;
int Record(HWND, LPCWSTR text, LPCWSTR, UINT) {
    shownTexts.emplace_back(text);
    return IDOK;
}

TEST_F(AboutTest, APageThatCannotBeOpenedIsSaid) {
    shownTexts.clear();
    platform::SetMessageBoxResponder(Record);
    platform::AllowStartingBrowser(true);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "/usr/bin:/bin";
    setenv("PATH", "/nowhere", 1); // neither $BROWSER's program nor xdg-open
    setenv("BROWSER", "no-such-browser", 1);
    CheckForUpdates(nullptr);
    setenv("BROWSER", "/bin/true", 1);
    CheckForUpdates(nullptr);
    unsetenv("BROWSER");
    setenv("PATH", savedPath.c_str(), 1);
    platform::AllowStartingBrowser(false);
    platform::SetMessageBoxResponder(nullptr);
    EXPECT_EQ(shownTexts, std::vector<std::u16string>{
                              u"The page could not be opened: no web browser started."});
}

} // namespace
