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
// The decoder. Data that cannot produce outputLength bytes without reading
// outside the packed data or before the start of the output shows the
// message "UnCompress() buffer error!" and gives code 5.
BYTE* UnCompress(const PackedStream* stream, int* code);
