// A build without SDL: there is never a display; main() falls back to the
// headless host.
#include "platform/host/host_internal.h"

namespace host {

bool StartSdl(int, std::string* error) {
    *error = "built without SDL";
    return false;
}
void WatchPeersAndScript() {}
bool PushSdlDrop(const std::string&) {
    return false;
}
void StopSdl() {}

} // namespace host
