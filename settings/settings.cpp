// Settings load and the save-and-quit sequence; the registry operations are
// in registry.cpp.
#include "settings/settings.h"

#include "app/state.h"
#include "platform/user/user.h"

void SaveSettingsAndQuit() {
    PostQuitMessage(0);
}
