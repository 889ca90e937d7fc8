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

namespace host {

constexpr int PortalWaitMs = 1000;

// The desktop's colour preference (org.freedesktop.appearance color-scheme,
// through org.freedesktop.portal.Settings ReadOne, or Read where the portal
// is older): SHCOLORSCHEME_DARK for 1, SHCOLORSCHEME_LIGHT for 2, and
// SHCOLORSCHEME_NONE for 0, any other value, no bus, no portal, or no
// answer in time.
DWORD ReadPortalColorScheme(int waitMs = PortalWaitMs);

} // namespace host
