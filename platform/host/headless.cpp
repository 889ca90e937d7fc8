// The headless host: no display. Input comes from the script; between lines
// of a script read from standard input the host sleeps in poll() until a
// line or another copy arrives. Timers run on the virtual clock, which only
// the script's wait lines move on.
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
    case ScriptStep::Waiting: // not on the virtual clock
        WaitForScriptOrPeer(registryDue);
        return true;
    case ScriptStep::Ended:
        break;
    }
    return CloseStep();
}

} // namespace

void StartHeadless() {
    // Timers run on a clock that only a script's wait lines move (script.h).
    platform::UseVirtualClock(true);
    platform::SetInputSource(HeadlessInput);
}

} // namespace host
