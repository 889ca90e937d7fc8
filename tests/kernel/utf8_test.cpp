#include "platform/kernel/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, WellFormedTextRoundTrips) {
    const std::u16string cases[] = {
        u"",
        u"plain ascii",
        u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", // pointed Hebrew
        u"\u00E9\u20AC\uFFFD",                         // two- and three-byte forms
        u"\U0001F600 \U0010FFFF",                      // a pair each
        std::u16string(1000, u'a') + u"\u05D0",        // a long run, then more
    };
    for (const std::u16string& text : cases) {
        std::string utf8;
        ASSERT_TRUE(platform::Utf16ToUtf8(text, utf8));
        std::u16string back;
        ASSERT_TRUE(platform::Utf8ToUtf16(utf8, back));
        EXPECT_EQ(back, text);
    }
    std::string utf8;
    ASSERT_TRUE(platform::Utf16ToUtf8(u"a\u05D0\U0001F600", utf8));
    EXPECT_EQ(utf8, "a\xD7\x90\xF0\x9F\x98\x80");
}

TEST(Utf8, MalformedBytesAreRefused) {
    const char* cases[] = {
        "\x80",             // a continuation byte first
        "\xC0\xAF",         // an overlong slash
        "\xE0\x80\xAF",     // overlong in three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xD7",             // cut short
        "ab\xE2\x82",       // cut short after text
        "\xF8\x88\x80\x80\x80",
    };
    for (const char* bytes : cases) {
        std::u16string out;
        EXPECT_FALSE(platform::Utf8ToUtf16(bytes, out)) << bytes;
    }
}

TEST(Utf8, ALoneSurrogateIsRefusedOrReplacedNeverPairedWithItsNeighbour) {
    struct Case {
        std::u16string text;
        const char* replaced;
    };
    const Case cases[] = {
        {u"a\xD800", "a\xEF\xBF\xBD"}, // a high surrogate at the end
        {u"\xD800"
         u"b",
         "\xEF\xBF\xBD"
         "b"}, // a high surrogate before a letter
        {u"\xDC00"
         u"c",
         "\xEF\xBF\xBD"
         "c"},                                                   // a low surrogate alone
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"}, // lone, then a pair
    };
    for (const Case& c : cases) {
        std::string strict;
        EXPECT_FALSE(platform::Utf16ToUtf8(c.text, strict));
        std::string shown = ">";
        platform::AppendUtf8Replacing(c.text, shown);
        EXPECT_EQ(shown, std::string(">") + c.replaced);
    }
}

} // namespace
