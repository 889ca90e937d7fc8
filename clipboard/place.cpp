// Placing the text on the clipboard: a rich-text document (a fresh one, or
// the old rich text continued after a separator line) with its reading as
// Unicode text beside it, or Unicode text alone (each joined after the old
// text of its format when appending).
#include "clipboard/clipboard.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The header around the face's name. The document's default language and
// the text's are Hebrew (1037), and the text is right to left (\rtlch), so
// that a word processor takes the named face for it and checks its
// spelling as Hebrew.
const char HeaderBeforeFace[] =
    "{\\rtf1\\ansi\\deff0\\deflang1037{\\fonttbl{\\f0\\fcharset177\\cpg1255 ";
const char HeaderAfterFace[] =
    ";}}{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
    "\\rtldoc\\pard\\rtlpar\\qr\\rtlch\\lang1037\\f0\\fs20\\uc0\r\n";
constexpr const WCHAR* DefaultFace = u"David";
// A unit of a face name in the font table: at most "\u-32768?".
constexpr DWORD MaxFaceUnitBytes = 9;
static_assert(sizeof HeaderBeforeFace + sizeof HeaderAfterFace +
                  (LF_FACESIZE - 1) * MaxFaceUnitBytes <=
              MaxRtfHeader);

const WCHAR* FaceOrDefault(const WCHAR* face) {
    return face && face[0] != 0 ? face : DefaultFace;
}

// One unit of the face's name as the font table takes it: printable ASCII
// as it is, the characters that end or open something there as hex
// escapes, anything else as a \u escape with its fallback.
char* WriteFaceUnit(char* to, WCHAR unit) {
    if (unit == u'\\' || unit == u'{' || unit == u'}' || unit == u';') {
        return to + std::snprintf(to, MaxFaceUnitBytes + 1, "\\'%02x", static_cast<unsigned>(unit));
    }
    if (unit >= 0x20 && unit < 0x7F) {
        *to = static_cast<char>(unit);
        return to + 1;
    }
    if (unit < 0x20) {
        return to; // a control character names nothing
    }
    return to + std::snprintf(to, MaxFaceUnitBytes + 1, "\\u%d?",
                              static_cast<int>(static_cast<SHORT>(unit)));
}

} // namespace

const char RtfSeparator[] = "\\qc\\cf2\\fs72\\b*  *  *  *  *\\b0\\par\\par\\qr\\fs20\\cf0\r\n";
const char RtfClosing[] = "}\r\n";

static_assert(sizeof RtfSeparator - 1 == 52, "the separator is 52 bytes");

char* WriteRtfHeader(char* to, const WCHAR* face) {
    face = FaceOrDefault(face);
    std::memcpy(to, HeaderBeforeFace, sizeof HeaderBeforeFace - 1);
    to += sizeof HeaderBeforeFace - 1;
    for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) {
        to = WriteFaceUnit(to, face[i]);
    }
    std::memcpy(to, HeaderAfterFace, sizeof HeaderAfterFace);
    return to + sizeof HeaderAfterFace - 1;
}

DWORD RtfHeaderLength(const WCHAR* face) {
    char header[MaxRtfHeader];
    return static_cast<DWORD>(WriteRtfHeader(header, face) - header);
}

namespace {

constexpr const WCHAR* RichTextFormatName = u"Rich Text Format";
// Room beyond the body and the old text: the closing, a zero and one spare
// byte; then the header or the separator and a zero.
constexpr DWORD ClosingRoom = 5;
constexpr DWORD SeparatorRoom = sizeof RtfSeparator;

bool IsBlank(BYTE byte) {
    return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t';
}

// The old rich text's length without its trailing blanks and its closing
// brace, so that the appended article continues the same document.
DWORD TrimmedLength(const BYTE* text, DWORD length) {
    // Blanks go first, since the brace is recognised only as the last byte: for "{a}\r\n" the
    // length falls from 5 to 3, then to 2. Just one brace is cut, and text not ending in one loses
    // its blanks alone.
    while (length > 0 && IsBlank(text[length - 1])) {
        --length;
    }
    if (length > 0 && text[length - 1] == '}') {
        --length;
    }
    return length;
}

char* Write(char* to, const void* from, DWORD count) {
    std::memcpy(to, from, count);
    return to + count;
}

// The document into room for it: the header or the old text continued,
// the body of the reading, the closing; its length without the zero.
DWORD WriteDocument(char* document, const ClipboardCopy& old, const WCHAR* reading,
                    const WCHAR* face) {
    char* to = document;
    if (old.length == 0) {
        to = WriteRtfHeader(to, face);
    } else {
        to = Write(to, old.bytes, TrimmedLength(old.bytes, old.length));
        to = Write(to, RtfSeparator, sizeof RtfSeparator - 1);
    }
    to += WriteRtfBody(reading, to);
    to = Write(to, RtfClosing, sizeof RtfClosing - 1);
    *to = 0;
    return static_cast<DWORD>(to - document);
}

DWORD RichTextSize(const ClipboardCopy& old, DWORD bodyBound, const WCHAR* face) {
    return bodyBound + old.length + ClosingRoom +
           (old.length != 0 ? SeparatorRoom : RtfHeaderLength(face) + 1);
}

// The old Unicode text's bytes that are kept: whole units only.
DWORD KeptTextBytes(const ClipboardCopy& old) {
    return old.length & ~DWORD{1};
}

} // namespace

// Opens and closes the clipboard itself on every path, so the caller must not hold it open. The
// caller tells "nothing to append to" from a failed allocation by the result alone, as both leave
// the copy empty.
bool ReadClipboardCopy(UINT format, ClipboardCopy* copy) {
    *copy = {};
    if (!OpenClipboard(nullptr)) {
        return true;
    }
    const auto* data = static_cast<const BYTE*>(GetClipboardData(format));
    if (!data) {
        CloseClipboard();
        return true;
    }
    const SIZE_T room = LocalSize(const_cast<BYTE*>(data));
    DWORD length = 0;
    if (format == CF_UNICODETEXT) {
        const auto* units = reinterpret_cast<const WCHAR*>(data);
        // The block's size bounds the scan in case no zero ends the text. Length counts bytes and
        // grows by 2, so it stays even: a 7-byte block gives at most 6.
        while (length + 2 <= room && units[length / 2] != 0) {
            length += 2;
        }
    } else {
        length = static_cast<DWORD>(strnlen(reinterpret_cast<const char*>(data), room));
    }
    auto* bytes = static_cast<BYTE*>(AllocOrQuit(length));
    if (!bytes) {
        CloseClipboard();
        return false;
    }
    std::memcpy(bytes, data, length);
    CloseClipboard();
    *copy = {bytes, length};
    return true;
}

namespace {

// Makes a block the size of what was written into it.
template <typename Block> Block* Fitted(Block* block, SIZE_T bytes) {
    auto* fitted = static_cast<Block*>(LocalReAlloc(block, bytes, LMEM_FIXED));
    return fitted ? fitted : block;
}

} // namespace

// The reading of the new text is written first, after the old Unicode text
// (whole units, without a zero), and the rich text is made from it. Each
// is written into the clipboard's memory in room for any text of its
// length, which is then fitted to it.
void PutRtfOnClipboard(const WCHAR* text, DWORD units, bool append, const WCHAR* face,
                       PointsMode points) {
    const UINT format = RegisterClipboardFormatW(RichTextFormatName);
    ClipboardCopy oldRich = {};
    ClipboardCopy oldText = {};
    if (append &&
        (!ReadClipboardCopy(format, &oldRich) || !ReadClipboardCopy(CF_UNICODETEXT, &oldText))) {
        LocalFree(oldRich.bytes);
        return;
    }
    if (!OpenClipboard(nullptr)) {
        LocalFree(oldRich.bytes);
        LocalFree(oldText.bytes);
        return;
    }
    EmptyClipboard();
    const DWORD oldBytes = KeptTextBytes(oldText);
    auto* plainText =
        static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, oldBytes + ReadBackRoom(units) * sizeof(WCHAR)));
    char* richText = nullptr;
    if (plainText) {
        if (oldBytes != 0) {
            std::memcpy(plainText, oldText.bytes, oldBytes);
        }
        auto* reading = reinterpret_cast<WCHAR*>(plainText + oldBytes);
        const DWORD readingUnits = WriteReadBack(text, points, reading);
        plainText = Fitted(plainText, oldBytes + (readingUnits + 1) * sizeof(WCHAR));
        reading = reinterpret_cast<WCHAR*>(plainText + oldBytes);
        richText = static_cast<char*>(
            LocalAlloc(LMEM_FIXED, RichTextSize(oldRich, ReadingBodyBound(readingUnits), face)));
        if (richText) {
            const DWORD length = WriteDocument(richText, oldRich, reading, face);
            richText = Fitted(richText, length + 1);
        }
    }
    // Both formats or neither: other programs never see one without the other.
    if (richText) {
        SetClipboardData(format, richText);
        SetClipboardData(CF_UNICODETEXT, plainText);
    } else {
        LocalFree(plainText);
    }
    LocalFree(oldRich.bytes);
    LocalFree(oldText.bytes);
    CloseClipboard();
}

void PutTextOnClipboard(const WCHAR* text, bool append) {
    ClipboardCopy old = {};
    if (append && !ReadClipboardCopy(CF_UNICODETEXT, &old)) {
        return;
    }
    const DWORD textBytes = (static_cast<DWORD>(lstrlenW(text)) + 1) * sizeof(WCHAR);
    auto* memory = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, old.length + textBytes));
    if (memory) {
        if (old.length != 0) {
            std::memcpy(memory, old.bytes, old.length);
        }
        std::memcpy(memory + (old.length & ~DWORD{1}), text, textBytes);
    }
    LocalFree(old.bytes);
    if (!OpenClipboard(nullptr)) {
        LocalFree(memory);
        return;
    }
    EmptyClipboard();
    if (memory) {
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}
