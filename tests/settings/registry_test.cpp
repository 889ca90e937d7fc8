// The registry operations of the settings store: numbers of every stored
// type, text and bytes of awkward sizes, writes, the string copy and the
// out-of-memory path of a read.
#include <cstring>

#include "tests/settings/settings_fixture.h"

namespace settings_test {
namespace {

using RegistryTest = SettingsTest;

// One stored value and the number read back from it; the first member goes into the trace, so a
// failure names its row.
struct NumberCase {
    const char* what;
    DWORD type;
    std::vector<BYTE> stored;
    LONG expected;
};

TEST_F(RegistryTest, ReadSettingNumberAcceptsEveryStoredForm) {
    // Five bytes in all: two whole units and a lone byte. A reader that rounded the size up would
    // take the 7 for a third digit.
    std::vector<BYTE> oddTwelve = Bytes(u"12", false);
    oddTwelve.push_back('7'); // half a unit after the text
    // Text is converted as value * 10 + (unit - '0') with no check of the unit: "1A" gives 10 + 17
    // = 27, and "-5" gives -3 * 10 + 5 = -25. The eleven nines keep only their low 32 bits,
    // 99999999999 - 23 * 4294967296 = 1215752191. A dword is low byte first, so the row with the
    // high bit set comes back as a negative LONG.
    const NumberCase cases[] = {
        {"dword", REG_DWORD, {0x2A, 0, 0, 0}, 42},
        {"dword with high bit", REG_DWORD, {0x40, 0, 0x14, 0xD1}, static_cast<LONG>(0xD1140040)},
        {"decimal string", REG_SZ, Bytes(u"192"), 192},
        {"letters count as digits", REG_SZ, Bytes(u"1A"), 1 * 10 + ('A' - '0')},
        {"no sign: minus is a digit too", REG_SZ, Bytes(u"-5"), ('-' - '0') * 10 + 5},
        {"stops at the first 0 unit", REG_SZ, Bytes(u"12\u00003"), 12},
        {"string without terminator", REG_SZ, Bytes(u"34", false), 34},
        {"odd size ignores the half unit", REG_SZ, oddTwelve, 12},
        {"empty string", REG_SZ, Bytes(u""), 0},
        {"no bytes at all", REG_SZ, {}, 0},
        {"binary read as text", REG_BINARY, Bytes(u"56"), 56},
        {"wraps like a 32-bit register", REG_SZ, Bytes(u"99999999999"), 1215752191},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(BookKey, u"Number", c.type, c.stored);
        // No row expects -7, so a read that fell back to the default could not pass unnoticed.
        EXPECT_EQ(ReadSettingNumber(BookKey, u"Number", -7), c.expected);
    }
    // Odd sizes and empty values are read silently; they do not count as failures to report.
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(RegistryTest, ReadSettingNumberGivesTheDefaultWhenMissing) {
    EXPECT_EQ(ReadSettingNumber(MakerKey, SettingAllowSipInHebrewSearch, 1), 1); // no key
    StoreDword(BookKey, u"Other", 5);
    EXPECT_EQ(ReadSettingNumber(BookKey, u"Number", 1488), 1488); // key, no value
}

TEST_F(RegistryTest, KeysCompareWithoutCase) {
    // The maker key is spelt with a small s; a key stored either way is found.
    StoreDword(u"Software\\Orvanet", SettingFullScreen, 1);
    // The default differs from the stored 1, so a key that was not found would show.
    EXPECT_EQ(ReadSettingNumber(MakerKey, SettingFullScreen, 0), 1);
}

struct TextCase {
    const char* what;
    DWORD type;
    std::vector<BYTE> stored;
    std::u16string expected;
};

TEST_F(RegistryTest, ReadSettingTextAlwaysEndsTheString) {
    std::vector<BYTE> odd = Bytes(u"Dav", false);
    odd.push_back('x');
    // The stored type is ignored and only whole units count: a single byte holds none and gives
    // "", while the dword's bytes are the units 0x0042 and 0x0041, read as "BA" although no 0 is
    // stored after them.
    const TextCase cases[] = {
        {"terminated", REG_SZ, Bytes(u"David"), u"David"},
        {"unterminated", REG_SZ, Bytes(u"Tahoma", false), u"Tahoma"},
        {"odd size", REG_SZ, odd, u"Dav"},
        {"one byte", REG_SZ, {'A'}, u""},
        {"no bytes", REG_SZ, {}, u""},
        {"any type as stored", REG_DWORD, {0x42, 0, 0x41, 0}, u"BA"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(BookKey, SettingFontName, c.type, c.stored);
        WCHAR* text = ReadSettingText(SettingFontName);
        // Stops the test here, since building a string from null below would be undefined.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), c.expected);
        // The text is the caller's to free, also when it is empty.
        LocalFree(text);
    }
    // Null means a missing value, which keeps it apart from a stored empty one.
    EXPECT_EQ(ReadSettingText(u"Missing"), nullptr);
}

TEST_F(RegistryTest, ReadSettingBytesGivesTheStoredBytesOrTheFallback) {
    Store(BookKey, u"Blob", REG_BINARY, {1, 2, 3});
    DWORD count = 99;
    BYTE* bytes = ReadSettingBytes(u"Blob", nullptr, &count);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(count, 3u);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 3), (std::vector<BYTE>{1, 2, 3}));
    LocalFree(bytes);

    Store(BookKey, u"Empty", REG_BINARY, {});
    bytes = ReadSettingBytes(u"Empty", nullptr, &count);
    // A value without bytes still gives a block to free; only the count tells that it is empty.
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(count, 0u);
    LocalFree(bytes);

    BYTE fallback[1] = {7};
    count = 99;
    // The fallback comes back as the same pointer, not as a copy, so a caller must not free the
    // result without comparing the two. The count keeps its former value.
    EXPECT_EQ(ReadSettingBytes(u"Missing", fallback, &count), fallback);
    EXPECT_EQ(count, 99u);
}

TEST_F(RegistryTest, WritesCreateTheBookKeyWithTheirTypes) {
    EXPECT_FALSE(Stored(BookKey, SettingFlags).has_value());
    EXPECT_TRUE(WriteSettingNumber(SettingFlags, 0xD1140040));
    EXPECT_EQ(StoredDword(SettingFlags), 0xD1140040u);

    EXPECT_TRUE(WriteSettingText(SettingFontName, u"David"));
    auto text = Stored(BookKey, SettingFontName);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->type, REG_SZ);
    EXPECT_EQ(text->bytes, Bytes(u"David")); // (length + 1) * 2 bytes

    const BYTE search[] = {0x10, 0x11, 0};
    // The length is passed, not found from the data, so the closing 0 is stored as a byte like the
    // others.
    EXPECT_TRUE(WriteSettingBytes(SettingSearchString, search, 3));
    auto bytes = Stored(BookKey, SettingSearchString);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->type, REG_BINARY);
    EXPECT_EQ(bytes->bytes, (std::vector<BYTE>{0x10, 0x11, 0}));
}

struct CopyCase {
    const char* what;
    // No value at all when nullopt; an empty vector is a value stored with no bytes.
    std::optional<std::vector<BYTE>> stored;
    // Includes the closing 0: 34 leaves room for 33 bytes of text.
    int capacity;
    std::string expected; // destination up to and with its first 0
};

TEST_F(RegistryTest, CopySettingStringCopiesUpToZeroEndOrCapacity) {
    std::vector<BYTE> fifty(50, 'a');
    const CopyCase cases[] = {
        {"50 bytes without a 0 keep 33", fifty, 34, std::string(33, 'a')},
        {"stops at a 0 byte", std::vector<BYTE>{'a', 'b', 'c', 0, 'x', 'y'}, 34, "abc"},
        {"stops at the end of the value", std::vector<BYTE>{'a', 'b'}, 34, "ab"},
        {"capacity 1 keeps only the 0", std::vector<BYTE>{'a', 'b'}, 1, ""},
        {"missing leaves the destination", std::nullopt, 34, "old"},
        {"first byte 0 leaves the destination", std::vector<BYTE>{0, 'x'}, 34, "old"},
        {"no bytes leave the destination", std::vector<BYTE>{}, 34, "old"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) {
            Store(BookKey, u"Copy", REG_BINARY, *c.stored);
        }
        BYTE destination[40];
        // Old contents reveal a missing terminator: "ab" copied over "old" without its 0 would
        // read "abd". The four bytes copied next include the 0 of "old".
        std::memset(destination, 0xEE, sizeof destination);
        std::memcpy(destination, "old", 4);
        BYTE before[40];
        std::memcpy(before, destination, sizeof before);
        // The value stored by earlier rows is still there, so the missing case has to ask for
        // another name.
        CopySettingString(c.stored ? u"Copy" : u"Missing", destination, c.capacity);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(destination)), c.expected);
        // With capacity 34 this compares the last 6 bytes, with capacity 1 the last 39, including
        // the rest of "old".
        EXPECT_EQ(std::memcmp(destination + c.capacity, before + c.capacity,
                              sizeof destination - c.capacity),
                  0)
            << "nothing written at or past the capacity";
    }
}

TEST_F(RegistryTest, NoMemoryForAReadShowsTheMessageAndGivesTheDefault) {
    // All three values exist, so the defaults below can come only from the failed allocation.
    Store(BookKey, SettingFlags, REG_SZ, Bytes(u"192"));
    Store(BookKey, SettingFontName, REG_SZ, Bytes(u"David"));
    Store(BookKey, u"Blob", REG_BINARY, {1, 2});

    platform::FailAllocation(1, false);
    EXPECT_EQ(ReadSettingNumber(BookKey, SettingFlags, 5), 5);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
    EXPECT_EQ(ShownMessages()[0].caption, u"Error");
    EXPECT_EQ(ShownMessages()[0].type, MB_ICONHAND | MB_OK | MB_TASKMODAL);
    // The read posts the quit and still returns, so its caller runs on with the default for a
    // while.
    EXPECT_TRUE(QuitPosted());

    platform::FailAllocation(1, false);
    EXPECT_EQ(ReadSettingText(SettingFontName), nullptr);
    // Armed anew before each read, because only one allocation fails per call.
    platform::FailAllocation(1, false);
    BYTE fallback[1] = {0};
    EXPECT_EQ(ReadSettingBytes(u"Blob", fallback, nullptr), fallback);
    EXPECT_EQ(ShownMessages().size(), 1u) << "told once: the program is ending";
    // The allocation after the failing one works again.
    EXPECT_EQ(ReadSettingNumber(BookKey, SettingFlags, 5), 192);
}

} // namespace
} // namespace settings_test
