/*
 * Writes a whole file through a temporary neighbour and clears away neighbours that interrupted
 * writes left. Writing and clearing both resolve the path with FinalTarget first, so they work in
 * the folder of the real file rather than that of a link. A write then goes through create,
 * attributes, bytes, fsync, close and rename, and each step must succeed before the next name
 * change. The clearing side recognises files by name alone, so the mark, suffix length and
 * alphabet are shared between making a name and matching it.
 */
#include "platform/kernel/atomic_file.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel's own limit for a path
constexpr int NameAttempts = 100;
constexpr char TempMark[] = ".tmp-";
constexpr std::size_t TempSuffixLength = 6;
constexpr char SuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened
// as a folder.
std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps errno of the failure across the clean-up calls that follow it.
class SavedErrno {
  public:
    SavedErrno() : saved_(errno) {}
    ~SavedErrno() { errno = saved_; }
    SavedErrno(const SavedErrno&) = delete;
    SavedErrno& operator=(const SavedErrno&) = delete;

  private:
    int saved_;
};

std::string RandomSuffix() {
    unsigned char bytes[TempSuffixLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness: different enough per process and
        // per call, and O_EXCL settles any clash.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 7919u + ++counter;
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) {
        // The array's size includes its terminator, hence the minus 1: byte 200 % 62 is 14, the
        // letter O. IsLeftoverName must accept every letter used here.
        suffix.push_back(SuffixLetters[b % (sizeof SuffixLetters - 1)]);
    }
    return suffix;
}

// Creates PATH.tmp-XXXXXX exclusively; the file descriptor, or -1.
int CreateTemporary(const std::string& target, unsigned mode, std::string* temp) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        *temp = target + TempMark + RandomSuffix();
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name clash is worth another try; other errors would recur. After the last clash
        // errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
        // remaining 6.
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                // A zero return sets no errno, so one is supplied for the caller to report.
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// A replaced file keeps what it was: its mode exactly (the umask does not
// apply), and its owner when we may give it (as root).
bool KeepAttributes(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give it away: the file becomes ours, as any edit
        // by another user would make it.
    }
    // The mode comes after the owner because changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

void SyncFolder(const std::string& path) {
    const int folder = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

bool IsLeftoverName(const std::string& name, const std::string& prefix) {
    // The length test leaves exactly six characters for the loop: with prefix "a.tmp-",
    // "a.tmp-x1Y2z3" matches and "a.tmp-x1" does not.
    if (name.size() != prefix.size() + TempSuffixLength || name.compare(0, prefix.size(), prefix)) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool FinalTarget(const std::string& path, std::string* target) {
    *target = path;
    // Up to 40 links may lead to a final name; the 41st lstat must find something other than a
    // link, or the loop ends in ELOOP.
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(target->c_str(), &st) != 0) {
            return errno == ENOENT; // a file still to be made, at this name
        }
        if (!S_ISLNK(st.st_mode)) {
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target->c_str(), link, sizeof link);
        if (length < 0) {
            return false;
        }
        // readlink adds no terminator and cuts silently, so a completely filled buffer may hold
        // only part of the target.
        if (static_cast<std::size_t>(length) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        *target = next.front() == '/' ? next : Folder(*target) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    std::string target;
    if (!FinalTarget(path, &target)) {
        return false;
    }
    struct stat old {};
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string temp;
    const int fd = CreateTemporary(target, newFileMode & 0777, &temp);
    if (fd < 0) {
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    bool ok = (!replacing || KeepAttributes(fd, old)) && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (close(fd) != 0) {
        ok = false;
    }
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        // unlink may overwrite errno; the destructor restores the original failure on return.
        SavedErrno keep;
        unlink(temp.c_str());
        return false;
    }
    // The new file is already in place, so the outcome here does not change the result.
    SyncFolder(target);
    return true;
}

int RemoveAtomicLeftovers(const std::string& path) {
    std::string target;
    if (!FinalTarget(path, &target)) {
        return 0;
    }
    const std::string folder = Folder(target);
    const std::string prefix = BaseName(target) + TempMark;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsLeftoverName(name, prefix)) {
            continue;
        }
        const std::string leftover = folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a link or folder with a matching name is left alone.
        if (lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            unlink(leftover.c_str()) == 0) {
            ++removed;
        }
    }
    closedir(listing);
    return removed;
}

} // namespace platform
