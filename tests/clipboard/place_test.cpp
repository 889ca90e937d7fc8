// Copy and Append to ClipBoard: what lands on the clipboard, and what is
// left there when something fails.
#include "tests/clipboard/clipboard_fixture.h"

#include <functional>

namespace cliptest {
namespace {

// A body's last paragraph is followed by its breaks and one more pair.
const std::string BodyEnd = "\\par\\par\r\n\\par\\par\r\n";

// The header of a fresh document in the face of a view without a device
// context or a face of its own.
const std::string DavidHeader =
    "{\\rtf1\\ansi\\deff0\\deflang1037{\\fonttbl{\\f0\\fcharset177\\cpg1255 David;}}"
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
    "\\rtldoc\\pard\\rtlpar\\qr\\rtlch\\lang1037\\f0\\fs20\\uc0\r\n";

std::string Document(const std::string& body) {
    return DavidHeader + body + BodyEnd + RtfClosing;
}

// The old text must be passed already trimmed of its closing brace and of any whitespace behind
// it: separator and new body go inside the same document, which is closed once, at the end.
std::string Appended(const std::string& old, const std::string& body) {
    return old + RtfSeparator + body + BodyEnd + RtfClosing;
}

const std::vector<Record> AlefBet = {{Rtl | StyleBlankAfter, 0, "ab"}, {Rtl, 0, "cd"}};
// AlefBet in reading order, as rich text and as a word processor reads
// that back: every paragraph followed by an empty one, two more at the end.
const char AlefBetBody[] = "\\u1489\\u1488\\par\\par\r\n\\u1491\\u1490";
const char16_t AlefBetReading[] = u"\u05D1\u05D0\r\n\r\n\u05D3\u05D2\r\n\r\n\r\n\r\n";

using PlaceTest = ExportTest;

TEST_F(PlaceTest, CopyPlacesRichTextAndItsReadingOnly) {
    const UINT other = RegisterClipboardFormatW(u"Other Format");
    PlaceOnClipboard(other, "old", 4);
    Copy(AlefBet, false);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), AlefBetReading);
    bool present = true;
    ClipboardData(other, &present);
    EXPECT_FALSE(present) << "Copy discards the clipboard's other formats";
}

// The rich text names the face the view draws with, whatever was asked
// for, and writes the characters a font table gives meaning to as escapes.
TEST_F(PlaceTest, RichTextNamesTheFaceTheViewDrawsWith) {
    struct Case {
        const char16_t* face;
        const char* named;
    };
    const Case cases[] = {
        {u"Frank Ruehl CLM", "Frank Ruehl CLM"},
        {u"", "David"},
        {u"A;B{C}\\D", "A\\'3bB\\'7bC\\'7d\\'5cD"},
        {u"\u05D3\u05D5\u05D3 \uFFFD", "\\u1491?\\u1493?\\u1491? \\u-3?"},
    };
    for (const Case& c : cases) {
        char header[MaxRtfHeader];
        const std::string written(header, WriteRtfHeader(header, c.face));
        EXPECT_EQ(written.size(), RtfHeaderLength(c.face));
        std::string expected = DavidHeader;
        expected.replace(expected.find("David"), 5, c.named);
        EXPECT_EQ(written, expected) << c.named;
    }
    // A view asking for no face in particular names the one it was given.
    platform::UseTestFaceByDefault(true);
    HDC dc = CreateCompatibleDC(nullptr);
    FontSpec font = {u"", 12, UnicodeAsciiBase};
    TextView* view = CreateTextView(dc, nullptr, &font, 0);
    ASSERT_NE(view, nullptr);
    WCHAR face[LF_FACESIZE] = {};
    ViewFaceName(view, face);
    EXPECT_EQ(std::u16string(face), LUMAVEL_TEST_FACE);
    DestroyTextView(view, FreeViewRecord);
    DeleteDC(dc);
    platform::UseTestFaceByDefault(false);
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

TEST_F(PlaceTest, AppendAfterCopyContinuesTheSameDocumentAndText) {
    Copy(AlefBet, false);
    Copy({{Rtl, 0, "e"}}, true);
    const std::string first = DavidHeader + AlefBetBody + BodyEnd;
    EXPECT_EQ(ClipboardData(RichTextFormat()), Appended(first, "\\u1492"));
    const std::u16string e = u"\u05D4\r\n\r\n\r\n\r\n";
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), AlefBetReading + e);
    Copy({{Rtl, 0, "f"}}, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()),
              Appended(first + RtfSeparator + "\\u1492" + BodyEnd, "\\u1493"));
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), AlefBetReading + e + u"\u05D5\r\n\r\n\r\n\r\n");
}

// Each format continues what the clipboard holds of it: without rich text
// the document is a fresh one, while the Unicode text is still joined on.
TEST_F(PlaceTest, AppendWithoutRichTextMakesAFreshDocument) {
    PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
    Copy(AlefBet, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old" + std::u16string(AlefBetReading));
    PlaceOnClipboard(RichTextFormat(), "", 1); // rich text of length 0
    Copy(AlefBet, true);
    EXPECT_EQ(ClipboardData(RichTextFormat()), Document(AlefBetBody));
    EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), AlefBetReading);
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
// one (with rich text the last two, one for each format), the rich-text
// body the one before it.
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
            const std::vector<unsigned long> blocks = base == UnicodeAsciiBase
                                                          ? std::vector<unsigned long>{n - 1, n}
                                                          : std::vector<unsigned long>{n};
            for (unsigned long failing : blocks) {
                PlaceOnClipboard(CF_UNICODETEXT, u"old", 8);
                LocalFree(appState.conversion.units); // counted as at first
                appState.conversion = {};
                platform::FailAllocation(failing, false);
                Copy({{Rtl, 0, "ab"}}, append);
                platform::FailAllocation(0, false);
                EXPECT_TRUE(ShownMessages().empty()) << "the plain allocation fails silently";
                bool text = true;
                bool rich = true;
                ClipboardData(CF_UNICODETEXT, &text);
                ClipboardData(RichTextFormat(), &rich);
                EXPECT_FALSE(text || rich)
                    << "base " << base << " append " << append << " failing " << failing;
            }
        }
    }
}

// Append copies what the clipboard holds (the reporting allocation) right
// before it takes the clipboard's memory: out of memory there ends the
// program with the clipboard closed and its data as it was.
TEST_F(PlaceTest, OldDataOutOfMemoryEndsTheProgramWithTheClipboardClosed) {
    auto placeBoth = [] {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        void* rich = LocalAlloc(LMEM_FIXED, 12);
        std::memcpy(rich, "{\\rtf1 old}", 12);
        SetClipboardData(RichTextFormat(), rich);
        void* text = LocalAlloc(LMEM_FIXED, 8);
        std::memcpy(text, u"old", 8);
        SetClipboardData(CF_UNICODETEXT, text);
        CloseClipboard();
    };
    for (LONG base : {UnicodeAsciiBase, CodePageAsciiBase}) {
        appState.font.asciiBase = base;
        const int copies = base == UnicodeAsciiBase ? 2 : 1; // rich text, then Unicode text
        const int blocks = base == UnicodeAsciiBase ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            placeBoth();
            const unsigned long n = CountAllocations([&] { Copy(AlefBet, true); });
            placeBoth();
            ShownMessages().clear();
            appState.heapExhausted = FALSE; // told once a run: each case is a run
            LocalFree(appState.conversion.units);
            appState.conversion = {};
            platform::FailAllocation(n - blocks - copy, false);
            Copy(AlefBet, true);
            platform::FailAllocation(0, false);
            ASSERT_EQ(ShownMessages().size(), 1u) << "base " << base << " copy " << copy;
            EXPECT_EQ(ShownMessages()[0].text, u"There is not enough memory, aborting");
            EXPECT_EQ(Units(ClipboardData(CF_UNICODETEXT)), u"old")
                << "the command closed the clipboard and left it as it was";
            EXPECT_EQ(ClipboardData(RichTextFormat()), "{\\rtf1 old}");
        }
    }
}

// The flags as an end for want of memory would save them.
DWORD flagsAtTheEnd = 0;

// Copy with Unicode letters makes its text with Reverse inverted. An end
// for want of memory anywhere in Copy or Append saves the flags as the
// person left them, Reverse on or off, and the flags stay so.
TEST_F(PlaceTest, AnEndForWantOfMemoryInCopySavesTheFlagsAsTheyWere) {
    SetExhaustionHook([] { flagsAtTheEnd = appState.flags; });
    appState.font.asciiBase = UnicodeAsciiBase;
    for (DWORD flags : {DefaultFlags & ~FlagReverse, DefaultFlags | FlagReverse}) {
        for (bool append : {false, true}) {
            appState.flags = flags;
            const unsigned long n = CountAllocations([&] { Copy(AlefBet, append); });
            for (unsigned long failing = 1; failing <= n; ++failing) {
                SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags << std::dec
                                                << " append " << append << " failing " << failing);
                appState.heapExhausted = FALSE;       // told once a run: each case is a run
                LocalFree(appState.conversion.units); // counted as at first
                appState.conversion = {};
                flagsAtTheEnd = ~flags;
                platform::FailAllocation(failing, false);
                Copy(AlefBet, append);
                platform::FailAllocation(0, false);
                if (appState.heapExhausted) {
                    EXPECT_EQ(flagsAtTheEnd, flags);
                }
                EXPECT_EQ(appState.flags, flags);
            }
        }
    }
    SetExhaustionHook(nullptr);
}

} // namespace
} // namespace cliptest
