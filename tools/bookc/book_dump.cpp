// Article texts and section indexes back to the book's markup, so that a
// person can check a build and the markup builds the same bytes again.
#include "text/text.h"
#include "tools/bookc/book.h"

#include <cstdio>

namespace {

// Turns compiled bytes back into markup by walking them record by record with a running offset.
// DumpArticle and DumpIndex share the helpers: TextLength finds the zero that ends a text,
// ReadingOrder undoes the stored order, and TextLine escapes the result. Both collect the output
// in a local string and assign it to the caller only once the end of the data has checked out, so
// a failure sets error and leaves markup untouched.
constexpr std::uint8_t FontBit = 0x01;

std::string Number(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One text line: spaces at either end and a leading '.' or '#' escaped, as
// the markup trims lines and reads those as directives and comments.
std::string TextLine(const std::vector<std::uint8_t>& reading) {
    // Escaping works on the decoded text, after ReadingOrder, so "lead" and "trail" mean the ends
    // of the line as the markup has it.
    std::string body = DecodeText(reading);
    std::size_t lead = 0;
    while (lead < body.size() && body[lead] == ' ') {
        ++lead;
    }
    std::size_t trail = 0;
    // Stopping at body.size() - lead keeps a line of nothing but spaces from being counted twice:
    // three spaces give lead 3 and trail 0, so three "\s".
    while (trail < body.size() - lead && body[body.size() - 1 - trail] == ' ') {
        ++trail;
    }
    std::string line;
    for (std::size_t i = 0; i < lead; ++i) {
        line += "\\s";
    }
    std::string middle = body.substr(lead, body.size() - lead - trail);
    // With lead above 0 the line already starts with "\s", so the mark is no longer first: ".a"
    // becomes "\.a", but " .a" becomes "\s.a".
    if (!middle.empty() && (middle[0] == '.' || middle[0] == '#') && lead == 0) {
        line += "\\";
    }
    line += middle;
    for (std::size_t i = 0; i < trail; ++i) {
        line += "\\s";
    }
    return line;
}

// Writes just what differs from the directive's default direction: a rule is left to right unless
// it says "rtl", a paragraph right to left unless it says "ltr". Each word brings its own leading
// space, so the result can follow the directive directly.
std::string StyleWords(std::uint8_t style, bool rule) {
    std::string words;
    if (rule) {
        if ((style & StyleRtl) != 0) {
            words += " rtl";
        }
    } else if ((style & StyleRtl) == 0) {
        words += " ltr";
    }
    if (!rule && (style & FontBit) != 0) {
        words += " font1";
    }
    if (!rule && (style & StyleSmall) != 0) {
        words += " small";
    }
    if (!rule && (style & StyleLarge) != 0) {
        words += " large";
    }
    if ((style & StyleBold) != 0) {
        words += " bold";
    }
    switch (style & AlignMask) {
    case AlignRight:
        words += " align=right";
        break;
    case AlignCenter:
        words += " align=center";
        break;
    // Every alignment bit set has no name of its own, so it is written as a number and not lost.
    case AlignMask:
        words += " align=3";
        break;
    default:
        break;
    }
    if ((style & StyleBlankAfter) != 0) {
        words += " blank-after";
    }
    return words;
}

// One byte holds two scales: up to RulePixelLimit it is the width itself, above it each step is 2
// percent, so RulePixelLimit + 5 gives "10%".
std::string RuleWidth(std::uint8_t width) {
    if (width <= RulePixelLimit) {
        return std::to_string(width);
    }
    return std::to_string((width - RulePixelLimit) * 2) + "%";
}

std::vector<std::uint8_t> ReadingOrder(const std::uint8_t* codes, std::size_t n, bool rtl) {
    std::vector<std::uint8_t> stored(codes, codes + n);
    return rtl ? ToDisplayOrder(stored) : stored;
}

// Returns npos when no zero follows. from may equal the size but must not pass it, or the result
// would be 0 instead of npos; both callers check this first.
std::size_t TextLength(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::size_t end = from;
    while (end < bytes.size() && bytes[end] != 0) {
        ++end;
    }
    return end == bytes.size() ? std::string::npos : end - from;
}

} // namespace

bool DumpArticle(const std::vector<std::uint8_t>& text, std::string* markup, std::string* error) {
    std::string out = "# An article text of " + std::to_string(text.size()) + " bytes.\n";
    std::size_t at = 0;
    // A zero where a style byte is due ends the article.
    while (at < text.size() && text[at] != 0) {
        const std::uint8_t style = text[at];
        if (at + 1 >= text.size()) {
            *error = "the record at byte " + std::to_string(at) + " has no indent byte";
            return false;
        }
        const std::uint8_t second = text[at + 1];
        const std::size_t n = TextLength(text, at + 2);
        if (n == std::string::npos) {
            *error = "the record at byte " + std::to_string(at) + " has no end";
            return false;
        }
        // The style decides what the second byte means: a width for a rule, indent and hang class
        // packed together for other records.
        const bool rule = IsSeparatorRecord(style);
        std::string directive;
        if (rule) {
            directive = ".rule " + RuleWidth(second) + StyleWords(style, true);
        } else {
            // The whole style byte must match, so a title with one more bit set falls through to
            // ".p" with its style spelled out.
            if (style == TitleStyle) {
                directive = ".title";
            } else if (style == SubtitleStyle) {
                directive = ".subtitle";
            } else {
                directive = ".p" + StyleWords(style, false);
            }
            if (IndentOfByte(second) != 0) {
                directive += " indent=" + std::to_string(IndentOfByte(second));
            }
            if (HangClassOfByte(second) != 0) {
                directive += " hang=" + std::to_string(HangClassOfByte(second));
            }
        }
        out += "\n" + directive + "\n";
        // An empty record is a directive with no text line below it.
        if (n != 0) {
            out += TextLine(ReadingOrder(text.data() + at + 2, n, (style & StyleRtl) != 0)) + "\n";
        }
        // Style, second byte, text and its zero: a text of 5 codes moves on by 8.
        at += 2 + n + 1;
    }
    // at must now stand on the very last byte, the zero that ended the loop.
    if (at + 1 != text.size()) {
        *error = at >= text.size() ? "the article has no end byte"
                                   : "bytes follow the article's end at byte " + std::to_string(at);
        return false;
    }
    *markup = out;
    return true;
}

// An entry is a two-byte id, flags, level and a title ended by a zero. The flags byte tells
// entries from the end record, so a zero there stops the walk.
bool DumpIndex(const std::vector<std::uint8_t>& index, std::string* markup, std::string* error) {
    std::string out = "# A section index of " + std::to_string(index.size()) + " bytes.\n";
    std::size_t at = 0;
    while (at + 2 < index.size() && index[at + 2] != 0) {
        // The low byte comes first: 0x34 0x12 is id 0x1234.
        const unsigned id = index[at] | (unsigned{index[at + 1]} << 8);
        const std::size_t n =
            at + 4 <= index.size() ? TextLength(index, at + 4) : std::string::npos;
        if (n == std::string::npos) {
            *error = "the entry at byte " + std::to_string(at) + " has no end";
            return false;
        }
        out += "\n.entry id=" + Number("0x%04X", id) + " flags=" + Number("0x%02X", index[at + 2]) +
               " level=" + std::to_string(index[at + 3]) + "\n";
        out += TextLine(ReadingOrder(index.data() + at + 4, n, true)) + "\n";
        at += 4 + n + 1;
    }
    // The size test comes first, so the bytes after it are there to read. index[at + 2] needs no
    // test: with this size, only a zero there can have ended the loop.
    if (at + 5 != index.size() || index[at] != 0 || index[at + 1] != 0 || index[at + 3] != 0 ||
        index[at + 4] != 0) {
        *error = "the index does not end with exactly one end record of 5 zero bytes";
        return false;
    }
    *markup = out;
    return true;
}
