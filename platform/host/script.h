// Scripts: the input lines both hosts run, one at a time, each when every
// message queue is idle. Parsing is pure; running goes through the window
// system's input entry points (script_runner.cpp).
//
// Timers and the script: headless, the timers' clock is virtual and stands
// still, so that no timer fires between lines and a run does the same every
// time. Only "wait MS" moves it on, MS milliseconds in all, stopping at each
// timer due meanwhile (which fires, the queues run dry, and the wait goes
// on). "press X Y" and "release X Y" hold the stylus down between them, so
// "press", "wait 600", "release" is a tap and hold; "move X Y" in between
// drags it there (and does nothing while it is up). Two taps at one point
// with no wait between them are a double click. With a display the clock
// is the real one and "wait" sleeps.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class ScriptOp { Tap, Key, Type, Command, Snap, Close, Press, Move, Release, Wait, Drop };

struct ScriptLine {
    int number = 0; // line number in the script, from 1
    ScriptOp op = ScriptOp::Close;
    int x = 0;            // Tap, Press, Move, Release
    int y = 0;            // Tap, Press, Move, Release
    unsigned ms = 0;      // Wait: milliseconds
    unsigned vk = 0;      // Key: the virtual key
    bool ctrl = false;    // Key
    bool alt = false;     // Key
    bool shift = false;   // Key
    std::u16string text;  // Type: the UTF-16 units, one WM_CHAR each
    unsigned command = 0; // Command
    std::string file;     // Snap, Drop
};

// The longest script line taken (a "type" line of megabytes is); a file
// without line ends is refused there instead of read whole into memory.
constexpr std::size_t MaxScriptLineBytes = 4u << 20;

struct ScriptParse {
    bool ok = false;
    ScriptLine line;    // when ok and not blank
    bool blank = false; // a comment or an empty line
    std::string error;  // when not ok, without the line number
};

// One line of a script (without its newline); taps must fall on the screen.
ScriptParse ParseScriptLine(const std::string& text, int number, int screenWidth, int screenHeight);

// The virtual key of a key name (LEFT, F3, A, 7...); 0 when unknown.
unsigned VirtualKeyByName(const std::string& name);

// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(const std::string& text, std::u16string* units);

} // namespace host
