// The desktop portal's colour preference, read from a session bus of the
// test's own where a stand-in portal answers as a portal would
// (tests/support/portal_stand_in.h): ReadOne, or only the older Read, with
// each kind of value, a wrong type, or never; and the file chooser's wait,
// kept alive while the stand-in holds its answer. Skipped, with a note,
// without dbus-daemon.
#include "platform/host/portal.h"
#include "platform/shell/shell.h"
#include "tests/support/portal_stand_in.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using portal_test::Answer;
using portal_test::PrivateBus;
using portal_test::StandInPortal;

class PortalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/dev.sh installs it)";
        }
        const char* kept = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        kept_ = kept != nullptr ? kept : "";
        hadAddress_ = kept != nullptr;
    }
    void TearDown() override {
        if (hadAddress_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", kept_.c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    std::string kept_;
    bool hadAddress_ = false;
};

TEST_F(PortalTest, TheDesktopsColourSchemeAsThePortalStatesIt) {
    struct Case {
        const char* label;
        portal_test::Portal portal;
        DWORD scheme;
    };
    const Case cases[] = {
        {"dark", {Answer::ReadOne, 1}, SHCOLORSCHEME_DARK},
        {"light", {Answer::ReadOne, 2}, SHCOLORSCHEME_LIGHT},
        {"no preference", {Answer::ReadOne, 0}, SHCOLORSCHEME_NONE},
        {"a value no portal gives", {Answer::ReadOne, 7}, SHCOLORSCHEME_NONE},
        {"an older portal, Read only", {Answer::OnlyRead, 1}, SHCOLORSCHEME_DARK},
        {"a string, not a number", {Answer::AString, 1}, SHCOLORSCHEME_NONE},
    };
    const PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StandInPortal portal(bus.Address(), c.portal);
        ASSERT_TRUE(portal.Serving());
        EXPECT_EQ(host::ReadPortalColorScheme(), c.scheme);
    }
}

// No portal on the bus, a portal that never answers (given up on at the
// time asked), no bus at the address, no session bus at all: none.
TEST_F(PortalTest, WithoutAnAnswerThereIsNoPreference) {
    const PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    EXPECT_EQ(host::ReadPortalColorScheme(), SHCOLORSCHEME_NONE) << "no portal";
    {
        const StandInPortal silent(bus.Address(), {Answer::Never, 1});
        ASSERT_TRUE(silent.Serving());
        EXPECT_EQ(host::ReadPortalColorScheme(200), SHCOLORSCHEME_NONE) << "never answers";
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumavel-bus", 1);
    EXPECT_EQ(host::ReadPortalColorScheme(), SHCOLORSCHEME_NONE) << "no bus there";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(host::ReadPortalColorScheme(), SHCOLORSCHEME_NONE) << "no session bus";
}

// What happens while the chooser waits, at the keep-alive's third call.
enum class Meanwhile {
    Chosen,             // the person chooses a file
    Cancelled,          // the person cancels
    PortalLeaves,       // the portal's name leaves the bus
    BusGoes,            // the session bus goes away
    AnotherSenderFirst, // someone else on the bus answers our request, then the portal
};

struct ChooserWait {
    PrivateBus* bus = nullptr;
    std::unique_ptr<StandInPortal> portal;
    Meanwhile meanwhile = Meanwhile::Chosen;
    int calls = 0;
    int callsWhenDone = 0; // the call that did what happens meanwhile
};
ChooserWait waiting;

// Someone on the bus other than the portal sends our request's Response.
void AnswerAsAnotherSender(const std::string& requestPath) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* other = dbus_connection_open_private(waiting.bus->Address().c_str(), &error);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(dbus_bus_register(other, &error));
    DBusMessage* signal = portal_test::ResponseSignal(requestPath, "/elsewhere/not-asked.txt");
    dbus_connection_send(other, signal, nullptr);
    dbus_connection_flush(other);
    dbus_message_unref(signal);
    dbus_connection_close(other);
    dbus_connection_unref(other);
    dbus_error_free(&error);
}

void KeepAlive() {
    ++waiting.calls;
    if (waiting.calls == 3) {
        waiting.callsWhenDone = waiting.calls;
        switch (waiting.meanwhile) {
        case Meanwhile::Chosen:
            waiting.portal->Choose("/books/chosen.lumavel");
            break;
        case Meanwhile::Cancelled:
            waiting.portal->Choose("");
            break;
        case Meanwhile::PortalLeaves:
            waiting.portal.reset();
            break;
        case Meanwhile::BusGoes:
            waiting.portal.reset();
            waiting.bus->Stop();
            break;
        case Meanwhile::AnotherSenderFirst:
            AnswerAsAnotherSender(waiting.portal->RequestPath());
            break;
        }
    }
    // The portal's own answer, well after the other sender's has come.
    if (waiting.meanwhile == Meanwhile::AnotherSenderFirst && waiting.calls == 10) {
        waiting.portal->Choose("/books/chosen.lumavel");
    }
}

// The chooser waits for as long as it takes, keeping the program alive
// between slices; it takes only the portal's own answer, and ends as a
// failure when the portal or the bus goes.
TEST_F(PortalTest, TheFileChooserWaitsKeepingTheProgramAliveUntilItIsAnswered) {
    struct Case {
        const char* label;
        Meanwhile meanwhile;
        int answer;
        const char* path;
    };
    const Case cases[] = {
        {"chosen", Meanwhile::Chosen, 1, "/books/chosen.lumavel"},
        {"cancelled", Meanwhile::Cancelled, 0, ""},
        {"the portal leaves the bus", Meanwhile::PortalLeaves, -1, ""},
        {"the bus goes away", Meanwhile::BusGoes, -1, ""},
        {"another sender answers first", Meanwhile::AnotherSenderFirst, 1, "/books/chosen.lumavel"},
    };
    host::SetPortalWaiting(nullptr, KeepAlive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PrivateBus bus;
        ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        waiting =
            ChooserWait{&bus, std::make_unique<StandInPortal>(bus.Address(), portal_test::Portal{}),
                        c.meanwhile};
        ASSERT_TRUE(waiting.portal->Serving());
        std::string path;
        EXPECT_EQ(host::AskPortalForFile("Open Book", "*.lumavel;*.txt", &path), c.answer);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(waiting.callsWhenDone, 3) << "the wait ended before the keep-alive's third call";
        if (waiting.portal) {
            EXPECT_EQ(waiting.portal->FilesAsked(), 1);
        }
        waiting.portal.reset();
    }
    host::SetPortalWaiting(nullptr, nullptr);
}

} // namespace
