/*
 * Moves whole files between disk and a byte vector for the tool. Reading refuses anything but a
 * regular file and then collects chunks until end of file; writing hands the bytes and the output
 * mode to the platform's atomic writer. Both return false on failure and put a reason, built from
 * errno or a fixed text, in error, without the path, which the caller adds.
 */
#include "tools/bookc/files.h"

#include "platform/kernel/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned OutputFileMode = 0644;

} // namespace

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
        // A signal interrupted the read before any byte arrived, so the same chunk is asked for
        // again.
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
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::WriteFileAtomically(path, bytes, OutputFileMode)) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}
