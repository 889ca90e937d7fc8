#include "platform/kernel/utf8.h"

namespace platform {

namespace {

// Length of the sequence a lead byte starts, and the smallest code point it
// may encode (to refuse overlong forms); 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead, char32_t& least) {
    if (lead < 0x80) {
        least = 0;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        least = 0x80;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        least = 0x800;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        least = 0x10000;
        return 4;
    }
    return 0;
}

// Decodes the sequence at in[i]: its length, or 0 when it is not
// well-formed (cut short, overlong, a surrogate or beyond U+10FFFF).
int DecodeSequence(std::string_view in, std::size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(in[i]);
    char32_t least = 0;
    const int length = SequenceLength(lead, least);
    if (length == 0 || i + length > in.size()) {
        return 0;
    }
    cp = length == 1 ? lead : (lead & (0x7F >> length));
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(in[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendCodeUnits(char32_t cp, std::u16string& out) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

} // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
    // Never more units than bytes: written in place, then cut to length.
    out.resize(in.size());
    char16_t* to = out.data();
    bool ok = true;
    for (std::size_t i = 0; i < in.size();) {
        const auto lead = static_cast<unsigned char>(in[i]);
        if (lead < 0x80) {
            *to++ = lead;
            ++i;
            continue;
        }
        char32_t least = 0;
        const int length = SequenceLength(lead, least);
        if (length == 0 || i + length > in.size()) {
            ok = false;
            break;
        }
        char32_t cp = lead & (0x7F >> length);
        for (int k = 1; k < length && ok; ++k) {
            const auto next = static_cast<unsigned char>(in[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ok = false;
            break;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *to++ = static_cast<char16_t>(cp);
        }
        i += length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return ok;
}

void AppendUtf16Replacing(std::string_view in, std::u16string& out) {
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp = 0xFFFD;
        const int length = DecodeSequence(in, i, cp);
        AppendCodeUnits(length == 0 ? 0xFFFD : cp, out);
        i += length == 0 ? 1 : length;
    }
}

namespace {

// Writes cp at to, which has room for 4 bytes; returns the end.
char* PutCodePoint(char32_t cp, char* to) {
    if (cp < 0x80) {
        *to++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *to++ = static_cast<char>(0xC0 | (cp >> 6));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (cp >> 12));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (cp >> 18));
        *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return to;
}

// Appends in to out; a lone surrogate is replaced, or stops the work when
// replacement is none (returns false; what came before it is kept).
bool AppendUtf16(std::u16string_view in, std::string& out, const char32_t* replacement) {
    // At most 3 bytes a unit (a pair of units is 4): written in place, then
    // cut to length.
    const std::size_t start = out.size();
    out.resize(start + in.size() * 3);
    char* to = out.data() + start;
    bool ok = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp < 0x80) {
            *to++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!replacement) {
                ok = false;
                break;
            }
            cp = *replacement;
        }
        to = PutCodePoint(cp, to);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return ok;
}

} // namespace

bool Utf16ToUtf8(std::u16string_view in, std::string& out) {
    out.clear();
    return AppendUtf16(in, out, nullptr);
}

void AppendUtf8Replacing(std::u16string_view in, std::string& out) {
    const char32_t replacement = 0xFFFD;
    AppendUtf16(in, out, &replacement);
}

} // namespace platform
