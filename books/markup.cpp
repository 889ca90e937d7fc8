// The book's markup (book/README.md) to article texts and section indexes.
// One pass over the lines: a directive opens a record, its text lines are
// encoded straight into the output, and the record is closed (turned to
// display order when it reads right to left) when the next one opens.
#include "books/books.h"
#include "books/internal.h"
#include "text/text.h"

#include <cstring>

namespace {

// A .rule record gets these three bits whatever its style= says, and a text record that ends up
// with all of them is refused.
constexpr BYTE RuleStyleBits = 0x07;
// This is the lowest of the rule bits, so it can complete them: ".p style=6 font1" gives 7 and is
// refused as a text record.
constexpr BYTE FontBit = 0x01;
// The closing zero is counted, so at most 47 characters of a word are kept.
constexpr int TokenChars = 48;
// The directive's own name takes one place, which leaves 15 for what follows it.
constexpr int MostTokens = 16;

// NextLine has already dropped the '\r' of a CRLF; a stray one elsewhere separates words and is
// trimmed from the ends of text.
bool IsBlank(BYTE c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// One line of the file, without its line end.
struct MarkupLine {
    // Both pointers look into the caller's markup, so a line is valid only as long as that is.
    const BYTE* begin;
    const BYTE* end;
    int number;
};

struct Token {
    char text[TokenChars]; // cut short when longer; a name that long is no name
    int column;
};

// Only the first count tokens are filled in. When tooMany is set, the rest of the line was not
// read.
struct Tokens {
    Token token[MostTokens];
    int count;
    bool tooMany;
};

// A directive's words, as ASCII: anything else cannot match a name.
void SplitDirective(const MarkupLine& line, Tokens* tokens) {
    // The line must be well-formed UTF-8, because NextCharacter demands it; ReadLine checks that
    // first. It also calls for a directive only when the line has a word, so token[0] is there for
    // the callers.
    tokens->count = 0;
    tokens->tooMany = false;
    int column = 1;
    for (const BYTE* p = line.begin; p < line.end;) {
        if (IsBlank(*p)) {
            ++p;
            ++column;
            continue;
        }
        // Tested only when another word begins, so a line of exactly 16 words passes and the 17th
        // sets tooMany.
        if (tokens->count == MostTokens) {
            tokens->tooMany = true;
            return;
        }
        Token& token = tokens->token[tokens->count++];
        token.column = column;
        int length = 0;
        while (p < line.end && !IsBlank(*p)) {
            const BYTE* at = p;
            const char32_t c = NextCharacter(&p);
            // One place is kept for the closing zero. The characters of a longer word are still
            // read past, so they do not start a new token and later columns stay right.
            if (length + 1 < TokenChars) {
                token.text[length++] = c < 0x80 ? static_cast<char>(*at) : '?';
            }
            ++column;
        }
        token.text[length] = 0;
    }
}

bool Is(const char* word, const char* name) {
    return std::strcmp(word, name) == 0;
}

// A number as the markup writes it: decimal, 0x hex or 0 octal, no sign.
bool ParseNumber(const char* text, long low, long high, long* value) {
    // A refused number leaves *value as it was, which lets callers keep their defaults.
    if (*text == 0 || *text == '-' || *text == '+') {
        return false;
    }
    int base = 10;
    // "0" alone stays decimal, since an octal number needs a digit after its 0: "010" is 8, "0x10"
    // is 16 and "08" is refused.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == '0' && text[1] != 0) {
        base = 8;
        ++text;
    }
    if (*text == 0) {
        return false;
    }
    long v = 0;
    for (; *text != 0; ++text) {
        const int digit = HexDigitValue(static_cast<BYTE>(*text));
        if (digit < 0 || digit >= base) {
            return false;
        }
        v = v * base + digit;
        // Stopping at the first excess also keeps v from overflowing: with the largest limit used
        // here, 0xFFFF, v never passes 65535 * 16 + 15. A much larger limit would need another
        // test.
        if (v > high) {
            return false;
        }
    }
    if (v < low) {
        return false;
    }
    *value = v;
    return true;
}

// Splits "name=value" into its halves, both cut to fit.
void SplitAttribute(const char* word, char* name, char* value) {
    // The split is at the first '=', so any later one belongs to the value. Both outputs need
    // TokenChars bytes, which a token's text cannot exceed.
    const char* eq = std::strchr(word, '=');
    const std::size_t n = eq == nullptr ? std::strlen(word) : static_cast<std::size_t>(eq - word);
    std::memcpy(name, word, n);
    name[n] = 0;
    std::strcpy(value, eq == nullptr ? "" : eq + 1);
}

// The record being read.
struct Record {
    bool open;
    bool rule;
    bool entry;
    int line;
    int column;
    // In an index this holds the entry's flags, so the style bits must not be tested on it.
    BYTE style;
    BYTE second; // indent byte, rule width or (index) level
    WORD id;     // index entries only
    // Set by a blank line; only a new directive lets text in again.
    bool textEnded;
    bool hasText;
    int textLine; // where its text begins
    int textColumn;
    // An offset rather than a pointer, so it still holds if reserving room moves the buffer.
    DWORD start; // where its codes begin in the output
};

struct Reader {
    bool index;
    MarkRule marks;
    // 0 allows index titles of 1 to MaxIndexTitleCodes codes; any other value is the exact length
    // each title must have.
    int titleCodes;
    BookBuffer* out;
    // The output may already hold earlier articles, so the size limit is measured from here.
    DWORD articleStart;
    // May be null; EncodeLine then counts into a variable of its own.
    DWORD* marksLeftOut;
    BookError* error;
    Record record;
    int records;
};

// The token is appended instead of being part of the first message, where SetBookErrorMessage
// would replace a "%" typed by the user.
bool FailToken(Reader* r, int line, const Token& token, const char* before, const char* after) {
    r->error->line = line;
    r->error->column = token.column;
    SetBookErrorMessage(r->error, before, 0);
    AppendBookErrorText(r->error, token.text);
    AppendBookErrorText(r->error, after);
    return false;
}

// One byte holds either kind of width: pixels up to RulePixelLimit as they are, and a percentage
// as the limit plus its half. With the limit of 160 that the messages give, 2% is stored as 161
// and 190% as 255, the most a byte can hold.
bool ParseRuleWidth(Reader* r, const Tokens& tokens, int line, long* width) {
    if (tokens.count < 2) {
        return FailAt(r->error, line, tokens.token[0].column,
                      ".rule needs a width: 0..160 pixels or 2%..190% in steps of 2");
    }
    char w[TokenChars];
    std::strcpy(w, tokens.token[1].text);
    const std::size_t length = std::strlen(w);
    if (length > 0 && w[length - 1] == '%') {
        w[length - 1] = 0;
        long percent = 0;
        // Half the percentage is stored, so an odd one could not be kept exactly.
        if (!ParseNumber(w, 2, 190, &percent) || percent % 2 != 0) {
            return FailAt(r->error, line, tokens.token[1].column,
                          "a relative rule width is 2% to 190% in steps of 2");
        }
        *width = RulePixelLimit + percent / 2;
        return true;
    }
    if (!ParseNumber(w, 0, RulePixelLimit, width)) {
        return FailAt(r->error, line, tokens.token[1].column,
                      "a rule width is 0..160 pixels or 2%..190% in steps of 2");
    }
    return true;
}

// The style bits a word without "=" sets or clears; false for no such word.
bool StyleWord(const char* word, int* flags, int* cleared) {
    // Words only gather bits here; the caller applies them after all attributes are read, so their
    // order on the line does not matter.
    if (Is(word, "rtl")) {
        *flags |= StyleRtl;
    } else if (Is(word, "ltr")) {
        *cleared |= StyleRtl;
    } else if (Is(word, "small")) {
        *flags |= StyleSmall;
    } else if (Is(word, "large")) {
        *flags |= StyleLarge;
    } else if (Is(word, "bold")) {
        *flags |= StyleBold;
    } else if (Is(word, "blank-after")) {
        *flags |= StyleBlankAfter;
    } else if (Is(word, "font1")) {
        *flags |= FontBit;
    } else {
        return false;
    }
    return true;
}

// Names and numbers both end as bits already in their place in the style byte: 3 becomes 0x60.
// *align is unchanged when the value is refused.
bool ParseAlign(const char* value, int* align) {
    long number = 0;
    if (Is(value, "left")) {
        *align = 0;
    } else if (Is(value, "right")) {
        *align = AlignRight;
    } else if (Is(value, "center")) {
        *align = AlignCenter;
    } else if (ParseNumber(value, 0, 3, &number)) {
        *align = static_cast<int>(number) << 5;
    } else {
        return false;
    }
    return true;
}

// Attributes of .p, .title, .subtitle and .rule: the style byte and the
// indent byte (or rule width).
bool ParseRecordAttributes(Reader* r, const Tokens& tokens, int line, const char* kind) {
    Record& record = r->record;
    const bool rule = Is(kind, ".rule");
    // The starting style comes from the directive, with .p as the fallback, so OpenRecord must
    // have checked the name. A style= attribute replaces this whole value, including the
    // right-to-left default of .p.
    long styleBase = Is(kind, ".title")      ? TitleStyle
                     : Is(kind, ".subtitle") ? SubtitleStyle
                     : rule                  ? RuleStyleBits
                                             : StyleRtl;
    int flags = 0;
    int cleared = 0;
    // Means that no align was given; 0 cannot, because it is left.
    int align = -1;
    long indent = 0;
    long hang = 0;
    long width = 0;
    int first = 1;
    if (rule) {
        if (!ParseRuleWidth(r, tokens, line, &width)) {
            return false;
        }
        first = 2;
    }
    // An attribute given twice keeps its last value.
    for (int t = first; t < tokens.count; ++t) {
        const Token& token = tokens.token[t];
        char name[TokenChars];
        char value[TokenChars];
        SplitAttribute(token.text, name, value);
        long number = 0;
        if (std::strchr(token.text, '=') == nullptr) {
            if (!StyleWord(name, &flags, &cleared)) {
                return FailToken(r, line, token, "unknown attribute '", "'");
            }
        } else if (Is(name, "align")) {
            if (!ParseAlign(value, &align)) {
                return FailAt(r->error, line, token.column, "align is left, right, center or 0..3");
            }
        } else if (Is(name, "style") && ParseNumber(value, 0, 255, &number)) {
            styleBase = number;
        } else if (Is(name, "indent") && !rule && ParseNumber(value, 0, MaxIndent, &number)) {
            indent = number;
        } else if (Is(name, "hang") && !rule && ParseNumber(value, 0, MaxHangClass, &number)) {
            hang = number;
        } else {
            // A known name whose number is out of range also ends here, because its parse is part
            // of the condition above.
            return FailToken(r, line, token, "bad attribute '",
                             "' (style=0..255, indent=0..63, hang=0..3 on text records)");
        }
    }
    // Cleared bits are taken out last, so ltr wins over both rtl and a style= number that has the
    // bit.
    int style = (static_cast<int>(styleBase) | flags) & ~cleared;
    // Without align=, the alignment bits that style= brought in are kept.
    if (align >= 0) {
        style = (style & ~AlignMask) | align;
    }
    if (rule) {
        // Put back after the attributes, since style= may have dropped them and the record would
        // then read as text.
        style |= RuleStyleBits;
        record.second = static_cast<BYTE>(width);
    } else {
        // ".p ltr" comes to this: its only default bit is cleared. The zero would be taken for the
        // byte CompileMarkup writes after the last record.
        if (style == 0) {
            return FailAt(r->error, line, tokens.token[0].column,
                          "a paragraph style of 0 would end the article");
        }
        if (IsSeparatorRecord(static_cast<BYTE>(style))) {
            return FailAt(r->error, line, tokens.token[0].column,
                          "style bits 0x07 all set make a rule; use .rule");
        }
        record.second = MakeIndentByte(static_cast<int>(indent), static_cast<int>(hang));
    }
    record.style = static_cast<BYTE>(style);
    record.rule = rule;
    return true;
}

bool ParseEntryAttributes(Reader* r, const Tokens& tokens, int line) {
    Record& record = r->record;
    // Separate flags are needed because 0 is a legal id and level, so the values cannot show
    // whether they were given.
    bool haveId = false;
    bool haveFlags = false;
    bool haveLevel = false;
    for (int t = 1; t < tokens.count; ++t) {
        const Token& token = tokens.token[t];
        char name[TokenChars];
        char value[TokenChars];
        SplitAttribute(token.text, name, value);
        long number = 0;
        if (Is(name, "id") && ParseNumber(value, 0, 0xFFFF, &number)) {
            record.id = static_cast<WORD>(number);
            haveId = true;
        } else if (Is(name, "flags") && ParseNumber(value, 1, 255, &number)) {
            record.style = static_cast<BYTE>(number);
            haveFlags = true;
        } else if (Is(name, "level") && ParseNumber(value, 0, 255, &number)) {
            record.second = static_cast<BYTE>(number);
            haveLevel = true;
        } else {
            return FailToken(r, line, token, "bad attribute '",
                             "' (id=0..0xFFFF, flags=1..255, level=0..255)");
        }
    }
    if (!haveId || !haveFlags || !haveLevel) {
        return FailAt(r->error, line, tokens.token[0].column,
                      ".entry needs id=, flags= and level=");
    }
    return true;
}

// The total includes closing bytes not yet written, and the place reported is the record's
// directive, not the text line that went over.
bool ArticleTooBig(Reader* r, DWORD total) {
    r->error->line = r->record.line;
    r->error->column = r->record.column;
    SetBookErrorMessage(r->error, "the article reaches ", 0);
    AppendBookErrorNumber(r->error, total);
    AppendBookErrorText(r->error, " bytes here; an article holds at most 65,535");
    return false;
}

// The length is counted in codes, not characters: a point that joins its letter adds none, while
// one that does not adds its own.
bool CloseEntry(Reader* r, DWORD codes) {
    const Record& record = r->record;
    const bool exact = r->titleCodes != 0;
    const bool fits = exact ? codes == static_cast<DWORD>(r->titleCodes)
                            : codes >= 1 && codes <= MaxIndexTitleCodes;
    if (fits) {
        return true;
    }
    r->error->line = record.hasText ? record.textLine : record.line;
    r->error->column = record.hasText ? record.textColumn : record.column;
    if (exact) {
        SetBookErrorMessage(r->error, "an index title is ", 0);
        AppendBookErrorNumber(r->error, static_cast<unsigned long>(r->titleCodes));
        AppendBookErrorText(r->error, " codes long; this one has ");
    } else {
        SetBookErrorMessage(r->error, "an index title is 1 to 60 codes long; this one has ", 0);
    }
    AppendBookErrorNumber(r->error, codes);
    return false;
}

// Ends the open record: its codes to display order when it reads right to
// left, its zero byte, and the checks on what it makes.
bool CloseRecord(Reader* r) {
    Record& record = r->record;
    // Lets OpenRecord call this before the first record, and ReadMarkup at the end of a file
    // without any.
    if (!record.open) {
        return true;
    }
    record.open = false;
    BookBuffer* out = r->out;
    BYTE* codes = out->bytes + record.start;
    const DWORD count = out->size - record.start;
    // The turn waits for the whole record because it reverses across line joins: lines "AB" and
    // "CD" must give "DC BA", while turning each line alone would give "BA DC". Index titles are
    // turned whatever their flags.
    if (r->index || (record.style & StyleRtl) != 0) {
        ToDisplayOrder(codes, count);
    }
    if (r->index && !CloseEntry(r, count)) {
        return false;
    }
    // OpenRecord has already counted this record, so 1 means the first. The test has to wait until
    // now, as text could still have followed the directive.
    if (!r->index && r->records == 1 && count == 0 && !IsSeparatorRecord(record.style)) {
        return FailAt(r->error, record.line, record.column,
                      "the first record of an article needs text (or must be a rule)");
    }
    if (!ReserveBookBuffer(out, 1)) {
        return FailAt(r->error, record.line, record.column, "not enough memory");
    }
    out->bytes[out->size++] = 0;
    // The extra 1 is the article's end byte, which CompileMarkup adds later.
    if (!r->index && out->size - r->articleStart + 1 > MaxArticleBytes) {
        return ArticleTooBig(r, out->size - r->articleStart + 1);
    }
    return true;
}

bool OpenRecord(Reader* r, const MarkupLine& line) {
    // The previous record must be finished before r->record is overwritten below.
    if (!CloseRecord(r)) {
        return false;
    }
    Tokens tokens;
    SplitDirective(line, &tokens);
    const Token& kind = tokens.token[0];
    Record record{};
    record.line = line.number;
    record.column = kind.column;
    // Stored before the attributes are parsed, since the parsers write their results through
    // r->record. It stays closed until its header is in the output.
    r->record = record;
    bool known;
    if (r->index) {
        known = Is(kind.text, ".entry");
        r->record.entry = known;
    } else {
        known = Is(kind.text, ".p") || Is(kind.text, ".title") || Is(kind.text, ".subtitle") ||
                Is(kind.text, ".rule");
    }
    if (!known) {
        return FailToken(r, line.number, kind, "unknown directive '",
                         r->index ? "' (an index has .entry)"
                                  : "' (use .title, .subtitle, .p or .rule)");
    }
    if (tokens.tooMany) {
        return FailAt(r->error, line.number, kind.column, "too many attributes on one line");
    }
    const bool parsed = r->index ? ParseEntryAttributes(r, tokens, line.number)
                                 : ParseRecordAttributes(r, tokens, line.number, kind.text);
    if (!parsed) {
        return false;
    }
    // The record's header: style and indent, or an entry's id, flags, level.
    const int header = r->index ? EntryTitleOffset : 2;
    if (!ReserveBookBuffer(r->out, static_cast<DWORD>(header))) {
        return FailAt(r->error, line.number, kind.column, "not enough memory");
    }
    // Taken only after the reserve, which may change out->bytes.
    BYTE* at = r->out->bytes + r->out->size;
    if (r->index) {
        // The id is stored low byte first: 0x1234 becomes 0x34, 0x12.
        at[0] = static_cast<BYTE>(r->record.id & 0xFF);
        at[1] = static_cast<BYTE>(r->record.id >> 8);
        at[EntryFlagsOffset] = r->record.style;
        at[EntryLevelOffset] = r->record.second;
    } else {
        at[0] = r->record.style;
        at[1] = r->record.second;
    }
    r->out->size += static_cast<DWORD>(header);
    // The codes begin after the header, so turning them to display order leaves the header alone.
    r->record.start = r->out->size;
    r->record.open = true;
    ++r->records;
    return true;
}

bool ReadTextLine(Reader* r, const MarkupLine& line, const BYTE* begin) {
    Record& record = r->record;
    const int column = static_cast<int>(begin - line.begin) + 1; // blanks are ASCII
    if (!record.open || record.textEnded) {
        return FailAt(r->error, line.number, column,
                      "text outside a record: start it with a directive line such as .p");
    }
    const BYTE* end = line.end;
    // A space wanted at the end of a line can be written \s, which this does not trim.
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    // Each further line of a record is joined to the one before by a single space, in place of the
    // line end and the blanks around it.
    if (record.hasText) {
        if (!ReserveBookBuffer(r->out, 1)) {
            return FailAt(r->error, line.number, column, "not enough memory");
        }
        r->out->bytes[r->out->size++] = ' ';
    } else {
        record.textLine = line.number;
        record.textColumn = column;
    }
    const TextRule rule{r->marks, true};
    // EncodeLine closes its last letter at the line's end, so a mark that begins the next line
    // cannot reach back to it.
    if (!EncodeLine(begin, static_cast<DWORD>(end - begin), LinePlace{line.number, column}, rule,
                    r->out, r->marksLeftOut, r->error)) {
        return false;
    }
    record.hasText = true;
    // The record's zero byte and the article's end byte are still to come.
    if (!r->index && r->out->size - r->articleStart + 2 > MaxArticleBytes) {
        return ArticleTooBig(r, r->out->size - r->articleStart + 2);
    }
    return true;
}

bool ReadLine(Reader* r, const MarkupLine& line) {
    const BYTE* start = line.begin;
    while (start < line.end && IsBlank(*start)) {
        ++start;
    }
    // This holds even right after a directive: text that follows ".p" and a blank line is refused.
    if (start == line.end) {
        r->record.textEnded = true;
        return true;
    }
    // Text goes on unchecked because EncodeLine reports bad UTF-8 itself. Text that begins with
    // '#' or '.' has to be written with a backslash to get here.
    if (*start != '#' && *start != '.') {
        return ReadTextLine(r, line, start);
    }
    // Comment lines are checked too, so a bad byte in one stops the compile.
    const int bad = FirstBadCharacter(line.begin, line.end);
    if (bad >= 0) {
        return FailAt(r->error, line.number, bad + 1, "not valid UTF-8");
    }
    // A comment leaves the open record as it is, so text may continue after it.
    return *start == '#' || OpenRecord(r, line);
}

// Reads every line; a byte order mark at the start and the carriage return
// of CRLF line ends are dropped.
bool ReadMarkup(Reader* r, const BYTE* markup, DWORD size) {
    const BYTE* end = markup + size;
    const BYTE* p = FirstLine(markup, size);
    for (int number = 1; p < end; ++number) {
        MarkupLine line{p, nullptr, number};
        p = NextLine(p, end, &line.end);
        if (!ReadLine(r, line)) {
            return false;
        }
    }
    // The last record has no directive after it to close it.
    return CloseRecord(r);
}

bool CompileMarkup(Reader* r, const BYTE* markup, DWORD size) {
    BookError* error = r->error;
    *error = BookError{};
    // Every failure puts the size back to this, so the caller's buffer keeps just what it held
    // before.
    const DWORD before = r->out->size;
    if (!ReadMarkup(r, markup, size)) {
        r->out->size = before;
        return false;
    }
    // Reached by an empty file or one with only blank lines and comments.
    if (r->records == 0) {
        r->out->size = before;
        return FailAt(error, 1, 1,
                      r->index ? "the index needs at least one .entry"
                               : "an article needs at least one record");
    }
    // An article ends with one zero byte where the next style would stand, an index with a whole
    // record of zeros.
    const int end = r->index ? EndRecordSize : 1;
    if (!ReserveBookBuffer(r->out, static_cast<DWORD>(end))) {
        r->out->size = before;
        return FailAt(error, 1, 1, "not enough memory");
    }
    std::memset(r->out->bytes + r->out->size, 0, static_cast<std::size_t>(end));
    r->out->size += static_cast<DWORD>(end);
    // Articles were measured as they grew; an index is measured only here, with its end record
    // included.
    if (r->index && r->out->size - before > MaxArticleBytes) {
        r->out->size = before;
        return FailAt(error, r->record.line, 1, "the index holds more than 65,535 bytes");
    }
    return true;
}

} // namespace

bool CompileMarkupArticle(const BYTE* markup, DWORD size, MarkRule marks, BookBuffer* out,
                          DWORD* marksLeftOut, BookError* error) {
    // The output's present size becomes articleStart, so the article is appended and measured
    // alone. The 0 for titleCodes is not looked at for articles.
    Reader r{false, marks, 0, out, out->size, marksLeftOut, error, {}, 0};
    return CompileMarkup(&r, markup, size);
}

bool CompileMarkupIndex(const BYTE* markup, DWORD size, MarkRule marks, int titleCodes,
                        BookBuffer* out, DWORD* marksLeftOut, BookError* error) {
    Reader r{true, marks, titleCodes, out, out->size, marksLeftOut, error, {}, 0};
    return CompileMarkup(&r, markup, size);
}
