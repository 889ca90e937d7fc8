// The desktop portal's answers read: file:// URIs to local paths, anything
// else refused; and no portal at all when there is no session bus to ask.
#include "platform/host/portal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Portal, FileUrisGiveLocalPaths) {
    struct Case {
        const char* uri;
        bool local;
        const char* path;
    };
    const Case cases[] = {
        {"file:///home/r/book.txt", true, "/home/r/book.txt"},
        {"file:///home/r/two%20words.lumavel", true, "/home/r/two words.lumavel"},
        {"file:///home/r/%D7%90.txt", true, "/home/r/\xD7\x90.txt"},
        {"file://localhost/tmp/a", true, "/tmp/a"},
        {"file://other/tmp/a", false, ""},
        {"https://example.org/a.txt", false, ""},
        {"file:///a%00b", false, ""},
        {"file:///a%2", false, ""},
        {"file:///a%zz", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        std::string path = "unchanged";
        EXPECT_EQ(host::LocalPathOfUri(c.uri, &path), c.local);
        EXPECT_EQ(path, c.local ? c.path : "unchanged");
    }
}

TEST(Portal, WithoutASessionBusThereIsNoPortal) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumavel-bus", 1);
    std::string path;
    EXPECT_EQ(host::AskPortalForFile("Open Book", "*.txt", &path), -1);
    EXPECT_TRUE(path.empty());
}

} // namespace
