// The desktop portal (org.freedesktop.portal.Desktop on the session bus),
// reached through libdbus-1 on a private connection of its own: what the
// host with a display asks of the desktop once at start. Nothing outside
// platform/host includes this.
//
// Checks: the bus is the one the session names (DBUS_SESSION_BUS_ADDRESS;
// without it there is no portal: no bus is started on the fly), and only
// the reply to our own call is read, with its types checked; anything else
// counts as no answer. A call waits at most the time given.
#pragma once

#include "platform/types.h"

#include <string>

namespace host {

constexpr int PortalWaitMs = 1000;

// The desktop's colour preference (org.freedesktop.appearance color-scheme,
// through org.freedesktop.portal.Settings ReadOne, or Read where the portal
// is older): SHCOLORSCHEME_DARK for 1, SHCOLORSCHEME_LIGHT for 2, and
// SHCOLORSCHEME_NONE for 0, any other value, no bus, no portal, or no
// answer in time.
DWORD ReadPortalColorScheme(int waitMs = PortalWaitMs);

// The FileChooser: one file to open, with a title and the patterns of its
// filter (";"-separated, "*.txt"). OpenFile answers at once with a request
// object; the answer comes later as that request's Response signal, which
// is listened for (on our own request's path only) before the call. 1
// chosen (its local path in path), 0 cancelled or not a local file, -1 no
// portal to ask (no bus, no portal there, or no answer to the call in
// time, or the portal left the bus or the connection dropped while the
// dialog was up). The dialog is waited for as long as the person takes;
// meanwhile the host keeps the program alive (SetPortalWaiting). Only the
// Response of the portal that took the call is taken.
int AskPortalForFile(const char* title, const char* patterns, std::string* path);
// While the desktop's dialog is up, keepAlive is called at least every
// 50 ms and soon after wakeFd() (when not -1) is readable. It must return
// at once and run no message of the program: it shows the screen again as
// it was drawn and answers other copies; input waits for the end of the
// wait. None: the wait only sleeps.
void SetPortalWaiting(int (*wakeFd)(), void (*keepAlive)());

// A file:// URI's local path, its %XX escapes undone; false for any other
// URI, a file on another host, or a path with a NUL in it.
bool LocalPathOfUri(const std::string& uri, std::string* path);

} // namespace host
