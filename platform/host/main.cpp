// The program's start: the device options, the device (screen, registry,
// version, trace, heap failures), the shell's task bar, the other copies,
// the host (headless or SDL), then the program's own ReaderMain.
#include "platform/gdi/gdi.h"
#include "platform/host/host.h"
#include "platform/host/host_internal.h"
#include "platform/host/script.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <errno.h>
#include <filesystem>
#include <string>

namespace {

// The program's version (the one the About box shows), for --version.
constexpr const char* ProgramVersion = LUMAVEL_VERSION;

// Where the picture goes when there is no display to show the program on.
constexpr const char* NoDisplayPicture = "lumavel-first-page.png";

// The command line the program gets: the absolute path of the book given,
// or nothing.
std::u16string CommandLine(const host::HostOptions& options) {
    const std::string& given = options.book;
    std::u16string units;
    if (given.empty()) {
        return units;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(given, error).lexically_normal();
    if (error || !host::Utf8ToUtf16(path.string(), &units)) {
        units.clear();
    }
    return units;
}

// Sets up the device; false (with a message said) when it cannot run. A
// second start only reads the registry: the running copy is its reader.
bool SetUpDevice(const host::HostOptions& options, const std::string& registry, bool second) {
    platform::SetDeviceScreen(options.screenWidth, options.screenHeight);
    if (second) {
        platform::UseRegistryFileToRead(registry.c_str());
    } else if (!platform::UseRegistryFile(registry.c_str())) {
        return false;
    }
    platform::KeepFacesInRegistry(true); // a start with kept faces never starts fontconfig
    if (options.versionGiven) {
        platform::SetPlatformVersion(options.versionMajor, options.versionMinor);
    }
    if (!options.trace.empty() && !platform::OpenTrace(options.trace.c_str())) {
        std::fprintf(stderr, "lumavel: cannot write the trace %s (%s)\n", options.trace.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Chooses and starts the host. With no display (or no window library to
// show one with) the program runs headless and shows the first page as a
// picture instead.
bool StartHost(host::HostOptions* options) {
    if (!options->headless) {
        std::string error;
        if (host::StartDisplay(host::WindowAsked{options->zoomQuarters, options->screenGiven},
                               &error)) {
            platform::AllowStartingBrowser(true); // a desktop has a browser
            return true;
        }
        if (host::HasScript()) {
            std::fprintf(stderr, "lumavel: %s; running the script headless\n", error.c_str());
        } else {
            std::fprintf(stderr, "lumavel: %s; writing the first page to %s\n", error.c_str(),
                         NoDisplayPicture);
            host::UseBuiltInScript(std::string("snap ") + NoDisplayPicture, options->screenWidth,
                                   options->screenHeight);
        }
        options->headless = true;
    }
    // Headless, a snap is the device's own pixels unless a zoom is asked.
    platform::SetScreenScale(options->zoomQuarters != 0 ? options->zoomQuarters
                                                        : platform::UnitScale);
    host::StartHeadless();
    return true;
}

// How many heap allocations the program asked for, for tests that make
// each of them fail in turn.
void TraceAllocations() {
    if (platform::TraceEnabled()) {
        const std::string line =
            "{\"ev\":\"heap\",\"allocations\":" + std::to_string(platform::AllocationCount()) + "}";
        platform::TraceLine(line.c_str());
    }
}

// The end of a run, after ReaderMain has returned or from ExitProcess:
// the last registry save, then the display, the other copies and the
// windows let go. Returns the process's exit code.
int EndRun(int code) {
    TraceAllocations();
    platform::FailAllocation(0, false);
    host::KeepWindowForNextRun();
    platform::FlushRegistryAtExit(); // the last save, and whatever else is left

    host::StopDisplay();
    host::StopPeers();
    platform::ResetShell(); // the windows left, the task bar's among them
    platform::ResetWindowSystem();
    platform::CloseTrace();
    return host::ScriptFailed() && code == 0 ? 1 : code;
}

} // namespace

int main(int argc, char** argv) {
    host::OptionsResult parsed = host::ParseHostOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "lumavel: %s\n", parsed.error.c_str());
        return 2;
    }
    host::HostOptions options = parsed.options;
    if (options.help) {
        std::fputs(host::HostOptionsHelp(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", program_invocation_short_name, ProgramVersion);
        return 0;
    }
    std::string registry =
        options.registry.empty() ? platform::DefaultRegistryPath() : options.registry;
    if (options.send != host::SendKind::None) {
        if (!options.book.empty()) {
            std::fprintf(stderr, "lumavel: a book cannot go with --send or --command\n");
            return 2;
        }
        return host::SendToRunningCopy(options, registry);
    }
    std::string error;
    if (!options.script.empty() &&
        !host::LoadScript(options.script, options.screenWidth, options.screenHeight, &error)) {
        std::fprintf(stderr, "lumavel: %s\n", error.c_str());
        return 2;
    }
    // One reader per registry: a second start only hands over to the
    // running copy, headless, and never shows a window of its own.
    const host::CopyRole role = host::ClaimRegistry(registry);
    if (role == host::CopyRole::Unreachable) {
        host::SayUnreachable();
        return host::UnreachableStatus;
    }
    const bool second = role == host::CopyRole::Second;
    if (!SetUpDevice(options, registry, second)) {
        return 1;
    }
    if (second) {
        options.headless = true;
        host::StartHeadless();
    } else {
        StartHost(&options);
    }
    // A window on a desktop has the window manager's title bar: the shell
    // keeps the task bar hidden. The handheld's own screen (--screen, or
    // headless) keeps it.
    platform::SetDeviceDesktop(options.desktop || (!options.headless && !options.screenGiven));
    platform::CreateTaskBar();
    host::StartPeers();
    host::WatchDisplayInput();

    std::u16string commandLine = CommandLine(options);
    if (options.failAlloc != 0) {
        platform::FailAllocation(options.failAlloc, options.failAllocFromThenOn);
    }
    // The program may also end from inside a step (ExitProcess): the same end.
    platform::SetProcessEnd(EndRun);
    const int code =
        ReaderMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    platform::SetProcessEnd(nullptr);
    return EndRun(code);
}
