// The registry: its contents are kept in a .reg text file (registry_file.h).
// A change is made in memory at once, so that every read sees it, and the
// changes reach the file together in one atomic write (atomic_file.h):
// when the host writes them after a burst of work (FlushRegistry once
// RegistryWriteDueInMs says so), when another file is chosen, and when the
// program ends. A write happens under an exclusive lock on a lock file
// beside the file: the file is re-read, this process's changes are applied
// over it again, and the result replaces it. So the values of one save land
// together (a crash leaves all of them old or all new), and two processes
// never lose each other's changes. Reads re-read the file whenever another
// process has replaced it.
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/registry_file.h"
#include "platform/kernel/utf8.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::RegistryContents;
using platform::RegistryKey;
using platform::RegistryValue;
using Clock = std::chrono::steady_clock;

// How long changes wait for the rest of their burst before they are written.
constexpr auto WriteDelay = std::chrono::seconds(2);
constexpr unsigned NewFileMode = 0600;
constexpr std::size_t ReadChunk = 65536;

// An open key: the full path of the key, root name included.
struct OpenKey {
    std::u16string path;
};

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

struct Store {
    std::mutex lock;
    bool pathChosen = false;
    std::string path; // as given, for messages
    std::string file; // the final target of path's links: read, locked, written
    // The file's contents with this process's unwritten changes applied.
    RegistryContents contents;
    // The unwritten changes: keys made (with their parents) and values set.
    RegistryContents unwritten;
    // The text of the file as last read or written, while contents holds it.
    std::string text;
    bool textKnown = false;
    Clock::time_point firstUnwritten;
    bool loaded = false;
    FileIdentity loadedFrom;
    // The file cannot be used (not readable, not a regular file, or not
    // parsable and not movable aside): it must not be replaced, so changes
    // are refused.
    bool blocked = false;
    // Opened only to be read (a second start): nothing is said, moved
    // aside, removed or written.
    bool readOnly = false;
    // The file is read-only (no write permission): it is left unchanged.
    bool fileReadOnly = false;
    bool writeFailureSaid = false; // said once a run, whatever the failure
    std::set<OpenKey*> openKeys;
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.modified = st.st_mtim;
    }
    return id;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::string parent = Folder(folder);
    if (parent != folder && !MakeFolders(parent)) {
        return false;
    }
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// What a path that exists but is not a regular file is, for the message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Holds an exclusive lock on FILE.lock for its lifetime. The lock file is
// opened afresh each time: a descriptor inherited over fork would share the
// lock with the other process.
class FileLock {
  public:
    explicit FileLock(const std::string& file) {
        fd_ = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

enum class ReadResult { Read, Missing, NotRegular, Unreadable };

// Reads the whole file. It is opened without waiting (a FIFO put in its
// place must not hang the program) and read only when it is a regular file.
ReadResult ReadRegistryFile(const std::string& file, std::string& text, mode_t& mode) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        mode = st.st_mode;
        close(fd);
        return ReadResult::NotRegular;
    }
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[ReadChunk];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return ReadResult::Unreadable;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ReadResult::Read;
}

// Keeps a file that cannot be read whole under PATH.broken-YYYYMMDD-HHMMSS[-N],
// never over an existing file: moved there (the file is then gone), or
// copied there (a hard link; the file stays). Returns the new name, or
// empty on failure.
enum class Keep { Move, Copy };

std::string KeepAside(const std::string& path, Keep keep = Keep::Move) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + ".broken-" + stamp;
        if (n > 1) {
            aside += "-" + std::to_string(n);
        }
        if (keep == Keep::Copy) {
            if (link(path.c_str(), aside.c_str()) == 0) {
                return aside;
            }
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without RENAME_NOREPLACE: a hard link never
        // replaces a file either.
        if (errno == EINVAL && link(path.c_str(), aside.c_str()) == 0) {
            unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

// Gives the key and each of its parents below the root a section; true
// when one was added.
bool CreateSections(RegistryContents& contents, std::u16string_view path) {
    bool added = false;
    for (std::size_t slash = path.find(u'\\'); slash != std::u16string_view::npos;
         slash = path.find(u'\\', slash + 1)) {
        const std::u16string_view parent = path.substr(0, slash);
        if (parent.find(u'\\') != std::u16string_view::npos &&
            !platform::FindKey(contents, parent)) {
            platform::AddKey(contents, parent);
            added = true;
        }
    }
    bool addedKey = false;
    platform::AddKey(contents, path, &addedKey);
    return added || addedKey;
}

// Applies this process's unwritten changes over contents just read.
void ApplyUnwritten(Store& store) {
    for (const RegistryKey& change : store.unwritten.keys) {
        CreateSections(store.contents, change.path);
        RegistryKey& key = *platform::FindKey(store.contents, change.path);
        for (const RegistryValue& value : change.values) {
            platform::PutValue(key, value);
        }
    }
}

// Lines of the file that could not be read were left out: the rest is
// used, and the original is kept aside whole (the file stays until the
// next save writes it without them). Said in one line.
void SayDropped(const Store& store, const std::vector<platform::DroppedLine>& dropped) {
    const std::string aside = KeepAside(store.file, Keep::Copy);
    const std::string more =
        dropped.size() > 1 ? " and " + std::to_string(dropped.size() - 1) + " more" : "";
    const std::string kept = aside.empty() ? "the original could not be kept aside (" +
                                                 std::string(std::strerror(errno)) + ")"
                                           : "the original is kept as " + aside;
    std::fprintf(stderr,
                 "lumavel: the registry file %s: left out line %d (%s)%s, using the rest; %s\n",
                 store.path.c_str(), dropped.front().line, dropped.front().reason.c_str(),
                 more.c_str(), kept.c_str());
}

// Reads and parses the file into store.contents, unwritten changes on top;
// a file that cannot be parsed is kept aside. A file whose text is the one
// read or written last is not parsed again. Called with the lock held when
// one can be had.
void LoadFile(Store& store) {
    const std::string& path = store.path;
    std::string text;
    mode_t mode = 0;
    const ReadResult read = ReadRegistryFile(store.file, text, mode);
    if (read == ReadResult::Read && store.textKnown && text == store.text) {
        return;
    }
    store.contents = {};
    store.textKnown = false;
    switch (read) {
    case ReadResult::Missing:
        ApplyUnwritten(store);
        return;
    case ReadResult::NotRegular:
        if (!store.readOnly) {
            std::fprintf(
                stderr,
                "lumavel: the registry file %s is %s, not a regular file; leaving it alone\n",
                path.c_str(), KindOf(mode));
        }
        store.blocked = true;
        return;
    case ReadResult::Unreadable:
        if (!store.readOnly) {
            std::fprintf(stderr,
                         "lumavel: cannot read the registry file %s (%s); leaving it alone\n",
                         path.c_str(), std::strerror(errno));
        }
        store.blocked = true;
        return;
    case ReadResult::Read:
        break;
    }
    int line = 0;
    std::string reason;
    std::vector<platform::DroppedLine> dropped;
    if (platform::ParseRegistryText(text, store.contents, line, reason, &dropped)) {
        if (!dropped.empty() && !store.readOnly) {
            SayDropped(store, dropped);
        }
        store.text = std::move(text);
        store.textKnown = true;
        ApplyUnwritten(store);
        return;
    }
    store.contents = {};
    if (store.readOnly) {
        store.blocked = true;
        return;
    }
    const std::string aside = KeepAside(store.file);
    if (aside.empty()) {
        std::fprintf(stderr,
                     "lumavel: the registry file %s cannot be parsed (line %d: %s) and cannot be "
                     "kept aside (%s); leaving it alone\n",
                     path.c_str(), line, reason.c_str(), std::strerror(errno));
        store.blocked = true;
        return;
    }
    std::fprintf(stderr,
                 "lumavel: the registry file %s cannot be parsed (line %d: %s); kept it as %s and "
                 "starting from the defaults\n",
                 path.c_str(), line, reason.c_str(), aside.c_str());
    ApplyUnwritten(store);
}

// Brings the contents up to date with the file, unwritten changes on top.
void Refresh(Store& store) {
    const FileIdentity now = IdentityOf(store.file);
    if (store.loaded && SameIdentity(now, store.loadedFrom)) {
        return;
    }
    store.loaded = true;
    store.blocked = false;
    LoadFile(store);
    store.loadedFrom = IdentityOf(store.file);
}

// Refreshes for a read: only a file replaced since it was read is read
// again, under the lock.
void RefreshForReading(Store& store) {
    if (store.loaded && SameIdentity(IdentityOf(store.file), store.loadedFrom)) {
        return;
    }
    if (!IdentityOf(store.file).exists) {
        Refresh(store);
        return;
    }
    FileLock hold(store.file);
    Refresh(store);
}

bool HasUnwritten(const Store& store) {
    return !store.unwritten.keys.empty();
}

// The process that made the unwritten changes: a child made by fork writes
// at its exit only what it changed itself.
pid_t exitFlushOwner = 0;

void FlushAtExit();

// Remembers a change for the next write (a key made, with a value set when
// one is given); the first one starts the wait for the rest of its burst.
void Remember(Store& store, const std::u16string& path, const RegistryValue* value) {
    static const bool flushesAtExit = std::atexit(FlushAtExit) == 0;
    (void)flushesAtExit;
    exitFlushOwner = getpid();
    if (!HasUnwritten(store)) {
        store.firstUnwritten = Clock::now();
    }
    RegistryKey& key = platform::AddKey(store.unwritten, path);
    if (value) {
        platform::PutValue(key, *value);
    }
}

// Whether a failed write will be tried again or was the last chance.
enum class Retry { Later, Never };

// A file nobody may write, or that we may not: it is left unchanged.
bool IsReadOnlyFile(const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(file.c_str(), W_OK) != 0);
}

// A write that failed: said once a run.
void SayWriteFailure(Store& store, const char* why, Retry retry) {
    if (store.writeFailureSaid) {
        return;
    }
    std::fprintf(stderr, "lumavel: cannot write the registry file %s (%s); %s\n",
                 store.path.c_str(), why,
                 retry == Retry::Never ? "the changes of this run are not saved"
                                       : "the changes are not saved (tried again until the end)");
    store.writeFailureSaid = true;
}

// Writes the unwritten changes over the file as it is now: one write.
bool Flush(Store& store, Retry retry = Retry::Later) {
    if (!HasUnwritten(store) || store.blocked || store.readOnly) {
        return !HasUnwritten(store);
    }
    store.fileReadOnly =
        platform::FinalTarget(store.path, &store.file) && IsReadOnlyFile(store.file);
    if (store.fileReadOnly) {
        if (!store.writeFailureSaid) {
            std::fprintf(stderr,
                         "lumavel: the registry file %s is read-only; the settings of this run "
                         "are not saved\n",
                         store.path.c_str());
            store.writeFailureSaid = true;
        }
        return false;
    }
    bool written = false;
    // The links are followed again: the one file is where they lead now.
    if (platform::FinalTarget(store.path, &store.file) && MakeFolders(Folder(store.file))) {
        FileLock hold(store.file);
        if (hold.Held()) {
            // A write always starts from the file as it is now (read again
            // even when its identity looks the same: an inode can be reused
            // within one clock tick), and lands whole.
            store.loaded = false;
            Refresh(store);
            if (!store.blocked) {
                std::string text = platform::RegistryText(store.contents);
                written = platform::WriteFileAtomically(store.file, text, NewFileMode);
                if (written) {
                    store.text = std::move(text);
                    store.textKnown = true;
                }
            }
        }
    }
    if (!written) {
        if (!store.blocked) {
            SayWriteFailure(store, std::strerror(errno), retry);
        }
        store.loaded = false; // what is on the disk is what counts
        store.firstUnwritten = Clock::now();
        return false;
    }
    store.unwritten = {};
    store.loadedFrom = IdentityOf(store.file);
    return true;
}

void FlushAtExit() {
    if (getpid() == exitFlushOwner) {
        platform::FlushRegistryAtExit();
    }
}

// Chooses the file: follows its links, refuses what is not a regular file,
// removes what killed writes left, and reads it. False (said on standard
// error) when it cannot be used.
bool OpenRegistryFile(Store& store, const std::string& path, bool readOnly = false) {
    store.pathChosen = true;
    store.readOnly = readOnly;
    store.fileReadOnly = false;
    store.path = path;
    store.contents = {};
    store.unwritten = {};
    store.text.clear();
    store.textKnown = false;
    store.loaded = false;
    store.blocked = false;
    store.writeFailureSaid = false;
    if (!platform::FinalTarget(path, &store.file)) {
        if (!readOnly) {
            std::fprintf(stderr,
                         "lumavel: cannot follow the registry path %s (%s); leaving it alone\n",
                         path.c_str(), std::strerror(errno));
        }
        store.file = path;
        store.loaded = true;
        store.loadedFrom = IdentityOf(store.file);
        store.blocked = true;
        return false;
    }
    struct stat st {};
    if (stat(store.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!readOnly) {
            std::fprintf(
                stderr,
                "lumavel: the registry file %s is %s, not a regular file; leaving it alone\n",
                path.c_str(), KindOf(st.st_mode));
        }
        store.loaded = true;
        store.loadedFrom = IdentityOf(store.file);
        store.blocked = true;
        return false;
    }
    if (IsFolder(Folder(store.file)) && !readOnly) {
        FileLock hold(store.file);
        if (hold.Held()) {
            platform::RemoveAtomicLeftovers(store.file);
        }
        Refresh(store);
    } else {
        Refresh(store);
    }
    return !store.blocked;
}

void ChooseDefaultIfNone(Store& store) {
    if (!store.pathChosen) {
        OpenRegistryFile(store, platform::DefaultRegistryPath());
    }
}

const char16_t* RootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) {
        return u"HKEY_CURRENT_USER";
    }
    if (root == HKEY_LOCAL_MACHINE) {
        return u"HKEY_LOCAL_MACHINE";
    }
    if (root == HKEY_CLASSES_ROOT) {
        return u"HKEY_CLASSES_ROOT";
    }
    return nullptr;
}

std::u16string_view Text(LPCWSTR text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// A name may be stored in the file: well-formed UTF-16 without control
// characters.
bool StorableName(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    std::string utf8;
    return platform::Utf16ToUtf8(name, utf8);
}

// The full path of subKey under a root or an open key; false for an
// unknown handle or a name that cannot be stored.
bool FullPath(Store& store, HKEY base, LPCWSTR subKey, std::u16string& path) {
    if (const char16_t* root = RootName(base)) {
        path = root;
    } else {
        auto* open = reinterpret_cast<OpenKey*>(base);
        if (!store.openKeys.count(open)) {
            return false;
        }
        path = open->path;
    }
    std::u16string_view rest = Text(subKey);
    if (!StorableName(rest) || rest.find(u']') != std::u16string_view::npos) {
        return false;
    }
    // Empty parts (a leading, doubled or trailing backslash) are skipped.
    while (!rest.empty()) {
        const std::size_t slash = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, slash);
        if (!part.empty()) {
            path += u'\\';
            path += part;
        }
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    }
    return true;
}

bool IsRootPath(std::u16string_view path) {
    return path.find(u'\\') == std::u16string_view::npos;
}

bool KeyExists(const RegistryContents& contents, const std::u16string& path) {
    return IsRootPath(path) || platform::KeyExists(contents, path);
}

HKEY NewHandle(Store& store, std::u16string path) {
    auto* open = new OpenKey{std::move(path)};
    store.openKeys.insert(open);
    return reinterpret_cast<HKEY>(open);
}

} // namespace

LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    ChooseDefaultIfNone(store);
    std::u16string path;
    if (!FullPath(store, root, subKey, path)) {
        return RootName(root) || store.openKeys.count(reinterpret_cast<OpenKey*>(root))
                   ? ERROR_FILE_NOT_FOUND
                   : ERROR_INVALID_HANDLE;
    }
    RefreshForReading(store);
    if (!KeyExists(store.contents, path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(store, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                     LPDWORD disposition) {
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    ChooseDefaultIfNone(store);
    std::u16string path;
    if (!FullPath(store, root, subKey, path)) {
        return RootName(root) || store.openKeys.count(reinterpret_cast<OpenKey*>(root))
                   ? ERROR_INVALID_PARAMETER
                   : ERROR_INVALID_HANDLE;
    }
    RefreshForReading(store);
    if (store.blocked || store.readOnly) {
        return ERROR_ACCESS_DENIED;
    }
    const bool existed = KeyExists(store.contents, path);
    if (!IsRootPath(path) && CreateSections(store.contents, path)) {
        Remember(store, path, nullptr);
    }
    if (disposition) {
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewHandle(store, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataBytes) {
    if (data && !dataBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    ChooseDefaultIfNone(store);
    std::u16string path;
    if (!FullPath(store, key, nullptr, path)) {
        return ERROR_INVALID_HANDLE;
    }
    RefreshForReading(store);
    const RegistryKey* section = platform::FindKey(store.contents, path);
    const RegistryValue* value = section ? platform::FindValue(*section, Text(name)) : nullptr;
    if (!value) {
        return ERROR_FILE_NOT_FOUND;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    if (type) {
        *type = value->type;
    }
    if (!data) {
        if (dataBytes) {
            *dataBytes = size;
        }
        return ERROR_SUCCESS;
    }
    if (*dataBytes < size) {
        *dataBytes = size;
        return ERROR_MORE_DATA;
    }
    if (size) {
        std::memcpy(data, value->data.data(), size);
    }
    *dataBytes = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
    if (!data && dataBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    ChooseDefaultIfNone(store);
    std::u16string path;
    if (!FullPath(store, key, nullptr, path)) {
        return ERROR_INVALID_HANDLE;
    }
    if (!StorableName(Text(name))) {
        return ERROR_INVALID_PARAMETER;
    }
    RefreshForReading(store);
    if (store.blocked || store.readOnly) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryValue value{std::u16string(Text(name)), type, {}};
    if (dataBytes) {
        value.data.assign(data, data + dataBytes);
    }
    // A value set to what it holds already changes nothing to write.
    const bool madeSections = CreateSections(store.contents, path);
    if (platform::PutValue(*platform::FindKey(store.contents, path), value) || madeSections) {
        Remember(store, path, &value);
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (RootName(key)) {
        return ERROR_SUCCESS;
    }
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!store.openKeys.erase(open)) {
        return ERROR_INVALID_HANDLE;
    }
    delete open;
    return ERROR_SUCCESS;
}

namespace platform {

bool UseRegistryFile(const char* path) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    if (store.pathChosen) {
        Flush(store); // what was changed goes to the file it was meant for
    }
    return OpenRegistryFile(store, path && *path ? path : DefaultRegistryPath());
}

bool UseRegistryFileToRead(const char* path) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    if (store.pathChosen) {
        Flush(store);
    }
    return OpenRegistryFile(store, path && *path ? path : DefaultRegistryPath(), true);
}

bool FlushRegistry() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    return Flush(store);
}

bool FlushRegistryAtExit() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    return Flush(store, Retry::Never);
}

int RegistryWriteDueInMs() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    if (!HasUnwritten(store) || store.blocked || store.readOnly || store.fileReadOnly) {
        return -1; // nothing to write, or nothing that can be written
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(store.firstUnwritten +
                                                                   WriteDelay - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

const char* DefaultRegistryPath() {
    static std::string path;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        path = std::string(config) + "/lumavel/registry.reg";
        return path.c_str();
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "/tmp";
    }
    path = std::string(home) + "/.config/lumavel/registry.reg";
    return path.c_str();
}

} // namespace platform
