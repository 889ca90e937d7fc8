// The one place where the current article changes, and the reporting
// allocation with its message, save and quit.
#include <cstring>

#include "tests/settings/settings_fixture.h"

namespace settings_test {
namespace {

// The first test runs a table of changes through SetCurrentArticle, each row giving the stored
// article and row, the article asked for and the pair expected afterwards. The others make
// AllocOrQuit succeed or fail on demand and check what the user is told, what is saved and whether
// a quit is posted. Both parts work on the global appState, so it must be set up before each
// check. On failure the message comes first, then the exhaustion hook, and without a hook nothing
// is saved and no quit is posted.
struct ArticleCase {
    WORD current;
    WORD lastPosition;
    WORD n;
    WORD expectedCurrent;
    WORD expectedLastPosition;
};

// Asking for article 0 means the stored one, or article 1 if none is stored. The row survives only
// if the outcome is the article already stored: from 3 at row 40, asking for 0 or 3 keeps 40, and
// asking for 4 gives 0.
TEST(SetCurrentArticle, ChangesPositionOnlyWithTheArticle) {
    const ArticleCase cases[] = {
        {0, 0, 0, 1, 0},   // nothing stored: article 1 at row 0
        {0, 40, 0, 1, 0},  // a position without an article is dropped
        {3, 40, 0, 3, 40}, // stored article 3 keeps its row
        {3, 40, 3, 3, 40}, // same article: the row stays
        {3, 40, 4, 4, 0},  // another article starts at row 0
        {0, 40, 2, 2, 0},  {1, 7, 31767, 31767, 0},
    };
    for (const ArticleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.lastPosition << " <- " << c.n);
        appState = AppState{};
        appState.currentArticle = c.current;
        appState.lastPosition = c.lastPosition;
        SetCurrentArticle(c.n);
        EXPECT_EQ(appState.currentArticle, c.expectedCurrent);
        EXPECT_EQ(appState.lastPosition, c.expectedLastPosition);
    }
    // Leaves no article from the last case behind for later tests.
    appState = AppState{};
}

using AllocOrQuitTest = SettingsTest;

// At namespace scope so that the captureless lambdas below can write to it. It outlives a test,
// hence the clear before use.
std::vector<std::string> hookLog;

TEST_F(AllocOrQuitTest, WithoutAHookAFailureOnlyTellsTheUser) {
    SetExhaustionHook(nullptr);
    LoadSettings();
    platform::FailAllocation(1, false);
    EXPECT_EQ(AllocOrQuit(64), nullptr);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(Stored(BookKey, SettingFlags).has_value()) << "nothing saved";
}

TEST_F(AllocOrQuitTest, TheHookRunsOnceTheMessageIsDismissed) {
    hookLog.clear();
    platform::SetMessageBoxResponder([](HWND, LPCWSTR, LPCWSTR, UINT) {
        hookLog.push_back("message");
        return IDOK;
    });
    SetExhaustionHook([] { hookLog.push_back("hook"); });
    void* block = AllocOrQuit(8);
    EXPECT_NE(block, nullptr);
    // The caller owns the block and gives it back with LocalFree.
    LocalFree(block);
    EXPECT_TRUE(hookLog.empty()) << "a success calls nothing";
    platform::FailAllocation(1, false);
    EXPECT_EQ(AllocOrQuit(8), nullptr);
    // The order matters: the user dismisses the message before the hook gets to run.
    EXPECT_EQ(hookLog, (std::vector<std::string>{"message", "hook"}));
}

TEST_F(AllocOrQuitTest, GivesAWritableBlockWithoutAnyMessage) {
    LoadSettings();
    auto* block = static_cast<BYTE*>(AllocOrQuit(100));
    ASSERT_NE(block, nullptr);
    // Writes all 100 bytes, so the block must really be as large as was asked.
    std::memset(block, 0x5A, 100);
    LocalFree(block);
    EXPECT_TRUE(ShownMessages().empty());
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(Stored(BookKey, SettingFlags).has_value()) << "nothing saved";
}

TEST_F(AllocOrQuitTest, FailureTellsTheUserSavesOnceAndQuits) {
    LoadSettings();
    // Values that can be recognised in the store afterwards. The bookmark is added after the
    // article is set, and is saved as the words 2 and 0, for article 2 at row 0.
    appState.flags = 0x40;
    appState.currentArticle = 2;
    AddBookmark();

    platform::FailAllocation(1, false);
    EXPECT_EQ(AllocOrQuit(64), nullptr);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
    EXPECT_EQ(ShownMessages()[0].caption, u"Error");
    EXPECT_EQ(ShownMessages()[0].type, MB_ICONHAND | MB_OK | MB_TASKMODAL);
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(StoredDword(SettingFlags), 0x40u);
    EXPECT_EQ(StoredDword(SettingLesson), 2u);
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({2, 0}));
    EXPECT_EQ(appState.bookmarks, nullptr) << "released, and appState says so";

    // A second failure tells the user nothing more and saves nothing more:
    // the program is ending already.
    appState.flags = 0x80;
    platform::FailAllocation(1, false);
    EXPECT_EQ(AllocOrQuit(64), nullptr);
    EXPECT_EQ(ShownMessages().size(), 1u);
    // The flags were changed to 0x80 before the second failure, so finding 0x40 here proves that
    // no second save took place.
    EXPECT_EQ(StoredDword(SettingFlags), 0x40u);
}

} // namespace
} // namespace settings_test
