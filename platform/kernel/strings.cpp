// String calls of the kernel.
#include "platform/kernel/kernel.h"

namespace {
WCHAR Folded(WCHAR unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit - u'A' + u'a') : unit;
}
} // namespace

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (a == nullptr || b == nullptr) {
        // A null sorts before any string, even an empty one, and two nulls are equal.
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    for (int i = 0;; ++i) {
        const WCHAR x = Folded(a[i]);
        const WCHAR y = Folded(b[i]);
        // The zero unit takes part in the comparison: "ab" against "abc" meets 0 and c, and gives
        // -1.
        if (x != y || x == 0) {
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

int lstrlenW(LPCWSTR string) {
    if (string == nullptr) {
        return 0;
    }
    int units = 0;
    while (string[units] != 0) {
        ++units;
    }
    return units;
}
