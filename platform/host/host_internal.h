// What the host's files share: the script runner, the other copies, and
// the two hosts' input sources. Nothing outside platform/host includes this.
#pragma once

#include "platform/host/display_module.h"
#include "platform/host/options.h"
#include "platform/types.h"

#include <string>

namespace host {

// ---------------------------------------------------------------------------
// The script runner (script_runner.cpp), driven from the input source that
// GetMessageW calls when every queue is idle.

// Reads the script: a file is parsed whole before anything runs, standard
// input ("-") line by line as it arrives. false with a message naming the
// line for a mistake or a file that cannot be read.
bool LoadScript(const std::string& path, int screenWidth, int screenHeight, std::string* error);
bool HasScript();
// A script of lines given by the host itself (the no-display fallback).
void UseBuiltInScript(const std::string& text, int screenWidth, int screenHeight);

enum class ScriptStep { Ran, NeedInput, Waiting, Ended };
// Runs the next line when one is ready. NeedInput: standard input has no
// whole line yet (wait on ScriptInputFd, then ask again). Waiting: a wait
// line on the real clock, ScriptWaitLeft milliseconds to go (sleep at most
// that long, then ask again). On the virtual clock a wait line moves the
// clock on to the next timer due and says Ran.
ScriptStep RunNextScriptLine();
long ScriptWaitLeft(); // -1 when no wait line runs
int ScriptInputFd();   // -1 unless the script comes from standard input
bool ScriptFailed();   // a line could not do its work (a snap not written)

// After the script: one close request to the foreground window, as a person
// closing it would. false once the program has had enough requests and
// still not quit (the message loop then ends).
bool CloseStep();

// The program's main window: the topmost visible top-level window without
// an owner that is neither the task bar nor a message box; none when there
// is none.
HWND MainWindowForHost();
// The top of the foreground window's owner chain, else the main window.
HWND CommandTarget();

// ---------------------------------------------------------------------------
// Other copies (remote.cpp).

// One reader per registry file: the copy that holds the file's reader lock
// (for its whole life) is its reader. Copies of one registry file see each
// other, whatever their host; they start one at a time (a copy holds the
// start lock until its window is up), so that a second start finds the
// first. A directory that cannot be used is said on standard error and the
// copy runs alone.
enum class CopyRole {
    Reader,      // this copy reads the registry and shows the book
    Second,      // the running copy answered: this one only hands over to it
    Unreachable, // the running copy did not answer in time (about 10 s)
};
CopyRole ClaimRegistry(const std::string& registryPath);
// The one line an unreachable running copy is said with; a second start
// that loses it while handing over says it and ends with this status.
void SayUnreachable();
constexpr int UnreachableStatus = 1;
// Opens the reader's socket in the per-user directory (a second start has
// none) and registers the window system's hooks. A second start that finds
// no running copy before its deadline says so and ends, without a window.
void StartPeers();
void StopPeers();
int PeerWakeFd(); // readable when another copy has connected; -1 when none
void ServePeers();
// Serves them while the host waits for another program in the middle of a
// message (the clipboard): questions are answered, and whatever would run
// a message of the program waits for the next ServePeers.
void ServePeersWhileWaiting();
// What the display says about this copy: whether its window has the input
// focus, and a way to bring it to the front. Headless: always in front.
void SetHostFront(bool (*hasFocus)(), void (*raise)());
// --send and --command: 0 when delivered, 1 when no copy runs (or it did
// not answer).
int SendToRunningCopy(const HostOptions& options, const std::string& registryPath);

// ---------------------------------------------------------------------------
// The registry's file (registry_writes.cpp).

// Called by a host about to wait for input: writes the registry's changes
// when they are due. Returns how long the host may sleep before the next
// are due, in milliseconds; -1 when nothing waits to be written.
int WriteRegistryWhenDue();

// ---------------------------------------------------------------------------
// The device screen with the desktop window (screen_change.cpp).

// The device screen takes a new size: the windows on it follow (those
// across it stay across, those docked at an edge stay docked), each whose
// size changes getting WM_SIZE.
void ResizeDeviceScreen(int width, int height);
// The smallest device screen the frame of the program's main window can
// hold: every button of its bars, the task bar, and a scroll bar's arrows
// and thumb.
SIZE FrameMinimum();

// ---------------------------------------------------------------------------
// The hosts.
void StartHeadless(); // headless.cpp

// The display host, from its module (display_module.cpp; display_none.cpp
// in a build without SDL). StartDisplay loads the module and opens the
// display; false when there is none or the module cannot be loaded (error
// says why, in a few words). WatchDisplayInput starts watching the peer
// socket and a script on standard input once the socket is open (the
// headless host polls them itself). KeepWindowForNextRun keeps the
// window's size, place and zoom for the next run. All are no-ops without a
// display.
bool StartDisplay(const WindowAsked& asked, std::string* error);
void WatchDisplayInput();
void KeepWindowForNextRun();
void StopDisplay();
// A file dropped on the window, as the display reports one (the script's
// drop line takes the display's own way); false without a display.
bool PushDisplayDrop(const std::string& path);

// The SDL host itself, inside the module (sdl_host.cpp).
bool StartSdl(const WindowAsked& asked, std::string* error);
void WatchSdlInput();
void KeepSdlWindowForNextRun();
bool PushSdlDrop(const std::string& path);
void StopSdl();

} // namespace host
