// The whole reader with silent peers on its single-copy socket: it runs
// headless with its script on a pipe and a trace; 64 connections to its
// socket are opened and held without a word, then page keys are sent one
// at a time and the time from each key to the first text of the repainted
// page in the trace is measured. Target: every key repaints within 50 ms.
// The same keys without the silent peers are measured for comparison.
//
// usage: bench_peer_idle PROGRAM   (a Release build's lumavel)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SilentPeers = 64;
constexpr int Keys = 20;
constexpr double TargetMs = 50.0;
constexpr auto GiveUp = std::chrono::seconds(10);

struct Reader {
    pid_t pid = -1;
    int input = -1;
};

Reader StartReader(const std::string& program, const std::string& folder) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[0], STDIN_FILENO);
        close(ends[1]);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const std::string registry = folder + "/r.reg";
        const std::string trace = folder + "/trace.jsonl";
        execl(program.c_str(), program.c_str(), "--headless", "--script", "-", "--registry",
              registry.c_str(), "--trace", trace.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    return {pid, ends[1]};
}

std::size_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The reader's socket, once it is listening.
std::string FindSocket(const std::string& folder) {
    const auto end = Clock::now() + GiveUp;
    while (Clock::now() < end) {
        if (DIR* dir = opendir((folder + "/lumavel").c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.size() > 5 && name.ends_with(".sock")) {
                    closedir(dir);
                    return folder + "/lumavel/" + name;
                }
            }
            closedir(dir);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

int ConnectSilent(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// Sends one key line and waits until the trace has grown: the
// milliseconds from the key to the first text drawn after it.
double KeyToRepaintMs(const Reader& reader, const std::string& trace, const char* key) {
    const std::size_t before = FileSize(trace);
    const std::string line = std::string("key ") + key + "\n";
    const auto start = Clock::now();
    if (write(reader.input, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return -1;
    }
    while (FileSize(trace) == before) {
        if (Clock::now() - start > GiveUp) {
            return -1;
        }
        std::this_thread::yield();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Page Down and Page Up in turn, waiting for each page to settle first.
std::vector<double> MeasureKeys(const Reader& reader, const std::string& trace) {
    std::vector<double> times;
    for (int i = 0; i < Keys; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        times.push_back(KeyToRepaintMs(reader, trace, i % 2 == 0 ? "NEXT" : "PRIOR"));
    }
    return times;
}

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const bool lost = times.front() < 0;
    const double worst = lost ? -1 : times.back();
    std::printf("%-28s median %6.2f ms, worst %s%.2f ms (target <= %.0f)  %s\n", what,
                times[times.size() / 2], lost ? "no repaint, " : "", worst, TargetMs,
                !lost && worst <= TargetMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_peer_idle PROGRAM\n");
        return 2;
    }
    char name[] = "/tmp/lumavel-peeridle-XXXXXX";
    const std::string folder = mkdtemp(name);
    const std::string trace = folder + "/trace.jsonl";
    Reader reader = StartReader(argv[1], folder);
    const std::string socketPath = FindSocket(folder);
    if (socketPath.empty()) {
        std::fprintf(stderr, "the reader's socket did not appear\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the first page is up
    Report("keys, no silent peers:", MeasureKeys(reader, trace));
    std::vector<int> silent;
    for (int i = 0; i < SilentPeers; ++i) {
        silent.push_back(ConnectSilent(socketPath));
    }
    Report("keys, 64 silent peers held:", MeasureKeys(reader, trace));
    for (int fd : silent) {
        close(fd);
    }
    close(reader.input); // the script ends: the reader closes
    int status = 0;
    const auto end = Clock::now() + GiveUp;
    while (waitpid(reader.pid, &status, WNOHANG) == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(reader.pid, SIGKILL);
    waitpid(reader.pid, &status, 0);
    std::filesystem::remove_all(folder);
    return 0;
}
