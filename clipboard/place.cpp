// Placing the text on the clipboard: a rich-text document (a fresh one, or
// the old rich text continued after a separator line), or Unicode text
// (joined after the old text when appending).
#include "clipboard/clipboard.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

#include <cstring>

const char RtfHeader[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset177\\cpg1255 David;}}"
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
    "\\rtldoc\\pard\\rtlpar\\qr\\lang1033\\f0\\fs20\\uc0\r\n";
const char RtfSeparator[] = "\\qc\\cf2\\fs72\\b*  *  *  *  *\\b0\\par\\par\\qr\\fs20\\cf0\r\n";
const char RtfClosing[] = "}\r\n";

static_assert(sizeof RtfHeader - 1 == 180, "the header is 180 bytes");
static_assert(sizeof RtfSeparator - 1 == 52, "the separator is 52 bytes");

namespace {

constexpr const WCHAR* RichTextFormatName = u"Rich Text Format";
// Room beyond the body and the old text: the closing, a zero and one spare
// byte; then the header or the separator and a zero.
constexpr DWORD ClosingRoom = 5;
constexpr DWORD HeaderRoom = sizeof RtfHeader;
constexpr DWORD SeparatorRoom = sizeof RtfSeparator;

bool IsBlank(BYTE byte) {
    return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t';
}

// The old rich text's length without its trailing blanks and its closing
// brace, so that the appended article continues the same document.
DWORD TrimmedLength(const BYTE* text, DWORD length) {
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

void WriteDocument(char* to, const ClipboardCopy& old, const char* body, DWORD bodyLength) {
    if (old.length == 0) {
        to = Write(to, RtfHeader, sizeof RtfHeader - 1);
    } else {
        to = Write(to, old.bytes, TrimmedLength(old.bytes, old.length));
        to = Write(to, RtfSeparator, sizeof RtfSeparator - 1);
    }
    to = Write(to, body, bodyLength);
    to = Write(to, RtfClosing, sizeof RtfClosing - 1);
    *to = 0;
}

} // namespace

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

void PutRtfOnClipboard(const WCHAR* text, bool append) {
    const UINT format = RegisterClipboardFormatW(RichTextFormatName);
    ClipboardCopy old = {};
    if (append && !ReadClipboardCopy(format, &old)) {
        return;
    }
    if (!OpenClipboard(nullptr)) {
        LocalFree(old.bytes);
        return;
    }
    EmptyClipboard();
    DWORD bodyLength = 0;
    char* body = BuildRtfBody(text, &bodyLength);
    if (!body) {
        LocalFree(old.bytes);
        CloseClipboard();
        return;
    }
    const DWORD size =
        bodyLength + old.length + ClosingRoom + (old.length != 0 ? SeparatorRoom : HeaderRoom);
    auto* memory = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (memory) {
        WriteDocument(memory, old, body, bodyLength);
    }
    LocalFree(old.bytes);
    LocalFree(body);
    if (memory) {
        SetClipboardData(format, memory);
    }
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
