// Resource statements to resources in the documented Win32 binary layouts:
// normal menu templates, DLGTEMPLATE dialogs, string table blocks,
// accelerator tables, bitmaps without their file header, and icons as
// RT_ICON images with an RT_GROUP_ICON directory.
#include "platform/kernel/utf8.h"
#include "tools/rc/constants.h"
#include "tools/rc/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace rc {

namespace {

constexpr std::uint16_t RtBitmap = 2;
constexpr std::uint16_t RtIcon = 3;
constexpr std::uint16_t RtMenu = 4;
constexpr std::uint16_t RtDialog = 5;
constexpr std::uint16_t RtString = 6;
constexpr std::uint16_t RtAccelerator = 9;
constexpr std::uint16_t RtRcdata = 10;
constexpr std::uint16_t RtGroupIcon = 14;
// The same bitmap drawn at two and three times the resolution, from
// NAME@2x.bmp and NAME@3x.bmp beside NAME.bmp.
constexpr std::uint16_t RtBitmap2x = 0x7F02;
constexpr std::uint16_t RtBitmap3x = 0x7F03;

constexpr std::uint32_t WsChildVisible = 0x50000000;
constexpr std::uint32_t WsCaption = 0x00C00000;
constexpr std::uint32_t DialogDefaultStyle = 0x80880000; // WS_POPUP | WS_BORDER | WS_SYSMENU
constexpr std::uint32_t DsSetFont = 0x40;

// Compares without regard to the case of a, while b must already be in capitals, since it is not
// folded: "Begin" matches "BEGIN", but nothing matches a b with a small letter. The cast matters
// because toupper is undefined for negative char values, which bytes of UTF-8 text can be.
bool SameWord(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

// Faults in a script end here: the exception carries the token's file and line and leaves the
// compile at once. Because it is marked noreturn, functions such as Primary and Control can end in
// a call to it without a return.
[[noreturn]] void FailAt(const Token& t, const std::string& message) {
    throw ScriptError{t.file, t.line, message};
}

// The token is passed only to place the error; the text is separate because callers such as
// TitleOperand convert an expanded copy of the token's text.
std::u16string Utf16(const Token& t, const std::string& utf8) {
    std::u16string out;
    if (!platform::Utf8ToUtf16(utf8, out)) {
        FailAt(t, "text is not UTF-8");
    }
    return out;
}

// One entry of a menu level. A separator keeps the defaults throughout: flags 0, id 0 and an empty
// text. A popup uses children in place of id, which is then not written.
struct MenuItem {
    std::u16string text;
    std::uint16_t flags = 0;
    std::uint16_t id = 0;
    bool popup = false;
    std::vector<MenuItem> children;
};

// A class or a title: a name, or an ordinal written as 0xFFFF and a number.
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::u16string name;
};

// Class 0x80 goes out as the words 0xFFFF and 0x0080. An operand the script never gave is a
// default NameOrOrdinal and goes out as an empty name, which is how Dialog writes a missing menu
// or class.
void Write(Bytes& out, const NameOrOrdinal& n) {
    if (n.isOrdinal) {
        out.Word(0xFFFF);
        out.Word(n.ordinal);
    } else {
        out.Text(n.name);
    }
}

struct DialogItem {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
};

// The short control statements: class ordinal, default style, and which
// operands they take.
struct ControlForm {
    const char* keyword;
    std::uint16_t classOrdinal;
    std::uint32_t style;
    bool hasText;
};

// Control tries these in turn, but TakeWord compares whole words, so the order of the rows does
// not matter. WS_CHILD and WS_VISIBLE are not in the style column, as Control adds them. Rows
// without text start directly with the control id.
const ControlForm ControlForms[] = {
    {"LTEXT", 0x82, 0x00020000 /* SS_LEFT | WS_GROUP */, true},
    {"RTEXT", 0x82, 0x00020002 /* SS_RIGHT | WS_GROUP */, true},
    {"CTEXT", 0x82, 0x00020001 /* SS_CENTER | WS_GROUP */, true},
    {"PUSHBUTTON", 0x80, 0x00010000 /* BS_PUSHBUTTON | WS_TABSTOP */, true},
    {"DEFPUSHBUTTON", 0x80, 0x00010001 /* BS_DEFPUSHBUTTON | WS_TABSTOP */, true},
    {"CHECKBOX", 0x80, 0x00010002 /* BS_CHECKBOX | WS_TABSTOP */, true},
    {"AUTOCHECKBOX", 0x80, 0x00010003 /* BS_AUTOCHECKBOX | WS_TABSTOP */, true},
    {"RADIOBUTTON", 0x80, 0x00010004 /* BS_RADIOBUTTON | WS_TABSTOP */, true},
    {"AUTORADIOBUTTON", 0x80, 0x00010009 /* BS_AUTORADIOBUTTON | WS_TABSTOP */, true},
    {"GROUPBOX", 0x80, 0x00000007 /* BS_GROUPBOX */, true},
    {"EDITTEXT", 0x81, 0x00810000 /* ES_LEFT | WS_BORDER | WS_TABSTOP */, false},
    {"LISTBOX", 0x83, 0x00800001 /* LBS_NOTIFY | WS_BORDER */, false},
    {"SCROLLBAR", 0x84, 0x00000000 /* SBS_HORZ */, false},
    {"COMBOBOX", 0x85, 0x00010001 /* CBS_SIMPLE | WS_TABSTOP */, false},
};

// Control classes known by ordinal.
bool ClassOrdinal(const std::string& name, std::uint16_t& ordinal) {
    static const std::pair<const char*, std::uint16_t> classes[] = {
        {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
        {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
    };
    for (const auto& [word, value] : classes) {
        if (SameWord(name, word)) {
            ordinal = value;
            return true;
        }
    }
    // ordinal is left unchanged here, and ClassOperand then decides whether the word may stand as
    // a class name.
    return false;
}

// A recursive descent parser that emits as it goes. Run reads statement after statement; each
// resource method consumes its own operands from the shared position pos_, builds the bytes and
// hands them to Add, which keeps type and id unique. Strings are the exception: they collect in
// strings_ and become resources only when the script has ended. The token list must not be empty
// and must end in an End token, on which the loops and the lookahead rely.
class Compiler {
  public:
    Compiler(const std::vector<Token>& tokens, const Variables& vars,
             std::vector<std::string>& inputs)
        : tokens_(tokens), vars_(vars), inputs_(inputs) {}

    std::vector<Resource> Run() {
        while (Peek().kind != TokenKind::End) {
            Statement();
        }
        // This must wait for the last statement: two STRINGTABLE statements may hold strings of
        // the same block of 16, and Add refuses a second resource with the same type and id.
        EmitStringTable();
        // The result is moved out, so a Compiler is good for one Run.
        return std::move(resources_);
    }

  private:
    const std::vector<Token>& tokens_;
    const Variables& vars_;
    std::vector<std::string>& inputs_;
    // Index of the next token, kept within tokens_. References from Peek and Next stay valid while
    // it moves, because the token list itself is not changed; the methods rely on that to keep a
    // token for later error messages.
    std::size_t pos_ = 0;
    std::vector<Resource> resources_;
    // String id to its text and the token where the id stood, which is kept for faults found only
    // in EmitStringTable. The ordering by id is needed there for lower_bound.
    std::map<std::uint16_t, std::pair<std::u16string, Token>> strings_;
    // Ids for the single images of icons, counted across the whole script, so that two ICON
    // statements never share an RT_ICON id. They are separate from the group ids that the script
    // chooses.
    std::uint16_t nextIconId_ = 1;
    // Set by Primary on meeting a long number and never cleared by it. RawData clears it before an
    // expression and reads it afterwards to choose between 16 and 32 bits.
    bool sawLong_ = false;

    // ----- tokens
    const Token& Peek(std::size_t ahead = 0) const {
        // Looking beyond the end gives the last token again, so callers need no bounds check of
        // their own.
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const Token& Next() {
        const Token& t = Peek();
        // The End token is never passed: calling Next on it returns it again.
        if (pos_ < tokens_.size() - 1) {
            ++pos_;
        }
        return t;
    }
    static bool IsPunct(const Token& t, char c) {
        return t.kind == TokenKind::Punct && t.text[0] == c;
    }
    // Only bare names count as keywords, so a quoted "END" in a data block stays data.
    static bool IsWord(const Token& t, const char* w) {
        return t.kind == TokenKind::Name && SameWord(t.text, w);
    }
    // The Take methods move on only when the token matches. Callers can therefore try one
    // alternative after another without stepping back.
    bool TakePunct(char c) {
        if (IsPunct(Peek(), c)) {
            Next();
            return true;
        }
        return false;
    }
    bool TakeWord(const char* w) {
        if (IsWord(Peek(), w)) {
            Next();
            return true;
        }
        return false;
    }
    void ExpectComma() {
        if (!TakePunct(',')) {
            FailAt(Peek(), "expected ','" + Found());
        }
    }
    // The tail of the "expected ..." messages, describing the token at pos_. Numbers are shown by
    // value in decimal, so a 0x10 in the script reads as 16.
    std::string Found() const {
        const Token& t = Peek();
        switch (t.kind) {
        case TokenKind::End:
            return " at the end of the script";
        case TokenKind::String:
            return " before \"" + t.text + "\"";
        case TokenKind::Number:
            return " before " + std::to_string(t.number);
        default:
            return " before '" + t.text + "'";
        }
    }
    void Open() {
        if (!TakePunct('{') && !TakeWord("BEGIN")) {
            FailAt(Peek(), "expected BEGIN or '{'" + Found());
        }
    }
    // Either closing form ends a block, whichever form opened it.
    bool TakeClose() { return TakePunct('}') || TakeWord("END"); }
    void SkipMemoryFlags() {
        static const char* flags[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",     "IMPURE",
                                      "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};
        // The flags may come in any order and repeat, while one pass tries each flag once in list
        // order. For PURE DISCARDABLE the first pass takes PURE, the second DISCARDABLE, and a
        // third finds nothing and ends the loop.
        for (bool again = true; again;) {
            again = false;
            for (const char* f : flags) {
                if (TakeWord(f)) {
                    again = true;
                }
            }
        }
    }
    // LANGUAGE, VERSION and CHARACTERISTICS are accepted; every resource is
    // language 1033.
    bool SkipCommonOption() {
        // The operands are parsed and dropped, so a malformed one still fails the script.
        if (TakeWord("LANGUAGE")) {
            Expression();
            ExpectComma();
            Expression();
            return true;
        }
        if (TakeWord("VERSION") || TakeWord("CHARACTERISTICS")) {
            Expression();
            return true;
        }
        return false;
    }

    // ----- numbers: | & + - ~ NOT ( ), names of constants
    std::uint32_t Primary() {
        const Token& t = Next();
        if (t.kind == TokenKind::Number) {
            // One long number makes the whole expression long, also inside parentheses: 1 | 2 with
            // a long 2 is stored by RawData as 32 bits.
            sawLong_ = sawLong_ || t.isLong;
            return t.number;
        }
        if (IsPunct(t, '(')) {
            const std::uint32_t v = Expression();
            if (!TakePunct(')')) {
                FailAt(Peek(), "expected ')'" + Found());
            }
            return v;
        }
        if (IsPunct(t, '-')) {
            // Arithmetic is unsigned and wraps, so -1 is 0xFFFFFFFF; Id16 and Coordinate turn such
            // values back into small negative ones. The sign binds only to the next primary, so -2
            // + 3 is 1.
            return 0u - Primary();
        }
        if (IsPunct(t, '+')) {
            return Primary();
        }
        if (IsPunct(t, '~')) {
            return ~Primary();
        }
        std::uint32_t value = 0;
        // Names are tried as constants only after the punctuation cases; an unknown one is an
        // error and not zero.
        if (t.kind == TokenKind::Name && LookUpConstant(t.text, value)) {
            return value;
        }
        if (t.kind == TokenKind::Name) {
            FailAt(t, "unknown name " + t.text);
        }
        --pos_;
        FailAt(t, "expected a number" + Found());
    }
    // The operators +, - and & share one precedence and work from left to right, unlike in C: 1 +
    // 6 & 3 is 7 & 3, which is 3. The looser | is left to Expression.
    std::uint32_t Sum() {
        std::uint32_t v = Primary();
        for (;;) {
            if (TakePunct('+')) {
                v += Primary();
            } else if (TakePunct('-')) {
                v -= Primary();
            } else if (TakePunct('&')) {
                v &= Primary();
            } else {
                return v;
            }
        }
    }
    // A style: starting from the defaults, | adds bits and NOT takes them away.
    std::uint32_t Expression(std::uint32_t base = 0) {
        std::uint32_t v = base;
        bool first = true;
        do {
            if (TakeWord("NOT")) {
                // NOT clears only bits gathered so far, so order counts: 1 | NOT 1 is 0, but NOT 1
                // | 1 is 1. With the base 0x50000000, NOT 0x10000000 | 0x00800000 gives
                // 0x40800000.
                v &= ~Sum();
            } else if (first && base == 0) {
                v = Sum();
            } else {
                v |= Sum();
            }
            first = false;
        } while (TakePunct('|'));
        return v;
    }
    // Accepts 0 to 65535 and also -32768 to -1, which are stored as their low 16 bits: -1 becomes
    // 0xFFFF, while -32769 is 0xFFFF7FFF and fails. The token is taken before parsing so that the
    // error points at the start of the expression.
    std::uint16_t Id16(const char* what) {
        const Token& at = Peek();
        const std::uint32_t v = Expression();
        if (v > 0xFFFF && v < 0xFFFF8000u) {
            FailAt(at, std::string(what) + " does not fit in 16 bits");
        }
        return static_cast<std::uint16_t>(v);
    }
    // Reads the wrapped unsigned result as signed, so a position of -5 is kept as -5.
    std::int32_t Coordinate() { return static_cast<std::int32_t>(Expression()); }
    // The kind is checked before the token is consumed, so that Found names the token that stands
    // in the way.
    const Token& StringToken(const char* what) {
        if (Peek().kind != TokenKind::String) {
            FailAt(Peek(), std::string("expected ") + what + " in quotes" + Found());
        }
        return Next();
    }

    // ----- files
    std::string Expanded(const Token& t) {
        std::string out;
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            // At the last character the comparison sees one character only, so a lone $ at the end
            // is copied like ordinary text.
            if (t.text.compare(i, 2, "${") != 0) {
                out.push_back(t.text[i]);
                continue;
            }
            const std::size_t close = t.text.find('}', i);
            if (close == std::string::npos) {
                FailAt(t, "${ is not closed in \"" + t.text + "\"");
            }
            const std::string name = t.text.substr(i + 2, close - i - 2);
            const auto found = vars_.find(name);
            if (found == vars_.end()) {
                FailAt(t, "unknown variable ${" + name + "} (give it with -D " + name + "=VALUE)");
            }
            // The value goes in as it is and is not searched for further ${. With DIR set to art,
            // "${DIR}/a.bmp" becomes "art/a.bmp".
            out += found->second;
            i = close;
        }
        return out;
    }
    // A file name of the script: ${NAME} expanded, relative to the script's
    // folder unless absolute.
    std::string PathOf(const Token& t, const std::string& name) {
        // A copy of the token with another text lets Expanded work on the derived name and still
        // report the file and line of the original statement.
        Token named = t;
        named.text = name;
        std::string path = Expanded(named);
        // Tested after expansion, so a variable may supply an absolute folder. Otherwise a.bmp
        // named in res/app.rc becomes res/a.bmp, and in a script whose name has no slash ./a.bmp.
        if (path.empty() || path[0] != '/') {
            const std::size_t slash = t.file.rfind('/');
            path = (slash == std::string::npos ? std::string(".") : t.file.substr(0, slash)) + "/" +
                   path;
        }
        return path;
    }
    static std::vector<std::uint8_t> Contents(std::ifstream& in) {
        std::stringstream all;
        all << in.rdbuf();
        const std::string bytes = all.str();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> ReadData(const Token& t) {
        const std::string path = PathOf(t, t.text);
        // Recorded before the open, so the caller's list also names a file whose reading then
        // fails.
        inputs_.push_back(path);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            FailAt(t, "cannot read " + path + ": " + std::strerror(errno));
        }
        return Contents(in);
    }
    // A file that may be missing: false when there is none. One that is
    // there and cannot be read is a fault.
    bool ReadDataIfPresent(const Token& t, const std::string& name,
                           std::vector<std::uint8_t>& data) {
        const std::string path = PathOf(t, name);
        // Only ENOENT counts as missing. Other failures of access fall through to the open below,
        // which reports them. A missing file is not added to inputs_.
        if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
            return false;
        }
        inputs_.push_back(path);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            FailAt(t, "cannot read " + path + ": " + std::strerror(errno));
        }
        data = Contents(in);
        return true;
    }

    // Gateway to resources_ for each kind of resource. The pair of type and id must be unique,
    // while the same id under another type is fine, as Bitmap needs for its finer drawings. The
    // token serves only to place the error.
    void Add(const Token& at, std::uint16_t type, std::uint16_t id,
             std::vector<std::uint8_t> data) {
        for (const Resource& r : resources_) {
            if (r.type == type && r.id == id) {
                FailAt(at, "resource " + std::to_string(id) + " of type " + std::to_string(type) +
                               " is defined twice");
            }
        }
        // The size of a resource has to fit in 32 bits.
        if (data.size() > 0xFFFFFFFFu) {
            FailAt(at, "resource too large");
        }
        resources_.push_back({type, id, std::move(data)});
    }

    // ----- statements
    void Statement() {
        if (SkipCommonOption()) {
            return;
        }
        if (TakeWord("STRINGTABLE")) {
            StringTable();
            return;
        }
        // The token of the id is kept and handed to the resource methods, so faults that concern
        // the resource as a whole point at the start of its statement.
        const Token& at = Peek();
        if (at.kind == TokenKind::String) {
            FailAt(at, "resource names must be numbers");
        }
        // The id may be an expression or a named constant. Zero is refused just below; negative
        // values down to -32768 pass as their 16-bit form.
        const std::uint16_t id = Id16("a resource id");
        if (id == 0) {
            FailAt(at, "resource id 0 is not allowed");
        }
        const Token& kind = Next();
        // Memory flags stand between the type and the body, so skipping them once here serves all
        // the types below.
        SkipMemoryFlags();
        if (IsWord(kind, "RCDATA")) {
            RawData(at, RtRcdata, id);
        } else if (IsWord(kind, "BITMAP")) {
            Bitmap(at, id);
        } else if (IsWord(kind, "ICON")) {
            Icon(at, id);
        } else if (IsWord(kind, "MENU")) {
            Menu(at, id);
        } else if (IsWord(kind, "DIALOG")) {
            Dialog(at, id);
        } else if (IsWord(kind, "ACCELERATORS")) {
            Accelerators(at, id);
        } else if (kind.kind == TokenKind::Number && kind.number > 0 && kind.number <= 0xFFFF) {
            RawData(at, static_cast<std::uint16_t>(kind.number), id); // a type by number
        } else if (kind.kind == TokenKind::Name &&
                   (SameWord(kind.text, "DIALOGEX") || SameWord(kind.text, "MENUEX"))) {
            // Dropping the last two letters turns DIALOGEX into DIALOG and MENUEX into MENU for
            // the hint.
            FailAt(kind, kind.text + " is not supported; use " +
                             kind.text.substr(0, kind.text.size() - 2));
        } else {
            FailAt(kind,
                   "unknown resource type " +
                       (kind.kind == TokenKind::End ? std::string("(end of script)") : kind.text));
        }
    }

    // A quoted string right after the type is a file name whose bytes become the resource
    // unchanged. Otherwise a block of strings and numbers follows. Type numbers given in the
    // script come here too, so their data is not interpreted.
    void RawData(const Token& at, std::uint16_t type, std::uint16_t id) {
        if (Peek().kind == TokenKind::String) {
            Add(at, type, id, ReadData(Next()));
            return;
        }
        while (SkipCommonOption()) {
        }
        Open();
        Bytes out;
        while (!TakeClose()) {
            if (Peek().kind == TokenKind::End) {
                FailAt(Peek(), "RCDATA is not closed");
            }
            if (Peek().kind == TokenKind::String) {
                const Token& s = Next();
                if (s.isWide) {
                    // Strings are stored without a terminator: a wide "AB" takes four bytes, a
                    // plain one two. A script that wants a closing zero has to write it.
                    for (char16_t c : Utf16(s, s.text)) {
                        out.Word(c);
                    }
                } else {
                    out.data.insert(out.data.end(), s.text.begin(), s.text.end());
                }
            } else {
                // Cleared for each value, since the flag would otherwise carry over from an
                // earlier expression and widen this number to 32 bits.
                sawLong_ = false;
                const std::uint32_t v = Expression();
                if (sawLong_) {
                    out.Dword(v);
                } else {
                    out.Word(v);
                }
            }
            // The comma is optional, but between numbers it can change the meaning: 1, -2 is two
            // values, while 1 -2 is parsed as one expression with the value -1.
            TakePunct(',');
        }
        Add(at, type, id, std::move(out.data));
    }

    void Bitmap(const Token& at, std::uint16_t id) {
        const Token& file = StringToken("a .bmp file name");
        // The base drawing is required, and a missing file fails the script. The finer ones below
        // are optional and share its id under their own types.
        Add(at, RtBitmap, id, WithoutFileHeader(file, file.text, ReadData(file)));
        // The finer drawings beside it, when there are any.
        const struct {
            const char* suffix;
            std::uint16_t type;
        } finer[] = {{"@2x", RtBitmap2x}, {"@3x", RtBitmap3x}};
        for (const auto& art : finer) {
            // The suffix goes into the name as written in the script; variables in it are expanded
            // afterwards by ReadDataIfPresent.
            const std::string name = ScaledName(file.text, art.suffix);
            std::vector<std::uint8_t> data;
            if (ReadDataIfPresent(file, name, data)) {
                Add(at, art.type, id, WithoutFileHeader(file, name, std::move(data)));
            }
        }
    }

    // The resource is the bitmap without its 14-byte file header.
    static std::vector<std::uint8_t> WithoutFileHeader(const Token& at, const std::string& name,
                                                       std::vector<std::uint8_t> data) {
        // 14 bytes of file header and 12 for the smallest bitmap info header must be there, so the
        // erase below stays within the data and leaves at least 12 bytes.
        if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
            FailAt(at, "\"" + name + "\" is not a BMP file");
        }
        data.erase(data.begin(), data.begin() + 14);
        return data;
    }

    // "art/keys.bmp" with "@2x" is "art/keys@2x.bmp"; a name without the
    // extension gets the suffix at its end.
    static std::string ScaledName(const std::string& name, const char* suffix) {
        const std::size_t slash = name.rfind('/');
        const std::size_t dot = name.rfind('.');
        // A dot before the last slash belongs to a folder and not to an extension: "art.v2/keys"
        // with "@2x" becomes "art.v2/keys@2x".
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            return name + suffix;
        }
        return name.substr(0, dot) + suffix + name.substr(dot);
    }

    // Reads a little-endian number of up to four bytes, highest byte first: 34 12 gives 0x12 and
    // then 0x1234. There is no bounds check, so callers must test the size of d beforehand.
    static std::uint32_t Le(const std::vector<std::uint8_t>& d, std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            v = (v << 8) | d[at + i];
        }
        return v;
    }

    // Splits an .ico file into one RT_ICON resource per image and a group directory that refers to
    // them by id. The script's id goes to the group; the images take theirs from nextIconId_.
    void Icon(const Token& at, std::uint16_t id) {
        const Token& file = StringToken("an .ico file name");
        const std::vector<std::uint8_t> ico = ReadData(file);
        const auto bad = [&](const char* why) {
            FailAt(file, "\"" + file.text + "\" is not an icon file: " + why);
        };
        // The directory starts with a zero word, then 1 for icons, then the image count. The size
        // test comes first so that Le reads inside the file.
        if (ico.size() < 6 || Le(ico, 0, 2) != 0 || Le(ico, 2, 2) != 1) {
            bad("no icon directory");
        }
        const std::uint32_t count = Le(ico, 4, 2);
        // The count comes from a 16-bit field, so 6 + 16 * count is at most 1048566 and cannot
        // overflow. Passing this test also keeps the reads of the entries below within the file.
        if (count == 0 || ico.size() < 6 + 16 * count) {
            bad("no images");
        }
        Bytes group; // GRPICONDIR
        group.Word(0);
        group.Word(1);
        group.Word(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t e = 6 + 16 * i; // ICONDIRENTRY
            const std::uint32_t size = Le(ico, e + 8, 4);
            const std::uint32_t offset = Le(ico, e + 12, 4);
            // The offset is tested first so that the subtraction cannot wrap, and the two file
            // values are never added, as their sum could overflow 32 bits.
            if (offset > ico.size() || size > ico.size() - offset) {
                bad("an image lies outside the file");
            }
            const std::uint16_t imageId = nextIconId_++;
            Add(at, RtIcon, imageId,
                std::vector<std::uint8_t>(ico.begin() + offset, ico.begin() + offset + size));
            // GRPICONDIRENTRY: the first 12 bytes as in the file, then the id.
            group.data.insert(group.data.end(), ico.begin() + e, ico.begin() + e + 12);
            // The id takes the place of the 4-byte file offset, so a 16-byte file entry becomes a
            // 14-byte group entry.
            group.Word(imageId);
        }
        Add(at, RtGroupIcon, id, std::move(group.data));
    }

    void StringTable() {
        SkipMemoryFlags();
        while (SkipCommonOption()) {
        }
        Open();
        while (!TakeClose()) {
            if (Peek().kind == TokenKind::End) {
                FailAt(Peek(), "STRINGTABLE is not closed");
            }
            const Token& at = Peek();
            const std::uint16_t id = Id16("a string id");
            // The comma between id and text is optional.
            TakePunct(',');
            const Token& text = StringToken("the string");
            // strings_ spans the whole script, so a repeated id is caught across separate
            // STRINGTABLE statements too.
            if (strings_.count(id)) {
                FailAt(at, "string " + std::to_string(id) + " is defined twice");
            }
            // The text is stored as written: ${NAME} is not expanded here, unlike in the titles of
            // dialog controls.
            strings_[id] = {Utf16(text, text.text), at};
        }
    }

    // Strings go in blocks of 16: block id/16 + 1, each string its length
    // and its units, no terminator.
    void EmitStringTable() {
        std::set<unsigned> blocks;
        for (const auto& [id, entry] : strings_) {
            // String 37 lies in block 37 / 16 = 2 at slot 5, and its resource gets the id 3.
            // Blocks without strings are not emitted.
            blocks.insert(id / 16u);
        }
        for (unsigned block : blocks) {
            Bytes out;
            for (unsigned i = 0; i < 16; ++i) {
                // The cast loses nothing: the highest block is 4095, and 4095 * 16 + 15 is 65535.
                // A string's id is known only from its slot, so an absent one must still be
                // written, as a length of zero.
                const auto found = strings_.find(static_cast<std::uint16_t>(block * 16 + i));
                const std::u16string text =
                    found == strings_.end() ? std::u16string() : found->second.first;
                if (text.size() > 0xFFFF) {
                    // Only a string that was found can be this long, so found is not the end
                    // iterator here. The length field has 16 bits.
                    FailAt(found->second.second, "string too long");
                }
                out.Word(static_cast<std::uint32_t>(text.size()));
                for (char16_t c : text) {
                    out.Word(c);
                }
            }
            // The first string of the block stands for the whole block in errors. It exists
            // because blocks holds only those with at least one string.
            const Token& at =
                strings_.lower_bound(static_cast<std::uint16_t>(block * 16))->second.second;
            Add(at, RtString, static_cast<std::uint16_t>(block + 1), std::move(out.data));
        }
    }

    // Collects option words in any order, with or without commas between them, into the MF_ flags
    // of a menu item. It ends without error at the first token that is not an option.
    std::uint16_t MenuOptions() {
        std::uint16_t flags = 0;
        for (;;) {
            const std::size_t before = pos_;
            TakePunct(',');
            if (TakeWord("CHECKED")) {
                flags |= 0x0008;
            } else if (TakeWord("GRAYED")) {
                flags |= 0x0001;
            } else if (TakeWord("INACTIVE")) {
                flags |= 0x0002;
            } else if (TakeWord("MENUBREAK")) {
                flags |= 0x0040;
            } else if (TakeWord("MENUBARBREAK")) {
                flags |= 0x0020;
            } else if (TakeWord("HELP")) {
                flags |= 0x4000;
            } else {
                // Gives back a comma that no option followed, so the caller sees the tokens as
                // they were and can report it.
                pos_ = before;
                return flags;
            }
        }
    }

    // Reads one level from its opening to its closing mark and calls itself for each popup. The
    // end of the script inside a level needs no test of its own, because it falls into the error
    // of the last branch.
    std::vector<MenuItem> MenuItems() {
        std::vector<MenuItem> items;
        Open();
        while (!TakeClose()) {
            const Token& at = Peek();
            MenuItem item;
            if (TakeWord("POPUP")) {
                item.popup = true;
                item.text = Utf16(at, StringToken("the popup's text").text);
                // 0x0010 is MF_POPUP, which tells the reader of the template that a nested level
                // follows instead of an id.
                item.flags = MenuOptions() | 0x0010;
                item.children = MenuItems();
                // A level ends at the item marked MF_END. An empty popup would have no item to
                // carry the mark.
                if (item.children.empty()) {
                    FailAt(at, "a POPUP needs at least one item");
                }
            } else if (TakeWord("MENUITEM")) {
                if (!TakeWord("SEPARATOR")) {
                    item.text = Utf16(at, StringToken("the item's text").text);
                    ExpectComma();
                    item.id = Id16("a menu item id");
                    item.flags = MenuOptions();
                }
            } else {
                FailAt(at, "expected POPUP, MENUITEM or END" + Found());
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    // Items of a normal menu template; the last one of each level has MF_END.
    static void WriteMenuItems(Bytes& out, const std::vector<MenuItem>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            // 0x0080 is MF_END. Each level marks its own last item, so a popup that closes the
            // outer level has the flag as well as the last of its children.
            out.Word(item.flags | (i + 1 == items.size() ? 0x0080 : 0));
            if (!item.popup) {
                out.Word(item.id);
            }
            out.Text(item.text);
            if (item.popup) {
                // Children come directly after their popup's text and before its next sibling; the
                // nesting is expressed by this order and the MF_END marks alone.
                WriteMenuItems(out, item.children);
            }
        }
    }

    void Menu(const Token& at, std::uint16_t id) {
        while (SkipCommonOption()) {
        }
        const std::vector<MenuItem> items = MenuItems();
        Bytes out;
        out.Word(0); // version
        out.Word(0); // header size
        WriteMenuItems(out, items);
        Add(at, RtMenu, id, std::move(out.data));
    }

    // Reads a string or a number. Besides control texts it serves the MENU and CLASS statements of
    // a dialog, so variables are expanded there too.
    NameOrOrdinal TitleOperand() {
        NameOrOrdinal title;
        if (Peek().kind == TokenKind::String) {
            const Token& t = Next();
            title.name = Utf16(t, Expanded(t)); // a text may name a -D value
        } else {
            title.isOrdinal = true;
            title.ordinal = Id16("a title ordinal");
        }
        return title;
    }

    // Known classes become ordinals whether quoted or not: "button" and BUTTON both give 0x80. An
    // unknown class must be quoted to pass as a name; a bare word fails, which catches misspelt
    // keywords.
    NameOrOrdinal ClassOperand() {
        NameOrOrdinal cls;
        const Token& t = Next();
        if (t.kind == TokenKind::String || t.kind == TokenKind::Name) {
            if (ClassOrdinal(t.text, cls.ordinal)) {
                cls.isOrdinal = true;
            } else if (t.kind == TokenKind::String) {
                cls.name = Utf16(t, t.text);
            } else {
                FailAt(t, "unknown control class " + t.text);
            }
        } else {
            FailAt(t, "expected a control class");
        }
        return cls;
    }

    // x, y, cx, cy
    void Rectangle(DialogItem& item, bool sizeOptional = false) {
        item.x = Coordinate();
        ExpectComma();
        item.y = Coordinate();
        // Without a comma after y the size stays 0 by 0. A comma commits to a size, so an ICON
        // statement that gives styles must give cx and cy first.
        if (sizeOptional && !IsPunct(Peek(), ',')) {
            return;
        }
        ExpectComma();
        item.cx = Coordinate();
        ExpectComma();
        item.cy = Coordinate();
    }

    // [, style [, exstyle]]
    void OptionalStyles(DialogItem& item) {
        if (TakePunct(',')) {
            // Starts from the style already in the item, so the script's bits add to the defaults
            // and NOT can remove one of them, such as WS_VISIBLE. The style must therefore be set
            // before this call.
            item.style = Expression(item.style);
            if (TakePunct(',')) {
                item.exStyle = Expression();
            }
        }
    }

    // Reads one control statement into item, which must be fresh, since fields a statement omits
    // keep their defaults. It returns true or throws.
    bool Control(DialogItem& item) {
        const Token& at = Peek();
        if (TakeWord("CONTROL")) {
            item.title = TitleOperand();
            ExpectComma();
            item.id = Id16("a control id");
            ExpectComma();
            item.windowClass = ClassOperand();
            ExpectComma();
            // The general form starts with WS_CHILD and WS_VISIBLE only; tab stops, groups and
            // borders must be written out, unlike in the short forms.
            item.style = Expression(WsChildVisible);
            ExpectComma();
            Rectangle(item);
            if (TakePunct(',')) {
                item.exStyle = Expression();
            }
            return true;
        }
        if (TakeWord("ICON")) {
            // An icon is a static control, class 0x82, with SS_ICON. Its title names the icon
            // resource, usually by number.
            item.windowClass = {true, 0x82, {}};
            item.style = WsChildVisible | 0x0003; // SS_ICON
            item.title = TitleOperand();
            ExpectComma();
            item.id = Id16("a control id");
            ExpectComma();
            Rectangle(item, true);
            OptionalStyles(item);
            return true;
        }
        for (const ControlForm& form : ControlForms) {
            if (!TakeWord(form.keyword)) {
                continue;
            }
            item.windowClass = {true, form.classOrdinal, {}};
            item.style = WsChildVisible | form.style;
            if (form.hasText) {
                item.title = TitleOperand();
                ExpectComma();
            }
            item.id = Id16("a control id");
            ExpectComma();
            Rectangle(item);
            OptionalStyles(item);
            return true;
        }
        // The end of the script also lands here, so the loop in Dialog needs no test for an
        // unclosed block.
        FailAt(at, "expected a control statement or END" + Found());
    }

    // Parses the frame, the optional statements and then the controls, and writes the template
    // only when all are known, since the header holds the final style and the control count ahead
    // of the items.
    void Dialog(const Token& at, std::uint16_t id) {
        DialogItem frame;
        // The frame borrows DialogItem for its rectangle only; its other fields are not used.
        Rectangle(frame);
        bool hasStyle = false, hasCaption = false, hasFont = false;
        std::uint32_t style = 0;
        std::uint32_t exStyle = 0;
        std::u16string caption, face;
        std::uint16_t pointSize = 0;
        NameOrOrdinal menu, windowClass;
        // The optional statements may come in any order, and a repeated one replaces the earlier
        // value. The first token that is none of them ends the loop and must open the block.
        for (;;) {
            if (TakeWord("STYLE")) {
                style = Expression();
                hasStyle = true;
            } else if (TakeWord("EXSTYLE")) {
                exStyle = Expression();
            } else if (TakeWord("CAPTION")) {
                const Token& t = StringToken("the caption");
                caption = Utf16(t, t.text);
                hasCaption = true;
            } else if (TakeWord("FONT")) {
                pointSize = Id16("a point size");
                ExpectComma();
                const Token& t = StringToken("the face name");
                face = Utf16(t, t.text);
                hasFont = true;
            } else if (TakeWord("MENU")) {
                menu = TitleOperand();
            } else if (TakeWord("CLASS")) {
                windowClass = TitleOperand();
            } else if (!SkipCommonOption()) {
                break;
            }
        }
        // The defaults apply only without a STYLE statement; an explicit STYLE 0 is respected.
        if (!hasStyle) {
            style = DialogDefaultStyle;
        }
        if (hasCaption) {
            style |= WsCaption;
        }
        if (hasFont) {
            style |= DsSetFont;
        } else if (style & DsSetFont) {
            // DS_SETFONT announces a point size and a face name after the caption. Without them a
            // reader would take the bytes of the first control for the font.
            FailAt(at, "DS_SETFONT needs a FONT statement");
        }
        std::vector<DialogItem> items;
        Open();
        while (!TakeClose()) {
            DialogItem item;
            Control(item);
            items.push_back(std::move(item));
        }
        // The count field of the header has 16 bits.
        if (items.size() > 0xFFFF) {
            FailAt(at, "too many controls");
        }
        Bytes out; // DLGTEMPLATE
        out.Dword(style);
        out.Dword(exStyle);
        out.Word(static_cast<std::uint32_t>(items.size()));
        out.Word(static_cast<std::uint32_t>(frame.x));
        out.Word(static_cast<std::uint32_t>(frame.y));
        out.Word(static_cast<std::uint32_t>(frame.cx));
        out.Word(static_cast<std::uint32_t>(frame.cy));
        // The order of menu, class, caption and font is fixed by the template, and each part has a
        // variable length, so nothing can be left out: missing ones are written as empty.
        Write(out, menu);
        Write(out, windowClass);
        out.Text(caption);
        if (hasFont) {
            out.Word(pointSize);
            out.Text(face);
        }
        for (const DialogItem& item : items) { // DLGITEMTEMPLATE, each on a DWORD
            // The texts before an item have varying lengths. The padding goes before each item and
            // not after it: one that would start at byte 26 starts at 28.
            out.AlignToDword();
            out.Dword(item.style);
            out.Dword(item.exStyle);
            out.Word(static_cast<std::uint32_t>(item.x));
            out.Word(static_cast<std::uint32_t>(item.y));
            out.Word(static_cast<std::uint32_t>(item.cx));
            out.Word(static_cast<std::uint32_t>(item.cy));
            out.Word(item.id);
            Write(out, item.windowClass);
            Write(out, item.title);
            out.Word(0); // no creation data
        }
        Add(at, RtDialog, id, std::move(out.data));
    }

    void Accelerators(const Token& at, std::uint16_t id) {
        while (SkipCommonOption()) {
        }
        Open();
        Bytes out;
        // Offset of the latest entry's flags. Which entry is the last is known only at the closing
        // mark, so the end flag is patched in afterwards.
        std::size_t lastFlags = 0;
        bool any = false;
        while (!TakeClose()) {
            const Token& event = Peek();
            if (event.kind == TokenKind::End) {
                FailAt(event, "ACCELERATORS is not closed");
            }
            std::uint32_t key = 0;
            bool control = false;
            if (event.kind == TokenKind::String) {
                Next();
                std::u16string text = Utf16(event, event.text);
                // "^C" becomes 'C' - 'A' + 1 = 3, the control character. The test against 0x80
                // keeps isalpha within its defined range, and "^" alone is one character and so an
                // ordinary key.
                if (text.size() == 2 && text[0] == u'^' && text[1] < 0x80 &&
                    std::isalpha(static_cast<unsigned char>(text[1]))) {
                    key = static_cast<std::uint32_t>(std::toupper(text[1]) - 'A' + 1);
                    control = true;
                } else if (text.size() == 1) {
                    key = text[0];
                } else {
                    FailAt(event, "an accelerator key is one character or ^ and a letter");
                }
            } else {
                key = Expression();
            }
            ExpectComma();
            const std::uint16_t command = Id16("a command id");
            std::uint16_t flags = 0;
            // Each option needs its own comma here, unlike in menus. Options combine, except that
            // ASCII undoes an earlier VIRTKEY.
            while (TakePunct(',')) {
                if (TakeWord("VIRTKEY")) {
                    flags |= 0x01;
                } else if (TakeWord("ASCII")) {
                    flags &= ~0x01;
                } else if (TakeWord("NOINVERT")) {
                    flags |= 0x02;
                } else if (TakeWord("SHIFT")) {
                    flags |= 0x04;
                } else if (TakeWord("CONTROL")) {
                    flags |= 0x08;
                } else if (TakeWord("ALT")) {
                    flags |= 0x10;
                } else {
                    FailAt(Peek(),
                           "expected VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL or ALT" + Found());
                }
            }
            // Checked after the options, because VIRTKEY comes later in the statement than the
            // key. "s" with VIRTKEY becomes 0x53; a key given as a number is left as it is.
            if ((flags & 0x01) && event.kind == TokenKind::String) {
                if (control) {
                    FailAt(event, "a ^ key cannot be VIRTKEY");
                }
                if (key >= 'a' && key <= 'z') {
                    key -= 'a' - 'A'; // virtual keys of letters are the capitals
                }
            }
            // Numeric keys do not go through Id16, so negative ones, which wrap to large values,
            // are refused here.
            if (key > 0xFFFF) {
                FailAt(event, "an accelerator key does not fit in 16 bits");
            }
            lastFlags = out.data.size();
            out.Word(flags);
            out.Word(key);
            out.Word(command);
            // Padding that brings each entry to eight bytes.
            out.Word(0);
            any = true;
        }
        if (!any) {
            // Besides being useless, an empty table would have no entry to take the end flag
            // below.
            FailAt(at, "an accelerator table needs at least one entry");
        }
        // Words are stored low byte first in these layouts, so the byte at this offset is the low
        // half of the flags, where 0x80 belongs.
        out.data[lastFlags] |= 0x80; // the last entry
        Add(at, RtAccelerator, id, std::move(out.data));
    }
};

} // namespace

// Returns the resources in the order they were completed, with string blocks last. Paths of the
// files read are appended to inputs, also when a ScriptError ends the compile early. The Compiler
// holds references to the arguments but lives only for this call.
std::vector<Resource> CompileScript(const std::vector<Token>& tokens, const Variables& vars,
                                    std::vector<std::string>& inputs) {
    return Compiler(tokens, vars, inputs).Run();
}

} // namespace rc
