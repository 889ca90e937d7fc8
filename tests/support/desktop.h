// A desktop for tests: an Xvfb display of the test's own, and programs run
// on it (xclip above all) with their input given and their output caught.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// True when the programs are installed (scripts/dev.sh installs them).
bool Installed(const std::vector<std::string>& programs);

// An Xvfb on a free display; DISPLAY points at it while it runs.
class Xvfb {
  public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // screen: the size and depth of its screen, as Xvfb takes it.
    bool Start(std::string* error, const std::string& screen = "640x480x24");
    const std::string& Display() const { return display_; }

  private:
    int pid_ = -1;
    std::string display_;
};

struct Ran {
    int exitCode = -1; // -1: stopped after the time limit
    std::string output;
};
// Runs argv (found on PATH) with input on its standard input; while it
// runs, waiting (when given) is called every few milliseconds.
Ran Run(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds,
        const std::function<void()>& waiting = {});

// A program left running in the background, stopped when this goes.
class Background {
  public:
    Background(const std::vector<std::string>& argv, const std::string& input);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool Running();
    int Wait(int timeoutSeconds); // its exit code, -1 on time-out

  private:
    int pid_ = -1;
};

} // namespace desktop
