// A fresh start in a real window (Xvfb, zoom 2), as a new reader meets the
// program: the Choose Font dialog opens on fontconfig's best face for
// Hebrew book text with a size selected, its sample's alef at the right;
// Enter gives the book in that face with its points drawn. The desktop says
// it prefers dark colours through a stand-in portal on a session bus of the
// test's own, so the first start reads by night; without a portal it reads
// by day. Skipped, with a note, without Xvfb, xdotool or dbus-daemon.
#include "tests/e2e/reader_run.h"
#include "tests/support/desktop.h"
#include "tests/support/portal_stand_in.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::TextDrawn;

constexpr char16_t Alef = 0x05D0;
constexpr char16_t Qamats = 0x05B8;
// The sample's word, drawn from its last code: he first, at the right.
constexpr char16_t He = 0x05D4;

bool Shows(const ReaderFolder& folder, const std::string& needle) {
    return e2e::ReadFile(folder.Path("trace.jsonl")).find(needle) != std::string::npos;
}

bool WaitFor(const ReaderFolder& folder, const std::string& needle) {
    for (int i = 0; i < 400 && !Shows(folder, needle); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return Shows(folder, needle);
}

// Keys to the reader's window: the one window shown on this display.
bool Keys(const std::string& keys) {
    return desktop::Run({"sh", "-c",
                         "w=$(xdotool search --onlyvisible --class lumavel | tail -1) && "
                         "[ -n \"$w\" ] && xdotool key --window \"$w\" " +
                             keys},
                        "", 20)
               .exitCode == 0;
}

struct FirstStart {
    std::vector<TextDrawn> drawn; // every text the run drew
    std::uint32_t display = 0xDEADBEEF;
    std::uint32_t size = 0;
    std::string registry;
};

// The reader started on an empty registry in a window, Enter in its first
// dialog, then Ctrl+Q.
FirstStart StartInAWindow(const ReaderFolder& folder) {
    FirstStart start;
    desktop::Background reader({e2e::ReaderProgram(), "--zoom", "2", "--registry",
                                folder.Path("registry.reg"), "--trace", folder.Path("trace.jsonl")},
                               "");
    EXPECT_TRUE(WaitFor(folder, "\"ev\":\"shinitdialog\"")) << "no Choose Font dialog";
    EXPECT_TRUE(WaitFor(folder, "\"s\":\"Frank Ruehl CLM\""));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the sample drawn
    EXPECT_TRUE(Keys("Return"));
    EXPECT_TRUE(WaitFor(folder, "\"caption\":\"Choose Font\",\"result\":1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the page drawn again
    Keys("ctrl+q");
    EXPECT_EQ(reader.Wait(30), 0);
    for (const auto& page :
         e2e::TextPerSnap(e2e::ReadFile(folder.Path("trace.jsonl")) + "{\"ev\":\"snap\"}\n")) {
        start.drawn.insert(start.drawn.end(), page.begin(), page.end());
    }
    folder.ReadNumber(BookKey, u"Display", &start.display);
    folder.ReadNumber(BookKey, u"FontSize", &start.size);
    start.registry = e2e::ReadFile(folder.Path("registry.reg"));
    return start;
}

class FirstStartXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!desktop::Installed({"Xvfb", "xdotool", "dbus-daemon"})) {
            GTEST_SKIP() << "Xvfb, xdotool or dbus-daemon is not installed (scripts/dev.sh "
                            "installs them)";
        }
        std::string error;
        ASSERT_TRUE(xvfb.Start(&error, "1024x768x24")) << error; // room for zoom 2
        Keep("DBUS_SESSION_BUS_ADDRESS");
        Keep("LSAN_OPTIONS");
        // The display's libraries keep blocks until the process ends.
        const char* source = std::getenv("LUMAVEL_SOURCE_DIR");
        setenv("LSAN_OPTIONS",
               (std::string("suppressions=") + (source ? source : ".") + "/tests/host/lsan.supp")
                   .c_str(),
               1);
    }
    void TearDown() override {
        for (const auto& [name, value] : kept_) {
            if (value.has_value()) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void Keep(const char* name) {
        const char* value = std::getenv(name);
        kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    desktop::Xvfb xvfb;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(FirstStartXvfb, TheBooksFaceAComfortableSizeTheSampleFromAlefAndTheDesktopsDark) {
    const portal_test::PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    const portal_test::StandInPortal dark(bus.Address(), {portal_test::Answer::ReadOne, 1});
    ASSERT_TRUE(dark.Serving());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    ReaderFolder folder;
    folder.StartEmpty();
    const FirstStart start = StartInAWindow(folder);

    // The dialog: the book's face and, at zoom 2, a 16-pixel size selected
    // (drawn white on the selection's colour).
    bool faceSelected = false, sizeSelected = false;
    for (const TextDrawn& d : start.drawn) {
        faceSelected |= d.s == u"Frank Ruehl CLM" && d.fg == "#FFFFFF";
        sizeSelected |= d.s == u"16" && d.fg == "#FFFFFF";
    }
    EXPECT_TRUE(faceSelected);
    EXPECT_TRUE(sizeSelected);
    // The sample: its alphabet's line ends with alef at the right edge that
    // the word below also reaches with its first letter, he.
    const TextDrawn* alphabet = nullptr;
    const TextDrawn* he = nullptr;
    for (const TextDrawn& d : start.drawn) {
        if (alphabet == nullptr && d.s.size() > 1 && d.s.back() == Alef)
            alphabet = &d;
        if (alphabet != nullptr && he == nullptr && d.s == std::u16string(1, He))
            he = &d;
    }
    ASSERT_NE(alphabet, nullptr) << "no alphabet in the sample";
    ASSERT_NE(he, nullptr) << "no pointed word under it";
    EXPECT_EQ(alphabet->x + alphabet->w, he->x + he->w) << "alef at the right, as is the word";
    EXPECT_GT(he->y, alphabet->y);

    // Enter took them; the book after it has its points, light on dark.
    EXPECT_NE(start.registry.find("\"FontName\"=\"Frank Ruehl CLM\""), std::string::npos);
    EXPECT_EQ(start.size, 16u);
    EXPECT_EQ(start.display, 2u) << "the desktop prefers dark: the first start reads by night";
    bool pointByNight = false;
    for (const TextDrawn& d : start.drawn)
        pointByNight |= d.s == std::u16string(1, Qamats) && d.fg == "#E0E0E0";
    EXPECT_TRUE(pointByNight) << "the points are drawn, by night";
}

TEST_F(FirstStartXvfb, WithoutAPortalTheFirstStartReadsByDay) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ReaderFolder folder;
    folder.StartEmpty();
    const FirstStart start = StartInAWindow(folder);
    EXPECT_EQ(start.display, 0u);
    EXPECT_NE(start.registry.find("\"FontName\"=\"Frank Ruehl CLM\""), std::string::npos);
}

} // namespace
