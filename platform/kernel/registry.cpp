// The registry: its contents are kept in a .reg text file (registry_file.h)
// and re-read whenever another process has replaced the file. Every change
// is made under an exclusive lock on a lock file beside it: re-read, change,
// write a temporary file in the same folder, fsync, rename over the old file,
// fsync the folder. So a change is on the disk before the call returns, a
// crash leaves the old or the new file, and two processes never lose each
// other's changes.
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/registry_file.h"
#include "platform/kernel/utf8.h"

#include <cerrno>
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
    timespec changed{};
};

struct Store {
    std::mutex lock;
    bool pathChosen = false;
    std::string path;
    RegistryContents contents;
    bool loaded = false;
    FileIdentity loadedFrom;
    // The file exists but could not be read or kept aside: it must not be
    // replaced, so changes are refused until it can be read.
    bool blocked = false;
    std::set<OpenKey*> openKeys;
};

Store& TheStore() {
    static Store store;
    return store;
}

const std::string& StorePath(Store& store) {
    if (!store.pathChosen) {
        store.path = platform::DefaultRegistryPath();
        store.pathChosen = true;
    }
    return store.path;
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
        id.changed = st.st_ctim;
    }
    return id;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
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

// Holds an exclusive lock on PATH.lock for its lifetime. The lock file is
// opened afresh each time: a descriptor inherited over fork would share the
// lock with the other process.
class FileLock {
  public:
    explicit FileLock(const std::string& path) {
        fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

bool ReadWholeFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

// Moves a file that cannot be parsed to PATH.broken-YYYYMMDD-HHMMSS[-N],
// never over an existing file. Returns the new name, or empty on failure.
std::string KeepAside(const std::string& path) {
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

// Brings the contents up to date with the file. Called with the file lock
// held when the file exists.
void Refresh(Store& store) {
    const std::string& path = StorePath(store);
    const FileIdentity now = IdentityOf(path);
    if (store.loaded && SameIdentity(now, store.loadedFrom)) {
        return;
    }
    store.contents = {};
    store.loaded = true;
    store.loadedFrom = now;
    store.blocked = false;
    if (!now.exists) {
        return;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        std::fprintf(stderr,
                     "lumavel: cannot read the registry file %s (%s); starting from an empty "
                     "registry and leaving the file as it is\n",
                     path.c_str(), std::strerror(errno));
        store.blocked = true;
        return;
    }
    int line = 0;
    std::string reason;
    if (platform::ParseRegistryText(text, store.contents, line, reason)) {
        return;
    }
    store.contents = {};
    const std::string aside = KeepAside(path);
    if (aside.empty()) {
        std::fprintf(stderr,
                     "lumavel: the registry file %s cannot be parsed (line %d: %s) and cannot be "
                     "kept aside (%s); starting from an empty registry and leaving the file as "
                     "it is\n",
                     path.c_str(), line, reason.c_str(), std::strerror(errno));
        store.blocked = true;
        return;
    }
    std::fprintf(stderr,
                 "lumavel: the registry file %s cannot be parsed (line %d: %s); kept it as %s and "
                 "starting from an empty registry\n",
                 path.c_str(), line, reason.c_str(), aside.c_str());
    store.loadedFrom = IdentityOf(path);
}

// Refreshes for a read: the lock is only needed when there is a file.
void RefreshForReading(Store& store) {
    const std::string& path = StorePath(store);
    if (!IdentityOf(path).exists) {
        Refresh(store);
        return;
    }
    FileLock hold(path);
    Refresh(store);
}

// Runs one change under the lock on fresh contents and writes the result.
template <typename Change> LONG ChangeRegistry(Store& store, Change change) {
    const std::string& path = StorePath(store);
    if (!MakeFolders(Folder(path))) {
        return ERROR_ACCESS_DENIED;
    }
    FileLock hold(path);
    if (!hold.Held()) {
        return ERROR_ACCESS_DENIED;
    }
    // A change always starts from the file as it is now: a file identity
    // can repeat (a reused inode within one clock tick), a lost change cannot.
    store.loaded = false;
    Refresh(store);
    if (store.blocked) {
        return ERROR_ACCESS_DENIED;
    }
    bool changed = false;
    const LONG result = change(store.contents, changed);
    if (result != ERROR_SUCCESS || !changed) {
        return result;
    }
    if (!platform::WriteFileAtomically(path, platform::RegistryText(store.contents), 0600)) {
        store.loaded = false; // what is on the disk is what counts
        return ERROR_WRITE_FAULT;
    }
    store.loadedFrom = IdentityOf(path);
    return ERROR_SUCCESS;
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

// A key exists when it has a section of its own or below it.
bool KeyExists(const RegistryContents& contents, const std::u16string& path) {
    if (IsRootPath(path)) {
        return true;
    }
    for (const RegistryKey& key : contents.keys) {
        if (platform::SameName(key.path, path) ||
            (key.path.size() > path.size() && key.path[path.size()] == u'\\' &&
             platform::SameName(std::u16string_view(key.path).substr(0, path.size()), path))) {
            return true;
        }
    }
    return false;
}

RegistryKey* FindKey(RegistryContents& contents, std::u16string_view path) {
    for (RegistryKey& key : contents.keys) {
        if (platform::SameName(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

// Gives the key and each of its parents below the root a section.
RegistryKey& CreateKey(RegistryContents& contents, const std::u16string& path, bool& changed) {
    for (std::size_t slash = path.find(u'\\'); slash != std::u16string::npos;
         slash = path.find(u'\\', slash + 1)) {
        const std::u16string parent = path.substr(0, slash);
        if (!IsRootPath(parent) && !FindKey(contents, parent)) {
            contents.keys.push_back({parent, {}});
            changed = true;
        }
    }
    if (RegistryKey* key = FindKey(contents, path)) {
        return *key;
    }
    contents.keys.push_back({path, {}});
    changed = true;
    return contents.keys.back();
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
    std::u16string path;
    if (!FullPath(store, root, subKey, path)) {
        return RootName(root) || store.openKeys.count(reinterpret_cast<OpenKey*>(root))
                   ? ERROR_INVALID_PARAMETER
                   : ERROR_INVALID_HANDLE;
    }
    bool existed = true;
    const LONG status = ChangeRegistry(store, [&](RegistryContents& contents, bool& changed) {
        existed = KeyExists(contents, path);
        if (!IsRootPath(path)) {
            CreateKey(contents, path, changed);
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
        return status;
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
    std::u16string path;
    if (!FullPath(store, key, nullptr, path)) {
        return ERROR_INVALID_HANDLE;
    }
    RefreshForReading(store);
    const RegistryKey* section = FindKey(store.contents, path);
    const RegistryValue* value = nullptr;
    for (std::size_t i = 0; section && i < section->values.size() && !value; ++i) {
        if (platform::SameName(section->values[i].name, Text(name))) {
            value = &section->values[i];
        }
    }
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
    std::u16string path;
    if (!FullPath(store, key, nullptr, path)) {
        return ERROR_INVALID_HANDLE;
    }
    if (!StorableName(Text(name))) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryValue value{std::u16string(Text(name)), type, {}};
    if (dataBytes) {
        value.data.assign(data, data + dataBytes);
    }
    return ChangeRegistry(store, [&](RegistryContents& contents, bool& changed) {
        RegistryKey& section = CreateKey(contents, path, changed);
        changed = true;
        for (RegistryValue& old : section.values) {
            if (platform::SameName(old.name, value.name)) {
                old.type = value.type;
                old.data = value.data; // the stored name keeps its spelling
                return ERROR_SUCCESS;
            }
        }
        section.values.push_back(value);
        return ERROR_SUCCESS;
    });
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
    store.path = path && *path ? path : DefaultRegistryPath();
    store.pathChosen = true;
    store.loaded = false;
    store.contents = {};
    const FileIdentity before = IdentityOf(store.path);
    RefreshForReading(store);
    // The file was there and is no longer what it was: it could not be used.
    return !store.blocked && (!before.exists || IdentityOf(store.path).exists);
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
