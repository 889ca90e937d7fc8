// Runs the reader program headless and reads back what it left.
#include "tests/e2e/reader_run.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the reader as a child process, feeds it a script, and turns its exit code, trace and
// registry file into values a test can check. A ReaderFolder owns the temporary directory that
// holds a run's files, and its Run waits for the end through RunProgram. A RunningReader instead
// keeps a pipe open as the script, so a test can act while the process lives. Both share the
// helpers for arguments, environment and waiting. The registry file stays in the folder between
// runs, so a later start finds what an earlier one saved.
extern char** environ;

namespace e2e {

// A file that does not exist reads as an empty string, so callers can poll a trace before the
// reader has created it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// A string field of a trace line ("name":"..."), its escapes undone.
std::string TraceString(const std::string& line, const char* name) {
    // The key takes in the opening quote of the value, so a field holding a number is not matched
    // and gives an empty string.
    const std::string key = std::string("\"") + name + "\":\"";
    std::size_t at = line.find(key);
    std::string out;
    if (at == std::string::npos) {
        return out;
    }
    for (at += key.size(); at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\' || at + 1 >= line.size()) {
            out += line[at];
        } else if (line[++at] == 'u' && at + 4 < line.size()) {
            out += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
            at += 4;
        } else {
            out += line[at];
        }
    }
    return out;
}

int TraceNumber(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = line.find(key);
    // The conversion stops at the first character that is not part of a number, so the comma or
    // brace after the value does no harm. A missing field gives -1, which looks the same as a
    // stored -1.
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The pointers lead into the strings of argv, which must stay alive and unchanged until the spawn
// call has returned. The closing null marks the end of the list.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& a : argv) {
        pointers.push_back(const_cast<char*>(a.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child; kills it after the time-out and returns -1.
int WaitFor(int pid, int timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        int done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A normal end gives the exit code; an end by a signal gives 128 plus its number, so
            // signal 11 reads as 139 and cannot pass for exit code 0.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The environment of a run: that of the tests, with a runtime folder of the
// test's own so that copies of other tests never count as a running reader.
// Each run has its own (runs may start from several threads at once).
class Environment {
  public:
    explicit Environment(const std::string& runtime) {
        for (char** e = environ; *e; ++e) {
            // 16 is the length of the name with its equals sign. The inherited entry is left out
            // so that the one added below is the only one.
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) {
                storage_.emplace_back(*e);
            }
        }
        storage_.push_back("XDG_RUNTIME_DIR=" + runtime);
        // Pointers are taken only once storage_ is complete: adding an entry can move the strings
        // and leave earlier pointers dangling.
        for (std::string& entry : storage_) {
            pointers_.push_back(entry.data());
        }
        pointers_.push_back(nullptr);
    }
    char* const* Pointers() { return pointers_.data(); }

  private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

} // namespace

std::vector<std::vector<TextDrawn>> TextPerSnap(const std::string& trace) {
    // The last page is the one still being filled, and each snap closes it by opening another.
    // Text A, snap, text B, snap, text C gives {A} and {B}; a trace without a snap gives no pages.
    std::vector<std::vector<TextDrawn>> pages(1);
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::string ev = TraceString(line, "ev");
        if (ev == "snap") {
            pages.emplace_back();
        } else if (ev == "text") {
            TextDrawn drawn;
            platform::Utf8ToUtf16(TraceString(line, "s"), drawn.s);
            drawn.x = TraceNumber(line, "x");
            drawn.y = TraceNumber(line, "y");
            drawn.w = TraceNumber(line, "w");
            drawn.h = TraceNumber(line, "h");
            drawn.fg = TraceString(line, "fg");
            drawn.bg = TraceString(line, "bg");
            pages.back().push_back(drawn);
        }
    }
    pages.pop_back(); // what was drawn after the last snap
    return pages;
}

// The test programs live in BUILD/tests, the reader in BUILD.
std::string ReaderProgram() {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no closing null, so the length it returns bounds the string. From /b/tests/x
    // the two cuts below leave /b/tests and then /b, giving /b/lumavel.
    std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    std::string tests = path.substr(0, path.rfind('/'));
    return tests.substr(0, tests.rfind('/')) + "/lumavel";
}

// Blocks until the program ends. Returns its exit code, 128 plus the signal number, -1 after a
// time-out, or -2 when it could not be started. Error output goes to a file, not a pipe, so a
// child that writes a lot cannot stall while nobody reads.
int RunProgram(const std::vector<std::string>& argv, const std::string& runtime, int timeoutSeconds,
               std::string* errors, const std::string& directory) {
    char errorsPath[] = "/tmp/lumavel-e2e-errors-XXXXXX";
    int errorsFile = mkstemp(errorsPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorsFile, 2);
    if (!directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    }
    std::vector<char*> args = ArgumentPointers(argv);
    pid_t pid = -1;
    Environment environment(runtime);
    int spawned =
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    close(errorsFile);
    int code = spawned == 0 ? WaitFor(pid, timeoutSeconds) : -2;
    if (errors) {
        *errors = ReadFile(errorsPath);
    }
    unlink(errorsPath);
    return code;
}

const char* const FaceChosenRegistry = "Windows Registry Editor Version 5.00\n\n"
                                       "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                                       "\"FontName\"=\"David CLM\"\n";

ReaderFolder::ReaderFolder() {
    char pattern[] = "/tmp/lumavel-e2e-XXXXXX";
    folder_ = mkdtemp(pattern);
    // Serves as XDG_RUNTIME_DIR for the runs of this folder, which is expected to be open to its
    // owner alone.
    mkdir(Path("run").c_str(), 0700);
    WriteRegistry(FaceChosenRegistry);
}

// Any RunningReader on this folder should be declared after it: it is then destroyed first, and
// its process has ended before the files go.
ReaderFolder::~ReaderFolder() {
    std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not remove %s\n", folder_.c_str());
    }
}

void ReaderFolder::WriteRegistry(const std::string& text) const {
    WriteFile(Path("registry.reg"), text);
}

void ReaderFolder::WriteText(const char* name, const std::string& text) const {
    e2e::WriteFile(Path(name), text);
}

void ReaderFolder::StartEmpty() const {
    unlink(Path("registry.reg").c_str());
}

ReaderRun ReaderFolder::Run(const std::string& script,
                            const std::vector<std::string>& options) const {
    WriteFile(Path("script.txt"), script);
    std::vector<std::string> argv = {ReaderProgram(),    "--headless",       "--script",
                                     Path("script.txt"), "--registry",       Path("registry.reg"),
                                     "--trace",          Path("trace.jsonl")};
    argv.insert(argv.end(), options.begin(), options.end());
    ReaderRun run;
    run.exitCode = RunProgram(argv, Path("run"), 60, &run.errors);
    run.trace = ReadFile(Path("trace.jsonl"));
    return run;
}

// Asks the registry file for a value of key: its type and, with a buffer,
// its bytes. False when the file, the key or the value is missing.
bool ReaderFolder::Query(const char16_t* key, const char16_t* name, DWORD* type, BYTE* data,
                         DWORD* size) const {
    // The registry calls below act inside the test process, so the file is chosen again for each
    // query; the last one may have been for another folder.
    if (!platform::UseRegistryFile(Path("registry.reg").c_str())) {
        return false;
    }
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    LONG got = RegQueryValueExW(opened, name, nullptr, type, data, size);
    RegCloseKey(opened);
    return got == ERROR_SUCCESS;
}

bool ReaderFolder::ReadNumber(const char16_t* key, const char16_t* name,
                              std::uint32_t* value) const {
    DWORD type = 0;
    // Tells the query how much room there is, so a value longer than four bytes fails. One that
    // fits but has another type is turned down by the type check.
    DWORD size = sizeof *value;
    return Query(key, name, &type, reinterpret_cast<BYTE*>(value), &size) && type == REG_DWORD;
}

bool ReaderFolder::HasValue(const char16_t* key, const char16_t* name) const {
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer only type and size are asked for, so a value of any type counts.
    return Query(key, name, &type, nullptr, &size);
}

bool ReaderFolder::ReadBytes(const char16_t* key, const char16_t* name,
                             std::vector<BYTE>* bytes) const {
    DWORD type = 0;
    DWORD size = 0;
    if (!Query(key, name, &type, nullptr, &size)) {
        return false;
    }
    // The first query gave the size; the buffer must have that size before the second fills it.
    bytes->assign(size, 0);
    return Query(key, name, &type, bytes->data(), &size);
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The needle must not be empty,
// or the search would never advance.
int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

// Polls for about ten seconds (500 waits of 20 ms). The count covers the whole trace, so to wait
// for a new event, pass the number already seen plus one.
bool TraceShows(const ReaderFolder& folder, const std::string& needle, int times) {
    for (int i = 0; i < 500; ++i) {
        if (Occurrences(ReadFile(folder.Path("trace.jsonl")), needle) >= times) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts a second process with the same registry file and runtime folder as the running reader,
// and returns the exit code of that second process, not the reader's.
int SendToReader(const ReaderFolder& folder, const std::string& option, const std::string& value,
                 std::string* errors) {
    return RunProgram(
        {ReaderProgram(), "--headless", "--registry", folder.Path("registry.reg"), option, value},
        folder.Path("run"), 30, errors);
}

RunningReader::RunningReader(const ReaderFolder& folder, const std::vector<std::string>& options,
                             const std::string& trace) {
    int pipeEnds[2];
    // Close-on-exec keeps the pipe out of other children. One holding a copy of the write end
    // would keep the reader from seeing the end of its script.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> argv = {
        ReaderProgram(), "--headless",
        "--script",      "-",
        "--registry",    folder.Path("registry.reg"),
        "--trace",       trace.empty() ? folder.Path("trace.jsonl") : trace};
    argv.insert(argv.end(), options.begin(), options.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made as descriptor 0 does not inherit close-on-exec, so it stays open as the
    // reader's standard input.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> args = ArgumentPointers(argv);
    pid_t pid = -1;
    Environment environment(folder.Path("run"));
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.Pointers()) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    input_ = pipeEnds[1];
}

// Closing the input comes first, as it ends the script; the wait then gives the process ten
// seconds before killing it. After Wait or Finish there is no process left to wait for.
RunningReader::~RunningReader() {
    if (input_ >= 0) {
        close(input_);
    }
    if (pid_ > 0) {
        WaitFor(pid_, 10);
    }
}

void RunningReader::Send(const std::string& lines) {
    if (input_ >= 0 && write(input_, lines.data(), lines.size()) < 0) {
        std::fprintf(stderr, "could not write to the reader: %s\n", std::strerror(errno));
    }
}

int RunningReader::Finish(int timeoutSeconds) {
    if (input_ >= 0) {
        close(input_);
        // Keeps the destructor from closing the same number again, which by then might belong to
        // another open file.
        input_ = -1;
    }
    return Wait(timeoutSeconds);
}

// Looks without blocking. -2 means still running, never started or already collected, so an exit
// code is given only once.
int RunningReader::Ended() {
    if (pid_ <= 0) {
        return -2;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        return -2;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Leaves the input open, for a reader that is expected to end for another reason than the end of
// its script, such as a message from outside.
int RunningReader::Wait(int timeoutSeconds) {
    if (pid_ <= 0) {
        return -2;
    }
    int code = WaitFor(pid_, timeoutSeconds);
    pid_ = -1;
    return code;
}

} // namespace e2e
