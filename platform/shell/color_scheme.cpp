// The desktop's colour preference, as the host read it at start.
#include "platform/shell/shell.h"

namespace {
DWORD colorScheme = SHCOLORSCHEME_NONE;
} // namespace

DWORD SHGetColorScheme() {
    return colorScheme;
}

namespace platform {
void SetColorScheme(DWORD scheme) {
    const bool known = scheme == SHCOLORSCHEME_DARK || scheme == SHCOLORSCHEME_LIGHT;
    colorScheme = known ? scheme : SHCOLORSCHEME_NONE;
}
} // namespace platform
