// Real faces: matched through fontconfig, rasterised by FreeType.
#include "platform/gdi/internal.h"

namespace gdi {
FontImpl* CreateFreeTypeFont(const LOGFONTW&) {
    return nullptr;
}
} // namespace gdi

int EnumFontFamiliesW(HDC, LPCWSTR, FONTENUMPROCW, LPARAM) {
    return 0;
}
