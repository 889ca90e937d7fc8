// The content store: the book's articles and its section index travel as
// compressed RCDATA resources of the program; this folder finds them, checks
// their container and decompresses them (PalmDoc scheme).
//
// Ownership: every buffer returned here is a new block from the plain heap
// (HeapAlloc on the process heap) holding the decoded bytes and then
// TextEndPadding 0 bytes. The padding ends any walk of paragraph records
// inside the block, however the decoded text was cut: a text end, an empty
// text and the end-of-article style byte. The caller owns the block and
// releases it with HeapFree, unless a TextView adopts it.
#pragma once

#include "platform/types.h"

// One packed record handed to the decoder. source is read in place and never
// written; nothing before source or from source + sourceLength on is read.
struct PackedStream {
    const BYTE* source;
    DWORD sourceLength;
    DWORD outputLength;
};

// Reason codes, stored through the optional code out-parameter.
constexpr int ContentNoResource = 1;    // no RCDATA resource with that id
constexpr int ContentNoData = 2;        // empty or unloadable resource, or no memory
constexpr int ContentBadRecord = 3;     // record shorter than 5 bytes, or packedLength 0
constexpr int ContentNothingPacked = 4; // no packed data, or unpackedLength 0
constexpr int ContentDataRanOut = 5;    // the packed data cannot produce unpackedLength bytes

// Container layout: recordLength, label1, label2 (big-endian, 16 bits each),
// then the packed record: packedLength, unpackedLength, the packed bytes and
// a trailer of four zero bytes.
constexpr int ContainerHeaderSize = 6;
constexpr int RecordHeaderSize = 4;
constexpr int RecordTrailerSize = 4;
constexpr int MinimumRecordLength = 5;
constexpr int ContentResourceBase = 1000; // content number n is resource n + 1000
constexpr DWORD TextEndPadding = 3;       // 0 bytes after every decoded text

// Token bytes of the packed data.
constexpr BYTE FirstRunByte = 0x01; // 0x01..0x08: that many bytes follow as they are
constexpr BYTE LastRunByte = 0x08;
constexpr BYTE FirstReferenceByte = 0x80; // 0x80..0xBF and one more byte: back-reference
constexpr BYTE FirstSpacePairByte = 0xC0; // 0xC0..0xFF: a space, then the byte XOR 0x80
constexpr int MaxDistance = 2047;
constexpr int MinMatch = 3;
constexpr int MaxMatch = 10;

// Content number n (1 or more) to its decompressed bytes; none for n < 1
// (no code stored) or on failure (the reason in code).
BYTE* LoadArticle(int n, int* code);
// record: the packed record (the container from offset 6); length: the bytes
// of it that the resource holds (its size less the header), which LoadArticle
// passes once recordLength is at least 5. Nothing from record + length on is
// read, whatever packedLength says.
BYTE* UnpackRecord(const BYTE* record, DWORD length, int* code);
// The same, for a caller that tells the user itself: no message box.
BYTE* UnpackRecordQuietly(const BYTE* record, DWORD length, int* code);
// UnpackRecord (quiet: UnpackRecordQuietly) of an article's text, which the
// reader cannot do without: when the plain heap has no room for it, the
// program's end for want of memory follows (ReportExhaustion, state/), so
// that it is never taken for a missing or broken article; the code is 2.
BYTE* UnpackArticle(const BYTE* record, DWORD length, int* code, bool quiet = false);
// The decoder. Data that cannot produce outputLength bytes without reading
// outside the packed data or before the start of the output shows the
// message "UnCompress() buffer error!" and gives code 5.
BYTE* UnCompress(const PackedStream* stream, int* code);

// ---------------------------------------------------------------------------
// The section index: the book's table of contents, content number
// IndexContentNumber (state/state.h). An entry list is IndexEntry records
// back to back, in pre-order, ended by a record whose flags byte is 0:
//   id (16 bits, little-endian), flags, level, title codes, a zero byte.
// Nesting is only the level of consecutive entries.
//
// Every entry list handed out here has been checked (CheckEntryList): each
// record and its title's zero byte lie inside the buffer, the end record's
// flags byte does too, and the buffer is below 65,536 bytes, so that every
// title offset fits 16 bits. A list that fails the check is refused whole.
//
// Ownership: entry lists are blocks from the plain heap (HeapAlloc on the
// process heap), released with HeapFree; the section tree adopts the one it
// shows. The operations that take lists say which of them they release.

constexpr WORD EntrySection = 0x8000; // id: has children, opened and closed by a tap
constexpr WORD EntryArticle = 0x4000; // id: opens the article numbered by the low bits
constexpr WORD EntryNumberMask = 0x3FFF;
constexpr BYTE EntryShown = 0x80;     // flags: shown when laid out
constexpr BYTE EntryExpanded = 0x40;  // flags: a section open when laid out
constexpr BYTE EntryStyleMask = 0x1F; // flags: the title's style
constexpr int EntryFlagsOffset = 2;
constexpr int EntryLevelOffset = 3;
constexpr int EntryTitleOffset = 4;
constexpr int EntryOverhead = 5;        // the four header bytes and the title's zero byte
constexpr int EndRecordSize = 5;        // five zero bytes
constexpr DWORD EntryListLimit = 65536; // a list is always shorter

// The Bookmarks section built from the bookmark list.
constexpr WORD BookmarksSectionId = 0x8877;  // a section, number 2167
constexpr BYTE BookmarksSectionFlags = 0xC1; // shown, expanded, style 1
constexpr BYTE BookmarksSectionLevel = 1;
constexpr BYTE BookmarkEntryFlags = 0x81; // shown, style 1
constexpr BYTE BookmarkEntryLevel = 2;

inline WORD EntryId(const BYTE* record) {
    return static_cast<WORD>(record[0] | record[1] << 8);
}
inline bool IsEndRecord(const BYTE* record) {
    return record[EntryFlagsOffset] == 0;
}
// The title's length in codes, its zero byte not counted.
DWORD EntryTitleLength(const BYTE* record);
// The record after this one: the title length plus 5 bytes further on.
const BYTE* NextEntry(const BYTE* record);
// The bytes of a checked list's records, its end record not counted.
DWORD EntryListLength(const BYTE* list);

// True when the length bytes at list hold a whole entry list as above.
bool CheckEntryList(const BYTE* list, DWORD length);

// Loads and checks the section index; none when the resource is missing,
// does not decompress, or is not a well-formed entry list.
BYTE* LoadSectionIndex();
// The list to show: with bookmarks (appState.bookmarkCount above 0), a new
// list of the Bookmarks section followed by the index's records, releasing
// the index; otherwise, or when that cannot be built, the index unchanged.
BYTE* PrependBookmarksSection(BYTE* index);
// The Bookmarks section: its header record, one record per bookmarked
// article found in the index (none: no index), in bookmark order, and an
// end record. None when memory runs out or the section would not fit a list.
BYTE* BuildBookmarksSection(const BYTE* index);
// The records of first, then those of second, then an end record, in a new
// list; both inputs are released. An absent list gives the other one. When
// the joined list cannot be had (no memory, or not shorter than 65,536
// bytes) first is released and second returned unchanged.
BYTE* JoinEntryLists(BYTE* first, BYTE* second);

// ---------------------------------------------------------------------------
// A book of your own, opened at run time (books/books.h makes one): articles
// 1 to articleCount and a section index, each a part of one block of bytes.
// A book file's parts are containers, read in place and decoded when asked
// for; a compiled text's parts are the article texts and the index as they
// are.
//
// Ownership: bytes and parts are blocks from the plain heap, owned by the
// record; FreeBookContent (books/books.h) releases both.
constexpr int MaxBookArticles = 999;

struct BookPart {
    DWORD offset; // from the start of bytes
    DWORD length;
};

struct BookContent {
    BYTE* bytes;
    DWORD size;
    BookPart* parts; // articleCount + 1: article n is parts[n - 1], the index the last
    WORD articleCount;
    bool packed;          // the parts are containers
    DWORD marksLeftOut;   // marks the content code cannot hold, left out when compiled
    BYTE fingerprint[16]; // of the bytes it was read from (books/books.h)
};

// Article n (1 to articleCount) or the index (IndexContentNumber) of the
// book, in a new block as LoadArticle gives one (decoded bytes and
// TextEndPadding zero bytes); none, with the reason in code, for a number
// the book does not have or a part that does not decode.
BYTE* LoadBookPart(const BookContent* book, int n, int* code);
// The decoded length of a part (0 for none): what LoadBookPart gives.
DWORD BookPartLength(const BookContent* book, int n);
// Article n as LoadBookPart gives it, but decoded without a message and
// refused (none) when the layout would refuse it at once (its first record
// neither has text nor is a rule): what a book opens at before it replaces
// the one shown. BookArticleShows only says whether there is one.
BYTE* LoadBookArticleQuietly(const BookContent* book, int n);
bool BookArticleShows(const BookContent* book, int n);
