// Copy and Append to ClipBoard: what lands on the clipboard, and what is
// left there when something fails.
#include "tests/clipboard/clipboard_fixture.h"

#include <functional>

namespace cliptest {
namespace {

// A body's last paragraph is followed by its breaks and one more pair.
const std::string BodyEnd = "\\par\\par\r\n\\par\\par\r\n";

// What a Copy must leave, and also an Append that found no rich text to continue. The body is
// given without its final breaks, since BodyEnd supplies them.
std::string Document(const std::string& body) {
    return std::string(RtfHeader) + body + BodyEnd + RtfClosing;
}

// The old text must be passed already trimmed of its closing brace and of any whitespace behind
// it: separator and new body go inside the same document, which is closed once, at the end.
std::string Appended(const std::string& old, const std::string& body) {
    return old + RtfSeparator + body + BodyEnd + RtfClosing;
}

// The Reverse bit is off in a fresh appState, so with Unicode letters "ab" is exported as "ba",
// 1489 before 1488. The blank row adds a second CR LF, but a run of line ends becomes a single
// pair of breaks, so the expected body shows no trace of it.
const std::vector<Record> AlefBet = {{Rtl | StyleBlankAfter, 0, "ab"}, {Rtl, 0, "cd"}};
// AlefBet in reading order, as rich text.
const char AlefBetBody[] = "\\u1489\\u1488\\par\\par\r\n\\u1491\\u1490";

using PlaceTest = ExportTest;

TEST_F(PlaceTest, CopyPlacesAWholeRichTextDocumentOnly) {
    // The size is in bytes and includes the closing zero: three units and a zero make 8.
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    Copy(AlefBet, false);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
    bool present = true;
    ClipboardData(CF_UNICODETEXT, &present);
    EXPECT_FALSE(present) << "Copy discards the clipboard's other formats";
}

TEST_F(PlaceTest, CopyInAnEightBitCodingPlacesUnicodeTextOnly) {
    appState.font.asciiBase = CodePageAsciiBase;
    PlaceOnClipboard(RichTextFormat(), "{\\rtf1 old}", 12);
    // The point before "c" is dropped in this coding, which leaves E2 alone in the second line.
    // Its literal is split because "\x1Dc" would be read as one longer hex escape.
    Copy({{Rtl | StyleBlankAfter, 0, "ab"},
          {Rtl, 0,
           "\x1D"
           "c"}},
         false);
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"\u00E0\u00E1\r\n\r\n\u00E2\r\n");
    bool present = true;
    ClipboardData(RichTextFormat(), &present);
    EXPECT_FALSE(present);
}

// With Unicode letters a paragraph is exported reversed exactly when the
// Reverse bit is off; with the 8-bit codings the screen's rule holds (and
// never with 97). The bit is as it was afterwards.
TEST_F(PlaceTest, ReverseBitIsInvertedForUnicodeLettersOnlyAndRestored) {
    struct Case {
        LONG base;
        DWORD flags;
        bool reversed;
    };
    const Case cases[] = {
        {UnicodeAsciiBase, 0, true},
        {UnicodeAsciiBase, FlagReverse, false},
        {CodePageAsciiBase, 0, false},
        {CodePageAsciiBase, FlagReverse, true},
        {NoReverseAsciiBase, FlagReverse, false},
        {NoReverseAsciiBase, 0, false},
    };
    // The single bracket makes the direction plain: reversed, "(ab" becomes "ba)" with the bracket
    // mirrored; otherwise it stays in front.
    const std::vector<Record> article = {{Rtl, 0, "(ab"}};
    for (const Case& c : cases) {
        appState.font.asciiBase = c.base;
        // A second bit is set beside Reverse so that the check after Copy also catches a restore
        // that loses other flags.
        appState.flags = c.flags | FlagTapPaging;
        Copy(article, false);
        EXPECT_EQ(appState.flags, c.flags | FlagTapPaging) << "base " << c.base;
        if (c.base == UnicodeAsciiBase) {
            const std::string body = c.reversed ? "\\u1489\\u1488)" : "(\\u1488\\u1489";
            EXPECT_EQ(ClipboardData(RichTextFormat()), Document(body)) << "flags " << c.flags;
        } else {
            const std::u16string text = c.reversed ? u"\u00E1\u00E0)" : u"(\u00E0\u00E1";
            EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), text + u"\r\n")
                << "base " << c.base << " flags " << c.flags;
        }
    }
}

TEST_F(PlaceTest, AppendAfterCopyContinuesTheSameDocument) {
    Copy(AlefBet, false);
    Copy({{Rtl, 0, "e"}}, true);
    // This stops short of RtfClosing, because Append takes the closing off and puts it back behind
    // the new body. After two Appends there is still one header and one closing.
    const std::string first = std::string(RtfHeader) + AlefBetBody + BodyEnd;
    EXPECT_EQ(ClipboardData(RichTextFormat()), Appended(first, "\\u1492"));
    Copy({{Rtl, 0, "f"}}, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()),
              Appended(first + RtfSeparator + "\\u1492" + BodyEnd, "\\u1493"));
}

TEST_F(PlaceTest, AppendWithoutRichTextMakesAFreshDocument) {
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    Copy(AlefBet, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
    PlaceOnClipboard(RichTextFormat(), "", 1); // rich text of length 0
    Copy(AlefBet, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
}

TEST_F(PlaceTest, AppendTrimsTheOldRichTextBeforeTheSeparator) {
    struct Case {
        std::string old;
        std::string kept;
    };
    // Trailing spaces, tabs and line ends go first, then at most one brace, and what stood before
    // that brace is kept, so "} }" gives "} ". Trimming again after the brace would eat the CR LF
    // that ends an earlier body.
    const Case cases[] = {
        {"{\\rtf1 x}\r\n", "{\\rtf1 x"},
        {"{\\rtf1 x} \t\r\n\r\n", "{\\rtf1 x"},
        {"{\\rtf1 x}}", "{\\rtf1 x}"},
        {"plain text \r\n", "plain text"},
        {"} }", "} "},
    };
    for (const Case& c : cases) {
        PlaceOnClipboard(RichTextFormat(), c.old.c_str(), c.old.size() + 1);
        Copy({{Rtl, 0, "a"}}, true);
        EXPECT_EQ(ClipboardData(RichTextFormat()), Appended(c.kept, "\\u1488")) << c.old;
    }
}

TEST_F(PlaceTest, AppendInAnEightBitCodingJoinsTheTexts) {
    appState.font.asciiBase = NoReverseAsciiBase;
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    Copy({{Rtl, 0, "ab"}}, true);
    // Nothing is put between the texts: "old" has no line end, so the new letters follow it
    // directly, while the next Append starts a new line because the joined text ends in CR LF.
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old\u00E0\u00E1\r\n");
    Copy({{Rtl, 0, "c"}}, true);
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old\u00E0\u00E1\r\n\u00E2\r\n");
    PlaceOnClipboard(RichTextFormat(), "{\\rtf1 x}", 10);
    Copy({{Rtl, 0, "c"}}, true);
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"\u00E2\r\n") << "no text to join";
}

TEST_F(PlaceTest, NothingHappensWithoutAViewOrText) {
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    CopyArticle(nullptr, false);
    TextView empty = {};
    CopyArticle(&empty, true);
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old");
}

TEST_F(PlaceTest, ClipboardHeldOpenIsLeftAsItWas) {
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    for (LONG base : {UnicodeAsciiBase, CodePageAsciiBase}) {
        appState.font.asciiBase = base;
        ASSERT_TRUE(OpenClipboard(nullptr)); // held by someone else
        for (bool append : {false, true}) {
            Copy(AlefBet, append);
        }
        // The clipboard must be closed before the read, as ClipboardData opens it itself. Success
        // here also shows that the commands did not close a clipboard they had failed to open.
        ASSERT_TRUE(CloseClipboard());
        EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old") << "base " << base;
    }
}

TEST_F(PlaceTest, TextThatDoesNotFitLeavesTheClipboardAlone) {
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    // The record's 603 bytes give a capacity of 603 + 301 + 2 + 1 = 907 units. At two units each
    // the 600 codes need 1200, so the text is refused before the clipboard is emptied.
    Copy({{Rtl, 0, std::string(600, '\x11')}}, false);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"(obuf > (start + size))");
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old");
}

// The allocations of one command, counted: the clipboard memory is the last
// one, the rich-text body the one before it.
unsigned long CountAllocations(const std::function<void()>& command) {
    // The conversion buffer outlives a command in appState. Clearing it before and after lets the
    // counted run and the run that follows start alike, so that their allocations have the same
    // numbers.
    LocalFree(appState.conversion.units);
    appState.conversion = {};
    platform::FailAllocation(0, false);
    command();
    const unsigned long count = platform::AllocationCount();
    LocalFree(appState.conversion.units);
    appState.conversion = {};
    return count;
}

TEST_F(PlaceTest, ClipboardMemoryThatCannotBeHadLeavesItEmpty) {
    for (LONG base : {UnicodeAsciiBase, CodePageAsciiBase}) {
        appState.font.asciiBase = base;
        for (bool append : {false, true}) {
            PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
            const unsigned long n = CountAllocations([&] { Copy({{Rtl, 0, "ab"}}, append); });
            // The counted run changed the clipboard, so the old text is put back to give the
            // second run the same start. This comes before FailAllocation because PlaceOnClipboard
            // allocates a block too.
            PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
            platform::FailAllocation(n, false);
            Copy({{Rtl, 0, "ab"}}, append);
            platform::FailAllocation(0, false);
            EXPECT_TRUE(ShownMessages().empty()) << "the plain allocation fails silently";
            bool text = true;
            bool rich = true;
            ClipboardData(CF_UNICODETEXT, &text);
            ClipboardData(RichTextFormat(), &rich);
            // The clipboard has been emptied by the time its memory is asked for, so a failure
            // there leaves neither the old data nor the new.
            EXPECT_FALSE(text || rich) << "base " << base << " append " << append;
        }
    }
}

TEST_F(PlaceTest, BodyOutOfMemoryEndsTheProgramWithTheClipboardClosed) {
    const unsigned long n = CountAllocations([&] { Copy(AlefBet, false); });
    platform::FailAllocation(n - 1, false);
    Copy(AlefBet, false);
    platform::FailAllocation(0, false);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
    EXPECT_TRUE(OpenClipboard(nullptr)) << "the command closed the clipboard";
    CloseClipboard();
}

} // namespace
} // namespace cliptest
