// A build without SDL: there is never a display; main() falls back to the
// headless host.
#include "platform/host/host_internal.h"

namespace host {

bool StartDisplay(int, std::string* error) {
    *error = "no display (built without SDL)";
    return false;
}
void WatchDisplayInput() {}
void StopDisplay() {}

} // namespace host
