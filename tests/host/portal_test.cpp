// The desktop portal's colour preference, read from a session bus of the
// test's own where a stand-in portal answers as a portal would
// (tests/support/portal_stand_in.h): ReadOne, or only the older Read, with
// each kind of value, a wrong type, or never. Skipped, with a note, without
// dbus-daemon.
#include "platform/host/portal.h"
#include "platform/shell/shell.h"
#include "tests/support/portal_stand_in.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
