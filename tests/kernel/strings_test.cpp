#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

namespace {

// Units before the first 0, whatever they are: a surrogate pair counts as
// two units, and none counts as an empty string.
TEST(Strings, LstrlenWCountsUnitsBeforeTheZero) {
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"\u05E9\u05DC\u05D5\u05DD"), 4);
    EXPECT_EQ(lstrlenW(u"a\U0001F600b"), 4);
    const WCHAR stopsEarly[] = {u'a', u'b', 0, u'c', 0};
    EXPECT_EQ(lstrlenW(stopsEarly), 2);
}

// Without case for A..Z only; every other unit by its value; a string
// before every longer one it begins; none before any string.
TEST(Strings, LstrcmpiWComparesWithoutCase) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"David CLM", u"david clm", 0},
        {u"Arial", u"david", -1},
        {u"cmex10", u"Caladings CLM", 1},
        {u"C059", u"Caladings CLM", -1},
        {u"Miriam", u"Miriam CLM", -1},
        {u"\u05D0", u"a", 1},
        {u"\u00C0", u"\u00E0", -1},
        {nullptr, u"", -1},
        {u"", nullptr, 1},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        const int got = lstrcmpiW(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
    }
}

} // namespace
