// The desktop portal (org.freedesktop.portal.Desktop) on the session bus,
// over libdbus-1: what the display host asks the desktop. Only the display
// host uses it; the headless device has no portal.
#pragma once

#include <string>

namespace host {

// The portal's FileChooser: one file to open, with a title and the
// patterns of its filter (";"-separated, "*.txt"). 1 chosen (its local path
// in path), 0 cancelled, -1 when there is no portal to ask (no session bus,
// no portal there, or a portal that does not answer as one).
int AskPortalForFile(const char* title, const char* patterns, std::string* path);

// A file:// URI's local path, its %XX escapes undone; false for any other
// URI or a path with a NUL in it.
bool LocalPathOfUri(const std::string& uri, std::string* path);

} // namespace host
