// The book's markup (book/README.md) to article texts and the section index.
#include "platform/kernel/utf8.h"
#include "text/text.h"
#include "tools/bookc/book.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr std::size_t MaxArticleBytes = 65535; // text offsets are 16 bits
constexpr std::size_t IndexTitleCodes = 14;
constexpr std::uint8_t RuleStyleBits = 0x07;
constexpr std::uint8_t FontBit = 0x01;

struct Line {
    int number;
    std::u32string chars;
};

bool Fail(BookError* error, int line, int column, const std::string& message) {
    error->line = line;
    error->column = column;
    error->message = message;
    return false;
}

// Appends the characters of well-formed UTF-16 (as the kernel's decoder
// gives it): a high surrogate is always followed by its low one.
void AppendCharacters(const std::u16string& units, std::u32string* chars) {
    for (std::size_t k = 0; k < units.size(); ++k) {
        char32_t c = units[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
        }
        chars->push_back(c);
    }
}

// UTF-8 to lines of characters; a byte order mark at the start and the
// carriage return of CRLF line ends are dropped. A line that is not UTF-8
// is refused at the first character that could not be decoded.
bool DecodeLines(const std::string& markup, std::vector<Line>* lines, BookError* error) {
    std::string_view rest = markup;
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view bytes = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && bytes.ends_with('\r')) {
            bytes.remove_suffix(1);
        }
        Line line{number, {}};
        std::u16string units;
        const bool decoded = platform::Utf8ToUtf16(bytes, units);
        AppendCharacters(units, &line.chars); // up to the fault when not decoded
        if (!decoded) {
            return Fail(error, number, static_cast<int>(line.chars.size()) + 1, "not valid UTF-8");
        }
        lines->push_back(line);
    }
    return true;
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r';
}

std::size_t FirstNonBlank(const std::u32string& s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) {
        ++i;
    }
    return i;
}

int HexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a' + 10);
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A' + 10);
    }
    return -1;
}

// One text line, trimmed, with its escapes resolved.
bool ReadTextLine(const Line& line, std::vector<SourceChar>* text, BookError* error) {
    std::size_t begin = FirstNonBlank(line.chars);
    std::size_t end = line.chars.size();
    while (end > begin && IsBlank(line.chars[end - 1])) {
        --end;
    }
    for (std::size_t i = begin; i < end; ++i) {
        const int column = static_cast<int>(i) + 1;
        const char32_t c = line.chars[i];
        if (c != U'\\') {
            text->push_back({c, false, line.number, column});
            continue;
        }
        const char32_t next = i + 1 < end ? line.chars[i + 1] : 0;
        if (next == U'\\' || next == U'.' || next == U'#') {
            text->push_back({next, false, line.number, column});
            ++i;
        } else if (next == U's') {
            text->push_back({U' ', false, line.number, column});
            ++i;
        } else if (next == U'x' && i + 3 < end && HexValue(line.chars[i + 2]) >= 0 &&
                   HexValue(line.chars[i + 3]) >= 0) {
            const int value = HexValue(line.chars[i + 2]) * 16 + HexValue(line.chars[i + 3]);
            if (value == 0) {
                return Fail(error, line.number, column,
                            "the code 0 ends a paragraph; \\x00 "
                            "cannot stand in its text");
            }
            text->push_back({static_cast<char32_t>(value), true, line.number, column});
            i += 3;
        } else {
            return Fail(error, line.number, column,
                        "unknown escape; use \\\\, \\s, \\., \\# or \\xHH");
        }
    }
    return true;
}

struct Token {
    std::string text;
    int column;
};

std::vector<Token> SplitDirective(const Line& line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.chars.size()) {
        while (i < line.chars.size() && IsBlank(line.chars[i])) {
            ++i;
        }
        if (i == line.chars.size()) {
            break;
        }
        Token token{"", static_cast<int>(i) + 1};
        while (i < line.chars.size() && !IsBlank(line.chars[i])) {
            // Directives are ASCII; anything else cannot match a name.
            token.text.push_back(line.chars[i] < 0x80 ? static_cast<char>(line.chars[i]) : '?');
            ++i;
        }
        tokens.push_back(token);
    }
    return tokens;
}

bool ParseNumber(const std::string& text, long low, long high, long* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

// A record's directive and text, before encoding.
struct Record {
    std::string kind;
    int line = 0;
    int column = 1;
    std::uint8_t style = 0;
    std::uint8_t second = 0; // indent byte, rule width or (index) level
    std::uint16_t id = 0;    // index entries only
    bool textEnded = false;
    bool hasText = false;
    std::vector<SourceChar> text;
};

// Attributes of .p, .title, .subtitle and .rule: the style byte and the
// indent byte (or rule width).
bool ParseRecordAttributes(const std::vector<Token>& tokens, const Line& line, Record* record,
                           BookError* error) {
    const bool rule = record->kind == ".rule";
    long styleBase = record->kind == ".title"      ? TitleStyle
                     : record->kind == ".subtitle" ? SubtitleStyle
                     : rule                        ? RuleStyleBits
                                                   : StyleRtl;
    int flags = 0;
    int cleared = 0;
    int align = -1;
    long indent = 0;
    long hang = 0;
    std::size_t first = 1;
    long width = -1;
    if (rule) {
        if (tokens.size() < 2) {
            return Fail(error, line.number, tokens[0].column,
                        ".rule needs a width: 0..160 pixels or 2%..190% in steps of 2");
        }
        const std::string& w = tokens[1].text;
        long percent = 0;
        if (!w.empty() && w.back() == '%') {
            if (!ParseNumber(w.substr(0, w.size() - 1), 2, 190, &percent) || percent % 2 != 0) {
                return Fail(error, line.number, tokens[1].column,
                            "a relative rule width is 2% to 190% in steps of 2");
            }
            width = RulePixelLimit + percent / 2;
        } else if (!ParseNumber(w, 0, RulePixelLimit, &width)) {
            return Fail(error, line.number, tokens[1].column,
                        "a rule width is 0..160 pixels or 2%..190% in steps of 2");
        }
        first = 2;
    }
    for (std::size_t t = first; t < tokens.size(); ++t) {
        const std::string& word = tokens[t].text;
        const int column = tokens[t].column;
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        long number = 0;
        if (eq == std::string::npos) {
            if (name == "rtl") {
                flags |= StyleRtl;
            } else if (name == "ltr") {
                cleared |= StyleRtl;
            } else if (name == "small") {
                flags |= StyleSmall;
            } else if (name == "large") {
                flags |= StyleLarge;
            } else if (name == "bold") {
                flags |= StyleBold;
            } else if (name == "blank-after") {
                flags |= StyleBlankAfter;
            } else if (name == "font1") {
                flags |= FontBit;
            } else {
                return Fail(error, line.number, column, "unknown attribute '" + word + "'");
            }
        } else if (name == "align") {
            if (value == "left") {
                align = 0;
            } else if (value == "right") {
                align = AlignRight;
            } else if (value == "center") {
                align = AlignCenter;
            } else if (ParseNumber(value, 0, 3, &number)) {
                align = static_cast<int>(number) << 5;
            } else {
                return Fail(error, line.number, column, "align is left, right, center or 0..3");
            }
        } else if (name == "style" && ParseNumber(value, 0, 255, &number)) {
            styleBase = number;
        } else if (name == "indent" && !rule && ParseNumber(value, 0, MaxIndent, &number)) {
            indent = number;
        } else if (name == "hang" && !rule && ParseNumber(value, 0, MaxHangClass, &number)) {
            hang = number;
        } else {
            return Fail(error, line.number, column,
                        "bad attribute '" + word +
                            "' (style=0..255, indent=0..63, hang=0..3 on text records)");
        }
    }
    int style = (static_cast<int>(styleBase) | flags) & ~cleared;
    if (align >= 0) {
        style = (style & ~AlignMask) | align;
    }
    if (rule) {
        style |= RuleStyleBits;
        record->second = static_cast<std::uint8_t>(width);
    } else {
        if (style == 0) {
            return Fail(error, line.number, tokens[0].column,
                        "a paragraph style of 0 would end the article");
        }
        if (IsSeparatorRecord(static_cast<BYTE>(style))) {
            return Fail(error, line.number, tokens[0].column,
                        "style bits 0x07 all set make a rule; use .rule");
        }
        record->second = MakeIndentByte(static_cast<int>(indent), static_cast<int>(hang));
    }
    record->style = static_cast<std::uint8_t>(style);
    return true;
}

bool ParseEntryAttributes(const std::vector<Token>& tokens, const Line& line, Record* record,
                          BookError* error) {
    bool haveId = false;
    bool haveFlags = false;
    bool haveLevel = false;
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        const std::string& word = tokens[t].text;
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        long number = 0;
        if (name == "id" && ParseNumber(value, 0, 0xFFFF, &number)) {
            record->id = static_cast<std::uint16_t>(number);
            haveId = true;
        } else if (name == "flags" && ParseNumber(value, 1, 255, &number)) {
            record->style = static_cast<std::uint8_t>(number);
            haveFlags = true;
        } else if (name == "level" && ParseNumber(value, 0, 255, &number)) {
            record->second = static_cast<std::uint8_t>(number);
            haveLevel = true;
        } else {
            return Fail(error, line.number, tokens[t].column,
                        "bad attribute '" + word + "' (id=0..0xFFFF, flags=1..255, level=0..255)");
        }
    }
    if (!haveId || !haveFlags || !haveLevel) {
        return Fail(error, line.number, tokens[0].column, ".entry needs id=, flags= and level=");
    }
    return true;
}

// Splits the markup into records; index is true for the index's .entry.
bool ReadRecords(const std::string& markup, bool index, std::vector<Record>* records,
                 BookError* error) {
    std::vector<Line> lines;
    if (!DecodeLines(markup, &lines, error)) {
        return false;
    }
    for (const Line& line : lines) {
        const std::size_t start = FirstNonBlank(line.chars);
        if (start == line.chars.size()) {
            if (!records->empty()) {
                records->back().textEnded = true;
            }
            continue;
        }
        if (line.chars[start] == U'#') {
            continue;
        }
        if (line.chars[start] == U'.') {
            const std::vector<Token> tokens = SplitDirective(line);
            Record record;
            record.kind = tokens[0].text;
            record.line = line.number;
            record.column = tokens[0].column;
            bool known = false;
            if (index) {
                known = record.kind == ".entry";
                if (known && !ParseEntryAttributes(tokens, line, &record, error)) {
                    return false;
                }
            } else {
                known = record.kind == ".p" || record.kind == ".title" ||
                        record.kind == ".subtitle" || record.kind == ".rule";
                if (known && !ParseRecordAttributes(tokens, line, &record, error)) {
                    return false;
                }
            }
            if (!known) {
                return Fail(error, line.number, tokens[0].column,
                            "unknown directive '" + record.kind +
                                (index ? "' (an index has .entry)"
                                       : "' (use .title, .subtitle, .p or .rule)"));
            }
            records->push_back(record);
            continue;
        }
        if (records->empty() || records->back().textEnded) {
            return Fail(error, line.number, static_cast<int>(start) + 1,
                        "text outside a record: start it with a directive line such as .p");
        }
        Record& record = records->back();
        if (record.hasText) {
            record.text.push_back({U' ', false, line.number, static_cast<int>(start) + 1});
        }
        if (!ReadTextLine(line, &record.text, error)) {
            return false;
        }
        record.hasText = true;
    }
    return true;
}

bool EncodeRecordText(const Record& record, bool rtl, std::vector<std::uint8_t>* codes,
                      BookError* error) {
    std::vector<std::uint8_t> reading;
    if (!EncodeText(record.text, &reading, error)) {
        return false;
    }
    *codes = rtl ? ToDisplayOrder(reading) : reading;
    return true;
}

} // namespace

std::string FormatBookError(const BookError& error) {
    return error.file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) +
           ": " + error.message;
}

bool CompileArticle(const std::string& file, const std::string& markup,
                    std::vector<std::uint8_t>* text, BookError* error) {
    error->file = file;
    std::vector<Record> records;
    if (!ReadRecords(markup, false, &records, error)) {
        return false;
    }
    if (records.empty()) {
        return Fail(error, 1, 1, "an article needs at least one record");
    }
    text->clear();
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Record& record = records[r];
        std::vector<std::uint8_t> codes;
        if (!EncodeRecordText(record, (record.style & StyleRtl) != 0, &codes, error)) {
            return false;
        }
        if (r == 0 && codes.empty() && !IsSeparatorRecord(record.style)) {
            return Fail(error, record.line, record.column,
                        "the first record of an article needs text (or must be a rule)");
        }
        text->push_back(record.style);
        text->push_back(record.second);
        text->insert(text->end(), codes.begin(), codes.end());
        text->push_back(0);
        if (text->size() + 1 > MaxArticleBytes) {
            return Fail(error, record.line, record.column,
                        "the article reaches " + std::to_string(text->size() + 1) +
                            " bytes here; an article holds at most 65,535");
        }
    }
    text->push_back(0);
    return true;
}

bool CompileIndex(const std::string& file, const std::string& markup,
                  std::vector<std::uint8_t>* index, BookError* error) {
    error->file = file;
    std::vector<Record> records;
    if (!ReadRecords(markup, true, &records, error)) {
        return false;
    }
    if (records.empty()) {
        return Fail(error, 1, 1, "the index needs at least one .entry");
    }
    index->clear();
    for (const Record& record : records) {
        std::vector<std::uint8_t> codes;
        if (!EncodeRecordText(record, true, &codes, error)) {
            return false;
        }
        if (codes.size() != IndexTitleCodes) {
            const int line = record.text.empty() ? record.line : record.text.front().line;
            const int column = record.text.empty() ? record.column : record.text.front().column;
            return Fail(error, line, column,
                        "an index title is 14 codes long; this one has " +
                            std::to_string(codes.size()));
        }
        index->push_back(static_cast<std::uint8_t>(record.id & 0xFF));
        index->push_back(static_cast<std::uint8_t>(record.id >> 8));
        index->push_back(record.style);
        index->push_back(record.second);
        index->insert(index->end(), codes.begin(), codes.end());
        index->push_back(0);
    }
    index->insert(index->end(), 5, 0);
    if (index->size() > MaxArticleBytes) {
        return Fail(error, records.back().line, 1, "the index holds more than 65,535 bytes");
    }
    return true;
}
