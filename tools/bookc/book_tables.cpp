// bookc uses only the content code tables of the text engine. The
// conversion functions beside them refer to the program-wide record and the
// reporting allocation; bookc gives them its own, so that the rest of the
// reader (windows, drawing, settings) stays out of the tool.
#include "app/state.h"
#include "platform/kernel/kernel.h"

AppState appState;

void* AllocOrQuit(SIZE_T bytes) {
    return LocalAlloc(LMEM_FIXED, bytes);
}
