// Xvfb and the programs tests run on it, without a shell.
#include "tests/support/desktop.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts child processes with posix_spawn, feeds them input from a temporary file and collects
// their output through a pipe under a time limit. Spawn is the one place where a child is made;
// Run, Background and Xvfb::Start go through it and then own the pid until a waitpid has reaped
// it. Xvfb::Start also sets DISPLAY in this process, and as Spawn passes environ on, programs
// started after it open their windows on that display.
extern char** environ;

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

// A name with a slash comes back as given, so a wrong path shows only when posix_spawn fails.
// Otherwise the first PATH folder with an executable entry wins, and an empty string means not
// found.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Starts argv with its standard input from a file holding input (and its
// output into outputFd, or /dev/null when -1); the child's pid or -1.
int Spawn(const std::vector<std::string>& argv, const std::string& input, int outputFd,
          int extraFd = -1) {
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) {
        return -1;
    }
    char inputPath[] = "/tmp/lumavel-desktop-input-XXXXXX";
    const int inputFd = mkstemp(inputPath);
    if (inputFd < 0) {
        return -1;
    }
    if (write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        close(inputFd);
        unlink(inputPath);
        return -1;
    }
    // The child shares this descriptor's offset, which the write left at the end; without the
    // rewind it would read no input at all.
    lseek(inputFd, 0, SEEK_SET);
    // The open descriptor keeps the data alive, so the name can go now and no exit path has to
    // remove it later.
    unlink(inputPath);
    std::vector<char*> args;
    args.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < argv.size(); ++i) {
        args.push_back(const_cast<char*>(argv[i].c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (extraFd >= 0) {
        // dup2 leaves close-on-exec off on the copy, so descriptor 3 reaches the child although
        // the pipe was made with O_CLOEXEC. It is the 3 that Xvfb::Start passes as -displayfd.
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    }
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputFd);
    return spawned == 0 ? pid : -1;
}

// Waits for pid until the deadline; its exit code, or -1 once killed.
int WaitUntil(int pid, Clock::time_point deadline, const std::function<void()>& waiting,
              int outputFd, std::string* output) {
    for (;;) {
        if (outputFd >= 0) {
            char buffer[65536];
            pollfd entry = {outputFd, POLLIN, 0};
            // Emptying the pipe in every round keeps a talkative child from blocking on a full
            // pipe until the deadline kills it.
            while (poll(&entry, 1, 0) > 0) {
                const ssize_t n = read(outputFd, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                output->append(buffer, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (outputFd >= 0) {
                char buffer[65536];
                ssize_t n = 0;
                // The child may have written more between the drain above and its exit. Run made
                // this end non-blocking, so the loop also ends when a process the child left
                // behind still holds the writing end.
                while ((n = read(outputFd, buffer, sizeof buffer)) > 0) {
                    output->append(buffer, static_cast<std::size_t>(n));
                }
            }
            // Death by a signal is reported the way shells do it: SIGTERM, 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        if (waiting) {
            waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

bool Installed(const std::vector<std::string>& programs) {
    for (const std::string& program : programs) {
        if (FindProgram(program).empty()) {
            return false;
        }
    }
    return true;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool Xvfb::Start(std::string* error, const std::string& screen) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return false;
    }
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, "", -1,
                 ends[1]);
    // With our copy of the writing end still open, an Xvfb that died early would not show as end
    // of file below.
    close(ends[1]);
    if (pid_ < 0) {
        close(ends[0]);
        *error = "Xvfb did not start";
        return false;
    }
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The number is complete only with its newline, so the loop reads byte by byte up to it: "99"
    // and a newline give the display ":99".
    while (Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
        pollfd entry = {ends[0], POLLIN, 0};
        if (poll(&entry, 1, 100) > 0) {
            char c = 0;
            if (read(ends[0], &c, 1) != 1) {
                break;
            }
            number += c;
        }
    }
    close(ends[0]);
    if (number.empty() || number.back() != '\n') {
        *error = "Xvfb gave no display number";
        return false;
    }
    number.pop_back();
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

Ran Run(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds,
        const std::function<void()>& waiting) {
    Ran ran;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return ran;
    }
    // The flag belongs to the reading end alone; the child's writing end still blocks as programs
    // expect.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const int pid = Spawn(argv, input, ends[1]);
    close(ends[1]);
    if (pid > 0) {
        ran.exitCode = WaitUntil(pid, Clock::now() + std::chrono::seconds(timeoutSeconds), waiting,
                                 ends[0], &ran.output);
    }
    close(ends[0]);
    return ran;
}

Background::Background(const std::vector<std::string>& argv, const std::string& input)
    : pid_(Spawn(argv, input, -1)) {}

Background::~Background() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool Background::Running() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped and its pid may be used again, so it is forgotten here; the
        // destructor would otherwise signal some other process.
        pid_ = -1;
    }
    return pid_ > 0;
}

int Background::Wait(int timeoutSeconds) {
    if (pid_ <= 0) {
        return -1;
    }
    std::string unused;
    const int code =
        WaitUntil(pid_, Clock::now() + std::chrono::seconds(timeoutSeconds), {}, -1, &unused);
    // WaitUntil has reaped the child whether it exited or was killed at the deadline, so a second
    // Wait gives -1 and the destructor does nothing.
    pid_ = -1;
    return code;
}

} // namespace desktop
