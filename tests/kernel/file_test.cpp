// Files read whole: regular files open and read to their end; folders,
// pipes and missing paths are refused at once with their error (a pipe
// without a writer never holds the open up); paths made absolute; and
// fingerprints that name bytes the same way in every run.
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Each test makes one of these for itself. The folder goes with all it holds when the object
// leaves scope, which also happens when an ASSERT returns early.
struct TempFolder {
    TempFolder() {
        // mkdtemp writes the chosen letters over the six X's in place, so it needs a string it may
        // change, not a literal.
        std::string pattern = (fs::temp_directory_path() / "lumavel-file-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::u16string Units(const std::string& name) const {
        // Each byte is widened to one unit of its own, so a letter of two UTF-8 bytes would turn
        // into two wrong units.
        const std::string full = (path / name).string();
        return std::u16string(full.begin(), full.end()); // ASCII names only
    }
    fs::path path;
};

TEST(Files, ARegularFileIsReadWhole) {
    TempFolder temp;
    // The stream is a temporary: it is closed at the end of this statement, so all 70003 bytes are
    // in the file before it is opened below.
    std::ofstream(temp.path / "book.txt", std::ios::binary) << std::string(70000, 'a') << "end";
    const std::u16string name = temp.Units("book.txt");
    EXPECT_EQ(GetFileAttributesW(name.c_str()), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 7 so that the zero checked below must have been written by GetFileSize.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 70003u);
    EXPECT_EQ(high, 0u);
    // Larger than the file, so that one call meets the end: 80000 bytes are asked for and 70003
    // are reported.
    std::string bytes(80000, '\0');
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, bytes.data(), 80000, &read, nullptr));
    EXPECT_EQ(read, 70003u);
    EXPECT_EQ(bytes.substr(70000, 3), "end");
    // At the end a read still succeeds and reports 0 bytes; that count, not the return value,
    // tells the end.
    ASSERT_TRUE(ReadFile(file, bytes.data(), 10, &read, nullptr));
    EXPECT_EQ(read, 0u); // the end
    EXPECT_TRUE(CloseHandle(file));
}

TEST(Files, WhatIsNoRegularFileIsRefusedAtOnce) {
    TempFolder temp;
    fs::create_directory(temp.path / "folder");
    // Nothing opens this pipe for writing, so a plain blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo((temp.path / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD error;
    };
    // The pipe's attributes look like those of a normal file; it is the open that tells the two
    // apart.
    const Case cases[] = {
        {"folder", FILE_ATTRIBUTE_DIRECTORY, ERROR_BAD_FILE_TYPE},
        {"pipe", FILE_ATTRIBUTE_NORMAL, ERROR_BAD_FILE_TYPE},
        {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"missing/below", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string name = temp.Units(c.name);
        EXPECT_EQ(GetFileAttributesW(name.c_str()), c.attributes);
        EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr),
                  INVALID_HANDLE_VALUE);
        // Asked for right after the failed open, before another call can replace the error.
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(Files, PathsAreMadeAbsoluteWithoutDotParts) {
    struct Case {
        const char16_t* given;
        const char16_t* full;
    };
    // In the first row "." is dropped and ".." takes "b" with it, leaving /a/c.txt; ".." at the
    // root stays at the root.
    const Case cases[] = {
        {u"/a/./b/../c.txt", u"/a/c.txt"},
        {u"/a//b/", u"/a/b"},
        {u"/..", u"/"},
        {u"/", u"/"},
    };
    for (const Case& c : cases) {
        WCHAR full[64];
        WCHAR* name = nullptr;
        const DWORD length = GetFullPathNameW(c.given, 64, full, &name);
        EXPECT_EQ(std::u16string(full), c.full);
        // On success the count leaves out the terminator: /a/c.txt gives 8.
        EXPECT_EQ(length, std::u16string(c.full).size());
    }
    WCHAR small[4];
    // When the buffer is too small the count includes the terminator: 8 characters and the zero
    // make 9.
    EXPECT_EQ(GetFullPathNameW(u"/abc/def", 4, small, nullptr), 9u); // the room it needs
    WCHAR relative[512];
    ASSERT_GT(GetFullPathNameW(u"x.txt", 512, relative, nullptr), 0u);
    // The rest depends on the folder the tests run in, so only the leading slash is checked.
    EXPECT_EQ(relative[0], u'/');
}

TEST(Fingerprints, NameTheBytesAlikeInEveryRun) {
    BYTE a[FingerprintBytes];
    BYTE b[FingerprintBytes];
    const std::string book(100000, 'x');
    FingerprintBytesOf(book.data(), book.size(), a);
    FingerprintBytesOf(book.data(), book.size(), b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    std::string changed = book;
    // One byte in 100000 differs, and it lies far from both ends.
    changed[54321] = 'y';
    FingerprintBytesOf(changed.data(), changed.size(), b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    // XXH3's 128 bits of nothing, as every xxHash gives them: the kept
    // places of books are named by these, so they must never change.
    FingerprintBytesOf(nullptr, 0, a);
    const BYTE empty[FingerprintBytes] = {0x99, 0xaa, 0x06, 0xd3, 0x01, 0x47, 0x98, 0xd8,
                                          0x60, 0x01, 0xc3, 0x24, 0x46, 0x8d, 0x49, 0x7f};
    // Comparing raw bytes fixes their order as well as their values.
    EXPECT_EQ(std::memcmp(a, empty, sizeof a), 0);
}

} // namespace
