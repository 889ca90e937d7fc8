// The device options main() understands, parsed by a pure function so that
// every option and every wrong value can be tested without starting a host.
#pragma once

#include <string>
#include <string_view>

namespace host {

enum class SendKind { None, Message, Command };

struct HostOptions {
    bool help = false;    // -h or --help
    bool version = false; // --version
    bool headless = false;
    std::string script; // empty: none; "-": standard input
    int screenWidth = 240;
    int screenHeight = 320;
    bool screenGiven = false; // --screen: the handheld's screen, with its task bar
    bool desktop = false;     // --desktop: the screen as a desktop window's, even headless
    // Window pixels per logical pixel in quarters (4 to 16); 0 when not
    // given: the host chooses (1 headless; a window follows the display).
    int zoomQuarters = 0;
    std::string registry; // empty: the default registry path
    bool versionGiven = false;
    unsigned versionMajor = 4;
    unsigned versionMinor = 21;
    std::string trace; // empty: no trace
    SendKind send = SendKind::None;
    unsigned sendValue = 0;      // the message (Message) or the command id (Command)
    unsigned long failAlloc = 0; // 0: no failure injected
    bool failAllocFromThenOn = false;
    std::string book; // the book to open: a file or folder (after "--" too), at most one
};

struct OptionsResult {
    bool ok = false;
    HostOptions options;
    std::string error; // one line, when not ok
};

// A zoom from 1 to 4 in steps of 0.25 ("1", "1.5", "2.25", "3.0") as
// quarters (4 to 16); false for anything else.
bool ParseZoom(std::string_view text, int* quarters);

// argv[0] is the program name and is skipped.
OptionsResult ParseHostOptions(int argc, const char* const* argv);

// The --help text, one option a line.
const char* HostOptionsHelp();

// The only private message another process may send.
constexpr unsigned CloseReaderMessage = 1023;

} // namespace host
