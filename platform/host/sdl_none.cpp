// A build without SDL: there is never a display; main() falls back to the
// headless host.
#include "platform/host/host_internal.h"

namespace host {

bool StartSdl(const WindowAsked&, std::string* error) {
    *error = "built without SDL";
    return false;
}
void KeepWindowForNextRun() {}
void WatchPeersAndScript() {}
void StopSdl() {}

} // namespace host
