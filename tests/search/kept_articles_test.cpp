// The articles the search keeps between searches: Search Again after a miss
// decodes nothing, a hit in a kept article is shown from a copy, the kept
// texts stay within their budget, and forgetting them makes the search
// decode again. The ring is four small articles of a module of the test's
// own; the view draws in the built-in test face.
#include "content/content.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "search/internal.h"
#include "search/search.h"
#include "state/state.h"
#include "tools/bookc/pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
constexpr BYTE Rtl = 0x30;

// An article of right-to-left paragraphs (stored order), and its 0.
Bytes Article(const std::vector<std::string>& paragraphs) {
    Bytes bytes;
    for (const std::string& p : paragraphs) {
        bytes.push_back(Rtl);
        bytes.push_back(0);
        bytes.insert(bytes.end(), p.begin(), p.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

// A module holding the four articles of the ring as RCDATA 1001 to 1004.
HMODULE RingModule(const std::vector<Bytes>& articles) {
    static std::deque<Bytes> containers;
    static std::deque<platform::ResourceItem> items;
    static int modules = 0;
    const auto module =
        reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x6600000 + ++modules));
    const std::size_t first = items.size();
    for (std::size_t i = 0; i < articles.size(); ++i) {
        const Bytes& a = articles[i];
        containers.push_back(BuildContainer(PackBytes(a.data(), a.size()), a.size(), 1, 255));
        items.push_back({10, static_cast<WORD>(ContentResourceBase + 1 + i), 0,
                         containers.back().data(), static_cast<DWORD>(containers.back().size())});
    }
    platform::RegisterResources(module, &items[first], items.size() - first);
    return module;
}

int notFound = 0;

int CountNotFound(HWND, LPCWSTR text, LPCWSTR, UINT) {
    notFound += std::u16string(text) == u"Not Found!" ? 1 : 0;
    return IDOK;
}

void SetPattern(const std::string& codes) {
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    std::memcpy(appState.searchString, codes.data(), codes.size());
}

class KeptArticlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        appState = AppState{};
        appState.instance = RingModule({Article({"abc", "cd"}), Article({"ef gh"}),
                                        Article({"ij", "kl mn"}), Article({"op"})});
        appState.font.asciiBase = UnicodeAsciiBase;
        platform::UseTestFaceByDefault(true);
        platform::SetMessageBoxResponder(CountNotFound);
        notFound = 0;
        surface = platform::CreateSurface(240, 320);
        RECT area = {0, 0, 240, 320};
        dc = platform::CreateSurfaceDC(surface, 0, 0, &area);
        appState.view = CreateTextView(dc, &area, &appState.font, 100);
        appState.currentArticle = 1;
        ASSERT_EQ(LayoutArticle(appState.view, LoadArticle(1, nullptr), ReplaceText), LayoutDone);
    }
    void TearDown() override {
        ForgetSearchedArticles();
        DestroyTextView(appState.view, FreeViewRecord);
        appState.view = nullptr;
        DeleteDC(dc);
        platform::DestroySurface(surface);
        platform::SetMessageBoxResponder(nullptr);
        LocalFree(appState.conversion.units);
        appState.conversion = {};
    }
    // The allocations of one search step.
    unsigned long AllocationsOfASearch(bool* found) {
        platform::FailAllocation(0, false);
        *found = RunSearch(nullptr);
        return platform::AllocationCount();
    }

    platform::Surface* surface = nullptr;
    HDC dc = nullptr;
};

TEST_F(KeptArticlesTest, SearchAgainAfterAMissDecodesNothing) {
    SetPattern("zz"); // in no article
    bool found = true;
    EXPECT_GE(AllocationsOfASearch(&found), 3u) << "articles 2 to 4 decoded";
    EXPECT_FALSE(found);
    EXPECT_EQ(notFound, 1);
    for (WORD n = 2; n <= 4; ++n) {
        EXPECT_NE(KeptArticle(n), nullptr) << n;
    }
    EXPECT_EQ(KeptArticle(1), nullptr) << "the view holds the current article";

    EXPECT_EQ(AllocationsOfASearch(&found), 0u) << "Search Again decodes nothing";
    EXPECT_FALSE(found);
    EXPECT_EQ(notFound, 2);

    ForgetSearchedArticles();
    EXPECT_EQ(KeptArticle(2), nullptr);
    EXPECT_GE(AllocationsOfASearch(&found), 3u) << "forgotten: decoded again";
    EXPECT_EQ(notFound, 3);
}

// After a miss keeps the ring, a word of article 3 is shown from a copy of
// the kept text: the view's text is its own, the kept one stays.
TEST_F(KeptArticlesTest, AHitInAKeptArticleIsShownFromACopy) {
    SetPattern("zz");
    RunSearch(nullptr);
    const BYTE* kept = KeptArticle(3);
    ASSERT_NE(kept, nullptr);
    SetPattern("kl"); // in stored order, as the text
    ASSERT_TRUE(RunSearch(nullptr));
    EXPECT_EQ(appState.currentArticle, 3);
    ASSERT_NE(appState.view->text, nullptr);
    EXPECT_NE(appState.view->text, kept);
    EXPECT_EQ(KeptArticle(3), kept);
    const Bytes expected = Article({"ij", "kl mn"});
    EXPECT_EQ(Bytes(appState.view->text, appState.view->text + expected.size()), expected);
    EXPECT_EQ(std::memcmp(kept, expected.data(), expected.size()), 0);
    EXPECT_EQ(appState.view->highlightEnd - appState.view->highlightStart, 2);
}

// Texts are kept up to KeptArticleBytes in all; one that would pass it
// stays its caller's.
TEST(KeepArticle, KeepsTextsWithinTheBudget) {
    constexpr DWORD Size = 65535;
    std::vector<BYTE*> texts;
    DWORD keptBytes = 0;
    int kept = 0;
    for (WORD n = 1; n <= 20; ++n) {
        auto* text = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, Size + TextEndPadding));
        std::memset(text, 'a', Size);
        text[0] = Rtl;
        text[Size - 2] = 0; // the text's 0
        text[Size - 1] = 0; // the article's
        std::memset(text + Size, 0, TextEndPadding);
        if (KeepArticle(n, text)) {
            ++kept;
            keptBytes += Size;
            EXPECT_EQ(KeptArticle(n), text);
        } else {
            EXPECT_GT(keptBytes + Size, KeptArticleBytes) << n;
            EXPECT_EQ(KeptArticle(n), nullptr);
            texts.push_back(text);
        }
    }
    EXPECT_EQ(kept, static_cast<int>(KeptArticleBytes / Size));
    BYTE* copy = CopyKeptArticle(KeptArticle(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, KeptArticle(1), Size), 0);
    for (DWORD i = 0; i < TextEndPadding; ++i) {
        EXPECT_EQ(copy[Size + i], 0);
    }
    HeapFree(GetProcessHeap(), 0, copy);
    ForgetSearchedArticles();
    EXPECT_EQ(KeptArticle(1), nullptr);
    for (BYTE* text : texts) {
        HeapFree(GetProcessHeap(), 0, text);
    }
}

} // namespace
