// The rich-text body of the plain text, in two passes: an upper bound of its
// length, then the body itself.
//
// Two rules keep what a rich-text reader sees equal to the text. A space
// or a digit right after a \u escape would be taken as the escape's
// delimiter or as more of its number: the escape then gets a space of its
// own as delimiter. And a reader may take two spaces in a row for something
// else than two spaces (LibreOffice makes them U+2006 pairs): every space of
// a run after the first stands behind an empty group "{}".
#include "clipboard/clipboard.h"
#include "state/state.h"
#include "text/text.h"

namespace {

constexpr WCHAR FirstPrintable = 33;
constexpr WCHAR LastPrintable = 126;
constexpr WCHAR FirstDecomposedLookup = 1515; // the letters below it are never forms
constexpr int MaxComponents = 3;

// Bytes of the first pass (an upper bound of each token's bytes).
constexpr DWORD BoundStart = 13;
constexpr DWORD BoundPerSpace = 3;
constexpr DWORD BoundLineBreaks = 12;
constexpr DWORD BoundComponent = 6;
constexpr DWORD BoundBelow1000 = 5;
constexpr DWORD BoundBelow10000 = 6;
constexpr DWORD BoundLarger = 7;
constexpr WCHAR FourDigits = 1000;
constexpr WCHAR FiveDigits = 10000;

const char ParagraphBreaks[] = "\\par\\par\r\n";

bool IsSpace(WCHAR unit) {
    return unit == u' ';
}
bool IsLineBreak(WCHAR unit) {
    return unit == u'\r' || unit == u'\n';
}
bool IsPrintable(WCHAR unit) {
    return unit >= FirstPrintable && unit <= LastPrintable;
}
bool IsDigit(WCHAR unit) {
    return unit >= u'0' && unit <= u'9';
}
bool NeedsBackslash(WCHAR unit) {
    return unit == u'\\' || unit == u'{' || unit == u'}';
}

// The decomposition of a presentation form: base letter and marks, or none.
const WCHAR* Decomposition(WCHAR unit) {
    if (unit < FirstDecomposedLookup) {
        return nullptr;
    }
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] == unit) {
            return entry + 1;
        }
    }
    return nullptr;
}

int RunLength(const WCHAR* text, bool (*belongs)(WCHAR)) {
    int n = 0;
    while (text[n] != 0 && belongs(text[n])) {
        ++n;
    }
    return n;
}

struct RtfWriter {
    char* out;
    DWORD capacity;
    DWORD length;
    bool afterEscape; // the last thing written was a \u escape
};

void Put(RtfWriter* writer, const char* bytes, DWORD count) {
    if (count > writer->capacity - writer->length) {
        return; // cannot happen within the first pass's bound
    }
    for (DWORD i = 0; i < count; ++i) {
        writer->out[writer->length++] = bytes[i];
    }
    writer->afterEscape = false;
}

void PutEscape(RtfWriter* writer, unsigned value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char escape[10] = {'\\', 'u'};
    for (int i = 0; i < n; ++i) {
        escape[2 + i] = digits[n - 1 - i];
    }
    Put(writer, escape, static_cast<DWORD>(2 + n));
    writer->afterEscape = true;
}

void PutDelimiterAfterEscape(RtfWriter* writer) {
    if (writer->afterEscape) {
        Put(writer, " ", 1);
    }
}

void PutSpaces(RtfWriter* writer, int count) {
    PutDelimiterAfterEscape(writer);
    Put(writer, " ", 1);
    for (int i = 1; i < count; ++i) {
        Put(writer, "{} ", 3);
    }
}

void PutPrintable(RtfWriter* writer, WCHAR unit) {
    if (IsDigit(unit)) {
        PutDelimiterAfterEscape(writer);
    }
    char bytes[2] = {'\\', static_cast<char>(unit)};
    if (NeedsBackslash(unit)) {
        Put(writer, bytes, 2);
    } else {
        Put(writer, bytes + 1, 1);
    }
}

void PutParagraphBreaks(RtfWriter* writer) {
    Put(writer, ParagraphBreaks, sizeof ParagraphBreaks - 1);
}

void PutOther(RtfWriter* writer, WCHAR unit) {
    const WCHAR* components = Decomposition(unit);
    if (!components) {
        PutEscape(writer, unit);
        return;
    }
    for (int i = 0; i < MaxComponents && components[i] != 0; ++i) {
        PutEscape(writer, components[i]);
    }
}

DWORD OtherBound(WCHAR unit) {
    if (const WCHAR* components = Decomposition(unit)) {
        DWORD bound = 0;
        for (int i = 0; i < MaxComponents && components[i] != 0; ++i) {
            bound += BoundComponent;
        }
        return bound;
    }
    return unit < FourDigits ? BoundBelow1000 : unit < FiveDigits ? BoundBelow10000 : BoundLarger;
}

} // namespace

DWORD RtfBodyBound(const WCHAR* text) {
    DWORD bound = BoundStart;
    for (int i = 0; text[i] != 0;) {
        const WCHAR unit = text[i];
        if (IsSpace(unit)) {
            const int n = RunLength(text + i, IsSpace);
            bound += BoundPerSpace * n;
            i += n;
            continue;
        }
        if (IsLineBreak(unit)) {
            bound += BoundLineBreaks;
            i += RunLength(text + i, IsLineBreak);
            continue;
        }
        if (IsPrintable(unit)) {
            bound += (NeedsBackslash(unit) || IsDigit(unit)) ? 2 : 1;
        } else {
            bound += OtherBound(unit);
        }
        ++i;
    }
    return bound;
}

char* BuildRtfBody(const WCHAR* text, DWORD* length) {
    const DWORD bound = RtfBodyBound(text);
    auto* body = static_cast<char*>(AllocOrQuit(bound + 1));
    if (!body) {
        return nullptr;
    }
    RtfWriter writer = {body, bound, 0, false};
    for (int i = 0; text[i] != 0;) {
        const WCHAR unit = text[i];
        if (IsSpace(unit)) {
            const int n = RunLength(text + i, IsSpace);
            PutSpaces(&writer, n);
            i += n;
        } else if (IsLineBreak(unit)) {
            PutParagraphBreaks(&writer);
            i += RunLength(text + i, IsLineBreak);
        } else {
            if (IsPrintable(unit)) {
                PutPrintable(&writer, unit);
            } else {
                PutOther(&writer, unit);
            }
            ++i;
        }
    }
    PutParagraphBreaks(&writer);
    body[writer.length] = 0;
    if (length) {
        *length = writer.length;
    }
    return body;
}
