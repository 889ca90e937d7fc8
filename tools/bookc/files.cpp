#include "tools/bookc/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = "cannot read: not a regular file";
        close(fd);
        return false;
    }
    data->clear();
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = std::string("cannot read: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        data->insert(data->end(), chunk, chunk + got);
    }
    close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string* error) {
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    fchmod(fd, 0644);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        ok = put > 0;
        if (ok) {
            done += static_cast<std::size_t>(put);
        }
    }
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        *error = std::string("cannot write: ") + std::strerror(saved != 0 ? saved : EIO);
    }
    return ok;
}
