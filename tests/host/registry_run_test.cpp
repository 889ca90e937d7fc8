// The registry file as a whole program uses it: the test program keeps a
// value at start, two in a save and two when it closes. A run writes the
// file once; a file that cannot be parsed is kept aside and the program
// runs; what is not a regular file stops the start, untouched.
#include "tests/host/child.h"
#include "tests/host/run_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_host::Program;
using testing_host::RunChild;
using testing_host::RunResult;
using testing_host::Temp;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool Holds(const std::string& registry, const char* name, unsigned value) {
    char line[64];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", name, value);
    return ReadText(registry).find(line) != std::string::npos;
}

// Counts the files moved into a folder (each atomic write is one) while
// it is watched. The moves out of it are watched too: the kernel merges
// equal events in a row, and each move to the same name would otherwise
// count once.
class MovesInto {
  public:
    explicit MovesInto(const std::string& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~MovesInto() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    MovesInto(const MovesInto&) = delete;
    MovesInto& operator=(const MovesInto&) = delete;
    bool Watching() const { return fd_ >= 0; }
    int Count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return count_;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count_ += (event->mask & IN_MOVED_TO) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_ = -1;
    int count_ = 0;
};

std::vector<std::string> Headless(const std::string& script, const std::string& registry) {
    return {"--headless", "--script", script, "--registry", registry};
}

TEST(ProgramRegistry, ARunWritesTheFileOnceWithEverySaveInIt) {
    Temp temp;
    std::filesystem::create_directory(temp.path / "conf");
    const std::string registry = temp / "conf/r.reg";
    Write(temp / "script.txt", "command 600\ntap 5 40\ncommand 600\n");
    for (int run = 0; run < 2; ++run) { // a first run and one over its file
        MovesInto moves(temp / "conf");
        ASSERT_TRUE(moves.Watching());
        RunResult result = RunChild(Program(), Headless(temp / "script.txt", registry), temp.Env());
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(moves.Count(), 1) << "run " << run;
        for (const char* name : {"Started", "Saved", "Lesson"}) {
            EXPECT_TRUE(Holds(registry, name, name[0] == 'L' ? 3 : 1)) << name;
        }
        EXPECT_TRUE(Holds(registry, "Count", 1));
        EXPECT_TRUE(Holds(registry, "LastPosition", 80));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path / "conf"),
                            std::filesystem::directory_iterator()),
              2); // the file and its lock: no temporary file left
}

TEST(ProgramRegistry, ChangesReachTheFileWhileTheProgramWaits) {
    Temp temp;
    const std::string registry = temp / "r.reg";
    testing_host::Child child = testing_host::StartChild(
        Program(), {"--headless", "--script", "-", "--registry", registry}, temp.Env(), true);
    std::string seen;
    ASSERT_TRUE(testing_host::ReadUntil(child, "ready", 10000, &seen)) << seen;
    const std::string line = "command 600\n";
    ASSERT_EQ(write(child.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ASSERT_TRUE(testing_host::ReadUntil(child, "saved", 10000, &seen)) << seen;
    // The program now sleeps, waiting for its next line; it wakes to write.
    bool written = false;
    for (int i = 0; i < 200 && !written; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = Holds(registry, "Saved", 1);
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(seen.find("destroy"), std::string::npos); // still running
    std::string errors;
    EXPECT_EQ(testing_host::FinishChild(child, 10000, &seen, &errors), 0) << errors;
    EXPECT_TRUE(Holds(registry, "Lesson", 3));
}

TEST(ProgramRegistry, AFileThatCannotBeParsedIsKeptAsideAndTheProgramRuns) {
    Temp temp;
    const std::string registry = temp / "r.reg";
    const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n";
    Write(registry, broken);
    Write(temp / "script.txt", "tap 5 40\n");
    RunResult result = RunChild(Program(), Headless(temp / "script.txt", registry), temp.Env());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.output.find("ready"), std::string::npos);
    EXPECT_EQ(LineCount(result.errors), 1) << result.errors;
    EXPECT_NE(result.errors.find("starting from the defaults"), std::string::npos) << result.errors;
    const std::size_t at = result.errors.find(registry + ".broken-");
    ASSERT_NE(at, std::string::npos) << result.errors;
    EXPECT_EQ(ReadText(result.errors.substr(at, result.errors.find(' ', at) - at)), broken);
    EXPECT_TRUE(Holds(registry, "Lesson", 3)); // and this run's settings are kept
}

TEST(ProgramRegistry, WhatIsNotARegularFileStopsTheStartAndIsLeftAlone) {
    Temp temp;
    struct Case {
        std::string name;
        const char* kind;
    };
    std::vector<Case> cases = {{"fifo.reg", "a FIFO"}, {"dir.reg", "a directory"}};
    ASSERT_EQ(mkfifo((temp / "fifo.reg").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((temp / "dir.reg").c_str(), 0700), 0);
    // A null device of our own (root only), never the machine's /dev/null.
    if (mknod((temp / "null.reg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.push_back({"null.reg", "a device"});
    }
    ASSERT_EQ(symlink("fifo.reg", (temp / "link.reg").c_str()), 0);
    cases.push_back({"link.reg", "a FIFO"});
    Write(temp / "script.txt", "tap 5 40\n");
    for (const Case& c : cases) {
        const std::string path = temp / c.name;
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        RunResult result =
            RunChild(Program(), Headless(temp / "script.txt", path), temp.Env(), 10000);
        EXPECT_EQ(result.status, 1) << c.name; // -1 when it hung and was killed
        EXPECT_EQ(result.errors, "lumavel: the registry file " + path + " is " + c.kind +
                                     ", not a regular file; leaving it alone\n");
        EXPECT_EQ(result.output.find("ready"), std::string::npos) << result.output;
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
    }
}

TEST(ProgramRegistry, ASymlinkIsFollowedTheFileKeepsItsModeAndLeftoversGo) {
    Temp temp;
    const std::string target = temp / "real.reg";
    const std::string link = temp / "r.reg";
    Write(target, "Windows Registry Editor Version 5.00\n");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(symlink("real.reg", link.c_str()), 0);
    // What a save killed between its temporary file and the rename leaves.
    Write(temp / "real.reg.tmp-Ab12Cd", "Windows Registry");
    Write(temp / "script.txt", "tap 5 40\n");
    RunResult result = RunChild(Program(), Headless(temp / "script.txt", link), temp.Env());
    ASSERT_EQ(result.status, 0) << result.errors;
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(Holds(target, "Lesson", 3));
    EXPECT_FALSE(std::filesystem::exists(temp / "real.reg.tmp-Ab12Cd"));
}

} // namespace
