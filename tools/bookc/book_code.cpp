// Content codes back to markup text, with the reader's own tables: a code
// is read as its display units in DisplayPairTable, a presentation form as
// its letter and marks in PresentationDecomposition, and the compiler's own
// encoder (books/books.h) checks that the text encodes to the same codes.
#include "books/books.h"
#include "platform/kernel/utf8.h"
#include "text/text.h"
#include "tools/bookc/book.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsLetter(char32_t c) {
    return c >= 0x05D0 && c <= 0x05EA;
}
bool IsAsciiCode(char32_t c) {
    return (c >= 32 && c <= 64) || (c >= 91 && c <= 96) || (c >= 124 && c <= 126);
}

// An entry holds the form, its base letter and then one or two marks, with 0 for a missing second
// mark. The result points into the table itself; null means that the character is not a
// presentation form.
const WCHAR* DecompositionOf(char32_t form) {
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] == form) {
            return entry;
        }
    }
    return nullptr;
}

// A cluster's characters come from the reader's UTF-16 tables, one unit each.
std::string ClusterText(const std::vector<char32_t>& chars) {
    std::u16string units;
    for (char32_t ch : chars) {
        units.push_back(static_cast<char16_t>(ch));
    }
    std::string encoded;
    platform::Utf16ToUtf8(units, encoded);
    return encoded;
}

void AppendRaw(std::string* out, std::uint8_t code) {
    char text[8];
    // Two digits in each case, as ReadTextLine expects: code 10 becomes \x0A.
    std::snprintf(text, sizeof text, "\\x%02X", code);
    *out += text;
}

// A code that starts a letter: a letter, a presentation form, or a point
// paired with either.
bool IsLetterCode(std::uint8_t code) {
    if (code < FirstTableCode || code > LastTableCode) {
        return false;
    }
    const WCHAR* pair = DisplayPairTable[code - FirstTableCode];
    // In a pair the point is the first unit and the letter the second; a code with one unit has it
    // in the first place.
    const char32_t unit = pair[1] != 0 ? pair[1] : pair[0];
    return IsLetter(unit) || DecompositionOf(unit) != nullptr;
}

// The characters of a letter code and the point codes after it, marks in
// canonical order.
std::vector<char32_t> ClusterCharacters(const std::vector<std::uint8_t>& codes, std::size_t from,
                                        std::size_t to) {
    // The code at from must have passed IsLetterCode, which keeps this index inside the table.
    const WCHAR* pair = DisplayPairTable[codes[from] - FirstTableCode];
    char32_t unit = pair[1] != 0 ? pair[1] : pair[0];
    std::vector<char32_t> marks;
    if (pair[1] != 0) {
        marks.push_back(pair[0]);
    }
    // A presentation form is taken apart into its plain letter and marks, so the markup shows
    // letters and marks rather than ready-made forms.
    if (const WCHAR* entry = DecompositionOf(unit)) {
        unit = entry[1];
        marks.push_back(entry[2]);
        if (entry[3] != 0) {
            marks.push_back(entry[3]);
        }
    }
    for (std::size_t i = from + 1; i < to; ++i) {
        marks.push_back(DisplayPairTable[codes[i] - FirstTableCode][0]);
    }
    std::stable_sort(marks.begin(), marks.end());
    std::vector<char32_t> chars = {unit};
    chars.insert(chars.end(), marks.begin(), marks.end());
    return chars;
}

// True when text encodes, as the markup reads it, to exactly codes.
bool EncodesTo(const std::string& text, const std::uint8_t* codes, std::size_t count) {
    BookBuffer again{};
    BookError ignored{};
    const TextRule rule{MarkRule::Refuse, true};
    const bool same =
        EncodeLine(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()),
                   LinePlace{1, 1}, rule, &again, nullptr, &ignored) &&
        again.size == count && std::equal(codes, codes + count, again.bytes);
    FreeBookBuffer(&again);
    return same;
}

} // namespace

std::vector<std::uint8_t> ToDisplayOrder(const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> out = codes;
    ToDisplayOrder(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

std::string DecodeText(const std::vector<std::uint8_t>& codes) {
    std::string out;
    std::size_t i = 0;
    while (i < codes.size()) {
        const std::uint8_t c = codes[i];
        if (IsLetterCode(c)) {
            std::size_t end = i + 1;
            while (end < codes.size() && IsPointCode(codes[end])) {
                ++end;
            }
            const std::string text = ClusterText(ClusterCharacters(codes, i, end));
            if (EncodesTo(text, codes.data() + i, end - i)) {
                out += text;
            } else {
                for (std::size_t k = i; k < end; ++k) {
                    AppendRaw(&out, codes[k]);
                }
            }
            i = end;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (IsAsciiCode(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            AppendRaw(&out, c);
        }
        ++i;
    }
    return out;
}
