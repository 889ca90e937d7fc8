// A build without SDL: there is never a display; main() falls back to the
// headless host.
#include "platform/host/host_internal.h"

namespace host {

bool StartDisplay(const WindowAsked&, std::string* error) {
    *error = "no display (built without SDL)";
    return false;
}
void WatchDisplayInput() {}
void KeepWindowForNextRun() {}
void StopDisplay() {}
bool PushDisplayDrop(const std::string&) {
    return false;
}

} // namespace host
