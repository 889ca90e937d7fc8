// The desktop's clipboard on X11, in an Xvfb of the test's own, with xclip
// as the other program: what it reads from the program's clipboard, what the
// program reads from it, transfers in pieces, and an owner that never
// answers.
#include "platform/host/desktop_clipboard.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros (None) would otherwise replace.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

using Targets = std::map<std::string, std::string>;

// How late another program answers: its first request, and every later
// one (0: at once). With lateness, each answer's data ends in the number
// of its request ("#1", "#2"...), so that answers can be told apart.
struct Lateness {
    std::chrono::milliseconds first{0};
    std::chrono::milliseconds later{0};
};

// Another program that offers only the targets it is given, on a
// connection of its own served by a thread of its own.
class OtherOwner {
  public:
    explicit OtherOwner(Targets targets, Lateness lateness = {})
        : targets_(std::move(targets)), lateness_(lateness), display_(XOpenDisplay(nullptr)) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OtherOwner() {
        stop_ = true;
        thread_.join();
        XCloseDisplay(display_);
    }

  private:
    struct Pending {
        XSelectionRequestEvent request;
        Clock::time_point due;
        std::string suffix;
    };
    void Serve() {
        while (!stop_) {
            pollfd entry = {ConnectionNumber(display_), POLLIN, 0};
            poll(&entry, 1, 20);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) {
                    Take(event.xselectionrequest);
                }
            }
            for (auto p = pending_.begin(); p != pending_.end();) {
                if (Clock::now() >= p->due) {
                    Answer(p->request, p->suffix);
                    p = pending_.erase(p);
                } else {
                    ++p;
                }
            }
        }
    }
    void Take(const XSelectionRequestEvent& request) {
        ++requests_;
        const bool late = lateness_.first.count() > 0 || lateness_.later.count() > 0;
        if (!late) {
            Answer(request, "");
            return;
        }
        const auto delay = requests_ == 1 ? lateness_.first : lateness_.later;
        pending_.push_back({request, Clock::now() + delay, "#" + std::to_string(requests_)});
    }
    void Answer(const XSelectionRequestEvent& request, const std::string& suffix) {
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        char* name = XGetAtomName(display_, request.target);
        auto found = targets_.find(name);
        XFree(name);
        if (found != targets_.end()) {
            const std::string data = found->second + suffix;
            XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Targets targets_;
    Lateness lateness_;
    int requests_ = 0;
    std::vector<Pending> pending_;
    Display* display_;
    Window window_ = 0;
    Atom clipboard_ = 0;
    // Set by the thread that destroys the object and read by Serve, hence atomic.
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class X11ClipboardTest : public ::testing::Test {
  protected:
    // Leaves server null when a program is missing, which SetUp turns into a skip, and keeps a
    // failed start in startError, which SetUp turns into a failure of each test.
    static void SetUpTestSuite() {
        if (!desktop::Installed({"Xvfb", "xclip"})) {
            return;
        }
        XInitThreads(); // OtherOwner serves from a thread of its own
        server = new desktop::Xvfb;
        std::string error;
        if (!server->Start(&error)) {
            startError = error;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // The skip and the first assertion return from here, so the desktop clipboard is started only
    // when a server is running.
    void SetUp() override {
        if (!server) {
            GTEST_SKIP() << "Xvfb or xclip is not installed (scripts/dev.sh installs them)";
        }
        ASSERT_TRUE(startError.empty()) << startError;
        ASSERT_TRUE(host::StartDesktopClipboard());
        platform::ResetClipboard();
    }
    // Runs after a skipped or failed SetUp as well, so these calls are also made when the desktop
    // clipboard was never started.
    void TearDown() override {
        // LargeDataGoesOutInPieces sets 1000; going back to 0 keeps that from reaching the tests
        // after it.
        host::SetDesktopClipboardPieceSize(0);
        host::StopDesktopClipboard();
        platform::ResetClipboard();
    }

    // Registering the same name again gives the same format number, so Place and Read agree on it
    // without storing it.
    static UINT RichText() { return RegisterClipboardFormatW(u"Rich Text Format"); }

    // Places the texts as the program does: opened, emptied, set, closed.
    static void Place(const std::string* rich, const std::u16string* text) {
        // A failure here returns from Place only; the calling test goes on, already marked as
        // failed.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        if (rich) {
            // One byte more than the text, for the closing zero at which Read stops. The block is
            // handed to the clipboard and not freed here.
            void* block = LocalAlloc(LMEM_FIXED, rich->size() + 1);
            std::memcpy(block, rich->c_str(), rich->size() + 1);
            SetClipboardData(RichText(), block);
        }
        if (text) {
            // Two bytes for each unit and for the closing zero: "ours" takes (4 + 1) * 2 = 10
            // bytes.
            const std::size_t bytes = (text->size() + 1) * 2;
            void* block = LocalAlloc(LMEM_FIXED, bytes);
            std::memcpy(block, text->c_str(), bytes);
            SetClipboardData(CF_UNICODETEXT, block);
        }
        CloseClipboard();
    }

    // xclip reading a target while the program serves its requests.
    static desktop::Ran Paste(const std::string& target) {
        return desktop::Run({"xclip", "-o", "-selection", "clipboard", "-t", target}, "", 30,
                            host::ServeDesktopClipboard);
    }

    // xclip holding the clipboard with data of one target, in the
    // foreground, until another program takes it (or it is stopped).
    static std::unique_ptr<desktop::Background> Hold(const std::string& target,
                                                     const std::string& data) {
        Display* display = XOpenDisplay(nullptr);
        EXPECT_NE(display, nullptr);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        // Taken before xclip starts, so that a different owner means xclip has the clipboard. This
        // also works when an earlier xclip still holds it, as in the second Hold of
        // TheProgramReadsWhatAnotherProgramHolds: each has a window of its own.
        const Window before = XGetSelectionOwner(display, clipboard);
        auto held = std::make_unique<desktop::Background>(
            std::vector<std::string>{"xclip", "-i", "-quiet", "-selection", "clipboard", "-t",
                                     target},
            data);
        // Starting the process does not mean it owns the clipboard yet, and a test that read too
        // early would see the owner before it. The wait looks every 10 ms and ends after 20
        // seconds at the latest.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (XGetSelectionOwner(display, clipboard) == before && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached on a timeout too; the failure is recorded and the process is still returned to
        // the caller, which has to keep it alive for as long as it wants the data held.
        EXPECT_NE(XGetSelectionOwner(display, clipboard), before) << "xclip did not take it";
        XCloseDisplay(display);
        return held;
    }

    // The data of a format as the program reads it, up to its zero.
    static std::string Read(UINT format, bool* present) {
        // Text comes back as the raw bytes of its UTF-16 units, so "b" gives the two bytes 'b' and
        // 0; other formats come back as plain bytes. The flag tells a missing format from an empty
        // one, as both return an empty string.
        std::string bytes;
        EXPECT_TRUE(OpenClipboard(nullptr));
        const auto* data = static_cast<const char*>(GetClipboardData(format));
        *present = data != nullptr;
        if (data && format == CF_UNICODETEXT) {
            std::size_t n = 0;
            // Looks for a zero unit, not a zero byte: the second byte of a Latin letter is zero,
            // so a search by bytes would end after the first letter.
            while (reinterpret_cast<const char16_t*>(data)[n] != 0) {
                ++n;
            }
            bytes.assign(data, n * 2);
        } else if (data) {
            bytes.assign(data);
        }
        // The bytes have been copied by now; the pointer belongs to the clipboard and is not used
        // after closing.
        CloseClipboard();
        return bytes;
    }

    // Shared by the whole suite, so that one X server serves all its tests; null means they are
    // skipped.
    static desktop::Xvfb* server;
    static std::string startError;
};
desktop::Xvfb* X11ClipboardTest::server = nullptr;
std::string X11ClipboardTest::startError;

TEST_F(X11ClipboardTest, OtherProgramsPasteTheProgramsTexts) {
    const std::string rich = "{\\rtf1\\ansi \\u1488\\par}\r\n";
    const std::u16string text = u"\u05D0\u05B8 b\r\n";
    Place(&rich, &text);
    desktop::Ran targets = Paste("TARGETS");
    ASSERT_EQ(targets.exitCode, 0);
    for (const char* target : {"TARGETS", "TIMESTAMP", "text/rtf", "text/richtext", "UTF8_STRING",
                               "text/plain;charset=utf-8", "text/plain"}) {
        EXPECT_NE(targets.output.find(std::string(target) + "\n"), std::string::npos) << target;
    }
    for (const char* target : {"text/rtf", "text/richtext"}) {
        desktop::Ran pasted = Paste(target);
        EXPECT_EQ(pasted.exitCode, 0) << target;
        EXPECT_EQ(pasted.output, rich) << target;
    }
    // UTF-8, its lines ended as the desktop's programs end them: LF alone.
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
        desktop::Ran pasted = Paste(target);
        EXPECT_EQ(pasted.exitCode, 0) << target;
        EXPECT_EQ(pasted.output, "\xD7\x90\xD6\xB8 b\n") << target;
    }
    EXPECT_NE(Paste("STRING").exitCode, 0) << "a target not offered is refused";

    // Only what is on the clipboard is offered.
    Place(&rich, nullptr);
    targets = Paste("TARGETS");
    EXPECT_EQ(targets.output.find("UTF8_STRING"), std::string::npos);
    EXPECT_NE(Paste("UTF8_STRING").exitCode, 0);
    EXPECT_EQ(Paste("text/rtf").output, rich);
}

TEST_F(X11ClipboardTest, LargeDataGoesOutInPieces) {
    host::SetDesktopClipboardPieceSize(1000);
    std::string rich = "{\\rtf1 ";
    // Adds six characters a turn to the first seven: 7 + 20575 * 6 = 123457 ends the loop, and the
    // brace makes 123458. The numbers run from 1488 to 1514 and repeat every 162 characters, which
    // does not divide 1000, so neighbouring pieces that changed places would show.
    for (int i = 0; rich.size() < 123457; ++i) {
        rich += "\\u" + std::to_string(1488 + i % 27);
    }
    rich += "}";
    Place(&rich, nullptr);
    desktop::Ran pasted = Paste("text/rtf");
    EXPECT_EQ(pasted.exitCode, 0);
    EXPECT_EQ(pasted.output.size(), rich.size());
    // Compared as a truth value, so a mismatch does not print both long texts; the sizes above
    // give the first hint.
    EXPECT_TRUE(pasted.output == rich);
}

TEST_F(X11ClipboardTest, TheProgramReadsWhatAnotherProgramHolds) {
    const std::string other = "{\\rtf1 \\u1489 other}\r\n";
    auto held = Hold("text/rtf", other);
    bool present = false;
    EXPECT_EQ(Read(RichText(), &present), other);
    EXPECT_TRUE(present);

    // D7 90 is U+05D0, and FF can never occur in UTF-8, so it has to come out as the replacement
    // character U+FFFD without spooling the rest: three units, six bytes.
    held = Hold("UTF8_STRING", "a\xD7\x90\xFF");
    const std::string units = Read(CF_UNICODETEXT, &present);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2),
              u"a\u05D0\uFFFD");
    held.reset();

    {
        // Offers only the second names of each kind, so the program has to get past the refusal of
        // text/rtf and UTF8_STRING.
        OtherOwner owner(Targets{{"text/richtext", other}, {"text/plain;charset=utf-8", "b"}});
        EXPECT_EQ(Read(RichText(), &present), other) << "text/richtext without text/rtf";
        // The length is given because the zero byte inside the literal would otherwise end the
        // string.
        EXPECT_EQ(Read(CF_UNICODETEXT, &present), std::string("b\0", 2));
    }
    // The owner of the block above is gone by now. This one has data, but nothing the program can
    // use, which must read as absent and not as empty.
    OtherOwner owner(Targets{{"text/html", "<p>x</p>"}});
    Read(RichText(), &present);
    EXPECT_FALSE(present) << "no rich text among its targets";
    Read(CF_UNICODETEXT, &present);
    EXPECT_FALSE(present) << "no text among its targets";
}

TEST_F(X11ClipboardTest, TheProgramReadsLargeDataInPieces) {
    std::string other = "{\\rtf1 ";
    // The loop ends at 3145734 bytes, just past 3 << 20 = 3145728. No piece size is set here, as
    // it is xclip, the sender, that decides how to cut the data.
    while (other.size() < (std::size_t{3} << 20)) {
        other += "\\u1488\\u1456 ";
    }
    other += "}";
    auto held = Hold("text/rtf", other);
    bool present = false;
    const std::string read = Read(RichText(), &present);
    EXPECT_TRUE(present);
    EXPECT_EQ(read.size(), other.size());
    EXPECT_TRUE(read == other);
}

// An owner that never answers costs the program a few seconds, not more,
// and is not waited for again by the next reading (a command reading two
// formats waits one deadline in all); another owner is asked at once.
TEST_F(X11ClipboardTest, AnOwnerThatDoesNotAnswerIsGivenUpOn) {
    Display* silent = XOpenDisplay(nullptr);
    ASSERT_NE(silent, nullptr);
    const Window window =
        XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), window, CurrentTime);
    XSync(silent, False);
    auto start = Clock::now();
    bool present = true;
    Read(RichText(), &present);
    EXPECT_FALSE(present);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    start = Clock::now();
    Read(CF_UNICODETEXT, &present);
    EXPECT_FALSE(present);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "waited for it again";
    {
        // Another program's window (the silent one still open, so that its
        // window's id is not given to the new one).
        OtherOwner other(Targets{{"UTF8_STRING", "ab"}});
        EXPECT_EQ(Read(CF_UNICODETEXT, &present), std::string("a\0b\0", 4));
        EXPECT_TRUE(present);
    }
    XCloseDisplay(silent);
}

// An owner whose answer comes after the program gave up on it: the late
// answer is never taken for the answer of the next owner, which gets its
// own.
TEST_F(X11ClipboardTest, ALateAnswerIsNeverTakenForTheNextOne) {
    OtherOwner late(Targets{{"text/rtf", "{\\rtf1 late}"}},
                    Lateness{std::chrono::milliseconds(3500), {}});
    bool present = true;
    Read(RichText(), &present);
    EXPECT_FALSE(present) << "the first answer came past the deadline";
    // Asked at about 3 s and answered at about 4 s; the late answer comes
    // at 3.5 s meanwhile.
    OtherOwner next(Targets{{"text/rtf", "{\\rtf1 next}"}},
                    Lateness{std::chrono::milliseconds(1000), {}});
    EXPECT_EQ(Read(RichText(), &present), "{\\rtf1 next}#1");
    EXPECT_TRUE(present);
}

TEST_F(X11ClipboardTest, AnotherProgramTakingTheClipboardEmptiesTheProgramsOwn) {
    const std::u16string text = u"ours";
    Place(nullptr, &text);
    bool present = false;
    // First shows that the text is there to be lost: four letters, eight bytes.
    EXPECT_EQ(Read(CF_UNICODETEXT, &present), std::string("o\0u\0r\0s\0", 8));
    // Offers no text of its own, so any text read after this could only be what the program had
    // placed before.
    OtherOwner owner(Targets{{"text/html", "<p>theirs</p>"}});
    Read(CF_UNICODETEXT, &present);
    EXPECT_FALSE(present);
}

// The text chosen on the screen is the primary selection, with the text
// targets only, until it is given up or another program takes it; the
// clipboard stays as it was all along.
TEST_F(X11ClipboardTest, ThePrimarySelectionHoldsTheChosenText) {
    const std::string rich = "{\\rtf1 copied}";
    Place(&rich, nullptr);
    SetPrimarySelection(u"\u05D0\u05B8 b\r\nc");
    auto pastePrimary = [](const char* target) {
        return desktop::Run({"xclip", "-o", "-selection", "primary", "-t", target}, "", 30,
                            host::ServeDesktopClipboard);
    };
    desktop::Ran targets = pastePrimary("TARGETS");
    EXPECT_NE(targets.output.find("UTF8_STRING\n"), std::string::npos) << targets.output;
    EXPECT_EQ(targets.output.find("text/rtf"), std::string::npos) << "text only";
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
        desktop::Ran pasted = pastePrimary(target);
        EXPECT_EQ(pasted.exitCode, 0) << target;
        EXPECT_EQ(pasted.output, "\xD7\x90\xD6\xB8 b\nc") << target;
    }
    EXPECT_EQ(Paste("text/rtf").output, rich) << "the clipboard is its own";

    SetPrimarySelection(nullptr);
    EXPECT_NE(pastePrimary("UTF8_STRING").exitCode, 0) << "given up";

    SetPrimarySelection(u"again");
    EXPECT_EQ(pastePrimary("UTF8_STRING").output, "again");
    {
        desktop::Background other({"xclip", "-i", "-quiet", "-selection", "primary"}, "theirs");
        desktop::Ran theirs;
        for (int i = 0; i < 200 && theirs.output != "theirs"; ++i) {
            theirs = pastePrimary("UTF8_STRING");
        }
        EXPECT_EQ(theirs.output, "theirs") << "another program took it";
    }
    EXPECT_EQ(Paste("text/rtf").output, rich);
}

} // namespace
