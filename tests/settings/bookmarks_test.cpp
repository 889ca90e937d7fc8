// The bookmark list: loading stored layouts (malformed ones included),
// saving, and adding and removing the current article.
#include "tests/settings/settings_fixture.h"

namespace settings_test {
namespace {

using BookmarksTest = SettingsTest;

// Copies the list by its count, not by its closing zero. With a count of 0 the pointer is not
// touched, so this also works when there is no list.
std::vector<WORD> List() {
    std::vector<WORD> list;
    for (WORD i = 0; i < appState.bookmarkCount; ++i) {
        list.push_back(appState.bookmarks[i]);
    }
    return list;
}

// The stored value is given as raw bytes, so a case can have a size that is not a whole number of
// elements.
struct LoadCase {
    const char* what;
    std::vector<BYTE> stored;
    std::vector<WORD> expected;
};

TEST_F(BookmarksTest, LoadTakesTheElementsBeforeTheFirstZero) {
    std::vector<BYTE> odd = Words({4, 2});
    // Five bytes: the elements 4 and 2, then half an element that loading must drop.
    odd.push_back(9);
    const LoadCase cases[] = {
        {"as saved", Words({3, 1, 0}), {3, 1}},
        {"a single 0 element is an empty list", Words({0}), {}},
        {"stops at the first 0", Words({4, 0, 2, 0}), {4}},
        {"no 0 element", Words({4, 2}), {4, 2}},
        {"odd size: last whole element", odd, {4, 2}},
        {"one byte", {7}, {}},
        {"no bytes", {}, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(BookKey, SettingBookmarks, REG_BINARY, c.stored);
        LoadBookmarks();
        // Fatal, because the terminator check below reads through the pointer.
        ASSERT_NE(appState.bookmarks, nullptr) << "a stored value gives a list";
        EXPECT_EQ(List(), c.expected);
        EXPECT_EQ(appState.bookmarks[appState.bookmarkCount], 0) << "the list ends with 0";
        // Frees the list before the next case loads its own, and must reset both the pointer and
        // the count.
        FreeBookmarks();
        EXPECT_EQ(appState.bookmarks, nullptr);
        EXPECT_EQ(appState.bookmarkCount, 0);
    }
}

// No value at all leaves a null pointer, unlike a stored empty list, which gives a block holding
// just the zero. IsBookmarked must cope with the null pointer.
TEST_F(BookmarksTest, MissingValueGivesNoList) {
    LoadBookmarks();
    EXPECT_EQ(appState.bookmarks, nullptr);
    EXPECT_EQ(appState.bookmarkCount, 0);
    EXPECT_EQ(IsBookmarked(), 0);
}

TEST_F(BookmarksTest, SaveWritesTheListAndItsZeroElement) {
    // Even without a list a value is written, holding the zero element alone.
    SaveBookmarks();
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({0})) << "no list";

    appState.currentArticle = 4;
    AddBookmark();
    appState.currentArticle = 2;
    AddBookmark();
    SaveBookmarks();
    auto stored = Stored(BookKey, SettingBookmarks);
    EXPECT_EQ(stored->type, REG_BINARY);
    EXPECT_EQ(stored->bytes, Words({4, 2, 0})) << "in the order added";

    // The current article is still 2, so this removes the second element and leaves 4 for the next
    // removal.
    RemoveBookmark();
    appState.currentArticle = 4;
    RemoveBookmark();
    ASSERT_NE(appState.bookmarks, nullptr) << "an emptied list stays";
    SaveBookmarks();
    EXPECT_EQ(Stored(BookKey, SettingBookmarks)->bytes, Words({0}));
    FreeBookmarks();
    LoadBookmarks();
    EXPECT_NE(appState.bookmarks, nullptr);
    EXPECT_EQ(appState.bookmarkCount, 0);
}

TEST_F(BookmarksTest, AddRemoveAndIsBookmarked) {
    appState.currentArticle = 1;
    EXPECT_EQ(IsBookmarked(), 0);
    AddBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{1}));
    EXPECT_EQ(IsBookmarked(), 1);
    // Adding is not a toggle: a second call for the same article leaves one copy.
    AddBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{1})) << "already bookmarked: nothing changes";
    appState.currentArticle = 3;
    EXPECT_EQ(IsBookmarked(), 0);
    AddBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{1, 3}));
    appState.currentArticle = 1;
    RemoveBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{3}));
    // The closing zero moves down with the list, from index 2 to index 1.
    EXPECT_EQ(appState.bookmarks[1], 0);
    EXPECT_EQ(IsBookmarked(), 0);
    RemoveBookmark(); // not in the list
    EXPECT_EQ(List(), (std::vector<WORD>{3}));
}

TEST_F(BookmarksTest, RemoveTakesOutEveryCopyOfAStoredList) {
    // AddBookmark refuses duplicates, so a list with three copies of 3 has to come from storage.
    // Removal drops all three, keeps 1 and 2 in order and closes the list at index 2.
    Store(BookKey, SettingBookmarks, REG_BINARY, Words({3, 1, 3, 2, 3, 0}));
    LoadBookmarks();
    appState.currentArticle = 3;
    EXPECT_EQ(IsBookmarked(), 1);
    RemoveBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{1, 2}));
    EXPECT_EQ(appState.bookmarks[2], 0);
}

TEST_F(BookmarksTest, AddWithoutMemoryChangesNothingAndShowsNothing) {
    appState.currentArticle = 2;
    AddBookmark();
    appState.currentArticle = 4;
    // Set after the first add has succeeded, so that the failure hits the second one; the existing
    // list must survive it.
    platform::FailAllocation(1, false);
    AddBookmark();
    EXPECT_EQ(List(), (std::vector<WORD>{2}));
    EXPECT_TRUE(ShownMessages().empty());
    EXPECT_FALSE(QuitPosted());
}

TEST_F(BookmarksTest, NoMemoryForTheStoredValueGivesNoList) {
    Store(BookKey, SettingBookmarks, REG_BINARY, Words({3, 0}));
    platform::FailAllocation(1, false);
    LoadBookmarks();
    EXPECT_EQ(appState.bookmarks, nullptr);
    EXPECT_EQ(ShownMessages().size(), 1u) << "the reporting allocation tells the user";
    // A value without a 0 element needs a second block; its failure too.
    Store(BookKey, SettingBookmarks, REG_BINARY, Words({3, 4}));
    // Returns to a state without a list before the second scenario, so that the null pointer
    // checked below comes from this load.
    appState = AppState{};
    // The first block succeeds and the second, needed to append the missing zero, fails. The first
    // must not be left behind as a list without an end.
    platform::FailAllocation(2, false);
    LoadBookmarks();
    EXPECT_EQ(appState.bookmarks, nullptr);
    // Messages add up over the test: one from each failed load.
    EXPECT_EQ(ShownMessages().size(), 2u);
}

// Zero ends the list, so as an element it would hide whatever follows it. The add is refused
// before any list is created.
TEST_F(BookmarksTest, ArticleZeroIsNeverAdded) {
    AddBookmark(); // no current article yet
    EXPECT_EQ(appState.bookmarks, nullptr);
    EXPECT_EQ(appState.bookmarkCount, 0);
}

} // namespace
} // namespace settings_test
