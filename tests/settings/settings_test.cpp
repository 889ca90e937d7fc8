// Loading every setting at start and saving them once at the end: defaults,
// stored forms and truncations, the round trip through the registry file,
// what an exit leaves alone, and the once-only rule.
#include <cstring>

#include "platform/shell/shell.h"
#include "tests/settings/settings_fixture.h"
#include "text/text.h"

namespace settings_test {
namespace {

using LoadSaveTest = SettingsTest;

// A view record as the frame would own it, with nothing laid out yet.
TextView* MakeView(WORD topRow) {
    // LPTR zeroes the record, so every field except topRow starts as 0 or null.
    auto* view = static_cast<TextView*>(LocalAlloc(LPTR, sizeof(TextView)));
    view->topRow = topRow;
    return view;
}

// Gives a readable marker for a missing value, so a failed comparison shows the difference between
// missing and empty.
std::u16string StoredText(LPCWSTR name) {
    auto value = Stored(BookKey, name);
    if (!value) {
        return u"(missing)";
    }
    std::u16string text;
    // The bound i + 1 skips a last odd byte instead of reading past the end.
    for (size_t i = 0; i + 1 < value->bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(value->bytes[i] | value->bytes[i + 1] << 8));
    }
    // Drops the stored terminator so that results compare with plain literals.
    while (!text.empty() && text.back() == 0) {
        text.pop_back();
    }
    return text;
}

TEST_F(LoadSaveTest, EmptyRegistryGivesEveryDefaultAndWritesTheProgramPath) {
    LoadSettings();
    EXPECT_EQ(appState.font.faceName[0], 0);
    EXPECT_EQ(appState.font.size, 0);
    EXPECT_EQ(appState.font.asciiBase, 1488);
    EXPECT_EQ(appState.lastPosition, 0);
    EXPECT_EQ(appState.flags, 0xD1140040u);
    EXPECT_EQ(appState.currentArticle, 0);
    EXPECT_EQ(appState.searchString[0], 0);
    EXPECT_EQ(appState.bookmarks, nullptr);
    EXPECT_EQ(appState.bookmarkCount, 0);
    EXPECT_EQ(appState.display, 0u) << "points shown, by day: no desktop states a preference";
    EXPECT_TRUE(ShownMessages().empty());

    WCHAR path[MAX_PATH] = {0};
    ASSERT_GT(GetModuleFileNameW(appState.instance, path, MAX_PATH), 0u);
    auto programPath = Stored(BookKey, SettingProgramPath);
    ASSERT_TRUE(programPath.has_value()) << "the book key is created at start";
    EXPECT_EQ(programPath->type, REG_SZ);
    EXPECT_EQ(programPath->bytes, Bytes(path));
    // Nothing else is written while loading.
    EXPECT_FALSE(Stored(BookKey, SettingFlags).has_value());
    EXPECT_FALSE(Stored(BookKey, SettingBookmarks).has_value());
}

TEST_F(LoadSaveTest, StoredFormsAndTruncations) {
    Store(BookKey, SettingFlags, REG_SZ, Bytes(u"192"));
    Store(BookKey, SettingFontName, REG_SZ,
          Bytes(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn")); // 40
    Store(BookKey, SettingSearchString, REG_BINARY, std::vector<BYTE>(50, 0x21));
    StoreDword(BookKey, SettingLastPosition, 70000);
    StoreDword(BookKey, SettingLesson, 0x10003);
    Store(BookKey, SettingFontSize, REG_SZ, Bytes(u"12"));
    StoreDword(BookKey, SettingFontAsciiBase, 97);

    LoadSettings();
    EXPECT_EQ(appState.flags, 192u);
    EXPECT_EQ(std::u16string(appState.font.faceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(appState.searchString)), 33u);
    EXPECT_EQ(appState.searchString[32], 0x21);
    EXPECT_EQ(appState.lastPosition, 4464);
    EXPECT_EQ(appState.currentArticle, 3);
    EXPECT_EQ(appState.font.size, 12);
    EXPECT_EQ(appState.font.asciiBase, 97);
}

// A stored size or coding the text engine cannot draw with gives way to
// its default at once, in the registry too (a size of 0 is never written
// at exit); a usable one is kept exactly, whatever its form.
TEST_F(LoadSaveTest, FontValuesThatCannotBeDrawnWithGiveWayToTheirDefaults) {
    struct Case {
        LPCWSTR name;
        std::vector<BYTE> stored;
        DWORD type;
        LONG loaded;
        std::optional<DWORD> after; // the stored DWORD after the load
    };
    const Case cases[] = {
        {SettingFontSize, {0xFF, 0x7F, 0, 0}, REG_DWORD, 0, 0},
        {SettingFontSize, {0xFF, 0xFF, 0xFF, 0xFF}, REG_DWORD, 0, 0},
        {SettingFontSize, Bytes(u"300"), REG_SZ, 0, 0},
        {SettingFontSize, Bytes(u"30"), REG_SZ, 30, std::nullopt},
        {SettingFontSize, {1, 0, 0, 0}, REG_DWORD, 1, 1},
        {SettingFontAsciiBase, {0, 0, 0, 0}, REG_DWORD, 1488, 1488},
        {SettingFontAsciiBase, {0, 0, 1, 0}, REG_DWORD, 1488, 1488},
        {SettingFontAsciiBase, {0, 0, 0, 0x80}, REG_DWORD, 1488, 1488},
        {SettingFontAsciiBase, {0xE0, 0, 0, 0}, REG_DWORD, 224, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.name == SettingFontSize ? "size " : "base ") << c.loaded);
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        Store(BookKey, c.name, c.type, c.stored);
        LoadSettings();
        const LONG loaded =
            c.name == SettingFontSize ? appState.font.size : appState.font.asciiBase;
        EXPECT_EQ(loaded, c.loaded);
        if (c.after) {
            EXPECT_EQ(StoredDword(c.name), c.after);
        } else {
            EXPECT_EQ(Stored(BookKey, c.name)->bytes, c.stored) << "kept in its own form";
        }
        EXPECT_TRUE(ShownMessages().empty());
        FreeBookmarks();
    }
}

TEST_F(LoadSaveTest, EmptyStoredFaceNameAndSearchStringLeaveTheDefaults) {
    Store(BookKey, SettingFontName, REG_SZ, Bytes(u""));
    // The first byte is 0, so nothing is copied at all; the 0x22 behind it must not turn up at
    // index 1 either.
    Store(BookKey, SettingSearchString, REG_BINARY, {0, 0x22});
    LoadSettings();
    EXPECT_EQ(appState.font.faceName[0], 0);
    EXPECT_EQ(appState.searchString[0], 0);
    EXPECT_EQ(appState.searchString[1], 0);
}

TEST_F(LoadSaveTest, SaveThenLoadRoundTripsEverySetting) {
    LoadSettings();
    std::memcpy(appState.font.faceName, u"David CLM", sizeof(u"David CLM"));
    appState.font.size = 14;
    appState.font.asciiBase = 0x5C0;
    appState.flags = 0x80000840;
    appState.display = DisplayHidePoints | DisplayNight;
    appState.currentArticle = 3;
    appState.lastPosition = 99; // replaced by the view's topRow
    const BYTE search[] = {0x41, 0x42, 0x43, 0};
    std::memcpy(appState.searchString, search, sizeof search);
    appState.view = MakeView(27);
    appState.currentArticle = 4;
    AddBookmark();
    appState.currentArticle = 3;
    AddBookmark();

    SaveSettingsAndQuit();
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(appState.view, nullptr);
    EXPECT_EQ(appState.bookmarks, nullptr);
    EXPECT_EQ(appState.bookmarkCount, 0);

    EXPECT_EQ(StoredDword(SettingFontSize), 14u);
    EXPECT_EQ(StoredDword(SettingLastPosition), 27u);
    auto stored = Stored(BookKey, SettingSearchString);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, REG_BINARY);
    EXPECT_EQ(stored->bytes, (std::vector<BYTE>{0x41, 0x42, 0x43, 0}));

    appState = AppState{};
    appState.instance = GetModuleHandleW(nullptr);
    LoadSettings();
    EXPECT_EQ(std::u16string(appState.font.faceName), u"David CLM");
    EXPECT_EQ(appState.font.size, 14);
    EXPECT_EQ(appState.font.asciiBase, 0x5C0);
    EXPECT_EQ(appState.flags, 0x80000840u);
    EXPECT_EQ(appState.display, DisplayHidePoints | DisplayNight);
    EXPECT_EQ(appState.currentArticle, 3);
    EXPECT_EQ(appState.lastPosition, 27);
    EXPECT_EQ(std::memcmp(appState.searchString, search, sizeof search), 0);
    ASSERT_EQ(appState.bookmarkCount, 2);
    EXPECT_EQ(appState.bookmarks[0], 4);
    EXPECT_EQ(appState.bookmarks[1], 3);
    EXPECT_EQ(appState.bookmarks[2], 0);
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(LoadSaveTest, ExitLeavesEmptyValuesAsStoredAndAlwaysWritesFlags) {
    Store(BookKey, SettingFontName, REG_SZ, Bytes(u"Old Face"));
    StoreDword(BookKey, SettingFontSize, 9);
    StoreDword(BookKey, SettingLastPosition, 12);
    Store(BookKey, SettingSearchString, REG_BINARY, {0x30, 0x31, 0});
    // The load must come before the fields are emptied, or it would fill them again from the
    // stored values. An empty or zero field then means at exit that its stored value is left
    // alone.
    LoadSettings();
    appState.font.faceName[0] = 0;
    appState.font.size = 0;
    appState.font.asciiBase = 0;
    appState.searchString[0] = 0;
    appState.currentArticle = 0;

    SaveSettingsAndQuit(); // no view: "LastPosition" stays too
    EXPECT_EQ(StoredText(SettingFontName), u"Old Face");
    EXPECT_EQ(StoredDword(SettingFontSize), 9u);
    // This one was never stored. The load set it to 1488 in memory, and after it was zeroed the
    // save must not create it.
    EXPECT_FALSE(Stored(BookKey, SettingFontAsciiBase).has_value());
    EXPECT_EQ(StoredDword(SettingLastPosition), 12u);
    EXPECT_EQ(Stored(BookKey, SettingSearchString)->bytes, (std::vector<BYTE>{0x30, 0x31, 0}));
    EXPECT_FALSE(Stored(BookKey, SettingLesson).has_value());
    EXPECT_EQ(StoredDword(SettingFlags), 0xD1140040u) << "written even when it is the default";
    auto bookmarks = Stored(BookKey, SettingBookmarks);
    ASSERT_TRUE(bookmarks.has_value());
    // Bookmarks are the exception along with the flags: an empty list is still written, as its
    // closing 0 alone, or removed bookmarks would come back at the next start.
    EXPECT_EQ(bookmarks->bytes, Words({0}));
}

// "Display" holds how the book is drawn; until it is first stored, the
// desktop's preference for dark colours decides Night. Only its known bits
// are taken; "Flags" is never read for it.
TEST_F(LoadSaveTest, DisplayIsItsOwnValueAndTheFirstStartFollowsTheDesktop) {
    struct Case {
        const char* label;
        int stored; // -1: missing
        DWORD scheme;
        DWORD display;
    };
    const Case cases[] = {
        {"first start, no preference", -1, SHCOLORSCHEME_NONE, 0},
        {"first start, dark desktop", -1, SHCOLORSCHEME_DARK, DisplayNight},
        {"first start, light desktop", -1, SHCOLORSCHEME_LIGHT, 0},
        {"stored day on a dark desktop", 0, SHCOLORSCHEME_DARK, 0},
        {"stored points hidden", 1, SHCOLORSCHEME_DARK, DisplayHidePoints},
        {"unknown bits left out", 0xFF, SHCOLORSCHEME_NONE, DisplayHidePoints | DisplayNight},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = folder_ + "/case" + std::to_string(++n) + ".reg";
        ASSERT_TRUE(platform::UseRegistryFile(file.c_str()));
        StoreDword(BookKey, SettingFlags, FlagReverse | DisplayHidePoints | DisplayNight);
        if (c.stored >= 0) {
            StoreDword(BookKey, SettingDisplay, static_cast<DWORD>(c.stored));
        }
        platform::SetColorScheme(c.scheme);
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        LoadSettings();
        EXPECT_EQ(appState.display, c.display);
        SaveSettingsAndQuit();
        QuitPosted();
        EXPECT_EQ(StoredDword(SettingDisplay), c.display) << "written at exit";
        EXPECT_EQ(StoredDword(SettingFlags), FlagReverse | DisplayHidePoints | DisplayNight);
        FreeBookmarks();
    }
    platform::SetColorScheme(SHCOLORSCHEME_NONE);
}

TEST_F(LoadSaveTest, SecondSaveOnlyPostsTheQuitMessage) {
    LoadSettings();
    appState.view = MakeView(5);
    appState.currentArticle = 2;
    AddBookmark();
    SaveSettingsAndQuit();
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(StoredDword(SettingLastPosition), 5u);

    // Values changed after the first save are not written by a second one,
    // and nothing is released twice.
    StoreDword(BookKey, SettingFlags, 7);
    // Memory now holds 9 and the registry 7, so a second save that wrote anything would show up as
    // 9. The article works the same way: 4 in memory against the 2 from the first save.
    appState.flags = 9;
    appState.currentArticle = 4;
    SaveSettingsAndQuit();
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(StoredDword(SettingFlags), 7u);
    EXPECT_EQ(StoredDword(SettingLesson), 2u);
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({2, 0}));
}

// A save while the open book's place is being switched (an end for want of
// memory then) writes the book key's own settings but leaves the place and
// the bookmarks as stored: appState's are then of neither book. Once the
// switch is over, the save writes the place again.
TEST_F(LoadSaveTest, ASaveWhileThePlaceChangesLeavesThePlaceAsStored) {
    for (bool during : {true, false}) {
        SCOPED_TRACE(during ? "during the switch" : "after it");
        StoreDword(BookKey, SettingLesson, 3);
        StoreDword(BookKey, SettingLastPosition, 12);
        Store(BookKey, SettingBookmarks, REG_BINARY, Words({3, 0}));
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        LoadSettings();
        BeginPlaceChange();
        appState.view = MakeView(5);
        appState.currentArticle = 1;
        FreeBookmarks();
        appState.flags = 9;
        if (!during) {
            EndPlaceChange();
        }
        SaveSettingsAndQuit();
        EXPECT_TRUE(QuitPosted());
        EXPECT_EQ(StoredDword(SettingFlags), 9u) << "the book key's settings are written";
        EXPECT_EQ(StoredDword(SettingLesson), during ? 3u : 1u);
        EXPECT_EQ(StoredDword(SettingLastPosition), during ? 12u : 5u);
        EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, during ? Words({3, 0}) : Words({0}));
    }
}

TEST_F(LoadSaveTest, NoMemoryDuringTheLoadKeepsTheStoredSettings) {
    // "Flags" as a string is the only value that needs a buffer.
    Store(BookKey, SettingFlags, REG_SZ, Bytes(u"192"));
    Store(BookKey, SettingBookmarks, REG_BINARY, Words({3, 1, 0}));
    StoreDword(BookKey, SettingLesson, 3);
    // The failure strikes while LoadSettings is reading, so the exhaustion hook runs
    // SaveSettingsAndQuit in the middle of the load.
    platform::FailAllocation(1, false);
    LoadSettings();
    platform::FailAllocation(0, false);

    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
    // This also removes the quit message, so the check after the later save can only be met by a
    // new one.
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(appState.flags, 0xD1140040u) << "the value that could not be read takes its default";
    EXPECT_EQ(appState.currentArticle, 3) << "later values are still read";
    // A save in the middle of the load would put defaults over the stored
    // values: nothing is written, and what was stored stays.
    EXPECT_EQ(StoredText(SettingFlags), u"192");
    // With no bookmarks in memory, a save that wrote would have replaced this list with a single
    // 0.
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({3, 1, 0}));
    EXPECT_EQ(appState.bookmarks, nullptr);

    // The window's destruction then only posts the quit message again.
    SaveSettingsAndQuit();
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(StoredText(SettingFlags), u"192");
}

TEST_F(LoadSaveTest, NoMemoryBeforeTheLoadEndsTheRunWithoutWriting) {
    // The shell options are read before the settings; a failure there ends
    // the run before anything was loaded.
    Store(MakerKey, SettingFullScreen, REG_SZ, Bytes(u"1"));
    Store(BookKey, SettingBookmarks, REG_BINARY, Words({2, 0}));
    StoreDword(BookKey, SettingFlags, 0x40);
    platform::FailAllocation(1, false);
    // This read happens outside LoadSettings, yet its failure goes through the same hook and uses
    // up the one save of the run.
    EXPECT_EQ(ReadSettingNumber(MakerKey, SettingFullScreen, 0), 0);
    platform::FailAllocation(0, false);
    EXPECT_EQ(ShownMessages().size(), 1u);
    EXPECT_TRUE(QuitPosted());

    LoadSettings();
    // The load still reads plain values after the run has ended, but it no longer allocates the
    // bookmark list.
    EXPECT_EQ(appState.flags, 0x40u);
    EXPECT_EQ(appState.bookmarks, nullptr) << "nothing left to be released later";
    SaveSettingsAndQuit();
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(StoredDword(SettingFlags), 0x40u);
    // The stored list is the telling check: the flags in memory equal the stored ones and would
    // look unchanged even after a write.
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({2, 0}));
}

} // namespace
} // namespace settings_test
