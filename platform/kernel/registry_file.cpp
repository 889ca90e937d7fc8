/*
 * Converts between .reg text and the in-memory registry, and keeps the hash indexes that make
 * lookups fast. On reading, ForEachLine joins continued lines and hands them to ParseRegistryText,
 * which expects the header, then a key line, then that key's values, and stores them through
 * AddKey and PutValue. On writing, RegistryText walks keys and values in stored order, and
 * AppendData picks for each value a form that reads back to the same type and bytes. The indexes
 * hold positions in the vectors, so an entry must be indexed at the position it is about to take
 * and must not be moved or erased on its own.
 */
#include "platform/kernel/registry_file.h"
#include "platform/kernel/utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// An array, not a pointer, so sizeof gives the length at compile time; it counts the terminator,
// hence the - 1 where the header is matched.
const char Header[] = "Windows Registry Editor Version 5.00";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr char HexLetters[] = "0123456789abcdef";

// Only A to Z change, and only in bit 5. NameHash relies on this: folding any pair of characters
// that differs elsewhere would make equal names hash differently and lookups miss them.
char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a quoted text starting at line[pos] == '"', undoing \\ and \".
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    out.clear();
    ++pos;
    for (;;) {
        // Characters up to the next quote or backslash are copied in one piece.
        std::size_t run = pos;
        while (run < line.size() && line[run] != '"' && line[run] != '\\') {
            ++run;
        }
        out.append(line.substr(pos, run - pos));
        if (run >= line.size()) {
            pos = run;
            return false;
        }
        pos = run + 1;
        // On success pos is just past the closing quote, where the caller goes on reading.
        if (line[run] == '"') {
            return true;
        }
        if (pos >= line.size() || (line[pos] != '\\' && line[pos] != '"')) {
            return false;
        }
        out.push_back(line[pos++]);
    }
}

bool OnlySpaceFrom(std::string_view line, std::size_t pos) {
    for (; pos < line.size(); ++pos) {
        if (line[pos] != ' ' && line[pos] != '\t') {
            return false;
        }
    }
    return true;
}

bool ReadHexBytes(std::string_view text, std::vector<BYTE>& out) {
    out.clear();
    // Each byte takes two digits and a comma, the last one no comma: 03,00,00,00 is 11 characters,
    // and 11 / 3 + 1 gives room for 4.
    out.reserve(text.size() / 3 + 1);
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
    };
    skipSpace();
    // Nothing after the colon is valid data of zero length. Inside the loop a byte is required, so
    // a trailing comma as in "03," is refused.
    if (pos == text.size()) {
        return true;
    }
    for (;;) {
        skipSpace();
        if (pos + 2 > text.size() || HexDigit(text[pos]) < 0 || HexDigit(text[pos + 1]) < 0) {
            return false;
        }
        out.push_back(static_cast<BYTE>(HexDigit(text[pos]) * 16 + HexDigit(text[pos + 1])));
        pos += 2;
        skipSpace();
        if (pos == text.size()) {
            return true;
        }
        if (text[pos++] != ',') {
            return false;
        }
    }
}

bool ReadString(std::string_view text, RegistryValue& value, std::string& reason) {
    std::size_t pos = 0;
    std::string utf8;
    std::u16string wide;
    if (!ReadQuoted(text, pos, utf8) || !OnlySpaceFrom(text, pos)) {
        reason = "a string value is not closed";
        return false;
    }
    if (!Utf8ToUtf16(utf8, wide)) {
        reason = "a string value is not UTF-8";
        return false;
    }
    // The terminator is part of the stored data: "Hi" becomes the six bytes 48 00 69 00 00 00.
    // PlainString expects it when the value is written again.
    wide.push_back(0);
    value.type = REG_SZ;
    const auto* bytes = reinterpret_cast<const BYTE*>(wide.data());
    value.data.assign(bytes, bytes + wide.size() * 2);
    return true;
}

bool ReadDword(std::string_view digits, RegistryValue& value, std::string& reason) {
    DWORD number = 0;
    std::size_t count = 0;
    // Runs over all the digits even past eight; the unsigned number merely wraps, and the count
    // check below refuses it.
    for (; count < digits.size() && HexDigit(digits[count]) >= 0; ++count) {
        number = number * 16 + static_cast<DWORD>(HexDigit(digits[count]));
    }
    if (count == 0 || count > 8 || !OnlySpaceFrom(digits, count)) {
        reason = "a dword value is not 1 to 8 hexadecimal digits";
        return false;
    }
    value.type = REG_DWORD;
    // Stored low byte first whatever the machine's order: dword:1f gives 1f 00 00 00.
    value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                  static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    return true;
}

bool ReadData(std::string_view text, RegistryValue& value, std::string& reason) {
    if (!text.empty() && text[0] == '"') {
        return ReadString(text, value, reason);
    }
    if (text.starts_with("dword:")) {
        return ReadDword(text.substr(6), value, reason);
    }
    std::size_t colon = 0;
    if (text.starts_with("hex:")) {
        value.type = REG_BINARY;
        colon = 3;
    } else if (text.starts_with("hex(")) {
        DWORD type = 0;
        std::size_t pos = 4;
        // Stops after eight digits (positions 4 to 11), so type cannot overflow; a ninth digit
        // then stands where the ) must be and the value is refused.
        for (; pos < text.size() && HexDigit(text[pos]) >= 0 && pos < 12; ++pos) {
            type = type * 16 + static_cast<DWORD>(HexDigit(text[pos]));
        }
        if (pos == 4 || pos + 1 >= text.size() || text[pos] != ')' || text[pos + 1] != ':') {
            reason = "a hex(N): value has no type";
            return false;
        }
        value.type = type;
        // The index of the colon: in "hex(7):" pos stops at 5, the closing bracket, and colon is
        // 6. The data starts one further on.
        colon = pos + 1;
    } else {
        reason = "a value is not a string, dword: or hex:";
        return false;
    }
    if (!ReadHexBytes(text.substr(colon + 1), value.data)) {
        reason = "hex data is not two-digit bytes separated by commas";
        return false;
    }
    return true;
}

// The line must not be empty and must start with " or @, which ParseRegistryText checks first:
// ReadQuoted skips the first character without looking at it.
bool ReadValueLine(std::string_view line, RegistryValue& value, std::string& reason) {
    std::size_t pos = 0;
    std::string name;
    // @ leaves name empty, which is how the default value is stored; a quoted empty name ends up
    // as the same value.
    if (line[0] == '@') {
        pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
        reason = "a value name is not closed";
        return false;
    }
    // No space is allowed before the =, nor after it, since ReadData looks at the very next
    // character.
    if (pos >= line.size() || line[pos] != '=') {
        reason = "a value name is not followed by =";
        return false;
    }
    if (!Utf8ToUtf16(name, value.name)) {
        reason = "a value name is not UTF-8";
        return false;
    }
    return ReadData(line.substr(pos + 1), value, reason);
}

bool IsRootName(std::u16string_view root) {
    using namespace std::string_view_literals;
    return SameName(root, u"HKEY_CURRENT_USER"sv) || SameName(root, u"HKEY_LOCAL_MACHINE"sv) ||
           SameName(root, u"HKEY_CLASSES_ROOT"sv);
}

void DropEmptyParts(std::u16string& path) {
    std::size_t kept = 0;
    for (char16_t c : path) {
        if (c == u'\\' && (kept == 0 || path[kept - 1] == u'\\')) {
            continue;
        }
        path[kept++] = c;
    }
    while (kept > 0 && path[kept - 1] == u'\\') {
        --kept;
    }
    path.resize(kept);
}

bool ReadSectionLine(std::string_view line, std::u16string& path, std::string& reason) {
    // The last ] closes the line, so a key name may itself contain one. Only spaces and tabs may
    // follow it.
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || !OnlySpaceFrom(line, close + 1)) {
        reason = "a key line is not closed by ]";
        return false;
    }
    const std::string_view name = line.substr(1, close - 1);
    if (!Utf8ToUtf16(name, path)) {
        reason = "a key name is not UTF-8";
        return false;
    }
    // Empty parts (a leading, doubled or trailing backslash) name the same key.
    if (name.find("\\\\") != std::string_view::npos || name.starts_with('\\') ||
        name.ends_with('\\')) {
        DropEmptyParts(path);
    }
    // Without a backslash find gives npos and the whole path is the root, so a root key can have a
    // section of its own.
    const std::u16string_view root = std::u16string_view(path).substr(0, path.find(u'\\'));
    if (!IsRootName(root)) {
        reason = "a key is not under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT";
        return false;
    }
    return true;
}

// Calls take(number, line) for each line, with hex data continued by a
// trailing backslash joined to the lines that follow (less their leading
// space); number is the line's first.
template <typename Take> bool ForEachLine(std::string_view text, Take take) {
    if (text.starts_with(ByteOrderMark)) {
        text.remove_prefix(ByteOrderMark.size());
    }
    std::string joined; // the continued line so far
    bool continued = false;
    int number = 0;
    int first = 0;
    // The <= lets the last line through when no newline ends it. Text that does end in a newline
    // yields one more, empty line, and an empty text yields one as well.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Has to come before the test for a trailing backslash, which a carriage return would
        // hide.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string_view logical = line;
        if (continued) {
            const std::size_t lead = line.find_first_not_of(" \t");
            if (lead != std::string_view::npos) {
                joined.append(line.substr(lead));
            }
            // A view of joined, valid only until joined changes; take must not keep it.
            logical = joined;
        } else {
            first = number;
        }
        // Only a line containing =hex can start a continuation, so a comment that happens to end
        // in a backslash does not swallow the next line. Once started, it lasts until a piece
        // without the backslash.
        const bool goesOn = !logical.empty() && logical.back() == '\\' &&
                            (continued || logical.find("=hex") != std::string_view::npos);
        if (goesOn) {
            // Later pieces are already in joined, which needs only its backslash removed.
            if (!continued) {
                joined.assign(line);
            }
            joined.pop_back();
            continued = true;
            continue;
        }
        continued = false;
        if (!take(first, logical)) {
            return false;
        }
    }
    // A text that ends right after a continuation backslash still hands over what was gathered.
    return !continued || take(first, std::string_view(joined));
}

// Used only to reserve memory. Data counts three characters a byte, as in hex form; names outside
// ASCII can need more, and the string then grows as usual.
std::size_t TextSizeGuess(const RegistryContents& contents) {
    std::size_t bytes = sizeof Header;
    for (const RegistryKey& key : contents.keys) {
        bytes += key.path.size() + 4;
        for (const RegistryValue& value : key.values) {
            bytes += value.name.size() + value.data.size() * 3 + 16;
        }
    }
    return bytes;
}

// The inverse of the unescaping in ReadQuoted. Going byte by byte is fine in UTF-8, where the
// bytes of a longer sequence are all 0x80 or above and cannot look like a quote or backslash.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
}

// The text a REG_SZ carries when it can be written as a quoted string.
bool PlainString(const std::vector<BYTE>& data, std::string& utf8) {
    // At least the two-byte terminator must be there, and no half unit.
    if (data.size() < 2 || data.size() % 2 != 0) {
        return false;
    }
    std::u16string wide(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    if (wide.back() != 0) {
        return false;
    }
    // Only the final terminator goes. A zero further inside fails the control character test
    // below, so the value is written in hex.
    wide.pop_back();
    for (char16_t c : wide) {
        // A newline inside quotes would be split by ForEachLine and not read back: 41 00 0a 00 00
        // 00 is therefore written as hex(1):41,00,0a,00,00,00. A tab does no harm.
        if ((c < 0x20 && c != u'\t') || c == 0x7F) {
            return false;
        }
    }
    return Utf16ToUtf8(wide, utf8);
}

void AppendHexNumber(std::string& out, DWORD number, int digits) {
    // Highest digit first, with leading zeros: 31 in 8 digits starts at shift 28 and gives
    // 0000001f.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(HexLetters[(number >> shift) & 0xF]);
    }
}

void AppendHexBytes(std::string& out, const std::vector<BYTE>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) {
            out.push_back(',');
        }
        out.push_back(HexLetters[data[i] >> 4]);
        out.push_back(HexLetters[data[i] & 0xF]);
    }
}

void AppendTypeNumber(std::string& out, DWORD type) {
    int digits = 1;
    // The bound is tested first, because shifting a 32-bit number by 32 is undefined. Type 0 still
    // gets one digit.
    while (digits < 8 && (type >> (digits * 4)) != 0) {
        ++digits;
    }
    AppendHexNumber(out, type, digits);
}

// utf8 is a scratch buffer lent by the caller so that its memory is reused from value to value;
// its content afterwards means nothing.
void AppendData(std::string& out, const RegistryValue& value, std::string& utf8) {
    // The size test also guards the four indexed reads; a REG_DWORD of another size falls through
    // to the hex form.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        // The top byte is cast before the shift, since as an int a value of 0x80 or more would
        // move into the sign bit.
        const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<DWORD>(value.data[3]) << 24);
        out += "dword:";
        AppendHexNumber(out, number, 8);
        return;
    }
    if (value.type == REG_SZ && PlainString(value.data, utf8)) {
        out.push_back('"');
        AppendEscaped(out, utf8);
        out.push_back('"');
        return;
    }
    if (value.type == REG_BINARY) {
        out += "hex:";
    } else {
        out += "hex(";
        AppendTypeNumber(out, value.type);
        out += "):";
    }
    AppendHexBytes(out, value.data);
}

// The position the index gives for hash whose name matches; none when none.
template <typename Matches>
const std::size_t* Find(const NameIndex& index, std::uint64_t hash, Matches matches) {
    const auto [first, last] = index.equal_range(hash);
    // Different names may share a hash, so each candidate is compared by name.
    for (auto it = first; it != last; ++it) {
        if (matches(it->second)) {
            return &it->second;
        }
    }
    return nullptr;
}

// hash must be NameHash(path); it is passed in so that KeyExists computes it once for both
// lookups.
bool IsParent(const RegistryContents& contents, std::u16string_view path, std::uint64_t hash) {
    return Find(contents.byParent, hash,
                [&](std::size_t i) { return SameName(contents.parents[i], path); }) != nullptr;
}

// std::vector copies its elements on growth when their move might throw, and a copy of a key takes
// all its values and its index along.
static_assert(std::is_nothrow_move_constructible_v<RegistryKey>,
              "keys move, not copy, when the list grows");

} // namespace

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::uint64_t NameHash(std::u16string_view name) {
    // Four units at a time, each with bit 5 set: names that are equal
    // without case hash alike (a few others too; the names are compared).
    constexpr std::uint64_t Fold = 0x0020002000200020ull;
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    // The length goes in first, so names of different length start from different states.
    std::uint64_t hash = name.size() * Multiplier;
    std::size_t i = 0;
    // memcpy reads the four units whatever their alignment. The result depends on the machine's
    // byte order, so hashes are for use in memory and not for storing.
    for (; i + 4 <= name.size(); i += 4) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, name.data() + i, sizeof chunk);
        hash = std::rotl(hash ^ (chunk | Fold), 27) * Multiplier;
    }
    // The last one to three units go in singly with the same bit set. That bit also makes "a\b"
    // and "a|b" hash alike, which SameName sorts out.
    for (; i < name.size(); ++i) {
        hash = std::rotl(hash ^ (name[i] | 0x20u), 27) * Multiplier;
    }
    // Multiplying carries only upwards; this brings the high half down into the low bits.
    return hash ^ (hash >> 32);
}

RegistryKey* FindKey(RegistryContents& contents, std::u16string_view path) {
    const std::size_t* at = Find(contents.byPath, NameHash(path), [&](std::size_t i) {
        return SameName(contents.keys[i].path, path);
    });
    // The pointer lasts until keys grows. It is null for a path that is known only as a parent,
    // though KeyExists is true for it.
    return at ? &contents.keys[*at] : nullptr;
}

// path is read again after the vectors have grown, so it must view text outside contents. The
// returned reference holds until a later call adds a key.
RegistryKey& AddKey(RegistryContents& contents, std::u16string_view path, bool* added) {
    const std::uint64_t hash = NameHash(path);
    const std::size_t* at = Find(contents.byPath, hash, [&](std::size_t i) {
        return SameName(contents.keys[i].path, path);
    });
    if (added) {
        *added = at == nullptr;
    }
    if (at) {
        return contents.keys[*at];
    }
    // The size before the push is the position the new key will take.
    contents.byPath.emplace(hash, contents.keys.size());
    contents.keys.push_back({std::u16string(path), {}, {}});
    // Each key above it, from the nearest up, until one already known
    // (whose own parents are known then too).
    for (std::size_t end = path.rfind(u'\\'); end != std::u16string_view::npos && end > 0;
         end = path.rfind(u'\\', end - 1)) {
        // Adding HKEY_CURRENT_USER\A\B records HKEY_CURRENT_USER\A and HKEY_CURRENT_USER; adding
        // HKEY_CURRENT_USER\A\C afterwards stops at the first step.
        const std::u16string_view parent = path.substr(0, end);
        if (IsParent(contents, parent, NameHash(parent))) {
            break;
        }
        contents.byParent.emplace(NameHash(parent), contents.parents.size());
        contents.parents.emplace_back(parent);
    }
    return contents.keys.back();
}

bool KeyExists(const RegistryContents& contents, std::u16string_view path) {
    const std::uint64_t hash = NameHash(path);
    return Find(contents.byPath, hash,
                [&](std::size_t i) { return SameName(contents.keys[i].path, path); }) ||
           IsParent(contents, path, hash);
}

// An empty name finds the default value. The pointer holds until the key's values change.
const RegistryValue* FindValue(const RegistryKey& key, std::u16string_view name) {
    const std::size_t* at = Find(key.byName, NameHash(name),
                                 [&](std::size_t i) { return SameName(key.values[i].name, name); });
    return at ? &key.values[*at] : nullptr;
}

bool PutValue(RegistryKey& key, RegistryValue value) {
    const std::uint64_t hash = NameHash(value.name);
    const std::size_t* at = Find(
        key.byName, hash, [&](std::size_t i) { return SameName(key.values[i].name, value.name); });
    if (!at) {
        key.byName.emplace(hash, key.values.size());
        key.values.push_back(std::move(value));
        return true;
    }
    RegistryValue& old = key.values[*at];
    // Compared before anything is written, so storing an identical value leaves the key untouched.
    if (old.type == value.type && old.data == value.data) {
        return false;
    }
    // The name stays as it was, so byName needs no change.
    old.type = value.type;
    old.data = std::move(value.data);
    return true;
}

bool ParseRegistryText(std::string_view text, RegistryContents& out, int& errorLine,
                       std::string& reason, std::vector<DroppedLine>* dropped) {
    // Filled as lines are read: after a failure it holds whatever came before the bad line.
    out = RegistryContents{};
    // About one key a section line: room for them all at once.
    const std::size_t sections =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
    // A [ inside a name or string counts too, which only reserves more than needed.
    out.keys.reserve(sections);
    out.byPath.reserve(sections);
    bool headerSeen = false;
    bool keyDropped = false;        // the values up to the next [key] go with it
    RegistryKey* current = nullptr; // valid until the next section is added
    std::u16string path;
    // Whether parsing goes on after a line that cannot be read.
    const auto drop = [&](int number) {
        if (dropped) {
            dropped->push_back({number, reason});
        }
        return dropped != nullptr;
    };
    const bool parsed = ForEachLine(text, [&](int number, std::string_view line) {
        // Set before any check, so a failure reports this line; for joined lines it is the first
        // of them.
        errorLine = number;
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank and comment lines are skipped even ahead of the header, so a text of nothing else
        // is an empty registry.
        if (first == std::string_view::npos || line[first] == ';') {
            return true;
        }
        if (!headerSeen) {
            // The header may be indented and followed by spaces. A mismatch returns false directly
            // instead of going through drop, so it fails even when dropped is given.
            if (!line.substr(first).starts_with(Header) ||
                !OnlySpaceFrom(line, first + sizeof Header - 1)) {
                reason = "the first line is not \"Windows Registry Editor Version 5.00\"";
                return false;
            }
            headerSeen = true;
            return true;
        }
        // Key and value lines must start in the first column; an indented one is treated as
        // unreadable.
        if (line[0] == '[') {
            keyDropped = !ReadSectionLine(line, path, reason);
            if (keyDropped) {
                current = nullptr;
                return drop(number);
            }
            // A section that appears twice yields the same key, and its values are merged.
            current = &AddKey(out, path);
            return true;
        }
        // Comes before the checks on form, so each remaining line under a dropped key is listed
        // with this reason.
        if (keyDropped) {
            reason = "a value of a [key] line that was left out";
            return drop(number);
        }
        if (line[0] != '"' && line[0] != '@') {
            reason = "a line is neither a [key] nor a \"value\"=";
            return drop(number);
        }
        if (!current) {
            reason = "a value comes before any [key]";
            return drop(number);
        }
        // A fresh value for each line: one that fails halfway is discarded and never reaches the
        // key.
        RegistryValue value{};
        if (!ReadValueLine(line, value, reason)) {
            return drop(number);
        }
        // A name repeated under a key replaces the earlier data in its earlier place.
        PutValue(*current, std::move(value));
        return true;
    });
    if (!parsed) {
        return false;
    }
    // Also clears what dropped lines left in errorLine and reason.
    errorLine = 0;
    reason.clear();
    return true;
}

std::string RegistryText(const RegistryContents& contents) {
    std::string out;
    out.reserve(TextSizeGuess(contents));
    out += Header;
    out.push_back('\n');
    std::string utf8;
    std::string data;
    for (const RegistryKey& key : contents.keys) {
        Utf16ToUtf8(key.path, utf8);
        // The path is written without escaping, as ReadSectionLine takes it literally. A key
        // without values still gets its section; parents without one are not written, since AddKey
        // derives them again on reading.
        out += "\n[";
        out += utf8;
        out += "]\n";
        for (const RegistryValue& value : key.values) {
            if (value.name.empty()) {
                out.push_back('@');
            } else {
                Utf16ToUtf8(value.name, utf8);
                out.push_back('"');
                AppendEscaped(out, utf8);
                out.push_back('"');
            }
            out.push_back('=');
            AppendData(out, value, data);
            out.push_back('\n');
        }
    }
    return out;
}

} // namespace platform
