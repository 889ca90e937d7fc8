// The "&Bookmark" command: adding without a question, and the question
// before a removal with its three answers.
#include "nav/nav.h"
#include "tests/settings/settings_fixture.h"

namespace settings_test {
namespace {

// Answer is installed as a plain function with no context argument, so the chosen answer and the
// count travel through these two variables. SetUp clears only asked; a test that expects the
// question sets answer itself.
int answer = IDYES;
int asked = 0;

int Answer(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++asked;
    EXPECT_EQ(std::u16string(text), u"Remove Bookmark?\n\nCancel - Don't ask again");
    EXPECT_EQ(std::u16string(caption), u"Bookmark");
    EXPECT_EQ(type, UINT{MB_YESNOCANCEL});
    return answer;
}

class ToggleBookmarkTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        platform::SetMessageBoxResponder(Answer);
        asked = 0;
        appState.currentArticle = 2;
    }
};

TEST_F(ToggleBookmarkTest, AddsWithoutAsking) {
    ToggleBookmark(IsBookmarked());
    EXPECT_EQ(IsBookmarked(), 1);
    EXPECT_EQ(asked, 0);
}

TEST_F(ToggleBookmarkTest, TheAnswerDecidesTheRemoval) {
    struct Case {
        int answer;
        int bookmarkedAfter;
    };
    const Case cases[] = {{IDYES, 0}, {IDNO, 1}, {IDCANCEL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // IDCANCEL switches the question off for later removals, so the flags are cleared each
        // round to let every case be asked.
        appState.bookmarkPromptFlags = 0;
        AddBookmark();
        asked = 0;
        answer = c.answer;
        ToggleBookmark(IsBookmarked());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(IsBookmarked(), c.bookmarkedAfter);
        // After IDNO the bookmark is still there; removing it lets the next round start without
        // one.
        RemoveBookmark();
    }
}

TEST_F(ToggleBookmarkTest, CancelMeansDoNotAskAgainInThisRun) {
    AddBookmark();
    answer = IDCANCEL;
    ToggleBookmark(IsBookmarked());
    AddBookmark();
    // The first removal asked its question; the count restarts so that it covers the second
    // removal alone.
    asked = 0;
    ToggleBookmark(IsBookmarked());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(IsBookmarked(), 0);
}

} // namespace
} // namespace settings_test
