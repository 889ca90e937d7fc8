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

} // namespace
