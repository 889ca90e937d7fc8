// Running the real reader program headless for end-to-end tests: a private
// folder with its registry file, script and trace, and what the run left.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct ReaderRun {
    int exitCode = -1;  // -1: did not end in time
    std::string errors; // standard error
    std::string trace;  // the --trace file
};

// A registry holding only a chosen face ("FontName"), so that a run opens
// on the book rather than on the first start's Choose Font dialog.
extern const char* const FaceChosenRegistry;

// A folder of its own for one test: registry.reg, script.txt, trace.jsonl.
// The registry starts as FaceChosenRegistry.
class ReaderFolder {
  public:
    ReaderFolder();
    ~ReaderFolder();
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    // Writes the registry file before the run (a .reg text).
    void WriteRegistry(const std::string& text) const;
    // Writes a file of the folder.
    void WriteText(const char* name, const std::string& text) const;
    // No registry file at all: the run is a first start.
    void StartEmpty() const;
    // Runs lumavel --headless with the script and any further options.
    ReaderRun Run(const std::string& script, const std::vector<std::string>& options = {}) const;

    // Values of the book key and the maker key after a run.
    bool ReadNumber(const char16_t* key, const char16_t* name, std::uint32_t* value) const;
    bool HasValue(const char16_t* key, const char16_t* name) const;
    // The bytes of a value of any type; false when it is missing.
    bool ReadBytes(const char16_t* key, const char16_t* name, std::vector<BYTE>* bytes) const;

  private:
    bool Query(const char16_t* key, const char16_t* name, DWORD* type, BYTE* data,
               DWORD* size) const;
    std::string folder_;
};

constexpr const char16_t* BookKey = u"Software\\Orvanet\\Lumavel";

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A text event of a run's trace: what was drawn, where, in which colours.
struct TextDrawn {
    std::u16string s;
    int x = 0, y = 0, w = 0, h = 0;
    std::string fg, bg;
    bool operator==(const TextDrawn&) const = default;
};
// The text drawn before each snap of the trace (since the snap before).
std::vector<std::vector<TextDrawn>> TextPerSnap(const std::string& trace);

// The reader program in the build folder.
std::string ReaderProgram();
// Runs a program with arguments and a runtime folder of its own, in the
// folder given (none: here); returns its exit code (-1 on time-out).
int RunProgram(const std::vector<std::string>& argv, const std::string& runtime, int timeoutSeconds,
               std::string* errors, const std::string& directory = "");

// How many times needle occurs in text.
int Occurrences(const std::string& text, const std::string& needle);
// Waits (up to 10 s) until the folder's trace holds needle, times times.
bool TraceShows(const ReaderFolder& folder, const std::string& needle, int times = 1);
// Runs the reader with --send or --command (option) and its value against
// the copy running on the folder's registry; its exit code.
int SendToReader(const ReaderFolder& folder, const std::string& option, const std::string& value,
                 std::string* errors);

// Background copy of the reader reading its script from a pipe.
class RunningReader {
  public:
    // Its trace goes to trace (the folder's trace.jsonl when empty).
    explicit RunningReader(const ReaderFolder& folder, const std::vector<std::string>& options = {},
                           const std::string& trace = {});
    ~RunningReader();
    void Send(const std::string& lines); // script lines for the running copy
    int Finish(int timeoutSeconds);      // closes its script and waits for the end
    int Wait(int timeoutSeconds);        // waits without closing its script
    // Its exit code once it has ended, without waiting; -2 while it runs.
    int Ended();
    int Pid() const { return pid_; }

  private:
    int pid_ = -1;
    int input_ = -1;
};

} // namespace e2e
