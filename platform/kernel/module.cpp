// The program file's path and the platform version.
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

DWORD versionMajor = 4;
DWORD versionMinor = 21;
constexpr DWORD PlatformIdCe = 3;
platform::ProcessEnd processEnd = nullptr;

} // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD capacity) {
    if (!path || capacity == 0) {
        return 0;
    }
    path[0] = 0;
    // Null and the program's own handle mean the same module; for another handle the caller gets 0
    // and the empty string set above.
    if (module && module != GetModuleHandleW(nullptr)) {
        return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    // readlink cuts a long target without an error, so a completely filled buffer counts as cut
    // and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
        return 0;
    }
    std::u16string wide;
    if (!platform::Utf8ToUtf16(std::string_view(target, static_cast<std::size_t>(length)), wide)) {
        return 0;
    }
    // A path that does not fit is not given at all: a cut path names
    // another file.
    if (wide.size() + 1 > capacity) {
        return 0;
    }
    wide.copy(path, wide.size());
    // copy adds no terminator. The returned length leaves it out: a path of 10 units needs a
    // capacity of 11 and returns 10.
    path[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    // The caller must set the size field before the call.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        return FALSE;
    }
    info->dwMajorVersion = versionMajor;
    info->dwMinorVersion = versionMinor;
    info->dwBuildNumber = 0;
    info->dwPlatformId = PlatformIdCe;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

void ExitProcess(UINT exitCode) {
    int code = static_cast<int>(exitCode);
    // Run once: an end that itself calls ExitProcess only exits.
    const platform::ProcessEnd end = processEnd;
    processEnd = nullptr;
    if (end != nullptr) {
        code = end(code);
    }
    std::exit(code);
}

namespace platform {

void SetProcessEnd(ProcessEnd end) {
    processEnd = end;
}

void SetPlatformVersion(DWORD major, DWORD minor) {
    versionMajor = major;
    versionMinor = minor;
}

} // namespace platform
