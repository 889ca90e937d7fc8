// Child processes and PNG files for the host tests.
#include "tests/host/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_host {
namespace {

// Runs a program as a child process over pipes, and decodes PNG files to RGB pixels. StartChild
// makes the pipes and forks, ReadUntil can wait for a line while the child runs, and FinishChild
// closes its input, drains both outputs, reaps the process and closes the pipes. A Child therefore
// goes to FinishChild once, after any ReadUntil; RunChild joins the two steps without piped input.
// Time limits are deadlines on the steady clock, so setting the system time does not move them.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads what is there on fd into *text; false at its end.
bool ReadSome(int fd, std::string* text) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text->append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // An interrupted or momentarily empty read leaves the stream open; end of file and other
    // errors end it.
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

} // namespace

Child StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, bool pipeInput,
                 const std::string& directory) {
    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    if ((pipeInput && pipe(in) != 0) || pipe(out) != 0 || pipe(err) != 0) {
        return Child();
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (pipeInput) {
            dup2(in[0], STDIN_FILENO);
            // If the child kept this write end, its own input would never end, even after the
            // parent closes its side.
            close(in[1]);
        } else {
            int null = open("/dev/null", 0);
            dup2(null, STDIN_FILENO);
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        for (const std::string& entry : env) {
            if (entry.back() == '=') {
                unsetenv(entry.substr(0, entry.size() - 1).c_str());
            } else {
                // putenv stores this pointer itself; env stays alive in the child's copy of memory
                // until execv.
                putenv(const_cast<char*>(entry.c_str()));
            }
        }
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and unflushed output copied from the parent. 127 means
        // that execv failed, 126 above that the directory could not be entered.
        _exit(127);
    }
    Child child;
    child.pid = pid;
    if (pipeInput) {
        close(in[0]);
        child.input = in[1];
    }
    // The parent must drop its write ends, or reading would never reach the end of file.
    close(out[1]);
    close(err[1]);
    child.output = out[0];
    child.errors = err[0];
    return child;
}

bool ReadUntil(Child& child, const std::string& prefix, int timeoutMs, std::string* seen) {
    long long end = NowMs() + timeoutMs;
    for (;;) {
        // Text already in *seen is searched before any waiting. For prefix "ok" in "a\nok 1", at
        // moves from 0 to 2 and matches, even though that line has not ended yet.
        std::size_t at = 0;
        while (at < seen->size()) {
            if (seen->compare(at, prefix.size(), prefix) == 0) {
                return true;
            }
            std::size_t next = seen->find('\n', at);
            if (next == std::string::npos) {
                break;
            }
            at = next + 1;
        }
        long long left = end - NowMs();
        if (left <= 0) {
            return false;
        }
        pollfd entry{child.output, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) > 0 && !ReadSome(child.output, seen)) {
            return false;
        }
    }
}

int FinishChild(Child& child, int timeoutMs, std::string* output, std::string* errors) {
    if (child.input >= 0) {
        close(child.input);
        child.input = -1;
    }
    long long end = NowMs() + timeoutMs;
    bool outOpen = true;
    bool errOpen = true;
    while ((outOpen || errOpen) && NowMs() < end) {
        // poll ignores a negative descriptor, so an ended stream stops waking the loop. Reading
        // both streams together keeps the child from blocking on a full pipe.
        pollfd entries[2] = {{outOpen ? child.output : -1, POLLIN, 0},
                             {errOpen ? child.errors : -1, POLLIN, 0}};
        if (poll(entries, 2, static_cast<int>(end - NowMs())) <= 0) {
            break;
        }
        if (entries[0].revents != 0) {
            outOpen = ReadSome(child.output, output);
        }
        if (entries[1].revents != 0) {
            errOpen = ReadSome(child.errors, errors);
        }
    }
    int status = 0;
    bool killed = false;
    // WNOHANG gives 0 while the child runs. The deadline is the one used for reading, so both
    // phases share timeoutMs.
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (NowMs() >= end) {
            kill(child.pid, SIGKILL);
            killed = true;
            waitpid(child.pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    close(child.output);
    close(child.errors);
    // A child ended by a signal has no exit status and gives -1 too.
    if (killed || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

RunResult RunChild(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, int timeoutMs,
                   const std::string& directory) {
    Child child = StartChild(program, args, env, false, directory);
    RunResult result;
    result.status = FinishChild(child, timeoutMs, &result.output, &result.errors);
    return result;
}

unsigned Png::Pixel(int x, int y) const {
    // Rows follow each other without padding, three bytes a pixel: with width 240, pixel (5, 2)
    // starts at (2 * 240 + 5) * 3 = 1455.
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

bool ReadPng(const std::string& path, Png* png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format comes before PNG_IMAGE_SIZE, which depends on it: RGB takes three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    png->width = static_cast<int>(image.width);
    png->height = static_cast<int>(image.height);
    png->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, png->rgb.data(), 0, nullptr) != 0;
}

} // namespace testing_host
