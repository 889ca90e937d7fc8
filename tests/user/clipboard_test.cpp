// The clipboard: formats, the open/empty/set/get/close rules, the trace of
// every change and the bridge to a desktop's clipboard.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The size is in bytes and has to cover the terminator: u"one" is four units, so 8. Once
// SetClipboardData accepts the block the clipboard owns it; if it refuses, the caller must free it
// with LocalFree.
HANDLE Block(const void* data, std::size_t size) {
    void* block = LocalAlloc(LMEM_FIXED, size);
    std::memcpy(block, data, size);
    return block;
}

// A desktop clipboard of the test's own: what was published, and what
// another program holds.
struct FakeDesktop {
    int published = 0;
    // The two flags keep "no such text offered" (a null pointer) apart from an empty text, which
    // the strings alone could not show.
    bool richText = false;
    bool text = false;
    std::string publishedRichText;
    std::string publishedText;
    bool elsewhere = false;
    std::string otherRichText;
    std::string otherText;
    bool otherHasRichText = false;
    bool otherHasText = false;
    // Counts each call of Fetch, including those that find nothing.
    int fetches = 0;
};
// Global because the hooks are plain functions with no context argument; SetUp clears it so that
// counts do not carry over between tests.
FakeDesktop desktop;

// Copies the texts instead of keeping the pointers, so the tests can look at them after
// CloseClipboard has returned.
void Publish(const std::string* richText, const std::string* text) {
    ++desktop.published;
    desktop.richText = richText != nullptr;
    desktop.text = text != nullptr;
    desktop.publishedRichText = richText ? *richText : "";
    desktop.publishedText = text ? *text : "";
}
bool HeldElsewhere() {
    return desktop.elsewhere;
}
// Succeeds only for a format the other program is said to hold; otherwise it returns false and
// leaves the output as it was.
bool Fetch(platform::DesktopFormat format, std::string* bytes) {
    ++desktop.fetches;
    if (format == platform::DesktopFormat::RichText && desktop.otherHasRichText) {
        *bytes = desktop.otherRichText;
        return true;
    }
    if (format == platform::DesktopFormat::UnicodeText && desktop.otherHasText) {
        *bytes = desktop.otherText;
        return true;
    }
    return false;
}
const platform::DesktopClipboard FakeHooks = {Publish, HeldElsewhere, Fetch};

class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ResetClipboard();
        desktop = {};
    }
    // Runs after a failed ASSERT too, so a clipboard left open, the hooks or an open trace do not
    // reach the next test.
    void TearDown() override {
        platform::SetDesktopClipboard(nullptr);
        platform::ResetClipboard();
        platform::CloseTrace();
    }
    // Registering the same name again gives the same number, so the tests can call this wherever
    // they need the format.
    UINT RichText() { return RegisterClipboardFormatW(u"Rich Text Format"); }
};

TEST_F(ClipboardTest, FormatNamesCompareWithoutCase) {
    const UINT rich = RegisterClipboardFormatW(u"Rich Text Format");
    // Registered formats start at 0xC000, clear of the predefined ones such as CF_UNICODETEXT.
    EXPECT_GE(rich, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"RICH text FORMAT"), rich);
    const UINT other = RegisterClipboardFormatW(u"Other");
    EXPECT_NE(other, rich);
    EXPECT_GE(other, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
}

TEST_F(ClipboardTest, CallsNeedTheClipboardOpenAndOneOpenerAtATime) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    HANDLE block = Block(u"x", 4);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    LocalFree(block); // refused: still the caller's
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Even the same null window cannot open it twice; closing it once is enough for the next open
    // to succeed.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, DataBelongsToTheClipboardUntilItIsEmptied) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HANDLE first = Block(u"one", 8);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
    HANDLE second = Block(u"two", 8); // replaces (and releases) the first
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, second), second);
    HANDLE rich = Block("{\\rtf1}", 8);
    EXPECT_EQ(SetClipboardData(RichText(), rich), rich);
    // The null handle does not displace the block set before it: the read after reopening still
    // finds rich.
    EXPECT_EQ(SetClipboardData(RichText(), nullptr), nullptr);
    HANDLE spare = Block(u"x", 4);
    // 0 is not a valid format, and RegisterClipboardFormatW returns it on failure.
    EXPECT_EQ(SetClipboardData(0, spare), nullptr);
    LocalFree(spare); // refused: still the caller's
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The very handle that was set comes back, not a copy. The first block must not be touched any
    // more, as the second has replaced it.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), second);
    EXPECT_EQ(GetClipboardData(RichText()), rich);
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormatW(u"Other")), nullptr);
    EmptyClipboard();
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ClipboardTest, EveryChangeGoesIntoTheTrace) {
    char path[] = "/tmp/lumavel-clipboard-trace-XXXXXX";
    // mkstemp creates the file and returns it open; the descriptor is closed at once because
    // OpenTrace takes the path.
    close(mkstemp(path));
    ASSERT_TRUE(platform::OpenTrace(path));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Unicode text up to its zero unit, as UTF-16LE: "ab" is 61 00 62 00.
    SetClipboardData(CF_UNICODETEXT, Block(u"ab\0zz", 12));
    // A registered format up to its zero byte: "M" "an" ... "Man" is TWFu.
    SetClipboardData(RichText(), Block("Man\0garbage", 12));
    // Two bytes are one short of a base64 group, so "Ma" ends in a padding sign: TWE=.
    SetClipboardData(RegisterClipboardFormatW(u"Other"), Block("Ma", 3));
    CloseClipboard();
    // Closed before the file is read, so that all the lines have been written out.
    platform::CloseTrace();
    // Emptying is a line of its own with a null format, and the rest follow in the order of the
    // calls. Neither "zz" nor "garbage" shows up, as both lie past the terminator.
    EXPECT_EQ(ReadWhole(path),
              "{\"ev\":\"clipboard\",\"format\":null,\"data\":\"\"}\n"
              "{\"ev\":\"clipboard\",\"format\":\"CF_UNICODETEXT\",\"data\":\"YQBiAA==\"}\n"
              "{\"ev\":\"clipboard\",\"format\":\"Rich Text Format\",\"data\":\"TWFu\"}\n"
              "{\"ev\":\"clipboard\",\"format\":\"Other\",\"data\":\"TWE=\"}\n");
    unlink(path);
}

TEST_F(ClipboardTest, ClosingOffersTheProgramsTextsToTheDesktop) {
    platform::SetDesktopClipboard(&FakeHooks);
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    EXPECT_EQ(desktop.published, 0) << "nothing changed";

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // 15 bytes take in "tail" behind the zero byte; what is published must stop at that zero.
    SetClipboardData(RichText(), Block("{\\rtf1 x}\0tail", 15));
    // Goes in as UTF-16 and is offered as UTF-8, where U+05D0 takes the two bytes D7 90.
    SetClipboardData(CF_UNICODETEXT, Block(u"\u05D0b\0c", 10));
    EXPECT_EQ(desktop.published, 0) << "offered once the clipboard is closed";
    CloseClipboard();
    EXPECT_EQ(desktop.published, 1);
    EXPECT_TRUE(desktop.richText);
    EXPECT_EQ(desktop.publishedRichText, "{\\rtf1 x}");
    EXPECT_TRUE(desktop.text);
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    EXPECT_EQ(desktop.publishedText, "\xD7\x90"
                                     "b");

    // Emptied and left empty: the desktop's clipboard is emptied too.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(desktop.published, 2);
    EXPECT_FALSE(desktop.richText || desktop.text);
}

TEST_F(ClipboardTest, AnotherProgramsDataIsReadFromTheDesktop) {
    platform::SetDesktopClipboard(&FakeHooks);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Block(u"ours", 10));
    CloseClipboard();

    // From here the hooks report that another program has taken the clipboard over since ours was
    // closed.
    desktop.elsewhere = true;
    desktop.otherHasRichText = true;
    desktop.otherRichText = "{\\rtf1 theirs}";
    desktop.otherHasText = true;
    // FF never occurs in UTF-8, so it must turn into U+FFFD while the "b" after it survives.
    desktop.otherText = "a\xD7\x90\xFF"
                        "b"; // an ill-formed byte among them
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* rich = static_cast<const char*>(GetClipboardData(RichText()));
    ASSERT_NE(rich, nullptr);
    EXPECT_STREQ(rich, "{\\rtf1 theirs}");
    // A second zero byte follows the string's own.
    EXPECT_EQ(rich[std::strlen(rich) + 1], 0) << "ends with a zero unit";
    EXPECT_EQ(GetClipboardData(RichText()), rich) << "read once while open";
    const auto* text = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"a\u05D0\uFFFDb");
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormatW(u"Other")), nullptr);
    CloseClipboard();
    // One fetch for each of the two formats: the repeated read used what was already there, and
    // "Other" never reached the hook.
    EXPECT_EQ(desktop.fetches, 2);

    desktop.otherHasText = false; // theirs has no text; ours is gone
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
    // Even with nothing held elsewhere any more, the old "ours" must not come back.
    desktop.elsewhere = false;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "another program emptied ours";
    CloseClipboard();
}

TEST_F(ClipboardTest, DataPlacedSinceOpeningIsTheProgramsOwn) {
    platform::SetDesktopClipboard(&FakeHooks);
    desktop.elsewhere = true;
    desktop.otherHasText = true;
    desktop.otherText = "theirs";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying and setting make the contents the program's own although HeldElsewhere still says
    // true; otherwise the read would give "theirs".
    EmptyClipboard();
    HANDLE ours = Block(u"ours", 10);
    SetClipboardData(CF_UNICODETEXT, ours);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), ours);
    CloseClipboard();
    EXPECT_EQ(desktop.fetches, 0);
}

} // namespace
