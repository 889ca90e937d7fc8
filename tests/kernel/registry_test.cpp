/*
 * Drives the registry calls against a real file in a temporary folder and checks both what the
 * calls return and the text on the disk. Changes are held in memory, where reads see them at once,
 * and reach the file together on a flush, on a change of registry file or at the normal end of the
 * process. Most tests therefore set values, flush or reload, and then read again. Others put a
 * prepared file in place first, or use child processes where a test needs a kill, a time limit,
 * fewer rights or a second writer.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Relative to HKEY_CURRENT_USER. In a fresh registry neither this key nor its parents exist; the
// first Set makes them all.
const WCHAR BookKey[] = u"Software\\Orvanet\\Lumavel";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names are sorted because readdir gives them in no fixed order, and the tests compare whole
// lists. A folder that does not exist gives an empty list, and names that begin with a dot are
// passed over.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh folder; the registry file is inside a subfolder
// that does not exist yet.
struct RegistryTest : ::testing::Test {
    std::string root;
    std::string folder;
    std::string file;

    void SetUp() override {
        char pattern[] = "/tmp/lumavel-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/lumavel";
        file = folder + "/registry.reg";
        // Neither the file nor its folder exists at this point, and that must be accepted as an
        // empty registry. A test that writes the file by hand has to make the folder itself and
        // then load the file anew.
        ASSERT_TRUE(platform::UseRegistryFile(file.c_str()));
    }
    void TearDown() override {
        platform::UseRegistryFile(nullptr);
        std::system(("rm -rf '" + root + "'").c_str());
    }

    // Forgets what this process holds, so that the next call reads the disk.
    void Reload() { platform::UseRegistryFile(file.c_str()); }
    // The file once this process's changes are written.
    std::string Written() const {
        // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a
        // string cannot do.
        EXPECT_TRUE(platform::FlushRegistry());
        return ReadText(file);
    }

    // Opens the key, sets one value and closes the key again, as a save by the reader does. The
    // first error is returned. The bytes are passed on as counted by the caller, so for text the
    // caller must include the terminator.
    LONG Set(LPCWSTR key, LPCWSTR name, DWORD type, const void* data, DWORD bytes) {
        HKEY k = nullptr;
        LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &k, nullptr);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        status = RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(k);
        return status;
    }
    // Passes the number's own four bytes in memory, lowest first: 0xD1140040 goes in as 40 00 14
    // D1.
    LONG SetNumber(LPCWSTR name, DWORD value) { return Set(BookKey, name, REG_DWORD, &value, 4); }

    // The value's type and bytes, read the way the reader does: size first.
    LONG Get(LPCWSTR key, LPCWSTR name, DWORD& type, std::vector<BYTE>& data) {
        // Asks twice: without a buffer to learn type and size, then with a buffer of just that
        // size. When the key or the value is missing, data stays as the caller left it.
        HKEY k = nullptr;
        LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        DWORD size = 0;
        status = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size);
        if (status == ERROR_SUCCESS) {
            // Filled with 0xEE so that a byte the second call fails to write shows up in the
            // comparison.
            data.assign(size, 0xEE);
            status = RegQueryValueExW(k, name, nullptr, &type, data.data(), &size);
        }
        // Reached whether or not the query worked, so a missing value leaves no handle open.
        RegCloseKey(k);
        return status;
    }
};

// The bytes as the registry stores text: two for each unit, and the terminator, which c_str
// guarantees behind the last one. "192" gives (3 + 1) * 2 = 8 bytes.
std::vector<BYTE> Bytes(const std::u16string& text) {
    const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * 2);
}

TEST_F(RegistryTest, AllThreeTypesRoundTripThroughTheFile) {
    const BYTE bookmarks[] = {3, 0, 0, 0};
    const std::u16string face = u"David CLM";
    ASSERT_EQ(SetNumber(u"Flags", 0xD1140040), ERROR_SUCCESS);
    ASSERT_EQ(Set(BookKey, u"Bookmarks", REG_BINARY, bookmarks, 4), ERROR_SUCCESS);
    ASSERT_EQ(Set(BookKey, u"FontName", REG_SZ, face.c_str(), (face.size() + 1) * 2),
              ERROR_SUCCESS);
    // No data and no bytes is a valid value, distinct from a value that is missing.
    ASSERT_EQ(Set(BookKey, u"Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    // Each parent key gets a line of its own though it holds no values, and the values stand in
    // the order they were set. A dword is written as a number, highest digit first, while hex:
    // lists bytes in the order of memory.
    EXPECT_EQ(Written(), "Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\Orvanet]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                         "\"Flags\"=dword:d1140040\n"
                         "\"Bookmarks\"=hex:03,00,00,00\n"
                         "\"FontName\"=\"David CLM\"\n"
                         "\"Empty\"=hex:\n");
    Reload();
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Get(BookKey, u"Flags", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    // The number comes back as its four bytes, lowest first, though the file shows it as d1140040.
    EXPECT_EQ(data, (std::vector<BYTE>{0x40, 0x00, 0x14, 0xD1}));
    ASSERT_EQ(Get(BookKey, u"Bookmarks", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (std::vector<BYTE>{3, 0, 0, 0}));
    ASSERT_EQ(Get(BookKey, u"FontName", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, Bytes(face)); // the size counts the terminator, in bytes
    ASSERT_EQ(Get(BookKey, u"Empty", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(data.empty());
}

TEST_F(RegistryTest, TextWithQuotesBackslashesAndNonAsciiRoundTrips) {
    // Hebrew with points, a character beyond the BMP, quotes and backslashes.
    const std::u16string text = u"a \"quoted\" C:\\path\\ \u05E9\u05C1\u05B8\u05DC \U0001F600\t!";
    // The value's name holds quotes and a final backslash as well, because names are quoted in the
    // file just as text is.
    ASSERT_EQ(Set(BookKey, u"Name \"with\" \\", REG_SZ, text.c_str(), (text.size() + 1) * 2),
              ERROR_SUCCESS);
    const std::string stored = Written();
    // Quotes and backslashes each get a backslash before them. The Hebrew, the character beyond
    // the BMP and the tab stand as plain UTF-8; the surrogate pair in memory has become one
    // sequence of four bytes.
    EXPECT_NE(stored.find("\"Name \\\"with\\\" \\\\\"=\"a \\\"quoted\\\" C:\\\\path\\\\ "
                          "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C \xF0\x9F\x98\x80\t!\"\n"),
              std::string::npos)
        << stored;
    Reload();
    DWORD type = 0;
    std::vector<BYTE> data;
    // Found by another case, which also shows that the escapes in the name were undone on loading.
    ASSERT_EQ(Get(BookKey, u"name \"WITH\" \\", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, Bytes(text));
}

TEST_F(RegistryTest, ValuesThePlainFormsCannotCarryKeepTypeAndBytes) {
    // Each row: type, bytes. None of them fits dword:, "text" or hex: exactly.
    const std::vector<std::pair<DWORD, std::vector<BYTE>>> cases = {
        {7, {0x61, 0, 0, 0, 0, 0}},         // another type
        {REG_DWORD, {1, 2}},                // a DWORD of two bytes
        {REG_SZ, {0x61, 0}},                // text without its terminator
        {REG_SZ, {0x61, 0, 0x0A, 0, 0, 0}}, // a line break inside
        {REG_SZ, {0x00, 0xD8, 0, 0}},       // a lone surrogate
        {REG_SZ, {0x61}},                   // an odd number of bytes
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // One letter for each row: va, vb and so on to vf.
        const std::u16string name = u"v" + std::u16string(1, u'a' + i);
        ASSERT_EQ(Set(BookKey, name.c_str(), cases[i].first, cases[i].second.data(),
                      cases[i].second.size()),
                  ERROR_SUCCESS);
    }
    // The number in parentheses is the type, here 7. The text is checked for this row alone; the
    // other rows are checked by what comes back after the reload.
    EXPECT_NE(Written().find("\"va\"=hex(7):61,00,00,00,00,00\n"), std::string::npos);
    Reload();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"v" + std::u16string(1, u'a' + i);
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_EQ(Get(BookKey, name.c_str(), type, data), ERROR_SUCCESS) << i;
        EXPECT_EQ(type, cases[i].first) << i;
        EXPECT_EQ(data, cases[i].second) << i;
    }
}

TEST_F(RegistryTest, AValueOfAnUnexpectedTypeIsReturnedWithItsType) {
    // An ofstream makes no folders, so without this the file below would not be written.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The lines end in CR LF here, and the types are the reverse of what the other tests store:
    // Flags is text and FontName a number. The registry must not turn a value into the type a
    // reader expects.
    WriteText(file, "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\r\n"
                    "\"Flags\"=\"192\"\r\n"
                    "\"FontName\"=dword:00000007\r\n"
                    "\"Bookmarks\"=hex:01,02,\\\r\n  03,04\r\n");
    // SetUp opened the registry before this file existed, so it has to be loaded again.
    Reload();
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Get(BookKey, u"Flags", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, Bytes(u"192"));
    ASSERT_EQ(Get(BookKey, u"FontName", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, (std::vector<BYTE>{7, 0, 0, 0}));
    // A backslash continues hex data on the next line, as exports do.
    ASSERT_EQ(Get(BookKey, u"Bookmarks", type, data), ERROR_SUCCESS);
    // The bytes before the break and after it join into one value; the two spaces that begin the
    // second line are skipped.
    EXPECT_EQ(data, (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST_F(RegistryTest, KeysAndNamesCompareWithoutCase) {
    ASSERT_EQ(SetNumber(u"FontSize", 12), ERROR_SUCCESS);
    // The same key and value in other letters. The literal holds the number 14, lowest byte first.
    ASSERT_EQ(Set(u"SOFTWARE\\orvanet\\LUMAVEL", u"FONTSIZE", REG_DWORD, "\x0e\0\0\0", 4),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Get(u"software\\ORVANET\\lumavel", u"fontsize", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, (std::vector<BYTE>{14, 0, 0, 0}));
    // One key, one value, spelled as first written.
    const std::string stored = Written();
    // The second write replaced the number and left the first spelling of key and name, so the
    // capitals appear nowhere in the file.
    EXPECT_EQ(stored.find("SOFTWARE"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"FontSize\"=dword:0000000e\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("FONTSIZE"), std::string::npos) << stored;
}

TEST_F(RegistryTest, SizeQueryAndBufferTooSmall) {
    const std::u16string face = u"Frank Ruehl CLM";
    ASSERT_EQ(Set(BookKey, u"FontName", REG_SZ, face.c_str(), (face.size() + 1) * 2),
              ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, BookKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // 15 letters and the terminator make 16 units of 2 bytes.
    EXPECT_EQ(size, 32u);

    BYTE small[10] = {};
    size = sizeof small;
    // A buffer of 10 bytes is refused, and size is set to the 32 that are needed, so a caller can
    // make room and ask again.
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 32u);

    BYTE exact[32] = {};
    size = sizeof exact;
    // The type may be left out. A buffer of exactly the value's size is enough.
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(std::memcmp(exact, face.c_str(), 32), 0);
    // A buffer without a size is refused, since nothing tells how much it holds.
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, nullptr, exact, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The handle is dead after the first close, and using it again is an error, not a second
    // success.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, MissingKeyAndMissingValue) {
    // Starts as something other than null, so the check below shows that a failed open clears it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, BookKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // Not even the registry's folder or its lock file has appeared.
    EXPECT_TRUE(FilesIn(root + "").size() == 0); // reading creates nothing

    // Now the key exists, so the next ERROR_FILE_NOT_FOUND is about the value and not about the
    // key.
    ASSERT_EQ(SetNumber(u"Lesson", 2), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, BookKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"LastPosition", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvanet\\Lumavel\\Deeper", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, CreateMakesParentsAndTellsNewFromExisting) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, BookKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The same path in small letters must find the key just made, not make a second one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\orvanet\\lumavel", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // Nothing was flushed before this, so the change of file has to write the waiting changes
    // before it forgets them. The new keys must be written although they hold no values.
    Reload();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvanet", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // A key opened below an open key.
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExW(key, u"Lumavel", 0, KEY_READ, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(key);

    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The folder was made by the write, open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, EveryWriteLeavesAParsableFileAndNoTemporaryFile) {
    for (DWORD i = 0; i < 20; ++i) {
        // The names run from Na to Nt, so the file grows by one value with each write.
        ASSERT_EQ(SetNumber((u"N" + std::u16string(1, u'a' + i)).c_str(), i), ERROR_SUCCESS);
        ASSERT_TRUE(platform::FlushRegistry());
        // The lock file stays beside the registry between writes. A temporary file left behind
        // would be a third name in this list.
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
        // A file that cannot be parsed is reported on standard error, so silence here means that
        // all of it was read.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(platform::UseRegistryFile(file.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        DWORD type = 0;
        std::vector<BYTE> data;
        // The first value must survive each of the later writes.
        ASSERT_EQ(Get(BookKey, u"Na", type, data), ERROR_SUCCESS);
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A file the registry makes itself can be read and written by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ABrokenFileIsKeptAsideAndTheRegistryStartsEmptyAndWorks) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Not registry files at all: the first line is not the header.
    const char* broken[] = {
        "not a registry file\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n",
        "\"Flags\"=dword:1\nWindows Registry Editor Version 5.00\n",
    };
    std::vector<std::string> kept;
    for (const char* text : broken) {
        WriteText(file, text);
        testing::internal::CaptureStderr();
        // The program goes on, from an empty registry.
        EXPECT_TRUE(platform::UseRegistryFile(file.c_str())) << text;
        const std::string message = testing::internal::GetCapturedStderr();
        // One line naming both files and saying what happens now.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find(file + " "), std::string::npos) << message;
        EXPECT_NE(message.find("starting from the defaults"), std::string::npos) << message;
        // The name of the copy runs from the registry's path to the next space in the message.
        const std::size_t at = message.find(file + ".broken-");
        ASSERT_NE(at, std::string::npos) << message;
        const std::string aside = message.substr(at, message.find(' ', at) - at);
        EXPECT_EQ(ReadText(aside), text); // nothing lost
        kept.push_back(aside);

        HKEY key = nullptr;
        // The second text names this key under a foreign header; nothing in such a file may be
        // taken over.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"S", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
    // Files kept in the same second got names of their own.
    std::sort(kept.begin(), kept.end());
    // unique compares neighbours only, so the names are sorted first. It returns the end when no
    // two are equal.
    EXPECT_EQ(std::unique(kept.begin(), kept.end()), kept.end());
    // The registry works again from empty.
    ASSERT_EQ(SetNumber(u"Flags", 5), ERROR_SUCCESS);
    Reload();
    DWORD type = 0;
    std::vector<BYTE> data;
    EXPECT_EQ(Get(BookKey, u"Flags", type, data), ERROR_SUCCESS);
}

// A file with lines that cannot be read: those lines are left out, the
// rest is used; one line on standard error names the first of them, and
// the original is kept whole aside while the file stays; the next write
// leaves them out.
TEST_F(RegistryTest, LinesThatCannotBeReadAreLeftOutAndTheRestIsUsed) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string head = "Windows Registry Editor Version 5.00\n\n";
    const std::string book = "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n";
    const std::string good = "\"Lesson\"=dword:00000003\n";
    struct Case {
        const char* label;
        std::string text;
        int line; // the first line left out
        int more; // how many more
    };
    const Case cases[] = {
        {"a number too long", head + book + "\"Flags\"=dword:123456789\n" + good, 4, 0},
        {"hex bytes of one digit", head + book + good + "\"F\"=hex:1,2\n", 5, 0},
        {"text that is not UTF-8", head + book + "\"F\"=\"\xff\"\n" + good, 4, 0},
        {"a line of nothing known", head + book + "Lesson=3\n" + good, 4, 0},
        {"a value before any key", head + "\"Flags\"=dword:1\n" + book + good, 3, 0},
        // The values under a key line that cannot be read go with it.
        {"an unclosed key",
         head + "[HKEY_CURRENT_USER\\S\n\"A\"=dword:1\n\"B\"=dword:2\n" + book + good, 3, 2},
        {"two bad lines", head + book + "x\n" + good + "y\n", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteText(file, c.text);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(platform::UseRegistryFile(file.c_str()));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("left out line " + std::to_string(c.line) + " ("), std::string::npos)
            << message;
        const std::string more = " and " + std::to_string(c.more) + " more,";
        // Checked both ways: when a single line is left out, the message must not speak of more at
        // all.
        EXPECT_EQ(message.find(" more,") != std::string::npos, c.more > 0) << message;
        EXPECT_EQ(message.find(more) != std::string::npos, c.more > 0) << message;
        const std::size_t at = message.find(file + ".broken-");
        ASSERT_NE(at, std::string::npos) << message;
        // The copy holds the whole original text, the unreadable lines included.
        EXPECT_EQ(ReadText(message.substr(at, message.find_first_of(" \n", at) - at)), c.text);
        EXPECT_EQ(ReadText(file), c.text) << "the file stays until the next write";

        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_EQ(Get(BookKey, u"Lesson", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, (std::vector<BYTE>{3, 0, 0, 0}));
        // A change is needed here, because without one there would be nothing to write and the
        // file would keep its bad lines.
        ASSERT_EQ(SetNumber(u"Flags", 5), ERROR_SUCCESS);
        const std::string written = Written();
        EXPECT_NE(written.find(good), std::string::npos) << written;
        EXPECT_EQ(written.find("HKEY_CURRENT_USER\\S\n"), std::string::npos) << written;
        // The unreadable F is gone from the new file, while the good Lesson value is still in it.
        EXPECT_EQ(written.find("\"F\""), std::string::npos) << written;
        unlink(file.c_str());
    }
}

// Writes that fail (a file size limit below the file's size, above the
// messages'): said once, however many fail, the last one at the end
// included.
TEST_F(RegistryTest, AFailedWriteIsSaidOnce) {
    // As text each byte takes two digits and a comma, so the value alone is about 6000 characters,
    // far over the limit of 1500 set below.
    const std::vector<BYTE> large(2000, 0x5A);
    ASSERT_EQ(Set(BookKey, u"Large", REG_BINARY, large.data(), 2000), ERROR_SUCCESS);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a file passes the limit. Ignored, it lets the
    // write fail with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = before;
    // Only the soft limit is lowered; the hard one stays, so a process without special rights can
    // raise it again.
    tiny.rlim_cur = 1500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    testing::internal::CaptureStderr();
    const bool first = platform::FlushRegistry();
    const bool second = platform::FlushRegistry();
    const bool last = platform::FlushRegistryAtExit();
    const std::string message = testing::internal::GetCapturedStderr();
    // Put back before the first check, so that the test program's own output is not held to the
    // limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(first || second || last);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("cannot write the registry file " + file), std::string::npos) << message;
    // The failed writes did not drop the change: it was still waiting and is written now.
    EXPECT_TRUE(platform::FlushRegistry()) << "written once it can be";
}

// A read-only file is never replaced: one line says that the settings are
// not saved, the first time a write is due, and never again.
TEST_F(RegistryTest, AReadOnlyFileIsLeftUnchangedAndSaidOnce) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                             "\"Lesson\"=dword:00000002\n";
    WriteText(file, text);
    // The file's mode does not stop a new file from being moved over it, which needs rights on the
    // folder only. The registry therefore has to look at the mode itself, and do so for root as
    // well.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    Reload();
    testing::internal::CaptureStderr();
    ASSERT_EQ(SetNumber(u"Lesson", 4), ERROR_SUCCESS);
    EXPECT_FALSE(platform::FlushRegistry());
    // A second change must bring neither another attempt nor another message.
    ASSERT_EQ(SetNumber(u"Flags", 5), ERROR_SUCCESS);
    EXPECT_FALSE(platform::FlushRegistry());
    EXPECT_EQ(platform::RegistryWriteDueInMs(), -1) << "no write is tried meanwhile";
    EXPECT_FALSE(platform::FlushRegistryAtExit());
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(ReadText(file), text);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The text could be the same after a replacement; the mode shows that the file was not made
    // anew.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The changes are still seen by this run's reads.
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Get(BookKey, u"Lesson", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, (std::vector<BYTE>{4, 0, 0, 0}));
    chmod(file.c_str(), 0600);
}

// All before the last slash. A path without a slash comes back whole, because rfind then gives
// npos.
std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Standard error of a child goes to the file errors.
void SendErrorsTo(const std::string& errors) {
    // Descriptor 2 itself is replaced, so whatever the child prints on standard error lands in the
    // file. The close-on-exec flag stays with fd and is not carried over to the copy.
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) {
        _exit(101);
    }
}

// Runs check in a child process without root's power to read anything
// (as nobody when we are root), with a time limit and its standard error in
// the file errors; its exit status.
int RunUnprivileged(const std::string& folder, int (*check)(const std::string&),
                    const std::string& file, const std::string& errors) {
    constexpr uid_t Nobody = 65534;
    // mkdtemp makes the root folder for its owner alone. The child needs to pass through that one,
    // for which 0711 is enough, and to own the inner folder so that it can create files there.
    if (geteuid() == 0 &&
        (chown(folder.c_str(), Nobody, Nobody) != 0 || chmod(Folder(folder).c_str(), 0711) != 0)) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // If the check hangs, the alarm's signal ends the child after 10 seconds, and the function
        // returns -1.
        alarm(10);
        // Done while the child still has its rights, since afterwards it could not create a file
        // in the root folder.
        SendErrorsTo(errors);
        // The group goes first: once the user is changed, the process may no longer change its
        // group.
        if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
            _exit(100);
        }
        // _exit skips the handlers that run at a normal exit, among them the registry's last write
        // and whatever the test program registered.
        _exit(check(file));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RegistryTest, AFileThatCannotBeReadStopsTheStartSayingSoAndStaysAsItIs) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string text = "Windows Registry Editor Version 5.00\n";
    WriteText(file, text);
    // Without any permission bits even the owner cannot read it. Root still could, which is why
    // the check runs without root's rights.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const std::string errors = root + "/errors.txt";
    const int status = RunUnprivileged(
        folder,
        [](const std::string& path) {
            // The exit status tells what happened: 0 when the file was accepted, 1 when it was
            // refused and the calls behaved as wanted, 2 otherwise. The lambda captures nothing,
            // so it can be passed as a plain function pointer.
            if (platform::UseRegistryFile(path.c_str())) {
                return 0;
            }
            HKEY key = nullptr;
            // After a refused start no key can be created, so no change can pile up for a file
            // that must be left alone. The flush then succeeds because it has nothing to write.
            const bool refused =
                RegCreateKeyExW(HKEY_CURRENT_USER, u"S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr) == ERROR_ACCESS_DENIED;
            return refused && platform::FlushRegistry() ? 1 : 2;
        },
        file, errors);
    EXPECT_EQ(status, 1);
    const std::string message = ReadText(errors);
    EXPECT_EQ(message, "lumavel: cannot read the registry file " + file +
                           " (Permission denied); leaving it alone\n");
    // The test itself may run without root's rights and could not read the text back otherwise.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(ReadText(file), text);
    // No copy set aside and no temporary file: one that cannot be read is not treated as broken.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryTest, WhatIsNotARegularFileIsRefusedAtOnceAndLeftAlone) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Case {
        std::string name;
        const char* kind;
    };
    std::vector<Case> cases = {{"fifo.reg", "a FIFO"}, {"folder.reg", "a directory"}};
    ASSERT_EQ(mkfifo((folder + "/fifo.reg").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder + "/folder.reg").c_str(), 0700), 0);
    // A null device of our own (root only), never the machine's /dev/null.
    if (mknod((folder + "/null.reg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // Added only when the device could be made, so without the rights for mknod the test runs
        // with one case fewer.
        cases.push_back({"null.reg", "a device"});
    }
    // A relative link, resolved from its own folder. The message must name the link's path but the
    // kind of thing it leads to.
    ASSERT_EQ(symlink("fifo.reg", (folder + "/link.reg").c_str()), 0);
    cases.push_back({"link.reg", "a FIFO"});
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        struct stat before {};
        // stat follows links, so for link.reg both looks are at the FIFO behind it.
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        // In a child with a time limit: opening a FIFO must not wait for a writer.
        const pid_t child = fork();
        if (child == 0) {
            // An open that waits is ended by the alarm; WIFEXITED is then false, and the case
            // fails instead of hanging the run.
            alarm(10);
            SendErrorsTo(root + "/errors.txt");
            HKEY key = nullptr;
            const bool refused =
                !platform::UseRegistryFile(path.c_str()) &&
                RegCreateKeyExW(HKEY_CURRENT_USER, u"S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr) == ERROR_ACCESS_DENIED;
            // Would show a write that goes ahead in spite of the refusal: a file moved onto this
            // path would take the place of the FIFO or the device.
            platform::FlushRegistry();
            _exit(refused ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << " " << status;
        EXPECT_EQ(ReadText(root + "/errors.txt"), "lumavel: the registry file " + path + " is " +
                                                      c.kind +
                                                      ", not a regular file; leaving it alone\n");
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // The same inode means the very same object, not a new one of the same name. The mode
        // carries the file's type too, and st_rdev the numbers of a device.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
    }
}

TEST_F(RegistryTest, ASymlinkIsFollowedAndTheFileKeepsItsMode) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/real.reg";
    // The link leads nowhere yet. The first write has to create real.reg behind it, not put a file
    // in the link's place.
    ASSERT_EQ(symlink("real.reg", file.c_str()), 0);
    ASSERT_EQ(SetNumber(u"Flags", 1), ERROR_SUCCESS);
    ASSERT_TRUE(platform::FlushRegistry());
    // Differs from the 0600 of a new file, so the check below can tell a mode that was kept from
    // one that was set afresh.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(SetNumber(u"Flags", 2), ERROR_SUCCESS);
    ASSERT_TRUE(platform::FlushRegistry());

    struct stat st {};
    // lstat looks at the link itself, the stat below at the file it leads to.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_NE(ReadText(target).find("\"Flags\"=dword:00000002"), std::string::npos);
    // One file: the lock and the writes are the target's.
    EXPECT_EQ(FilesIn(folder),
              (std::vector<std::string>{"real.reg", "real.reg.lock", "registry.reg"}));
}

TEST_F(RegistryTest, TemporaryFilesOfAKilledWriteAreRemovedAtTheStart) {
    ASSERT_EQ(SetNumber(u"Flags", 1), ERROR_SUCCESS);
    ASSERT_TRUE(platform::FlushRegistry());
    // Both names have the registry file's own name, .tmp- and six characters, as an interrupted
    // write would leave them.
    for (const char* name : {"registry.reg.tmp-a1B2c3", "registry.reg.tmp-ZZZZZZ"}) {
        WriteText(folder + "/" + name, "Windows Registry");
    }
    // A file of someone else's in the same folder, which the clearing must not touch.
    WriteText(folder + "/notes.txt", "mine");
    Reload();
    EXPECT_EQ(FilesIn(folder),
              (std::vector<std::string>{"notes.txt", "registry.reg", "registry.reg.lock"}));
}

// The moves into the folder (each write is one) while the function runs.
// The moves out of it are watched too: the kernel merges equal events in a
// row, and each move to the same name would otherwise count once.
int WritesDuring(const std::string& folder, const std::function<void()>& work) {
    // Non-blocking, so that the reading below stops when the queue is empty and does not wait for
    // further events.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        return -1;
    }
    work();
    int moves = 0;
    // Events are read in place through a cast, so the buffer must be aligned as they are.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            moves += (event->mask & IN_MOVED_TO) != 0;
            // The name follows the fixed part and len counts its bytes, padding included, so
            // events differ in length and each step is computed from the event itself.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return moves;
}

TEST_F(RegistryTest, TheValuesOfOneSaveReachTheFileInOneWrite) {
    ASSERT_EQ(SetNumber(u"LastPosition", 10), ERROR_SUCCESS);
    ASSERT_EQ(SetNumber(u"Lesson", 1), ERROR_SUCCESS);
    // Brings the file to a known state and empties the list of changes, so the count below starts
    // with nothing waiting.
    ASSERT_TRUE(platform::FlushRegistry());
    EXPECT_EQ(platform::RegistryWriteDueInMs(), -1); // nothing left to write

    // A save, as the reader makes it: each value in a key opened for it.
    const int writes = WritesDuring(folder, [&] {
        SetNumber(u"LastPosition", 80);
        SetNumber(u"Lesson", 3);
        SetNumber(u"Flags", 7);
        const int due = platform::RegistryWriteDueInMs();
        // The first change sets a delay of at most two seconds, in which the other values of the
        // same save can join it.
        EXPECT_GT(due, 0);
        EXPECT_LE(due, 2000);
        // Read back at once, not yet on the disk.
        DWORD type = 0;
        std::vector<BYTE> data;
        EXPECT_EQ(Get(BookKey, u"Lesson", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data[0], 3);
        // The file still has the old number while the read above already gave the new one.
        EXPECT_EQ(ReadText(file).find("Lesson\"=dword:00000003"), std::string::npos);
        EXPECT_TRUE(platform::FlushRegistry());
        EXPECT_TRUE(platform::FlushRegistry()); // nothing more to write
    });
    EXPECT_EQ(writes, 1);
    const std::string text = ReadText(file);
    // 80 is 50 in hexadecimal.
    EXPECT_NE(text.find("\"LastPosition\"=dword:00000050"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Lesson\"=dword:00000003"), std::string::npos) << text;

    // Setting what is stored already changes nothing, and writes nothing.
    EXPECT_EQ(WritesDuring(folder,
                           [&] {
                               // Compared with the stored value: an equal one sets no delay, so
                               // the flush after it moves no file.
                               SetNumber(u"Lesson", 3);
                               EXPECT_EQ(platform::RegistryWriteDueInMs(), -1);
                               platform::FlushRegistry();
                           }),
              0);
}

TEST_F(RegistryTest, AProcessKilledInTheMiddleOfASaveLeavesEveryValueOld) {
    ASSERT_EQ(SetNumber(u"LastPosition", 10), ERROR_SUCCESS);
    ASSERT_EQ(SetNumber(u"Lesson", 1), ERROR_SUCCESS);
    ASSERT_TRUE(platform::FlushRegistry());
    // The killed child has to come first. In the other order the file would already hold 95 and 4,
    // and the check for the old values 10 and 1 would fail.
    for (bool killed : {true, false}) {
        const pid_t child = fork();
        if (child == 0) {
            SetNumber(u"LastPosition", 95);
            if (killed) {
                // This signal cannot be caught, so no handler gets to write LastPosition without
                // Lesson.
                raise(SIGKILL); // between the two values of the save
            }
            SetNumber(u"Lesson", 4);
            // Here std::exit is needed, not _exit: it runs the handlers, and nothing else in this
            // child flushes.
            std::exit(0); // the end of the process writes what is left
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The change was made by another process, so the file is read anew.
        Reload();
        DWORD type = 0;
        std::vector<BYTE> position;
        std::vector<BYTE> lesson;
        ASSERT_EQ(Get(BookKey, u"LastPosition", type, position), ERROR_SUCCESS);
        ASSERT_EQ(Get(BookKey, u"Lesson", type, lesson), ERROR_SUCCESS);
        // Each value fits in its lowest byte, which comes first.
        EXPECT_EQ(position[0], killed ? 10 : 95) << killed;
        EXPECT_EQ(lesson[0], killed ? 1 : 4) << killed;
    }
}

TEST_F(RegistryTest, ThousandsOfKeysAndValuesLoadAndSaveWhole) {
    // The indexes keep file order and find every name whatever its case.
    constexpr int Keys = 3000;
    constexpr int Values = 5000;
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n";
    // The text is laid out just as the registry writes it, because the whole of it is compared at
    // the end. Software\Many has no line of its own here, and the written file must not gain one.
    for (int k = 0; k < Keys; ++k) {
        // Seven zeros and one digit make the eight of a dword; key 2999 gets 9.
        text += "\n[HKEY_CURRENT_USER\\Software\\Many\\Key" + std::to_string(k) +
                "]\n\"V\"=dword:0000000" + std::to_string(k % 10) + "\n";
    }
    text += "\n[HKEY_CURRENT_USER\\Software\\Wide]\n";
    for (int v = 0; v < Values; ++v) {
        // v % 90 + 10 runs from 10 to 99, so it is two digits wide, and those digits are read as
        // one hexadecimal byte.
        text += "\"Name" + std::to_string(v) + "\"=hex:" + std::to_string(v % 90 + 10) + "\n";
    }
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteText(file, text);
    Reload();
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Get(u"software\\MANY\\key2999", u"v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 9);
    ASSERT_EQ(Get(u"Software\\Wide", u"NAME4321", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::vector<BYTE>{0x11}); // 4321 % 90 + 10
    // Written as name0, it must change Name0 where it stands, with its spelling and its place
    // among the 5000 kept.
    ASSERT_EQ(Set(u"Software\\Wide", u"name0", REG_BINARY, "\x99", 1), ERROR_SUCCESS);
    const std::string written = Written();
    std::string expected = text;
    // The 14 characters are the name in its quotes, the equals sign, hex: and two digits. Name0
    // had 0 % 90 + 10 = 10.
    expected.replace(expected.find("\"Name0\"=hex:10"), 14, "\"Name0\"=hex:99");
    EXPECT_TRUE(written == expected); // the same text but the one value
}

TEST_F(RegistryTest, EmptyFileAndCommentsAreAnEmptyRegistry) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A file of no bytes has no header either, yet it counts as empty and not as broken.
    WriteText(file, "");
    EXPECT_TRUE(platform::UseRegistryFile(file.c_str()));
    // Begins with the UTF-8 byte order mark, which must not hide the header behind it.
    WriteText(file, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n; a note\n\n");
    EXPECT_TRUE(platform::UseRegistryFile(file.c_str()));
    // No copy was set aside for either text.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int PerProcess = 40;
    // Both processes start from the same registry in memory. Each flush must therefore join its
    // own change with what the other has written since, or one would overwrite the other's values.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const char16_t prefix = child == 0 ? u'c' : u'p';
    bool ok = true;
    for (int i = 0; i < PerProcess; ++i) {
        // The second character runs from '0' to 'W' (48 + 39 = 87) and so never reaches the small
        // letters. Otherwise two names could differ in case alone and be one value.
        const std::u16string name = std::u16string(1, prefix) + char16_t(u'0' + i);
        // After the first failure the && keeps the remaining calls from running, and ok stays
        // false.
        ok = ok && SetNumber(name.c_str(), static_cast<DWORD>(i)) == ERROR_SUCCESS &&
             platform::FlushRegistry();
    }
    if (child == 0) {
        // The copy must leave here without going on to the checks or the fixture's clean-up, which
        // would delete the folder under the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    for (char16_t p : {u'c', u'p'}) {
        for (int i = 0; i < PerProcess; ++i) {
            const std::u16string name = std::u16string(1, p) + char16_t(u'0' + i);
            DWORD type = 0;
            std::vector<BYTE> data;
            // There is no Reload before these reads: the values the child wrote must be found even
            // if they came after the parent's last flush.
            ASSERT_EQ(Get(BookKey, name.c_str(), type, data), ERROR_SUCCESS);
            EXPECT_EQ(data[0], i);
        }
    }
}

TEST(RegistryPath, DefaultFollowsXdgConfigHomeThenHome) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv and unsetenv may change or free what getenv pointed to.
    // After that the pointer serves only to tell whether the variable was set.
    const std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_STREQ(platform::DefaultRegistryPath(), "/x/config/lumavel/registry.reg");
    unsetenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Without a home folder in the environment there is no path to expect, so this half is left
    // out.
    if (!home.empty()) {
        EXPECT_EQ(std::string(platform::DefaultRegistryPath()),
                  home + "/.config/lumavel/registry.reg");
    }
    // If the variable was not set before, the unsetenv above has already put things back as they
    // were.
    if (savedXdg) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}

} // namespace
