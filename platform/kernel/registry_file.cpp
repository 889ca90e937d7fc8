#include "platform/kernel/registry_file.h"
#include "platform/kernel/utf8.h"

#include <cstdio>

namespace platform {

namespace {

const char Header[] = "Windows Registry Editor Version 5.00";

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

// Reads a quoted text starting at text[pos] == '"', undoing \\ and \".
bool ReadQuoted(const std::string& line, std::size_t& pos, std::string& out) {
    out.clear();
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') {
            return true;
        }
        if (c == '\\') {
            if (pos >= line.size() || (line[pos] != '\\' && line[pos] != '"')) {
                return false;
            }
            out.push_back(line[pos++]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

bool OnlySpaceFrom(const std::string& line, std::size_t pos) {
    for (; pos < line.size(); ++pos) {
        if (line[pos] != ' ' && line[pos] != '\t') {
            return false;
        }
    }
    return true;
}

bool ReadHexBytes(const std::string& text, std::vector<BYTE>& out) {
    out.clear();
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
    };
    skipSpace();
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

bool ReadData(const std::string& text, RegistryValue& value, std::string& reason) {
    if (!text.empty() && text[0] == '"') {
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
        wide.push_back(0);
        value.type = REG_SZ;
        const auto* bytes = reinterpret_cast<const BYTE*>(wide.data());
        value.data.assign(bytes, bytes + wide.size() * 2);
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        DWORD number = 0;
        std::size_t count = 0;
        for (; count < digits.size() && HexDigit(digits[count]) >= 0; ++count) {
            number = number * 16 + static_cast<DWORD>(HexDigit(digits[count]));
        }
        if (count == 0 || count > 8 || !OnlySpaceFrom(digits, count)) {
            reason = "a dword value is not 1 to 8 hexadecimal digits";
            return false;
        }
        value.type = REG_DWORD;
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                      static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        return true;
    }
    std::size_t colon = 0;
    if (text.rfind("hex:", 0) == 0) {
        value.type = REG_BINARY;
        colon = 3;
    } else if (text.rfind("hex(", 0) == 0) {
        DWORD type = 0;
        std::size_t pos = 4;
        for (; pos < text.size() && HexDigit(text[pos]) >= 0 && pos < 12; ++pos) {
            type = type * 16 + static_cast<DWORD>(HexDigit(text[pos]));
        }
        if (pos == 4 || pos + 1 >= text.size() || text[pos] != ')' || text[pos + 1] != ':') {
            reason = "a hex(N): value has no type";
            return false;
        }
        value.type = type;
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

bool ReadValueLine(const std::string& line, RegistryValue& value, std::string& reason) {
    std::size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
        reason = "a value name is not closed";
        return false;
    }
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
    return SameName(root, u"HKEY_CURRENT_USER") || SameName(root, u"HKEY_LOCAL_MACHINE") ||
           SameName(root, u"HKEY_CLASSES_ROOT");
}

bool ReadSectionLine(const std::string& line, std::u16string& path, std::string& reason) {
    const std::size_t close = line.rfind(']');
    if (close == std::string::npos || !OnlySpaceFrom(line, close + 1)) {
        reason = "a key line is not closed by ]";
        return false;
    }
    if (!Utf8ToUtf16(line.substr(1, close - 1), path)) {
        reason = "a key name is not UTF-8";
        return false;
    }
    // Empty parts (a doubled or trailing backslash) name the same key.
    std::u16string clean;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == u'\\' && (clean.empty() || clean.back() == u'\\')) {
            continue;
        }
        clean.push_back(path[i]);
    }
    while (!clean.empty() && clean.back() == u'\\') {
        clean.pop_back();
    }
    path = clean;
    const std::u16string root = path.substr(0, path.find(u'\\'));
    if (!IsRootName(root)) {
        reason = "a key is not under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT";
        return false;
    }
    return true;
}

RegistryKey& KeyNamed(RegistryContents& contents, const std::u16string& path) {
    for (RegistryKey& key : contents.keys) {
        if (SameName(key.path, path)) {
            return key;
        }
    }
    contents.keys.push_back({path, {}});
    return contents.keys.back();
}

void PutValue(RegistryKey& key, RegistryValue&& value) {
    for (RegistryValue& old : key.values) {
        if (SameName(old.name, value.name)) {
            old = std::move(value);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

// Splits the text into lines, joining hex lines continued by a backslash.
// Each entry keeps the number of its first line.
std::vector<std::pair<int, std::string>> LogicalLines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int number = 0;
    bool continued = false;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (continued) {
            const std::size_t first = line.find_first_not_of(" \t");
            lines.back().second += first == std::string::npos ? "" : line.substr(first);
        } else {
            lines.emplace_back(number, line);
        }
        std::string& last = lines.back().second;
        continued = !last.empty() && last.back() == '\\' && last.find("=hex") != std::string::npos;
        if (continued) {
            last.pop_back();
        }
        start = end + 1;
    }
    return lines;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The text a REG_SZ carries when it can be written as a quoted string.
bool PlainString(const std::vector<BYTE>& data, std::string& utf8) {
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
    wide.pop_back();
    for (char16_t c : wide) {
        if ((c < 0x20 && c != u'\t') || c == 0x7F) {
            return false;
        }
    }
    return Utf16ToUtf8(wide, utf8);
}

std::string HexData(const std::vector<BYTE>& data) {
    std::string out;
    char byte[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
        out += byte;
    }
    return out;
}

std::string DataText(const RegistryValue& value) {
    char prefix[32];
    std::string utf8;
    if (value.type == REG_DWORD && value.data.size() == 4) {
        const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", number);
        return prefix;
    }
    if (value.type == REG_SZ && PlainString(value.data, utf8)) {
        return "\"" + Escaped(utf8) + "\"";
    }
    if (value.type == REG_BINARY) {
        return "hex:" + HexData(value.data);
    }
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    return prefix + HexData(value.data);
}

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

bool ParseRegistryText(const std::string& text, RegistryContents& out, int& errorLine,
                       std::string& reason) {
    out.keys.clear();
    bool headerSeen = false;
    RegistryKey* current = nullptr;
    for (const auto& [number, line] : LogicalLines(text)) {
        errorLine = number;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';') {
            continue;
        }
        if (!headerSeen) {
            if (line.substr(first).rfind(Header, 0) != 0 ||
                !OnlySpaceFrom(line, first + sizeof Header - 1)) {
                reason = "the first line is not \"Windows Registry Editor Version 5.00\"";
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            std::u16string path;
            if (!ReadSectionLine(line, path, reason)) {
                return false;
            }
            current = &KeyNamed(out, path);
            continue;
        }
        if (line[0] != '"' && line[0] != '@') {
            reason = "a line is neither a [key] nor a \"value\"=";
            return false;
        }
        if (!current) {
            reason = "a value comes before any [key]";
            return false;
        }
        RegistryValue value{};
        if (!ReadValueLine(line, value, reason)) {
            return false;
        }
        PutValue(*current, std::move(value));
    }
    errorLine = 0;
    return true;
}

std::string RegistryText(const RegistryContents& contents) {
    std::string out = std::string(Header) + "\n";
    std::string utf8;
    for (const RegistryKey& key : contents.keys) {
        Utf16ToUtf8(key.path, utf8);
        out += "\n[" + utf8 + "]\n";
        for (const RegistryValue& value : key.values) {
            Utf16ToUtf8(value.name, utf8);
            out += value.name.empty() ? std::string("@") : "\"" + Escaped(utf8) + "\"";
            out += "=" + DataText(value) + "\n";
        }
    }
    return out;
}

} // namespace platform
