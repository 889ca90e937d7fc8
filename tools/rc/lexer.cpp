// Tokens of a resource script, with the little preprocessing scripts use:
// comments, #define NAME tokens, #include "file", and #pragma (ignored).
#include "platform/kernel/utf8.h"
#include "tools/rc/script.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rc {

namespace {

// Turns a resource script into one flat token list, with defines already replaced and included
// files spliced in where they are named. Reader::Read walks a file through its own Source cursor,
// hands lines that begin with '#' to Directive and passes other tokens through Expand into the
// shared output. Directive calls Read again for an include, so the nested files share one table of
// defines, and a define made in an included file stays in force after it. Errors leave as a
// ScriptError carrying a file and line, which ends the whole read.
struct Source {
    std::string file;
    std::string text;
    std::size_t pos = 0;
    int line = 1;
};

// Reports the line the cursor is on now, so s.line has to be kept current. Being noreturn lets
// Escape and NextToken end in a call to it without a return value.
[[noreturn]] void Fail(const Source& s, const std::string& message) {
    throw ScriptError{s.file, s.line, message};
}

// Binary mode keeps '\r' in the text; the lexer skips it as space between tokens. An empty file is
// a success with empty text.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// "res/app.rc" gives "res", and a bare "app.rc" gives ".". "/app.rc" gives an empty string, which
// still works because Directive adds the '/' itself.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Returns -1 for a character that is no hexadecimal digit, which callers use as their stop test.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Expects pos on the character after the backslash and inside the text; ReadString checks that
// first. \0 takes a single digit, so \012 is a NUL byte followed by the characters 1 and 2.
char Escape(Source& s) {
    const char c = s.text[s.pos++];
    switch (c) {
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'v':
        return '\v';
    case '0':
        return '\0';
    case '\\':
    case '"':
    case '\'':
        return c;
    default:
        Fail(s, std::string("unknown escape \\") + c + " in a string");
    }
}

Token ReadString(Source& s, Token t) {
    t.kind = TokenKind::String;
    ++s.pos; // the opening quote
    for (;;) {
        if (s.pos >= s.text.size() || s.text[s.pos] == '\n') {
            Fail(s, "a string is not closed on its line");
        }
        const char c = s.text[s.pos++];
        if (c == '"') {
            // "a""b" is therefore one string, a"b, while a space between the two halves makes two
            // tokens.
            if (s.pos < s.text.size() && s.text[s.pos] == '"') { // "" is a quote
                t.text.push_back('"');
                ++s.pos;
                continue;
            }
            return t;
        }
        if (c != '\\') {
            t.text.push_back(c);
            continue;
        }
        if (s.pos >= s.text.size()) {
            Fail(s, "a string is not closed on its line");
        }
        if (s.text[s.pos] == 'x') {
            ++s.pos;
            int value = 0;
            int digits = 0;
            // Takes as many digits as it can, up to four: \x41B is the unit 0x41B, not A followed
            // by B. Four digits reach at most 0xFFFF, so the cast to char16_t loses nothing.
            while (digits < 4 && s.pos < s.text.size() && HexValue(s.text[s.pos]) >= 0) {
                value = value * 16 + HexValue(s.text[s.pos++]);
                ++digits;
            }
            if (digits == 0) {
                Fail(s, "\\x needs hexadecimal digits");
            }
            // The escape names one UTF-16 unit; half of a surrogate pair
            // alone is no character.
            std::string encoded;
            if (!platform::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(value)), encoded)) {
                Fail(s, "\\x names half of a surrogate pair");
            }
            t.text += encoded;
            continue;
        }
        t.text.push_back(Escape(s));
    }
}

Token ReadNumber(Source& s, Token t) {
    t.kind = TokenKind::Number;
    const std::size_t start = s.pos;
    std::uint64_t value = 0;
    if (s.text.compare(s.pos, 2, "0x") == 0 || s.text.compare(s.pos, 2, "0X") == 0) {
        s.pos += 2;
        if (s.pos >= s.text.size() || HexValue(s.text[s.pos]) < 0) {
            Fail(s, "0x needs hexadecimal digits");
        }
        while (s.pos < s.text.size() && HexValue(s.text[s.pos]) >= 0) {
            value = value * 16 + static_cast<std::uint64_t>(HexValue(s.text[s.pos++]));
            // Tested after each digit, so the 64-bit value cannot wrap before the check:
            // 4294967295 passes and 4294967296 fails.
            if (value > 0xFFFFFFFFu) {
                Fail(s, "a number does not fit in 32 bits");
            }
        }
    } else {
        // A leading zero does not mean octal; 010 is ten.
        while (s.pos < s.text.size() && std::isdigit(static_cast<unsigned char>(s.text[s.pos]))) {
            value = value * 10 + static_cast<std::uint64_t>(s.text[s.pos++] - '0');
            if (value > 0xFFFFFFFFu) {
                Fail(s, "a number does not fit in 32 bits");
            }
        }
    }
    // strchr also matches the terminating NUL of its list, so the last test keeps a NUL byte in
    // the text from counting as a suffix. Only L is recorded; U is accepted and dropped.
    while (s.pos < s.text.size() && std::strchr("LlUu", s.text[s.pos]) && s.text[s.pos]) {
        t.isLong = t.isLong || std::tolower(static_cast<unsigned char>(s.text[s.pos])) == 'l';
        ++s.pos;
    }
    // Stops 12ab from splitting into a number and a name; the message quotes up to the first bad
    // character, here 12a.
    if (s.pos < s.text.size() &&
        (std::isalnum(static_cast<unsigned char>(s.text[s.pos])) || s.text[s.pos] == '_')) {
        Fail(s, "bad number " + s.text.substr(start, s.pos + 1 - start));
    }
    t.number = static_cast<std::uint32_t>(value);
    return t;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

void SkipSpaceAndComments(Source& s, bool stopAtNewline) {
    while (s.pos < s.text.size()) {
        const char c = s.text[s.pos];
        if (c == '\n') {
            // The newline is left unread, so further calls within a directive keep returning End
            // and s.line stays on the directive's line.
            if (stopAtNewline) {
                return;
            }
            ++s.line;
            ++s.pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++s.pos;
        } else if (s.text.compare(s.pos, 2, "//") == 0) {
            while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
                ++s.pos;
            }
        } else if (s.text.compare(s.pos, 2, "/*") == 0) {
            const std::size_t end = s.text.find("*/", s.pos + 2);
            if (end == std::string::npos) {
                Fail(s, "a comment is not closed");
            }
            // Newlines inside the comment must be counted here, or later tokens and errors would
            // carry too small a line number.
            for (std::size_t i = s.pos; i < end; ++i) {
                s.line += s.text[i] == '\n';
            }
            s.pos = end + 2;
        } else {
            return;
        }
    }
}

// One token; End at the end of the text (or of the line, for directives).
Token NextToken(Source& s, bool stopAtNewline) {
    SkipSpaceAndComments(s, stopAtNewline);
    Token t;
    t.file = s.file;
    t.line = s.line;
    if (s.pos >= s.text.size() || s.text[s.pos] == '\n') {
        return t;
    }
    const char c = s.text[s.pos];
    // Has to come before the name test, which would otherwise read the L as a name of its own.
    if ((c == 'L' || c == 'l') && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '"') {
        ++s.pos;
        t.isWide = true;
        return ReadString(s, t);
    }
    if (c == '"') {
        return ReadString(s, t);
    }
    // Digits are name characters too, so numbers must be tried before names.
    if (std::isdigit(static_cast<unsigned char>(c))) {
        return ReadNumber(s, t);
    }
    if (IsNameChar(c)) {
        t.kind = TokenKind::Name;
        while (s.pos < s.text.size() && IsNameChar(s.text[s.pos])) {
            t.text.push_back(s.text[s.pos++]);
        }
        return t;
    }
    if (std::strchr(",|&+-~(){}", c)) {
        t.kind = TokenKind::Punct;
        t.text = std::string(1, c);
        ++s.pos;
        return t;
    }
    Fail(s, std::string("unexpected character '") + c + "'");
}

struct Reader {
    // Bodies are stored already expanded with the defines known at that point.
    std::map<std::string, std::vector<Token>> defines;
    // Belongs to the caller of ReadScript and must outlive the Reader.
    std::vector<std::string>& inputs;
    int depth = 0;

    void Expand(const Token& t, std::vector<Token>& out, int level) {
        const auto found = t.kind == TokenKind::Name ? defines.find(t.text) : defines.end();
        if (found == defines.end()) {
            out.push_back(t);
            return;
        }
        // A name may end up in its own body, as with #define A A, since A is not yet known when
        // the body is expanded. This limit turns the endless recursion into an error.
        if (level > 32) {
            throw ScriptError{t.file, t.line, "#define " + t.text + " refers to itself"};
        }
        // Works on a copy, stamped with the place of use, so later errors point at the line that
        // used the name and the stored body stays unchanged.
        for (Token d : found->second) {
            d.file = t.file;
            d.line = t.line;
            Expand(d, out, level + 1);
        }
    }

    void Directive(Source& s, std::vector<Token>& out) {
        ++s.pos; // '#'
        const Token word = NextToken(s, true);
        if (word.text == "define") {
            const Token name = NextToken(s, true);
            if (name.kind != TokenKind::Name) {
                Fail(s, "#define needs a name");
            }
            std::vector<Token> body;
            for (Token t = NextToken(s, true); t.kind != TokenKind::End; t = NextToken(s, true)) {
                // Expanding now fixes the meaning: after #define A 1 and #define B A, redefining A
                // as 2 leaves B at 1.
                Expand(t, body, 0);
            }
            // A later define of the same name replaces the earlier one. An empty body makes the
            // name vanish wherever it is used.
            defines[name.text] = body;
        } else if (word.text == "include") {
            const Token file = NextToken(s, true);
            if (file.kind != TokenKind::String || NextToken(s, true).kind != TokenKind::End) {
                Fail(s, "#include needs one file name in quotes");
            }
            // Relative names start from the folder of the including file, not the working
            // directory: "icons.h" in res/app.rc is res/icons.h.
            const std::string path = file.text.size() && file.text[0] == '/'
                                         ? file.text
                                         : FolderOf(s.file) + "/" + file.text;
            // Sixteen nested levels are allowed; a file that includes itself ends here.
            if (++depth > 16) {
                Fail(s, "#include nested too deeply");
            }
            Read(path, out, &s);
            --depth;
        } else if (word.text == "pragma") {
            while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
                ++s.pos;
            }
        } else {
            Fail(s, "unsupported directive #" + word.text);
        }
        if (NextToken(s, true).kind != TokenKind::End) {
            Fail(s, "unexpected text after the directive");
        }
    }

    // from is the file holding the #include, so a missing file is reported at that line; it is
    // null for the top script.
    void Read(const std::string& path, std::vector<Token>& out, const Source* from) {
        Source s;
        s.file = path;
        if (!ReadFile(path, s.text)) {
            if (from) {
                Fail(*from, "cannot read " + path);
            }
            throw ScriptError{path, 0, "cannot read the script"};
        }
        // Added once the file has been read, in reading order; a file included twice is listed
        // twice.
        inputs.push_back(path);
        for (;;) {
            SkipSpaceAndComments(s, false);
            // Checked before NextToken so that no End token from an included file lands in the
            // middle of the list.
            if (s.pos >= s.text.size()) {
                return;
            }
            if (s.text[s.pos] == '#') {
                Directive(s, out);
                continue;
            }
            Expand(NextToken(s, false), out, 0);
        }
    }
};

} // namespace

std::vector<Token> ReadScript(const std::string& path, std::vector<std::string>& inputs) {
    Reader reader{{}, inputs};
    std::vector<Token> tokens;
    reader.Read(path, tokens, nullptr);
    // The single End token closes the list, so the result is never empty. It takes the last
    // token's line, or 1 when there is none.
    Token end;
    end.file = path;
    end.line = tokens.empty() ? 1 : tokens.back().line;
    tokens.push_back(end);
    return tokens;
}

} // namespace rc
