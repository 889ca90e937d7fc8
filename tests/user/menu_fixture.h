// Helpers for tests of menus and bars: input given one step at a time from
// the host's input source (so that it reaches nested menu loops), and the
// text the screen showed, read back from the trace.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace menutest {

// Each time a loop runs out of messages, the next step runs (it may look at
// the screen and queue input); with no steps left the loops have nothing to
// wait for.
struct Steps {
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;
};
inline Steps& CurrentSteps() {
    static Steps s;
    return s;
}
inline bool RunNextStep() {
    Steps& s = CurrentSteps();
    if (s.next >= s.steps.size())
        return false;
    s.steps[s.next++]();
    return true;
}
inline void ScriptInput(std::vector<std::function<void()>> steps) {
    CurrentSteps() = Steps{std::move(steps), 0};
    platform::SetInputSource(RunNextStep);
}
inline std::size_t StepsRun() {
    return CurrentSteps().next;
}

struct TracedText {
    std::string s;
    int x, y, w, h;
};

// The trace of text drawn on the screen, in a file of the test's own.
class TextTrace {
  public:
    TextTrace() {
        char name[] = "/tmp/lumavel-menu-trace-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        platform::OpenTrace(path_.c_str());
    }
    ~TextTrace() {
        platform::CloseTrace();
        std::remove(path_.c_str());
    }
    std::vector<TracedText> Texts() const {
        std::vector<TracedText> out;
        std::ifstream in(path_);
        const std::regex text(
            R"re("ev":"text","s":"((?:[^"\\]|\\.)*)","x":(-?\d+),"y":(-?\d+),"w":(-?\d+),"h":(-?\d+))re");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, text))
                out.push_back(
                    {m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
        }
        return out;
    }
    // The last time s was drawn; w 0 when it never was.
    TracedText Last(const std::string& s) const {
        TracedText found{s, 0, 0, 0, 0};
        for (const TracedText& t : Texts()) {
            if (t.s == s)
                found = t;
        }
        return found;
    }

  private:
    std::string path_;
};

inline void TapOn(const TracedText& t) {
    platform::InputTap(t.x + t.w / 2, t.y + t.h / 2);
}

inline std::uint32_t ScreenPixel(int x, int y) {
    platform::ComposeScreen();
    const platform::Surface* s = platform::ScreenSurface();
    return platform::SurfacePixels(s)[y * platform::SurfaceWidth(s) + x] & 0xFFFFFF;
}

} // namespace menutest
