// What the clipboard tests of the whole program compare with: the
// clipboard lines of the trace, the book's own source text (book/*.txt)
// read independently of the program, and the reader under a real display.
#pragma once

#include "tests/e2e/reader_run.h"
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clipe2e {

// Tests on an Xvfb with xclip, one display for the tests of a suite;
// skipped, with a note, without them.
class DesktopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

  private:
    static desktop::Xvfb* server;
    static std::string startError;
};

// The display's libraries keep blocks until a process ends: the copies of
// the reader started from here on are told so (LSAN_OPTIONS).
void SuppressDisplayLibraryLeaks();

// The trace's {"ev":"clipboard"} lines that placed data, in order.
struct Placed {
    std::string format;
    std::string bytes; // decoded
};
std::vector<Placed> PlacedData(const std::string& trace);
// How many message boxes with this text the trace shows.
int MessagesSaying(const std::string& trace, const std::string& text);

// One record of an article as the book's source has it.
struct BookRecord {
    bool rule;
    int dashes; // a rule's line of dashes in the plain text
    int indent; // spaces after a text record's text
    bool blankAfter;
    std::u32string text; // reading order, as written
};
// Article n (1..4) from book/articleN.txt of the source tree.
std::vector<BookRecord> BookArticle(int n);

// Canonical decomposition (NFD) for the Hebrew the book uses: the
// presentation forms taken apart and each letter's marks in canonical
// order. Empty when the Unicode data file is missing.
std::u32string Decomposed(const std::u32string& text);
bool UnicodeDataInstalled();

// The article's plain text in an 8-bit coding: letters at 0xE0.., points
// dropped, in display order (each paragraph reversed, brackets mirrored,
// numbers left to right) unless reversed asks for reading order.
std::u16string EightBitText(const std::vector<BookRecord>& records, bool readingOrder);

std::string Utf8(const std::u32string& text);
std::u32string FromUtf8(const std::string& text);
std::u16string Utf16(const std::string& littleEndianBytes);
// Unicode text (UTF-16LE bytes) as the desktop is given it: UTF-8, lines
// ended by LF alone.
std::string DesktopText(const std::string& littleEndianBytes);

// The registry text of a run with these book values (one "name"=value a
// line); a face is named so that the font dialog does not open.
std::string Registry(const std::string& bookValues);

// The reader with a real display (SDL under $DISPLAY), its script fed
// through a pipe, its trace and registry in a folder of its own.
class DesktopReader {
  public:
    explicit DesktopReader(const e2e::ReaderFolder& folder);
    ~DesktopReader();
    DesktopReader(const DesktopReader&) = delete;
    DesktopReader& operator=(const DesktopReader&) = delete;
    void Send(const std::string& lines);
    int Finish(int timeoutSeconds); // closes its script, waits for the end

  private:
    int pid_ = -1;
    int input_ = -1;
};

// The lines of the book a snap shows (its text events in rows holding a
// Hebrew letter), top to bottom, each line's glyphs in reading order: the
// cells from right to left, a letter before the points drawn in its cell.
struct ShownLine {
    int y = 0;
    int h = 0;
    std::vector<e2e::TextDrawn> glyphs;
    int Left() const;  // the leftmost glyph's left edge
    int Right() const; // the rightmost glyph's right edge
};
std::vector<ShownLine> ShownLines(const std::vector<e2e::TextDrawn>& drawn);
// The glyphs' characters, in that order.
std::u32string LineText(const std::vector<e2e::TextDrawn>& glyphs);
// The words of a text (what lies between spaces and line breaks), each
// canonically decomposed.
std::vector<std::u32string> Words(const std::u32string& text);

// xclip's reading of a clipboard target, empty when it has none.
bool Paste(const std::string& target, std::string* data);
// xclip's reading of the primary selection's UTF-8 text.
bool PastePrimary(std::string* data);
// A GTK program's text request (tests/support/gtk_paste.py) of the
// clipboard or the primary selection; GtkInstalled says whether it can run.
bool GtkInstalled();
bool GtkPaste(bool primary, std::string* text);
// Waits (up to a time limit) until pasting target gives data satisfying
// wanted.
bool PasteWhen(const std::string& target, bool (*wanted)(const std::string&), std::string* data);

} // namespace clipe2e
