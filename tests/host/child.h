// Running a program of the tests as a child process: arguments, extra
// environment, pipes for its standard input and output, and a time limit.
#pragma once

#include <string>
#include <vector>

namespace testing_host {

struct Child {
    int pid = -1;
    int input = -1;  // its standard input (write end); -1 when not piped
    int output = -1; // its standard output (read end)
    int errors = -1; // its standard error (read end)
};

// program is run with args; env entries are "NAME=value" added to ours
// ("NAME=" removes NAME); directory: where it runs (empty: here).
Child StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, bool pipeInput,
                 const std::string& directory = "");

// Reads the child's output until a line starting with prefix arrives (true)
// or the output ends or timeoutMs pass (false); everything read is kept.
bool ReadUntil(Child& child, const std::string& prefix, int timeoutMs, std::string* seen);

// Waits for the child to end (killing it after timeoutMs) and returns its
// exit status, -1 when it had to be killed. All remaining output is added
// to *output and *errors.
int FinishChild(Child& child, int timeoutMs, std::string* output, std::string* errors);

// The whole run: start, close input, finish.
struct RunResult {
    int status = -1;
    std::string output;
    std::string errors;
};
RunResult RunChild(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, int timeoutMs = 20000,
                   const std::string& directory = "");

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    unsigned Pixel(int x, int y) const; // 0xRRGGBB
};
bool ReadPng(const std::string& path, Png* png);

} // namespace testing_host
