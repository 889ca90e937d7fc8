// Files read whole, for the books the reader opens: open, size, read,
// close, what a path is, its absolute form, and the last error.
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each thread has its own last error, so a failure on one thread does not change what another
// reads. Failures write it through Failed; of the successes, only CreateFileW and GetFullPathNameW
// set it back to ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;

// Errors without a case of their own, EIO among them, come out as ERROR_READ_FAULT, so a caller
// never sees a raw errno.
DWORD ErrorOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_READ_FAULT;
    }
}

// Records the error and hands the result back, so that a failing call can do both in its return
// statement.
template <typename T> T Failed(T result, DWORD error) {
    lastError = error;
    return result;
}

// The UTF-8 path of a UTF-16 one; false for a lone surrogate or none.
bool PathOf(LPCWSTR path, std::string* out) {
    if (path == nullptr || path[0] == 0) {
        return false;
    }
    std::u16string_view units(path);
    return platform::Utf16ToUtf8(units, *out) && out->find('\0') == std::string::npos;
}

// A handle is the descriptor plus one, so that descriptor 0 does not look like a null handle:
// descriptor 3 travels as 4. Callers rule out null and INVALID_HANDLE_VALUE first, as neither
// stands for a descriptor.
int FdOf(HANDLE file) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1;
}

} // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void*, DWORD creation, DWORD, HANDLE) {
    std::string name;
    if (access != GENERIC_READ || creation != OPEN_EXISTING) {
        return Failed(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
    }
    if (!PathOf(path, &name)) {
        return Failed(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
    }
    // Without waiting: a pipe with no writer would hold the open forever.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Failed(INVALID_HANDLE_VALUE, ErrorOf(errno));
    }
    struct stat info {};
    // The check is made on the open descriptor, not on the path, so it judges the very file that
    // will be read even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Failed(INVALID_HANDLE_VALUE, ERROR_BAD_FILE_TYPE);
    }
    lastError = ERROR_SUCCESS;
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

// The size is split over two DWORDs: 5 GiB gives 1 in high and 0x40000000 as the result.
DWORD GetFileSize(HANDLE file, LPDWORD high) {
    struct stat info {};
    if (file == INVALID_HANDLE_VALUE || file == nullptr || fstat(FdOf(file), &info) != 0) {
        return Failed(INVALID_FILE_SIZE, ERROR_INVALID_HANDLE);
    }
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (high != nullptr) {
        *high = static_cast<DWORD>(size >> 32);
    }
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// One system read may give less than was asked, so this repeats until toRead bytes are in or the
// file ends. The count is zeroed first and set only on success: after an error it stays 0, even if
// some bytes reached the buffer.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void*) {
    if (read != nullptr) {
        *read = 0;
    }
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        return Failed(FALSE, ERROR_INVALID_HANDLE);
    }
    DWORD done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < toRead) {
        const ssize_t got = ::read(FdOf(file), bytes + done, toRead - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Failed(FALSE, ErrorOf(errno));
        }
        // The end of the file is no failure: the call succeeds with the shorter count, 0 if
        // nothing was left.
        if (got == 0) {
            break;
        }
        done += static_cast<DWORD>(got);
    }
    if (read != nullptr) {
        *read = done;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        return Failed(FALSE, ERROR_INVALID_HANDLE);
    }
    return close(FdOf(file)) == 0 ? TRUE : Failed(FALSE, ErrorOf(errno));
}

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string name;
    struct stat info {};
    if (!PathOf(path, &name)) {
        return Failed(INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND);
    }
    // stat follows links, so a link to a folder counts as a folder and a link to nothing fails as
    // not found.
    if (stat(name.c_str(), &info) != 0) {
        return Failed(INVALID_FILE_ATTRIBUTES, ErrorOf(errno));
    }
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD capacity, LPWSTR buffer, LPWSTR* filePart) {
    std::string name;
    if (!PathOf(path, &name)) {
        return Failed(DWORD{0}, ERROR_FILE_NOT_FOUND);
    }
    if (name[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) {
            return Failed(DWORD{0}, ErrorOf(errno));
        }
        name = std::string(here) + "/" + name;
    }
    // "." and ".." parts go, as the path reads (links are not followed).
    std::string full;
    // Builds full part by part, each with its leading slash: "/books/./a/../b.txt" goes through
    // "/books", "/books/a" and "/books" again to "/books/b.txt". Empty parts are dropped, so
    // doubled and trailing slashes vanish.
    for (std::size_t at = 0; at < name.size();) {
        std::size_t end = name.find('/', at);
        end = end == std::string::npos ? name.size() : end;
        const std::string part = name.substr(at, end - at);
        if (part == "..") {
            // At the root full is already empty, so ".." has nothing to remove and "/.." ends as
            // "/".
            const std::size_t slash = full.rfind('/');
            full.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            full += "/" + part;
        }
        at = end + 1;
    }
    if (full.empty()) {
        full = "/";
    }
    std::u16string units;
    platform::Utf8ToUtf16(full, units);
    // The terminator needs room too: a path of 12 units fits a capacity of 13, while 12 returns 13
    // and leaves the buffer untouched.
    if (units.size() + 1 > capacity) {
        return static_cast<DWORD>(units.size() + 1);
    }
    std::memcpy(buffer, units.data(), units.size() * sizeof(WCHAR));
    buffer[units.size()] = 0;
    // filePart points into the caller's own buffer, just past the last slash; for "/" that is the
    // terminator, an empty name.
    if (filePart != nullptr) {
        const std::size_t slash = units.rfind(u'/');
        *filePart = buffer + (slash == std::u16string::npos ? 0 : slash + 1);
    }
    lastError = ERROR_SUCCESS;
    return static_cast<DWORD>(units.size());
}

DWORD GetLastError() {
    return lastError;
}
