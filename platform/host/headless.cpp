// The headless host: no display. Input comes from the script; between lines
// of a script read from standard input the host sleeps in poll() until a
// line or another copy arrives.
#include "platform/host/host_internal.h"
#include "platform/user/user.h"

#include <cerrno>
#include <poll.h>

namespace host {
namespace {

// Sleeps until the script's input or another copy has something for us,
// or at most timeoutMs (-1: no limit).
void WaitForScriptOrPeer(int timeoutMs) {
    pollfd entries[2] = {{ScriptInputFd(), POLLIN, 0}, {PeerWakeFd(), POLLIN, 0}};
    while (poll(entries, 2, timeoutMs) < 0 && errno == EINTR) {
    }
}

bool HeadlessInput() {
    // A request served here may leave messages; they go first, so that the
    // next script line again finds every queue idle.
    ServePeers();
    if (!platform::QueuesIdle()) {
        return true;
    }
    const int registryDue = WriteRegistryWhenDue();
    switch (RunNextScriptLine()) {
    case ScriptStep::Ran:
        return true;
    case ScriptStep::NeedInput:
        WaitForScriptOrPeer(registryDue);
        return true;
    case ScriptStep::Ended:
        break;
    }
    return CloseStep();
}

} // namespace

void StartHeadless() {
    platform::SetInputSource(HeadlessInput);
}

} // namespace host
