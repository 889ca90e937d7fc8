// Core services of the handheld platform: the heap, the program's own
// resources, the registry, the program file's path and the platform version.
// Only the calls the reader makes are here, with the behaviour it relies on.
#pragma once

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Heap. LocalAlloc is the allocation the reader's reporting allocator uses;
// HeapAlloc on the process heap is the plain heap. A block from either is
// released by the matching free call. Blocks are not cleared unless asked.
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define HEAP_ZERO_MEMORY 0x00000008u

// A block of more than 1 GiB is never given. Zero bytes give a block too.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes); // none when the heap has no room
HLOCAL LocalFree(HLOCAL block);              // none on success; none is accepted
// A block made smaller or larger, its bytes kept up to the smaller size;
// growing needs LMEM_MOVEABLE and may fail like LocalAlloc, shrinking never
// fails. The block may move: the one returned replaces it. None for none.
#define LMEM_MOVEABLE 0x0002u
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
// The bytes a block can hold: at least what was asked for, maybe more.
SIZE_T LocalSize(HLOCAL block); // 0 for none
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes); // none when there is no room
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);    // none is accepted

// ---------------------------------------------------------------------------
// Resources compiled into the program file (tools/rc writes the tables).
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
// Types of our own: a BITMAP resource drawn at two and three times its
// resolution, under the bitmap's own id (tools/rc takes NAME@2x.bmp and
// NAME@3x.bmp beside NAME.bmp). Same layout as RT_BITMAP.
#define RT_BITMAP_2X MAKEINTRESOURCEW(0x7F02)
#define RT_BITMAP_3X MAKEINTRESOURCEW(0x7F03)

HMODULE GetModuleHandleW(LPCWSTR moduleName); // none asks for the program itself
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The data stays valid for the life of the program and must not be written.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);

// ---------------------------------------------------------------------------
// Registry, kept in a .reg text file. A change is seen by every read at
// once and reaches the disk, with the rest of its burst, in one atomic
// write (FlushRegistry below).
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_WRITE_FAULT 29L

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
// With data none: only type and size are reported. With a buffer smaller than
// the value: ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataBytes);
LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, LPDWORD disposition);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataBytes);
LONG RegCloseKey(HKEY key);

// ---------------------------------------------------------------------------
// Strings: the units of a 0-ended UTF-16 string before its 0; 0 for none.
int lstrlenW(LPCWSTR string);
// Two 0-ended strings compared without case (A..Z as a..z, every other
// unit by its value): below 0, 0 or above 0 as a sorts before, with or
// after b; none sorts before any string.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// ---------------------------------------------------------------------------
// Files, read whole: the book files the reader opens. Paths are UTF-16.
// Only regular files are opened (a folder, a device or a pipe is refused,
// and nothing waits on one); a symbolic link is followed. A failure sets
// the error GetLastError gives.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001u
#define OPEN_EXISTING 3u
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_READ_FAULT 30L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_BAD_FILE_TYPE 222L

// access GENERIC_READ, creation OPEN_EXISTING; the share mode, security
// and template are not looked at. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
// The size's low 32 bits, the high ones into high when given.
DWORD GetFileSize(HANDLE file, LPDWORD high);
// Reads up to toRead bytes; *read gets how many (0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL CloseHandle(HANDLE file);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for any other
// thing there; INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD GetFileAttributesW(LPCWSTR path);
// The absolute form of path, without "." and ".." parts, into buffer
// (capacity units); returns its length, or the units needed (terminator
// counted) when it does not fit, or 0 on failure.
DWORD GetFullPathNameW(LPCWSTR path, DWORD capacity, LPWSTR buffer, LPWSTR* filePart);
// The error of the last call that failed.
DWORD GetLastError();

// ---------------------------------------------------------------------------
// A fingerprint of bytes: 128 bits (XXH3) that name the bytes, the same on
// every machine and in every run; not a protection against someone who
// makes two files alike on purpose.
constexpr int FingerprintBytes = 16;
void FingerprintBytesOf(const void* data, SIZE_T size, BYTE fingerprint[FingerprintBytes]);

// ---------------------------------------------------------------------------
// The program file and the platform version.
#define MAX_PATH 260

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW is 276 bytes");

// Returns the number of units written, terminator not counted; 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD capacity);
BOOL GetVersionExW(OSVERSIONINFOW* info); // checks dwOSVersionInfoSize

// Ends the program at once, from whatever call or loop it is made in: the
// host's end of a run (the last registry save, the display and the other
// copies let go, the trace closed) runs, then the process exits with the
// code. Nothing of the calls below it runs on; no message is dispatched.
[[noreturn]] void ExitProcess(UINT exitCode);

// ---------------------------------------------------------------------------
// Set-up by the host and by tests; not calls the reader makes.
namespace platform {

// One compiled resource; tools/rc writes arrays of these.
struct ResourceItem {
    WORD type;
    WORD id;
    WORD language;
    const BYTE* data;
    DWORD size;
};
// Adds a table of resources to a module (the program when module is none).
// Later tables win over earlier ones for the same type and id. The table and
// its data are not copied: they must stay valid for the life of the program.
// GetModuleHandleW(none) is the program's instance, a fixed handle that is
// not none; FindResourceW with module none also means the program.
void RegisterResources(HMODULE module, const ResourceItem* items, std::size_t count);

// The drawing of BITMAP resource name to show at a scale of quarters / 4
// window pixels per logical pixel: of the 1x (RT_BITMAP), 2x (RT_BITMAP_2X)
// and 3x (RT_BITMAP_3X) drawings the program has, the one whose scale is
// nearest, the finer of two equally near (scaling down loses less than
// scaling up). artScale is 1, 2 or 3; none and 0 when the bitmap has no
// drawing at all. quarters below 4 count as 4.
struct ScaledArt {
    HRSRC resource;
    int artScale;
};
ScaledArt FindScaledBitmap(HMODULE module, LPCWSTR name, int quarters);

// Heap failure injection: the nth allocation (counted from 1 after this
// call) fails; with fromThenOn, every allocation from the nth on fails.
// nth 0 switches failures off.
void FailAllocation(unsigned long nth, bool fromThenOn);
// Allocations asked for (failed ones included) since the last FailAllocation;
// only the heap calls above count, not the platform's own memory.
unsigned long AllocationCount();

// The registry file; false, with one line on standard error, when it
// cannot be used and the program should not run: it exists and cannot be
// read, or is not a regular file (a directory, a FIFO, a device: it is
// never opened for long nor replaced). A symbolic link is followed and its
// target is the file. A file that is not a registry file (its first line
// is not the file's header) is renamed to
// FILE.broken-YYYYMMDD-HHMMSS (never over another file), said on standard
// error, and the registry starts empty (true); when it cannot be renamed
// either, it is left alone (false). A file of which only some lines cannot
// be read is used without them: they are said on standard error (one
// line) and the original is kept whole under that name too, the file
// staying until the next write leaves them out. A read-only file (no write
// permission) is never replaced: the first write says, once, that the
// settings of the run are not saved. Temporary files that a killed write
// left beside the file are removed. Changes lock FILE.lock beside it.
// None or "" means the default path, $XDG_CONFIG_HOME/lumavel/registry.reg
// (or ~/.config/lumavel/registry.reg); the folder is made (mode 0700) on the
// first write, a new file has mode 0600 and a replaced one keeps its mode.
// Without a call the default path is used. Changes not yet written to the
// file used before are written first. DefaultRegistryPath's text lasts
// until its next call.
bool UseRegistryFile(const char* path);
// The registry file, only to be read (a second start, whose running copy
// is the file's reader): nothing is said about it, moved aside, removed or
// written; changes are refused. A file that cannot be read counts as empty.
bool UseRegistryFileToRead(const char* path);
const char* DefaultRegistryPath();

// Writes the changes not yet written, all in one atomic write over the file
// as it is then (another process's changes to other values are kept). The
// host calls it when RegistryWriteDueInMs reaches 0 while the program is
// idle, so that a burst of changes (the values of one save) lands together;
// it also runs when the process exits. False when they could not be
// written (said once on standard error; they are tried again later).
bool FlushRegistry();
// The same as the process ends: a failure is said as final, since nothing
// will try again.
bool FlushRegistryAtExit();
// Milliseconds until the changes not yet written are due (0: now), counted
// from the first of them; -1 when there are none.
int RegistryWriteDueInMs();

// The version GetVersionExW reports (default 4.21).
void SetPlatformVersion(DWORD major, DWORD minor);

// What ExitProcess runs before the process exits: the host's end of a run,
// given the program's exit code, returning the process's. Without one the
// process exits with the code as it is.
using ProcessEnd = int (*)(int exitCode);
void SetProcessEnd(ProcessEnd end);

} // namespace platform
