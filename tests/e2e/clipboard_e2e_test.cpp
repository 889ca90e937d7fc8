// Copy and Append to ClipBoard in the whole program: headless, where the
// clipboard lives in the program and the trace shows each change, and on a
// real display (Xvfb), where other programs (xclip) paste what it copied
// and it appends to what they put there.
#include "tests/e2e/clipboard_e2e.h"
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using clipe2e::BookArticle;
using clipe2e::PlacedData;
using e2e::ReaderFolder;
using e2e::ReaderRun;

// The face named is the one the reader draws with (the registry's).
const std::string Header =
    "{\\rtf1\\ansi\\deff0\\deflang1037{\\fonttbl{\\f0\\fcharset177\\cpg1255 David CLM;}}"
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
    "\\rtldoc\\pard\\rtlpar\\qr\\rtlch\\lang1037\\f0\\fs20\\uc0\r\n";
// Goes between the old document and the appended one: centred, in colour 2 of the header's table
// (0 black, 1 white, 2 red) and at \fs72, which is 36 points, as RTF counts in half points. It
// ends by going back to \qr, \fs20 and \cf0, the header's own settings, so the appended body needs
// no header to look like the first.
const std::string Separator = "\\qc\\cf2\\fs72\\b*  *  *  *  *\\b0\\par\\par\\qr\\fs20\\cf0\r\n";
// Ends the group that the header opens. Append has to take it off the old document before adding
// to it, and the expected strings below are built the same way.
const std::string Closing = "}\r\n";
const std::string Breaks = "\\par\\par\r\n";
// Searched for in the trace of each headless run that goes through Placed(), which expects no
// message to contain it.
const char Obuf[] = "(obuf > (start + size))";

constexpr char RichText[] = "Rich Text Format";
constexpr char UnicodeText[] = "CF_UNICODETEXT";

// Copies each of the four articles in turn (Copy, then Next Article).
std::string CopyEveryArticle() {
    std::string script;
    for (int n = 1; n <= 4; ++n) {
        script += "command 40007\n";
        // No step after the last copy: four copies and three moves, so the nth copy is of article
        // n when the run starts at article 1.
        if (n < 4) {
            script += "command 109\n";
        }
    }
    return script;
}

// The data of every placing of a run from this registry and script.
std::vector<clipe2e::Placed> Placed(const std::string& bookValues, const std::string& script,
                                    std::string* trace = nullptr) {
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(bookValues));
    ReaderRun run = folder.Run(script);
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a vector. A failed run is therefore reported here and its placings are
    // still returned; callers check their number before indexing.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(clipe2e::MessagesSaying(run.trace, Obuf), 0) << "the text always fits";
    if (trace) {
        *trace = run.trace;
    }
    return PlacedData(run.trace);
}

// The placings of one format.
std::vector<clipe2e::Placed> OfFormat(const std::vector<clipe2e::Placed>& placed,
                                      const std::string& format) {
    // Keeps the order of the trace, so entry i of the result belongs to the ith copying command
    // that placed this format.
    std::vector<clipe2e::Placed> of;
    for (const clipe2e::Placed& p : placed) {
        if (p.format == format) {
            of.push_back(p);
        }
    }
    return of;
}

// The size is compared first because the subtraction is unsigned: for a text shorter than the end
// it would wrap round to a huge position and compare() would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A document's body: what lies between its header and its closing.
std::string Body(const std::string& document) {
    // The two expectations only report; the cut after them goes by length alone. The argument must
    // be a whole document with this header and closing, as substr throws if the text is shorter
    // than the header.
    EXPECT_EQ(document.compare(0, Header.size(), Header), 0);
    EXPECT_TRUE(EndsWith(document, Closing));
    return document.substr(Header.size(), document.size() - Header.size() - Closing.size());
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits would count too. Breaks
    // cannot overlap itself, so two in a row count as exactly two.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

const std::string EightBit = "\"FontAsciiBase\"=dword:000000e0\n";
const std::string NoReverseCoding = "\"FontAsciiBase\"=dword:00000061\n";
// Has bit 0x800 set, the flag for Reverse.
const std::string ReverseOn = "\"Flags\"=dword:d1140840\n";

// ---------------------------------------------------------------------------
// Headless: the trace shows what was placed.

// Each Copy places a rich-text document and, beside it, Unicode text.
TEST(ClipboardE2E, CopyPlacesOneRichTextDocumentPerArticle) {
    const std::vector<clipe2e::Placed> all = Placed("", CopyEveryArticle());
    // Four copies of two placings each. The rich text comes first, so article n has its rich text
    // at 2n - 2 and its Unicode text at 2n - 1: article 1 at 0 and 1, article 4 at 6 and 7.
    ASSERT_EQ(all.size(), 8u);
    const std::vector<clipe2e::Placed> placed = OfFormat(all, RichText);
    ASSERT_EQ(placed.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const clipe2e::Placed& copy = placed[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(all[static_cast<std::size_t>(2 * n - 1)].format, UnicodeText) << "article " << n;
        const std::string body = Body(copy.bytes);
        EXPECT_TRUE(EndsWith(body, Breaks + Breaks)) << "article " << n;
        // Each record's line ends in one pair of breaks, and one pair more.
        EXPECT_EQ(Count(body, Breaks), BookArticle(n).size() + 1) << "article " << n;
        for (char c : body) {
            ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n')
                << "article " << n << ": byte " << static_cast<int>(c);
        }
        // Breaks holds one CR LF itself, so equal counts mean that none stands anywhere else.
        EXPECT_EQ(Count(body, "\r\n"), Count(body, Breaks)) << "no line break but the breaks'";
    }
}

TEST(ClipboardE2E, AppendContinuesTheDocumentAfterTheRedAsterisks) {
    // The separate copies of this run are the parts from which the expected appended documents are
    // put together.
    const std::vector<clipe2e::Placed> all = Placed("", CopyEveryArticle());
    const std::vector<clipe2e::Placed> copies = OfFormat(all, RichText);
    ASSERT_EQ(copies.size(), 4u);
    const std::vector<clipe2e::Placed> appendedAll =
        Placed("", "command 40007\ncommand 109\ncommand 40009\ncommand 109\ncommand 40009\n");
    const std::vector<clipe2e::Placed> appended = OfFormat(appendedAll, RichText);
    // One rich text for the Copy and one for each Append. Every Append places the whole document
    // again, not just what it adds, so the last placing holds three articles.
    ASSERT_EQ(appended.size(), 3u);
    // The Unicode text is the old followed by the new, as the rich text is.
    const std::vector<clipe2e::Placed> texts = OfFormat(all, UnicodeText);
    const std::vector<clipe2e::Placed> appendedTexts = OfFormat(appendedAll, UnicodeText);
    ASSERT_EQ(appendedTexts.size(), 3u);
    // Plain joining: the Unicode text has no counterpart of the red asterisks between the
    // articles.
    EXPECT_TRUE(appendedTexts[2].bytes == texts[0].bytes + texts[1].bytes + texts[2].bytes);
    // The first article without its closing. The second then adds only its body, so the result has
    // one header and one closing however many articles follow.
    const std::string first = copies[0].bytes.substr(0, copies[0].bytes.size() - Closing.size());
    const std::string two = first + Separator + Body(copies[1].bytes) + Closing;
    EXPECT_TRUE(appended[1].bytes == two) << "Append after Copy";
    const std::string three =
        two.substr(0, two.size() - Closing.size()) + Separator + Body(copies[2].bytes) + Closing;
    EXPECT_TRUE(appended[2].bytes == three) << "Append after Append";
    EXPECT_EQ(appended[2].format, RichText);

    // Append with nothing on the clipboard makes a whole document.
    const std::vector<clipe2e::Placed> alone = OfFormat(Placed("", "command 40009\n"), RichText);
    ASSERT_EQ(alone.size(), 1u);
    // Byte for byte what Copy places, so no separator stands before the first article.
    EXPECT_TRUE(alone[0].bytes == copies[0].bytes);
}

// The shortcuts are the same commands.
TEST(ClipboardE2E, CtrlCCopiesAndCtrlEAppends) {
    const std::vector<clipe2e::Placed> byCommand =
        Placed("", "command 40007\ncommand 109\ncommand 40009\n");
    const std::vector<clipe2e::Placed> byKeys = Placed("", "key ctrl+C\ncommand 109\nkey ctrl+E\n");
    ASSERT_EQ(byCommand.size(), 4u);
    ASSERT_EQ(byKeys.size(), 4u);
    for (std::size_t i = 0; i < byKeys.size(); ++i) {
        EXPECT_TRUE(byKeys[i].bytes == byCommand[i].bytes) << "placing " << i;
    }
}

// Copy Without Points places the same text as Copy with every mark of
// U+0591..U+05C7 left out, in both formats: a letter with dagesh is its
// plain letter.
TEST(ClipboardE2E, CopyWithoutPointsLeavesEveryPointOut) {
    const std::vector<clipe2e::Placed> pointed = Placed("", "command 40007\n");
    const std::vector<clipe2e::Placed> bare = Placed("", "command 132\n");
    ASSERT_EQ(pointed.size(), 2u);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0].format, RichText);
    EXPECT_EQ(bare[1].format, UnicodeText);
    std::u16string expected;
    int marks = 0;
    // Looking at single UTF-16 units is enough, as the whole range of marks lies below the
    // surrogates.
    for (char16_t unit : clipe2e::Utf16(pointed[1].bytes)) {
        const bool mark = unit >= 0x0591 && unit <= 0x05C7;
        marks += mark ? 1 : 0;
        if (!mark) {
            expected += unit;
        }
    }
    // Without marks in the book, removing them would change nothing and the comparison below would
    // prove nothing.
    EXPECT_GT(marks, 100) << "the book is pointed";
    const std::u16string text = clipe2e::Utf16(bare[1].bytes);
    EXPECT_TRUE(text == expected);
    for (char16_t unit : text) {
        // The second range holds the ready-made pointed letters, such as U+FB31, bet with dagesh.
        // They carry a point inside one unit, so a check of the marks' range alone would miss
        // them.
        ASSERT_FALSE((unit >= 0x0591 && unit <= 0x05C7) || (unit >= 0xFB1D && unit <= 0xFB4F))
            << std::hex << static_cast<int>(unit);
    }
    // The rich text: no escape of a mark (1425..1479), the letters all there.
    for (int mark = 0x0591; mark <= 0x05C7; ++mark) {
        const std::string escape = "\\u" + std::to_string(mark);
        for (std::size_t at = bare[0].bytes.find(escape); at != std::string::npos;
             at = bare[0].bytes.find(escape, at + 1)) {
            const char next = bare[0].bytes[at + escape.size()];
            ASSERT_FALSE(next < '0' || next > '9') << "a mark's escape " << escape;
        }
    }
    // 1488 is U+05D0, alef. Equal counts show that leaving out the marks took no alef with them.
    EXPECT_EQ(Count(bare[0].bytes, "\\u1488"), Count(pointed[0].bytes, "\\u1488"));
}

// The 8-bit codings place the text itself: letters at 0xE0.., no points,
// each paragraph as stored (display order) unless Reverse is on (reading
// order), and with 97 never reversed.
TEST(ClipboardE2E, EightBitCodingsPlaceTheArticlesText) {
    struct Case {
        std::string values;
        bool readingOrder;
    };
    const Case cases[] = {
        {EightBit, false},
        {EightBit + ReverseOn, true},
        {NoReverseCoding, false},
        {NoReverseCoding + ReverseOn, false},
    };
    for (const Case& c : cases) {
        const std::vector<clipe2e::Placed> placed = Placed(c.values, CopyEveryArticle());
        // One placing for each copy, not two: these codings place no rich text beside the Unicode
        // text.
        ASSERT_EQ(placed.size(), 4u) << c.values;
        for (int n = 1; n <= 4; ++n) {
            const clipe2e::Placed& copy = placed[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(copy.format, UnicodeText);
            const std::u16string expected = clipe2e::EightBitText(BookArticle(n), c.readingOrder);
            EXPECT_TRUE(clipe2e::Utf16(copy.bytes) == expected) << c.values << " article " << n;
        }
    }
}

TEST(ClipboardE2E, EightBitAppendJoinsTheTexts) {
    const std::vector<clipe2e::Placed> placed =
        Placed(EightBit, "command 40007\ncommand 109\ncommand 40009\n");
    ASSERT_EQ(placed.size(), 2u);
    const std::u16string expected =
        clipe2e::EightBitText(BookArticle(1), false) + clipe2e::EightBitText(BookArticle(2), false);
    EXPECT_TRUE(clipe2e::Utf16(placed[1].bytes) == expected);
}

// ---------------------------------------------------------------------------
// On a real display: the desktop's clipboard.

using DesktopClipboardE2E = clipe2e::DesktopTest;

// Tells PasteWhen that the awaited data has come. Empty or shorter data compares unequal, so it is
// simply not there yet.
bool IsRichText(const std::string& data) {
    return data.compare(0, 6, "{\\rtf1") == 0;
}

bool IsSomeText(const std::string& data) {
    return !data.empty();
}

TEST_F(DesktopClipboardE2E, OtherProgramsPasteTheCopiedRichTextAndText) {
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    std::string pasted;
    std::string targets;
    std::vector<std::string> texts;
    {
        // Pasting has to happen while the reader runs, as it answers the requests itself. The
        // trace is read only after Finish has ended it.
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 40007\n");
        // The command is only sent, not waited for, so the first paste polls. Once it has
        // succeeded the clipboard is filled and the others can ask once.
        ASSERT_TRUE(clipe2e::PasteWhen("text/rtf", IsRichText, &pasted));
        EXPECT_TRUE(clipe2e::Paste("TARGETS", &targets));
        std::string richtext;
        EXPECT_TRUE(clipe2e::Paste("text/richtext", &richtext));
        EXPECT_TRUE(richtext == pasted);
        for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
            std::string text;
            EXPECT_TRUE(clipe2e::Paste(target, &text)) << target;
            texts.push_back(text);
        }
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    // The line end is part of each name: without it "text/plain" would also be found inside
    // "text/plain;charset=utf-8".
    for (const char* target : {"text/rtf\n", "text/richtext\n", "UTF8_STRING\n",
                               "text/plain;charset=utf-8\n", "text/plain\n"}) {
        EXPECT_NE(targets.find(target), std::string::npos) << targets;
    }
    const std::vector<clipe2e::Placed> placed =
        PlacedData(e2e::ReadFile(folder.Path("trace.jsonl")));
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(pasted == placed[0].bytes) << "the desktop has what the program placed";
    for (const std::string& text : texts) {
        EXPECT_TRUE(text == clipe2e::DesktopText(placed[1].bytes))
            << "and its Unicode text, lines LF";
    }
}

// A GTK program asking for the clipboard's text, as a text editor or a
// browser does, gets the Unicode text beside the rich text.
TEST_F(DesktopClipboardE2E, AGtkProgramsTextRequestGetsTheText) {
    if (!clipe2e::GtkInstalled()) {
        GTEST_SKIP() << "no python3-gi with GTK 3 (scripts/dev.sh installs python3-gi and "
                        "gir1.2-gtk-3.0)";
    }
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    std::string utf8;
    std::string gtk;
    {
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 40007\n");
        ASSERT_TRUE(clipe2e::PasteWhen("UTF8_STRING", IsSomeText, &utf8));
        EXPECT_TRUE(clipe2e::GtkPaste(false, &gtk));
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    // Keeps two equal but nearly empty pastes from passing as a match.
    EXPECT_GT(utf8.size(), 1000u);
    EXPECT_TRUE(gtk == utf8) << "GTK pasted " << gtk.size() << " bytes of " << utf8.size();
}

// The 17 characters stop before the closing brace, so this holds both for the other program's
// document and for the one Append makes from it.
bool FollowsOthers(const std::string& data) {
    return data.compare(0, 17, "{\\rtf1\\ansi other") == 0;
}

TEST_F(DesktopClipboardE2E, AppendTakesTheRichTextAnotherProgramPut) {
    const std::vector<clipe2e::Placed> copy = OfFormat(Placed("", "command 40007\n"), RichText);
    ASSERT_EQ(copy.size(), 1u);
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    std::string pasted;
    {
        // xclip serves the data itself and must live until Append has read it. Declared before the
        // reader, it is also destroyed after it.
        desktop::Background other(
            {"xclip", "-i", "-quiet", "-selection", "clipboard", "-t", "text/rtf"},
            "{\\rtf1\\ansi other}\r\n");
        std::string held;
        ASSERT_TRUE(clipe2e::PasteWhen("text/rtf", FollowsOthers, &held));
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 40009\n");
        // The other program's document alone is 20 bytes and already passes FollowsOthers; only
        // the size shows that an article has been added.
        ASSERT_TRUE(clipe2e::PasteWhen(
            "text/rtf", [](const std::string& d) { return FollowsOthers(d) && d.size() > 40; },
            &pasted));
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    const std::string expected = "{\\rtf1\\ansi other" + Separator + Body(copy[0].bytes) + Closing;
    EXPECT_TRUE(pasted == expected);
}

TEST_F(DesktopClipboardE2E, EightBitTextIsPastedAsUtf8AndAppendedTo) {
    std::u16string units = clipe2e::EightBitText(BookArticle(1), false);
    // DesktopText takes the placed bytes, so the units are handed over as raw memory, two bytes
    // each.
    const std::string text = clipe2e::DesktopText(
        std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2));
    ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(EightBit));
    std::string pasted;
    std::string appended;
    {
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 40007\n");
        ASSERT_TRUE(clipe2e::PasteWhen("UTF8_STRING", IsSomeText, &pasted));
        std::string plain;
        EXPECT_TRUE(clipe2e::Paste("text/plain;charset=utf-8", &plain));
        EXPECT_TRUE(plain == pasted);
        desktop::Background other(
            {"xclip", "-i", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING"},
            "old \xD7\x90\n");
        // The reader still owns the clipboard until xclip takes it over. Sending Append before
        // that would make it continue the reader's own copy instead.
        ASSERT_TRUE(clipe2e::PasteWhen(
            "UTF8_STRING", [](const std::string& d) { return d.compare(0, 4, "old ") == 0; },
            &appended));
        reader.Send("command 40009\n");
        // The old text is 7 bytes, as the alef takes two in UTF-8, so more than 10 means the
        // article has been added. The first letter tells it from the reader's earlier copy.
        ASSERT_TRUE(clipe2e::PasteWhen(
            "UTF8_STRING", [](const std::string& d) { return d.size() > 10 && d[0] == 'o'; },
            &appended));
        EXPECT_EQ(reader.Finish(30), 0) << e2e::ReadFile(folder.Path("errors.txt"));
    }
    EXPECT_TRUE(pasted == text);
    EXPECT_TRUE(appended == "old \xD7\x90\n" + text);
}

} // namespace
