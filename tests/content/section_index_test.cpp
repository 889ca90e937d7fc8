// The section index: the shipped resource, the check that refuses broken
// entry lists, and the Bookmarks section built in front of it.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tests/content/index_entry.h"
#include "tests/content/message_log.h"
#include "text/text.h"
#include "tools/bookc/pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A plain-heap copy, as the loader hands lists out.
BYTE* HeapList(const Bytes& bytes) {
    // The block is exactly as long as the list, with no spare bytes after the end record. The
    // caller owns it and gives it back with HeapFree, or hands it on to a function that returns a
    // list in its place.
    auto* list = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size()));
    std::memcpy(list, bytes.data(), bytes.size());
    return list;
}

// The bytes of a checked list, its end record included.
Bytes Contents(const BYTE* list) {
    // EntryListLength leaves the end record out: for the shipped index it is 76 of 81 bytes. The
    // list must be well formed, since the walk has no other bound.
    return Bytes(list, list + EntryListLength(list) + EndRecordSize);
}

// The title's bytes without the closing zero, copied so that they outlive the list they came from.
Bytes Title(const BYTE* record) {
    return Bytes(record + EntryTitleOffset, record + EntryTitleOffset + EntryTitleLength(record));
}

// Each test's own resources live in a module of their own, so that the
// program's resources (the shipped index) stay as they are.
HMODULE TestModule(int n) {
    // The handle is only a made-up number to register and look up resources under; nothing here
    // reads memory through it.
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7700000 + n));
}

// Starts each test with a fresh appState on the program's own module, so LoadSectionIndex finds
// the shipped index until a test calls UseIndexResource or UseIndexBytes. Message boxes are
// recorded, not shown.
class SectionIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        appState.font.asciiBase = UnicodeAsciiBase;
        ShownMessages().clear();
        platform::SetMessageBoxResponder(RecordMessage);
        // Disarms any allocation failure still pending, so that a test counts its own allocations
        // from the first.
        platform::FailAllocation(0, false);
    }
    void TearDown() override {
        // Repeated here because a failed ASSERT leaves a test early, perhaps with a failure still
        // armed.
        platform::FailAllocation(0, false);
        platform::SetMessageBoxResponder(nullptr);
        // SetBookmarks allocates with LocalAlloc, hence LocalFree. In tests that set no bookmarks
        // the pointer is still null here.
        LocalFree(appState.bookmarks);
        appState.bookmarks = nullptr;
    }

    // The index resource of a module of this test: bytes packed into a
    // container, or the container bytes as given.
    void UseIndexResource(const Bytes& container) {
        // Counts up across all tests, so every call registers under a handle not used before and
        // no earlier table is replaced.
        static int modules = 0;
        // Resource tables and their data live as long as the program.
        static std::deque<Bytes> kept;
        // A deque leaves its existing elements in place when it grows at the end. The registered
        // pointers into items and kept would dangle after a reallocation if these were vectors of
        // items.
        static std::deque<platform::ResourceItem> items;
        kept.push_back(container);
        // Type 10 is the RCDATA the loader looks for. The index's content number 31767 plus the
        // base of 1000 gives resource 32767.
        items.push_back({10, static_cast<WORD>(IndexContentNumber + ContentResourceBase), 0,
                         kept.back().data(), static_cast<DWORD>(kept.back().size())});
        appState.instance = TestModule(++modules);
        platform::RegisterResources(appState.instance, &items.back(), 1);
    }
    void UseIndexBytes(const Bytes& decoded) {
        // Packs the bytes as the book does, under the labels 1 and 255 that the shipped index
        // container carries, so that the loader unpacks them and any refusal comes from the list
        // itself.
        UseIndexResource(
            BuildContainer(PackBytes(decoded.data(), decoded.size()), decoded.size(), 1, 255));
    }

    void SetBookmarks(const std::vector<WORD>& numbers) {
        LocalFree(appState.bookmarks);
        // One WORD more than there are numbers, for the closing 0: {3, 9} takes three. The count
        // leaves the 0 out, so an empty vector gives a non-null list with count 0.
        appState.bookmarks = static_cast<WORD*>(LocalAlloc(0, (numbers.size() + 1) * sizeof(WORD)));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            appState.bookmarks[i] = numbers[i];
        }
        appState.bookmarks[numbers.size()] = 0;
        appState.bookmarkCount = static_cast<WORD>(numbers.size());
    }
};

TEST_F(SectionIndexTest, TheShippedIndexListsTheFourArticlesByTheirTitles) {
    BYTE* index = LoadSectionIndex();
    ASSERT_NE(index, nullptr);
    // Four entries of 19 bytes: id 2, flags 1, level 1, title 14, closing zero 1.
    ASSERT_EQ(EntryListLength(index), 76u);
    const BYTE* record = index;
    for (WORD n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(EntryId(record), EntryArticle | n);
        EXPECT_EQ(record[EntryFlagsOffset], 0x81);
        EXPECT_EQ(record[EntryLevelOffset], 1);
        EXPECT_EQ(EntryTitleLength(record), 14u);
        // The table of contents names each article by its own title.
        BYTE* article = LoadArticle(n, nullptr);
        ASSERT_NE(article, nullptr);
        Heading title{};
        FindArticleHeadings(article, &title, nullptr);
        ASSERT_NE(title.text, nullptr);
        EXPECT_EQ(Title(record), Bytes(title.text, title.text + title.length));
        HeapFree(GetProcessHeap(), 0, article);
        record = NextEntry(record);
    }
    // After four steps the walk must stand on the end record.
    EXPECT_EQ(Bytes(record, record + EndRecordSize), Bytes(EndRecordSize, 0));
    HeapFree(GetProcessHeap(), 0, index);
}

TEST_F(SectionIndexTest, TheBookmarksWordIsFourCodesOfHebrew) {
    // The length leaves out the closing zero, and no zero byte may stand inside the word.
    ASSERT_EQ(std::strlen(reinterpret_cast<const char*>(BookmarksTitle)),
              std::size_t{BookmarksTitleLength});
    WCHAR* units = ConvertToDisplay(BookmarksTitle, nullptr, BookmarksTitleLength, nullptr,
                                    DisplayMode{UnicodeAsciiBase, false});
    ASSERT_NE(units, nullptr);
    // Stored in display order: final nun, mem, yod, samekh.
    EXPECT_EQ(std::u16string(units), u"\u05DF\u05DE\u05D9\u05E1");
    LocalFree(units);
}

TEST_F(SectionIndexTest, TheCheckRefusesListsThatRunPastTheirBuffer) {
    const Bytes good = List({Entry(0x4001, 0x81, 1, "ab"), Entry(0x8002, 0xC1, 1, "c")});
    struct Case {
        const char* what;
        Bytes bytes;
        DWORD length; // of bytes, unless 0
        bool accepted;
    };
    Bytes noZero = {0x01, 0x40, 0x81, 0x01, 'a', 'b'};
    Bytes noEnd = Entry(0x4001, 0x81, 1, "ab");
    // 7 bytes of entry and 2 of end record. One more zero, the flags byte, is enough for
    // acceptance: the check does not ask for the full 5 bytes.
    Bytes endCut = noEnd;
    endCut.insert(endCut.end(), {0, 0}); // the end record's flags byte is missing
    Bytes endFlagsOnly = endCut;
    endFlagsOnly.push_back(0);
    Bytes shortHeader = {0x01, 0x40, 0x81, 0x01};
    // All zeros, so an end record stands right at the start and only the length can decide between
    // the last two cases.
    Bytes big(EntryListLimit, 0);
    const Case cases[] = {
        {"a whole list", good, 0, true},
        {"the end record alone", Bytes(EndRecordSize, 0), 0, true},
        {"a list cut in its last title", good, static_cast<DWORD>(good.size() - 8), false},
        {"a title without its zero byte", noZero, 0, false},
        {"no end record", noEnd, 0, false},
        {"an end record without its flags byte", endCut, 0, false},
        {"an end record up to its flags byte", endFlagsOnly, 0, true},
        {"a header without a title", shortHeader, 0, false},
        {"an empty buffer", Bytes{}, 0, false},
        {"65,536 bytes", big, 0, false},
        {"65,535 bytes", big, EntryListLimit - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A length of 0 stands for the whole buffer; for the empty buffer that is again 0.
        const DWORD length = c.length ? c.length : static_cast<DWORD>(c.bytes.size());
        EXPECT_EQ(CheckEntryList(c.bytes.data(), length), c.accepted);
    }
    EXPECT_FALSE(CheckEntryList(nullptr, 10));
}

TEST_F(SectionIndexTest, ABrokenIndexResourceIsRefusedWhole) {
    Bytes cut = List({Entry(0x4001, 0x81, 1, "ab")});
    // The full list has 7 + 5 = 12 bytes; 9 are left, with only the id of the end record.
    cut.resize(cut.size() - 3); // the end record's flags byte is gone
    UseIndexBytes(cut);
    EXPECT_EQ(LoadSectionIndex(), nullptr);

    UseIndexBytes({0x01, 0x40, 0x81, 0x01, 'a', 'b', 'c'}); // no zero byte at all
    EXPECT_EQ(LoadSectionIndex(), nullptr);

    UseIndexResource({0x00, 0x01}); // not a container
    EXPECT_EQ(LoadSectionIndex(), nullptr);

    appState.instance = TestModule(999); // no index resource
    EXPECT_EQ(LoadSectionIndex(), nullptr);

    // A whole list through the same path loads, which shows that the refusals above came from the
    // content and not from the setup.
    const Bytes good = List({Entry(0x4001, 0x81, 1, "ab")});
    UseIndexBytes(good);
    BYTE* index = LoadSectionIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(Contents(index), good);
    HeapFree(GetProcessHeap(), 0, index);
}

TEST_F(SectionIndexTest, BookmarksHeadTheIndexInTheirOwnOrder) {
    BYTE* index = LoadSectionIndex();
    ASSERT_NE(index, nullptr);
    // Copied before the call, because afterwards the test neither reads nor frees index and works
    // only with the list it gets back.
    const Bytes indexRecords(index, index + EntryListLength(index));
    const BYTE* third = NextEntry(NextEntry(index));
    const Bytes thirdTitle = Title(third);

    // Article 9 is not in the index, so only 3 gets a child.
    SetBookmarks({3, 9});
    BYTE* shown = PrependBookmarksSection(index);
    ASSERT_NE(shown, nullptr);
    const Bytes all = Contents(shown);
    // Section header 9, one child 19, index entries 76, end record 5.
    ASSERT_EQ(all.size(), 109u);
    // The section's id 0x8877, low byte first, then flags and level; the title and its zero
    // follow.
    Bytes header = {0x77, 0x88, 0xC1, 0x01};
    header.insert(header.end(), BookmarksTitle, BookmarksTitle + BookmarksTitleLength + 1);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 9), header);
    const BYTE* child = shown + 9;
    EXPECT_EQ(EntryId(child), 0x4003);
    EXPECT_EQ(child[EntryFlagsOffset], 0x81);
    // One level below the section header, though the same article stands at level 1 in the index.
    EXPECT_EQ(child[EntryLevelOffset], 2);
    EXPECT_EQ(Title(child), thirdTitle);
    // The child ends at 9 + 19 = 28 and the index entries at 28 + 76 = 104, unchanged.
    EXPECT_EQ(Bytes(all.begin() + 28, all.begin() + 104), indexRecords);
    HeapFree(GetProcessHeap(), 0, shown);
}

TEST_F(SectionIndexTest, WhatTheBookmarkListMakesOfTheSection) {
    // 0xC004 shares its low bits with article 4 and comes before 0x4004, so bookmark 4 finds the
    // right title "d" only if the whole id is compared.
    const Bytes index = List({Entry(0x4001, 0x81, 1, "a"), Entry(0x8002, 0xC1, 1, "sec"),
                              Entry(0x4002, 0x81, 2, "bb"), Entry(0xC004, 0x81, 2, "dd"),
                              Entry(0x4004, 0x81, 2, "d")});
    struct Case {
        const char* what;
        std::vector<WORD> bookmarks;
        std::vector<std::pair<WORD, std::string>> children;
    };
    const Case cases[] = {
        {"bookmark order, not index order", {4, 2}, {{0x4004, "d"}, {0x4002, "bb"}}},
        {"none of them in the index", {7, 3}, {}},
        {"a section's number is not an article", {0x8002}, {}},
        {"a repeated number repeats its child", {1, 1}, {{0x4001, "a"}, {0x4001, "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBookmarks(c.bookmarks);
        // A fresh copy for each case, since the call takes the list over and the test frees only
        // the result.
        BYTE* shown = PrependBookmarksSection(HeapList(index));
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(EntryId(shown), BookmarksSectionId);
        const BYTE* record = NextEntry(shown);
        for (const auto& [id, title] : c.children) {
            EXPECT_EQ(EntryId(record), id);
            EXPECT_EQ(record[EntryLevelOffset], BookmarkEntryLevel);
            EXPECT_EQ(Title(record), Bytes(title.begin(), title.end()));
            record = NextEntry(record);
        }
        // With no child found, the section header still stands, directly before the index.
        EXPECT_EQ(Contents(record), index) << "the index follows the section";
        HeapFree(GetProcessHeap(), 0, shown);
    }
}

TEST_F(SectionIndexTest, WithoutBookmarksOrWithoutIndex) {
    const Bytes index = List({Entry(0x4001, 0x81, 1, "a")});
    BYTE* loaded = HeapList(index);
    // The same pointer comes back, so the list is still the caller's and can be used again below.
    EXPECT_EQ(PrependBookmarksSection(loaded), loaded) << "no list at all";

    SetBookmarks({});
    EXPECT_EQ(PrependBookmarksSection(loaded), loaded) << "a list whose count is 0";
    HeapFree(GetProcessHeap(), 0, loaded);

    SetBookmarks({1});
    BYTE* alone = PrependBookmarksSection(nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(EntryId(alone), BookmarksSectionId);
    EXPECT_TRUE(IsEndRecord(NextEntry(alone))) << "the header alone";
    EXPECT_EQ(Contents(alone).size(), 9u + EndRecordSize);
    HeapFree(GetProcessHeap(), 0, alone);
}

TEST_F(SectionIndexTest, NoMemoryOrNoRoomLeavesTheIndexAsItWas) {
    const Bytes index = List({Entry(0x4001, 0x81, 1, "title")});
    SetBookmarks({1});
    for (unsigned nth : {1u, 2u}) { // the section, then the joined list
        SCOPED_TRACE(nth);
        BYTE* loaded = HeapList(index);
        // Armed after HeapList, whose own allocation would otherwise be counted as the first.
        platform::FailAllocation(nth, false);
        EXPECT_EQ(PrependBookmarksSection(loaded), loaded);
        platform::FailAllocation(0, false);
        EXPECT_EQ(Contents(loaded), index);
        HeapFree(GetProcessHeap(), 0, loaded);
    }
    EXPECT_TRUE(ShownMessages().empty()) << "the plain heap tells nobody";

    // 7,000 bookmarks of one article (a stored value may repeat numbers):
    // the section would pass 65,535 bytes, so it is not built.
    SetBookmarks(std::vector<WORD>(7000, 1));
    BYTE* loaded = HeapList(index);
    // Each child takes 4 + 5 + 1 = 10 bytes, so 7,000 of them need 70,000 besides the header.
    EXPECT_EQ(BuildBookmarksSection(loaded), nullptr);
    EXPECT_EQ(PrependBookmarksSection(loaded), loaded);
    HeapFree(GetProcessHeap(), 0, loaded);

    // A section that fits, joined with an index too long for one list.
    Bytes longTitle(60000, 'a');
    const Bytes longIndex =
        List({Entry(0x4001, 0x81, 1, std::string(longTitle.begin(), longTitle.end()))});
    SetBookmarks({1});
    // The section takes 9 + 60,005 bytes and its end record 5, which fits; with the 60,010 bytes
    // of the index it would come to 120,024.
    loaded = HeapList(longIndex);
    BYTE* shown = PrependBookmarksSection(loaded);
    EXPECT_EQ(shown, loaded) << "the section and the index would pass 65,535 bytes";
    HeapFree(GetProcessHeap(), 0, shown);
}

TEST_F(SectionIndexTest, JoiningLists) {
    const Bytes a = List({Entry(0x4001, 0x81, 1, "a")});
    const Bytes b = List({Entry(0x4002, 0x81, 1, "bb"), Entry(0x4003, 0x81, 1, "c")});
    BYTE* first = HeapList(a);
    EXPECT_EQ(JoinEntryLists(first, nullptr), first);
    EXPECT_EQ(JoinEntryLists(nullptr, first), first);
    // Both lists are given up to the call: the second is never named here, and only joined is
    // freed.
    BYTE* joined = JoinEntryLists(first, HeapList(b));
    // The first list loses its end record, which would otherwise end the walk before the second: 6
    // + 18 = 24 bytes.
    Bytes expected(a.begin(), a.end() - EndRecordSize);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(Contents(joined), expected);
    EXPECT_TRUE(CheckEntryList(joined, static_cast<DWORD>(expected.size())));
    HeapFree(GetProcessHeap(), 0, joined);
}

} // namespace
