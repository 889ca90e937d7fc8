// Open Book... in a real window (Xvfb, the SDL build) with the desktop's
// file chooser: a stand-in portal on a session bus of the test's own holds
// its answer as long as the test likes, as a person takes their time in
// the dialog. Meanwhile the window is repainted when uncovered, other
// programs paste what it copied and other copies are answered; what they ask runs once the dialog
// has answered, and the chosen book opens. Skipped, with a note, without Xvfb, xclip or
// dbus-daemon.
#include "tests/e2e/clipboard_e2e.h"
#include "tests/support/desktop.h"
#include "tests/support/portal_stand_in.h"
#include "tests/support/x_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::ReaderFolder;
using xscreen::Screen;
using xscreen::WindowId;

constexpr std::uint32_t Reverse = 0x800; // in the book key's Flags
// A plain book with nothing the reader leaves out (so no message follows).
const std::string SmallBook = "# יוֹם אֶחָד\n\nוַיְהִי אוֹר וַיְהִי עֶרֶב\n";

bool HasText(const std::string& text) {
    return !text.empty();
}

bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class ChooserWaitE2E : public clipe2e::DesktopTest {
  protected:
    static void SetUpTestSuite() {
        clipe2e::SuppressDisplayLibraryLeaks();
        DesktopTest::SetUpTestSuite();
    }
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!desktop::Installed({"dbus-daemon"})) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/dev.sh installs it)";
        }
        const char* kept = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        hadAddress_ = kept != nullptr;
        kept_ = hadAddress_ ? kept : "";
        folder.WriteRegistry(clipe2e::Registry(""));
        folder.WriteText("small book.txt", SmallBook);
    }
    void TearDown() override {
        if (hadAddress_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", kept_.c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    std::string Trace() const { return e2e::ReadFile(folder.Path("trace.jsonl")); }
    ReaderFolder folder;

  private:
    std::string kept_;
    bool hadAddress_ = false;
};

// While the portal holds its answer: the window covered and uncovered shows
// the book again, another program pastes what the reader copied, a
// --command is taken at once and a --send waits; when
// the portal answers, the book opens, then the command runs, then the send
// (message 1023) ends the reader with the book open and Reverse saved.
TEST_F(ChooserWaitE2E, TheWindowStaysAliveWhileTheDesktopsChooserIsOpen) {
    portal_test::PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    portal_test::StandInPortal portal(bus.Address(), portal_test::Portal{});
    ASSERT_TRUE(portal.Serving());
    Screen screen;
    ASSERT_TRUE(screen.Open());

    clipe2e::DesktopReader reader(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    reader.Send("command 40007\n"); // Copy: the desktop's clipboard is ours
    std::string copied;
    ASSERT_TRUE(clipe2e::PasteWhen("UTF8_STRING", HasText, &copied));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the page shown
    const std::vector<WindowId> shown = screen.ShownWindows(1);
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<unsigned long> before = screen.Pixels(shown[0]);
    reader.Send("command 133\n");
    ASSERT_TRUE(Eventually([&] { return portal.FilesAsked() == 1; })) << "the portal was not asked";

    screen.CoverAndUncover(shown[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(screen.Pixels(shown[0]) == before) << "the window was not repainted";

    std::string pasted;
    EXPECT_TRUE(clipe2e::Paste("UTF8_STRING", &pasted));
    EXPECT_EQ(pasted, copied) << "another program could not paste what was copied";
    std::string errors;
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "122", &errors), 0) << errors;
    std::atomic<int> sent = -2;
    std::string sendErrors;
    // Joined however the test ends (the sender ends within its time limit).
    std::jthread send([&] { sent = e2e::SendToReader(folder, "--send", "1023", &sendErrors); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(sent, -2) << "the send was answered while the chooser was still open";
    EXPECT_EQ(Trace().find("\"ev\":\"file-chooser\""), std::string::npos)
        << "the chooser did not wait for the portal";
    EXPECT_EQ(screen.ShownWindows().size(), 1u) << "a second window opened";

    const std::string book = folder.Path("small book.txt");
    portal.Choose(book);
    send.join();
    EXPECT_EQ(sent, 0) << sendErrors;
    EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    EXPECT_NE(Trace().find("\"ev\":\"file-chooser\",\"title\":\"Open Book\",\"file\":\"" + book),
              std::string::npos);
    const std::string registry = e2e::ReadFile(folder.Path("registry.reg"));
    EXPECT_NE(registry.find("\"Open\"=\"" + book + "\""), std::string::npos)
        << "the chosen book was not open at the end";
    std::uint32_t flags = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"Flags", &flags));
    EXPECT_EQ(flags & Reverse, Reverse) << "the command (Reverse) was lost";
}

// The portal leaves the bus while its dialog is up: the wait ends as a
// failure of the desktop's chooser, and the program's own dialog asks.
TEST_F(ChooserWaitE2E, APortalThatLeavesTheBusEndsTheWait) {
    portal_test::PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    auto portal =
        std::make_unique<portal_test::StandInPortal>(bus.Address(), portal_test::Portal{});
    ASSERT_TRUE(portal->Serving());
    clipe2e::DesktopReader reader(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    reader.Send("command 133\n");
    ASSERT_TRUE(Eventually([&] { return portal->FilesAsked() == 1; }))
        << "the portal was not asked";
    portal.reset();
    EXPECT_TRUE(e2e::TraceShows(folder, "\"caption\":\"Open Book\""))
        << "the program's own dialog did not open";
    reader.Send("key ESCAPE\n");
    EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
}

} // namespace
