// The .reg text form on its own: whatever the contents, writing and reading
// back gives the same contents; damaged text is refused or read, never
// misread into a crash.
#include "platform/kernel/registry_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using platform::RegistryContents;
using platform::RegistryValue;

// Order counts here: keys and values are compared position by position, so a round trip that only
// shuffled them would fail. Names must match exactly, case included. The size checks come first
// because the loops index b with positions taken from a.
bool SameContents(const RegistryContents& a, const RegistryContents& b) {
    if (a.keys.size() != b.keys.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const auto& x = a.keys[k];
        const auto& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) {
            return false;
        }
        for (std::size_t v = 0; v < x.values.size(); ++v) {
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type ||
                x.values[v].data != y.values[v].data) {
                return false;
            }
        }
    }
    return true;
}

// The start of the name keeps names within one key apart even when case is ignored: index 0 gives
// "n0a", index 12 would give "n2b". The random tail then adds up to five characters that are
// awkward to quote or to encode.
std::u16string RandomName(std::mt19937& random, std::size_t index) {
    static const char16_t pieces[] = u"aZ \"\\=[]@;\u05D0\u05B8\u00E9";
    std::u16string name = u"n" + std::u16string(1, char16_t(u'0' + index % 10)) +
                          std::u16string(1, char16_t(u'a' + index / 10));
    const std::size_t extra = random() % 6;
    for (std::size_t i = 0; i < extra; ++i) {
        // The - 1 leaves out the terminator of the literal, so no null character gets into a name.
        name.push_back(pieces[random() % (sizeof pieces / sizeof pieces[0] - 1)]);
    }
    return name;
}

RegistryValue RandomValue(std::mt19937& random, std::size_t index) {
    RegistryValue value{RandomName(random, index), 0, {}};
    // The bare numbers check that a type without a named form in this list survives as a number.
    const DWORD types[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_NONE, 7, 0x12345};
    value.type = types[random() % 6];
    std::size_t size = random() % 12;
    // Three times in four a REG_DWORD gets its proper four bytes. Otherwise it keeps a length from
    // 0 to 11, so odd sizes are tried too.
    if (value.type == REG_DWORD && random() % 4) {
        size = 4;
    }
    for (std::size_t i = 0; i < size; ++i) {
        value.data.push_back(static_cast<BYTE>(random()));
    }
    // About half of the REG_SZ values become real text. The others keep random bytes, which may be
    // odd in number or lack a terminator and must still come back unchanged.
    if (value.type == REG_SZ && random() % 2) {
        const std::u16string text = u"text \"q\" \\ \u05E9\U0001F600";
        const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
        // The + 1 takes in the terminator: 14 code units, the last character counting as two, make
        // 30 bytes.
        value.data.assign(p, p + (text.size() + 1) * 2);
    }
    return value;
}

TEST(RegistryText, AnyContentsRoundTrip) {
    // A fixed seed gives the same 200 contents on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        RegistryContents contents;
        const std::size_t keys = 1 + random() % 3;
        for (std::size_t k = 0; k < keys; ++k) {
            // The path itself ends in a bracket, so a reader that stopped at the first one would
            // cut it short. The digit keeps the paths of one round distinct.
            contents.keys.push_back({u"HKEY_CURRENT_USER\\Software\\K" +
                                         std::u16string(1, char16_t(u'0' + k)) + u" \u05D0 ]",
                                     {}});
            const std::size_t values = random() % 8;
            for (std::size_t v = 0; v < values; ++v) {
                contents.keys.back().values.push_back(RandomValue(random, v));
            }
        }
        const std::string text = platform::RegistryText(contents);
        RegistryContents back;
        int line = 0;
        std::string reason;
        ASSERT_TRUE(platform::ParseRegistryText(text, back, line, reason))
            << "line " << line << ": " << reason << "\n"
            << text;
        EXPECT_TRUE(SameContents(contents, back)) << text;
    }
}

// Both outcomes are accepted. What is checked is that parsing returns, and that a refusal gives a
// positive line number and a reason.
TEST(RegistryText, DamagedTextIsRefusedOrReadNeverOverrun) {
    const std::string good = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                             "\"Flags\"=dword:d1140040\n"
                             "\"Bookmarks\"=hex:03,00,00,00\n"
                             "\"FontName\"=\"David \\\"CLM\\\"\"\n"
                             "\"X\"=hex(7):61,00,\\\n  00,00\n";
    std::mt19937 random(99);
    const char alphabet[] = "\"\\[]=:,@;\n\r x0aF(h\xD7";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text.erase(at, 1 + random() % 3);
                break;
            case 1:
                // The last character of alphabet starts a two-byte UTF-8 sequence, so putting it
                // into this ASCII text makes invalid UTF-8.
                text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                break;
            default:
                text.resize(at);
                break;
            }
            // The next edit takes a remainder by text.size(), so the text must not stay empty
            // after an erase or a cut at 0.
            if (text.empty()) {
                text = "x";
            }
        }
        RegistryContents contents;
        int line = 0;
        std::string reason;
        if (!platform::ParseRegistryText(text, contents, line, reason)) {
            ++refused;
            EXPECT_GT(line, 0);
            EXPECT_FALSE(reason.empty());
        }
    }
    // Without this, a parser that accepted everything would pass.
    EXPECT_GT(refused, 0);
}

} // namespace
