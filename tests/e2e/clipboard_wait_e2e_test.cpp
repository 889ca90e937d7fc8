// Append against another program that holds the desktop's clipboard and
// answers badly: one that trickles its data in pieces and one that never
// answers (tests/support/clipboard_owner.cpp), on an Xvfb of the tests'
// own. Append gives up within its one deadline and places a fresh
// document; while it waits the window is repainted and other copies are
// answered, and no second window opens.
#include "tests/e2e/clipboard_e2e.h"
#include "tests/support/desktop.h"
#include "tests/support/x_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using e2e::ReaderFolder;
using xscreen::Screen;
using xscreen::WindowId;

// The start of the program's rich text header: what a fresh document
// starts with (the trickling owner's data is a run of "x").
const std::string Header = "{\\rtf1\\ansi\\deff0";

// Append's whole wait is a few seconds; anything past this is the old
// wait per target and per piece (a minute against the trickling owner).
constexpr auto WellPastTheDeadline = std::chrono::seconds(10);

std::string OwnerProgram() {
    const std::string reader = e2e::ReaderProgram();
    return reader.substr(0, reader.rfind('/')) + "/tests/clipboard_owner";
}

class ClipboardWaitE2E : public clipe2e::DesktopTest {
  protected:
    static void SetUpTestSuite() {
        clipe2e::SuppressDisplayLibraryLeaks();
        DesktopTest::SetUpTestSuite();
    }
    void SetUp() override {
        DesktopTest::SetUp();
        folder.WriteRegistry(clipe2e::Registry(""));
    }
    // Starts the owner and waits until it holds the clipboard.
    std::unique_ptr<desktop::Background> StartOwner(const char* mode) {
        auto owner = std::make_unique<desktop::Background>(
            std::vector<std::string>{OwnerProgram(), mode}, "");
        Screen screen;
        for (int i = 0; i < 500 && !screen.ClipboardOwned(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(screen.ClipboardOwned()) << "the owner did not take the clipboard";
        return owner;
    }
    std::string Trace() const { return e2e::ReadFile(folder.Path("trace.jsonl")); }
    ReaderFolder folder;
};

constexpr const char* Placed = "{\"ev\":\"clipboard\",\"format\":\"Rich Text Format\"";

// Against either owner, Append places a fresh document of its own (the
// owner's data counts as none), soon after its deadline.
TEST_F(ClipboardWaitE2E, AppendGivesUpOnABadOwnerWithinItsDeadline) {
    for (const char* mode : {"trickle", "silent"}) {
        SCOPED_TRACE(mode);
        ReaderFolder run;
        run.WriteRegistry(clipe2e::Registry(""));
        auto owner = StartOwner(mode);
        clipe2e::DesktopReader reader(run);
        ASSERT_TRUE(e2e::TraceShows(run, "\"ev\":\"text\""));
        const auto asked = Clock::now();
        reader.Send("command 40009\n");
        ASSERT_TRUE(e2e::TraceShows(run, Placed));
        EXPECT_LT(Clock::now() - asked, WellPastTheDeadline);
        std::vector<clipe2e::Placed> richText;
        for (const clipe2e::Placed& p :
             clipe2e::PlacedData(e2e::ReadFile(run.Path("trace.jsonl")))) {
            if (p.format == "Rich Text Format") {
                richText.push_back(p);
            }
        }
        ASSERT_EQ(richText.size(), 1u);
        EXPECT_EQ(richText[0].bytes.compare(0, Header.size(), Header), 0);
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(run.Path("errors.txt"));
    }
}

// While Append waits for the trickling owner, a command from another copy
// and a plain second start are answered by the running copy: the command
// runs once Append is done, and the second start's hand-over (the reader
// is in front, so it opens the Choose Section dialog there) once Append is
// done too. Only the one window is ever shown.
TEST_F(ClipboardWaitE2E, OtherCopiesAreAnsweredWhileAppendWaits) {
    auto owner = StartOwner("trickle");
    Screen screen;
    ASSERT_TRUE(screen.Open());
    clipe2e::DesktopReader reader(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    ASSERT_EQ(screen.ShownWindows(1).size(), 1u);
    reader.Send("command 40009\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // Append is waiting
    std::string errors;
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "122", &errors), 0) << errors;
    EXPECT_EQ(Trace().find(Placed), std::string::npos) << "Append was not waiting any more";
    int second = -2;
    std::string secondErrors;
    // Joined however the test ends (the start ends within its time limit).
    std::jthread start([&] {
        second = e2e::RunProgram({e2e::ReaderProgram(), "--registry", folder.Path("registry.reg")},
                                 folder.Path("run"), 30, &secondErrors);
    });
    ASSERT_TRUE(e2e::TraceShows(folder, Placed));
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\""));
    EXPECT_EQ(screen.ShownWindows().size(), 1u) << "a second window opened";
    reader.Send("close\n"); // the dialog the hand-over opened
    start.join();
    EXPECT_EQ(second, 0) << secondErrors;
    EXPECT_EQ(screen.ShownWindows().size(), 1u) << "a second window opened";
    EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    std::uint32_t flags = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"Flags", &flags));
    EXPECT_EQ(flags & 0x800u, 0x800u) << "the command (Reverse) was lost";
}

// A window uncovered while Append waits for an owner that never answers
// shows the book again at once, not what covered it.
TEST_F(ClipboardWaitE2E, TheWindowIsRepaintedWhileAppendWaits) {
    auto owner = StartOwner("silent");
    Screen screen;
    ASSERT_TRUE(screen.Open());
    clipe2e::DesktopReader reader(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, "\"ev\":\"text\""));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<WindowId> shown = screen.ShownWindows(1);
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<unsigned long> before = screen.Pixels(shown[0]);
    reader.Send("command 40009\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // Append is waiting
    screen.CoverAndUncover(shown[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Trace().find(Placed), std::string::npos) << "Append was not waiting any more";
    EXPECT_TRUE(screen.Pixels(shown[0]) == before) << "the window was not repainted";
    ASSERT_TRUE(e2e::TraceShows(folder, Placed));
    EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
}

} // namespace
