// Small text helpers of the window system: UTF-16 strings, comparisons and
// the JSON strings of the trace.
#include "platform/kernel/utf8.h"
#include "platform/user/internal.h"

#include <cstdio>

namespace user {

// A resource id is a small number in a pointer's place and must not be read as text; it gives an
// empty string, as null does.
std::u16string ToString(LPCWSTR text) {
    if (!text || IS_INTRESOURCE(text))
        return {};
    return std::u16string(text);
}

// Null matches nothing, not even an empty string.
bool SameText(LPCWSTR a, const std::u16string& b) {
    return a && !IS_INTRESOURCE(a) && std::u16string_view(a) == b;
}

// Ignores case for A to Z only; accented letters must match exactly. Comparing the lengths first
// keeps the loop inside both strings.
bool SameClassName(LPCWSTR a, const std::u16string& b) {
    if (!a || IS_INTRESOURCE(a))
        return false;
    std::u16string_view v(a);
    if (v.size() != b.size())
        return false;
    auto fold = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    };
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (fold(v[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    platform::AppendUtf8Replacing(text, out);
    return out;
}

std::string JsonString(const std::u16string& text) {
    std::string out = "\"";
    for (char c : Utf8(text)) {
        // Bytes of multi-byte characters are 0x80 and above. As a signed char they would be
        // negative and fall under the 0x20 test; unsigned, they pass through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace user
