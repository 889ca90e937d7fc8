// The special folders the shell names: the user's own documents are the
// home folder.
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"

#include <cstdlib>
#include <string>

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = 0;
    const char* home = folder == CSIDL_PERSONAL ? std::getenv("HOME") : nullptr;
    std::u16string units;
    if (home == nullptr || home[0] != '/' || !platform::Utf8ToUtf16(home, units) ||
        units.size() >= MAX_PATH) {
        return FALSE;
    }
    units.copy(path, units.size());
    path[units.size()] = 0;
    return TRUE;
}
