// The desktop window's size, place and zoom in the registry file: kept in
// the host's own key with the other values in one save, read back at the
// next start, and a value that cannot be used left out with a message.
#include "platform/host/window_place.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct WindowPlaceTest : ::testing::Test {
    std::string folder;
    std::string file;
    void SetUp() override {
        char pattern[] = "/tmp/lumavel-window-place-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder + "/registry.reg";
    }
    void TearDown() override {
        platform::UseRegistryFile((folder + "/other.reg").c_str()); // lets go of the file
        std::remove(file.c_str());
        std::remove((folder + "/other.reg").c_str());
        rmdir(folder.c_str());
    }
    void Use(const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(platform::UseRegistryFile(file.c_str()));
    }
};

TEST_F(WindowPlaceTest, KeptInTheHostsKeyWithTheBooksValuesAndReadBack) {
    Use("Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n\"FontName\"=\"David CLM\"\n");
    EXPECT_FALSE(host::LoadWindowPlace().sized); // nothing kept yet
    host::WindowPlace place;
    place.sized = true;
    place.width = 700;
    place.height = 930;
    place.placed = true;
    place.x = -20;
    place.y = 45;
    place.zoom = 10;
    host::KeepWindowPlace(place);
    ASSERT_TRUE(platform::FlushRegistry());
    const std::string text = ReadText(file);
    const std::size_t key = text.find("[HKEY_CURRENT_USER\\Software\\LumavelHost\\Window]");
    ASSERT_NE(key, std::string::npos) << text;
    EXPECT_NE(text.find("\"Zoom\"=\"2.5\"", key), std::string::npos) << text;
    EXPECT_NE(text.find("\"Width\"=dword:000002bc", key), std::string::npos) << text;
    EXPECT_NE(text.find("\"X\"=dword:ffffffec", key), std::string::npos) << text;
    // The book's key keeps exactly its own values.
    const std::size_t book = text.find("[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]");
    ASSERT_NE(book, std::string::npos);
    const std::string bookValues = text.substr(book, key > book ? key - book : std::string::npos);
    EXPECT_EQ(bookValues.find("Zoom"), std::string::npos) << bookValues;
    EXPECT_NE(text.find("\"FontName\"=\"David CLM\""), std::string::npos);

    // Read back as the next start reads it.
    ASSERT_TRUE(platform::UseRegistryFile(file.c_str()));
    const host::WindowPlace back = host::LoadWindowPlace();
    EXPECT_TRUE(back.sized);
    EXPECT_EQ(back.width, 700);
    EXPECT_EQ(back.height, 930);
    EXPECT_TRUE(back.placed);
    EXPECT_EQ(back.x, -20);
    EXPECT_EQ(back.y, 45);
    EXPECT_EQ(back.zoom, 10);

    // The same values again change nothing to write.
    host::KeepWindowPlace(back);
    EXPECT_EQ(platform::RegistryWriteDueInMs(), -1);
}

TEST_F(WindowPlaceTest, AValueThatCannotBeUsedIsLeftOutAndTheOthersKept) {
    struct Case {
        const char* values;
        bool sized, placed;
        int zoom;
    };
    const Case cases[] = {
        {"\"Width\"=dword:00000320\n\"Height\"=dword:00000258\n\"Zoom\"=\"1.5\"\n", true, false, 6},
        {"\"Width\"=dword:00000000\n\"Height\"=dword:00000258\n", false, false, 0}, // no width
        {"\"Width\"=dword:00100000\n\"Height\"=dword:00000258\n", false, false, 0}, // too wide
        {"\"Width\"=\"800\"\n\"Height\"=dword:00000258\n", false, false, 0},        // a string
        {"\"Height\"=dword:00000258\n\"X\"=dword:00000010\n\"Y\"=dword:00000020\n", false, true, 0},
        {"\"X\"=dword:7fffffff\n\"Y\"=dword:00000020\n", false, false, 0}, // far off
        {"\"Zoom\"=\"5\"\n", false, false, 0},
        {"\"Zoom\"=\"2.3\"\n", false, false, 0},
        {"\"Zoom\"=dword:00000002\n", false, false, 0},
        {"\"Zoom\"=\"3.75\"\n", false, false, 15},
    };
    for (const Case& c : cases) {
        Use(std::string("Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_CURRENT_USER\\Software\\LumavelHost\\Window]\n") +
            c.values);
        const host::WindowPlace place = host::LoadWindowPlace();
        EXPECT_EQ(place.sized, c.sized) << c.values;
        EXPECT_EQ(place.placed, c.placed) << c.values;
        EXPECT_EQ(place.zoom, c.zoom) << c.values;
        if (c.sized) {
            EXPECT_EQ(place.width, 800);
            EXPECT_EQ(place.height, 600);
        }
        // What could not be used is left as it was in the file.
        EXPECT_EQ(platform::RegistryWriteDueInMs(), -1) << c.values;
    }
}

} // namespace
