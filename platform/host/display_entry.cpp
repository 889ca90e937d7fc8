// The display module's entry: the SDL host's hooks, for the program of the
// same build.
#include "platform/host/display_module.h"
#include "platform/host/host_internal.h"

#include <cstring>

namespace {

const host::DisplayHost Hooks = {host::StartSdl, host::WatchSdlInput, host::KeepSdlWindowForNextRun,
                                 host::StopSdl, host::PushSdlDrop};

} // namespace

extern "C" __attribute__((visibility("default"))) const host::DisplayHost*
LumavelDisplayHost(const char* build) {
    return build != nullptr && std::strcmp(build, LUMAVEL_BUILD_ID) == 0 ? &Hooks : nullptr;
}
