// The registry's changes reach its file when the program is idle: the
// changes of a burst of work (the values of one save) are written together
// once they are due, and whatever is left when the program ends.
#include "platform/host/host_internal.h"
#include "platform/kernel/kernel.h"

namespace host {

int WriteRegistryWhenDue() {
    int due = platform::RegistryWriteDueInMs();
    if (due == 0) {
        platform::FlushRegistry();
        due = platform::RegistryWriteDueInMs(); // a failed write is tried again later
    }
    return due;
}

} // namespace host
