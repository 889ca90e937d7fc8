// Books of your own: a folder of the book's markup (book/README.md), one
// UTF-8 text file in the plain form people write by hand, or a book file
// that bookc writes, made into a BookContent (content/content.h) that the
// reader shows as it shows its own book. bookc builds the program's own book
// with the same compiler.
//
// Text becomes content code here: each letter with its marks, in any order,
// becomes its letter code and its point codes; right-to-left records are
// stored in display order. What the code cannot hold is refused with the
// line and column where it stands, or, for the marks (cantillation, meteg,
// a dagesh on a letter that has no form with one...), left out and counted
// when the rule says so. Nothing is drawn wrong silently.
//
// Ownership: every block here comes from the plain heap (HeapAlloc on the
// process heap). A BookBuffer owns its bytes until FreeBookBuffer; a
// BookContent owns its bytes and parts until FreeBookContent. Nothing here
// throws or shows a message: a failure is false with its BookError.
#pragma once

#include "content/content.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------
// Errors and buffers.

// Where compiling or reading stopped, and why, in one line of ASCII.
struct BookError {
    char file[24];     // the file of a folder ("article7.txt"); "" for a single file
    int line;          // from 1; 0 when the fault has no place in a text
    int column;        // in characters, from 1
    char message[160]; // "the character U+0061 cannot be encoded"
};

// file: message, or file:line:column: message; the file part is left out
// when there is none. Returns the length written (capacity - 1 at most).
int FormatBookError(const BookError* error, char* out, int capacity);

// A block that grows as bytes are appended: capacity bytes at bytes, size
// of them used. All zero is an empty buffer.
struct BookBuffer {
    BYTE* bytes;
    DWORD size;
    DWORD capacity;
};
// Makes room for more bytes after size; false when the heap has none (the
// buffer is then as it was).
bool ReserveBookBuffer(BookBuffer* buffer, DWORD more);
void FreeBookBuffer(BookBuffer* buffer);

// ---------------------------------------------------------------------------
// Text to content code.

// What a mark that the content code cannot hold does: Refuse stops with an
// error where it stands (the program's own book, built by bookc build);
// LeaveOut drops it and counts it (books of your own).
enum class MarkRule : BYTE { Refuse, LeaveOut };

// How one line of text is read: the rule for marks, and whether the
// markup's escapes (\\ \s \. \# \xHH) are read.
struct TextRule {
    MarkRule marks;
    bool escapes;
};

// Where a line stands in its file: its number and the column of its first
// byte (in characters, from 1).
struct LinePlace {
    int line;
    int column;
};

// Appends the content codes of the UTF-8 bytes [text, text + length), in
// reading order, to codes. Under LeaveOut the marks left out are added to
// *marksLeftOut. false with error (line, column, message; file untouched)
// for bytes that are not UTF-8, a character that cannot be encoded, a bad
// escape, a mark refused by the rule, or no memory.
bool EncodeLine(const BYTE* text, DWORD length, LinePlace place, TextRule rule, BookBuffer* codes,
                DWORD* marksLeftOut, BookError* error);

// Reading order to the stored order of a right-to-left record, in place (the
// step is its own inverse): reversed, so that each point stands before its
// letter; round and square brackets mirrored; numbers kept left to right
// (digits joined by single ".", ",", ":", "-" or "/").
void ToDisplayOrder(BYTE* codes, DWORD count);

// ---------------------------------------------------------------------------
// The book's markup: an article (its records and the end byte) and a section
// index (its entries and the end record), each appended to out.

constexpr DWORD MaxArticleBytes = 65535;   // text offsets are 16 bits
constexpr int BuiltInIndexTitleCodes = 14; // the program's own index
constexpr int MaxIndexTitleCodes = 60;     // 999 entries still fit a list
constexpr BYTE PlainParagraphStyle = 0xB0; // right to left, aligned right, blank after
constexpr BYTE PlainHeadingStyle = 0x3C;   // right to left, aligned right, large, bold
constexpr WORD FirstArticleEntry = 0x4001; // the entry of article 1
constexpr BYTE MadeIndexEntryFlags = 0x81; // shown, style 1
constexpr BYTE MadeIndexEntryLevel = 1;

bool CompileMarkupArticle(const BYTE* markup, DWORD size, MarkRule marks, BookBuffer* out,
                          DWORD* marksLeftOut, BookError* error);
// titleCodes: every title exactly that long (BuiltInIndexTitleCodes for the
// program's own index), or 0 for 1 to MaxIndexTitleCodes codes.
bool CompileMarkupIndex(const BYTE* markup, DWORD size, MarkRule marks, int titleCodes,
                        BookBuffer* out, DWORD* marksLeftOut, BookError* error);

// ---------------------------------------------------------------------------
// Whole books. Each gives a BookContent on success (marks left out, counted
// in marksLeftOut) and leaves book cleared on failure.

struct BookSource {
    const BYTE* bytes;
    DWORD size;
};

// A folder: articles[0 .. count) are article1.txt .. articleN.txt, index is
// index.txt or none; without one the index is made from the articles'
// titles (each article's first title record, else its first text).
bool CompileMarkupBook(const BookSource* articles, int count, const BookSource* index,
                       BookContent* book, BookError* error);

// The plain form, one UTF-8 file: a line that begins with "# " begins an
// article and is its title; "## " is a subtitle right after the title and
// a heading anywhere else; an empty line ends a paragraph; the lines of one
// paragraph are joined with a space. The index lists the titles.
bool CompilePlainBook(const BYTE* text, DWORD size, BookContent* book, BookError* error);

// The book file (extension .lumavel, type application/x-lumavel-book). All
// numbers are big-endian:
//   0   8  the magic "\x89LUMAVEL"
//   8   2  the format version, 1
//   10  2  n, the number of articles, 1 to 999
//   12  4  the marks left out when it was compiled
//   16  4 x (n + 1)  where each container begins, from the file's start:
//          articles 1 to n, then the index
// then the containers (content/content.h) back to back, the first right
// after the table, each ending where the next begins and the last at the
// file's end.
constexpr char BookFileMagic[9] = "\x89LUMAVEL";
constexpr int BookFileMagicSize = 8;
constexpr WORD BookFileVersion = 1;
constexpr DWORD BookFileHeaderSize = 16;
constexpr DWORD BookFileTableEntrySize = 4;
// The largest book file there can be: 999 full articles and a full index.
constexpr DWORD MaxBookFileSize = BookFileHeaderSize + (MaxBookArticles + 1) * 65560;
// The largest text a book is compiled from.
constexpr DWORD MaxBookTextSize = 64u << 20;

// True when bytes begin with the book file's magic.
bool IsBookFile(const BYTE* bytes, DWORD size);
// Checks a book file: its header, table and every container's lengths, and
// the index, decoded, as a list whose articles the book has. On success the
// book adopts bytes (a plain heap block of size bytes); on failure the
// caller keeps it.
bool ReadBookFile(BYTE* bytes, DWORD size, BookContent* book, BookError* error);

void FreeBookContent(BookContent* book);

// ---------------------------------------------------------------------------
// Opening a book from disk.

// The book at path: a folder of the markup (article1.txt .. and index.txt),
// a book file (by its magic), or a text in the plain form. Its fingerprint
// is that of the bytes read (a folder's files one after another), so that a
// moved book is the same book and a changed one another. false with the
// reason (and the file of a folder, and the place in a text) in error.
bool OpenBookAt(LPCWSTR path, BookContent* book, BookError* error);
