// String calls of the kernel.
#include "platform/kernel/kernel.h"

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
