// Append to ClipBoard onto whatever another program left there: arbitrary
// rich text and Unicode text (terminated or not) on the clipboard, and an
// article of arbitrary codes appended in one of the letter codings. The
// result must be the old data continued: the old rich text trimmed and the
// separator (or a fresh document when there was none), the old Unicode text
// and the new text (or its reading, beside rich text) after it.
//
// Input: a byte of choices (bit 0..1 the coding, bit 2 Reverse, bit 3 and
// bit 4 whether the rich text and the text end with a zero), two bytes of
// the rich text's length, that many bytes of rich text, then the rest split
// in two: Unicode text (UTF-16LE) and the article's codes.
#include "clipboard/clipboard.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Place(UINT format, const std::uint8_t* bytes, std::size_t size, std::size_t zeros) {
    void* block = LocalAlloc(LMEM_FIXED, size + zeros);
    if (!block) {
        return;
    }
    if (size > 0) {
        std::memcpy(block, bytes, size);
    }
    std::memset(static_cast<BYTE*>(block) + size, 0, zeros);
    SetClipboardData(format, block);
}

std::string Data(UINT format) {
    std::string bytes;
    if (!OpenClipboard(nullptr)) {
        std::abort();
    }
    const auto* data = static_cast<const char*>(GetClipboardData(format));
    const std::size_t room = LocalSize(const_cast<char*>(data)); // it may have no zero
    if (data && format == CF_UNICODETEXT) {
        std::size_t n = 0;
        while (2 * n + 1 < room && reinterpret_cast<const char16_t*>(data)[n] != 0) {
            ++n;
        }
        bytes.assign(data, n * 2);
    } else if (data) {
        bytes.assign(data, strnlen(data, room));
    }
    CloseClipboard();
    return bytes;
}

// The old rich text as Append keeps it: up to its first zero, without
// trailing blanks and then without one closing brace.
std::string Kept(const std::string& old) {
    std::string kept = old;
    while (!kept.empty() && std::strchr("\r\n \t", kept.back()) != nullptr) {
        kept.pop_back();
    }
    if (!kept.empty() && kept.back() == '}') {
        kept.pop_back();
    }
    return kept;
}

bool refused = false; // the text did not fit: the clipboard stays as it was

int Answer(HWND, LPCWSTR, LPCWSTR, UINT) {
    refused = true;
    return IDOK;
}

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::uint8_t choices = data[0];
    const std::size_t richSize = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    const std::uint8_t* rich = data + 3;
    const std::uint8_t* rest = rich + richSize;
    const std::size_t restSize = size - 3 - richSize;
    const std::size_t textSize = (restSize / 2) & ~std::size_t{1};
    const std::uint8_t* codes = rest + textSize;
    const std::size_t codeCount = std::min<std::size_t>(restSize - textSize, 4000);

    static const LONG codings[] = {UnicodeAsciiBase, CodePageAsciiBase, NoReverseAsciiBase, 300};
    appState.font.asciiBase = codings[choices & 3];
    appState.flags = (choices & 4) ? FlagReverse : 0;
    platform::ResetClipboard();
    if (!OpenClipboard(nullptr)) {
        std::abort();
    }
    EmptyClipboard();
    Place(RegisterClipboardFormatW(u"Rich Text Format"), rich, richSize, (choices & 8) ? 1 : 0);
    Place(CF_UNICODETEXT, rest, textSize, (choices & 16) ? 2 : 0);
    CloseClipboard();
    const std::string oldRich = Data(RegisterClipboardFormatW(u"Rich Text Format"));
    const std::string oldText = Data(CF_UNICODETEXT);

    // One right-to-left record of the codes (none of them 0), then the end.
    std::vector<BYTE> article = {StyleRtl | AlignRight, static_cast<BYTE>(choices >> 5)};
    for (std::size_t i = 0; i < codeCount; ++i) {
        article.push_back(codes[i] == 0 ? BYTE{'a'} : codes[i]);
    }
    article.insert(article.end(), {'a', 0, 0, 0});
    TextView view = {};
    view.text = article.data();
    refused = false;
    platform::SetMessageBoxResponder(Answer);
    CopyArticle(&view, true);

    if (refused) {
        Check(Data(RegisterClipboardFormatW(u"Rich Text Format")) == oldRich);
        Check(Data(CF_UNICODETEXT) == oldText);
    } else if (appState.font.asciiBase > RichTextAsciiBaseAbove) {
        const std::string result = Data(RegisterClipboardFormatW(u"Rich Text Format"));
        char header[MaxRtfHeader];
        const std::string fresh(header, WriteRtfHeader(header, view.font.faceName));
        const std::string start = oldRich.empty() ? fresh : Kept(oldRich) + RtfSeparator;
        Check(result.compare(0, start.size(), start) == 0);
        Check(result.size() > start.size() + 3 &&
              result.compare(result.size() - 3, 3, RtfClosing) == 0);
        // The reading of the new text follows the old text's whole units.
        const std::string text = Data(CF_UNICODETEXT);
        const std::size_t kept = oldText.size() & ~std::size_t{1};
        Check(text.compare(0, kept, oldText, 0, kept) == 0);
        Check(text.size() > kept);
    } else {
        const std::string result = Data(CF_UNICODETEXT);
        Check(result.compare(0, oldText.size(), oldText) == 0);
        Check(result.size() > oldText.size());
    }
    LocalFree(appState.conversion.units);
    appState.conversion = {};
    return 0;
}
