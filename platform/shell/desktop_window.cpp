// The desktop window: whether the screen is one, and the title the window
// manager shows for the program (the host reads it as it presents).
#include "platform/gdi/gdi.h"
#include "platform/shell/internal.h"

#include <string>

namespace {

std::u16string desktopTitle;

void TraceTitle() {
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"desktop-title\",\"s\":";
    platform::AppendJsonString(line, desktopTitle.c_str(), static_cast<int>(desktopTitle.size()));
    line += "}";
    platform::TraceLine(line.c_str());
}

} // namespace

BOOL IsDesktopWindow() {
    return platform::Device().desktop ? TRUE : FALSE;
}

BOOL SetDesktopTitle(LPCWSTR title) {
    std::u16string wanted;
    for (int i = 0; title != nullptr && title[i] != 0 && i < DesktopTitleUnits; ++i) {
        wanted.push_back(title[i]);
    }
    // A cut between the two halves of a surrogate pair drops the first half.
    if (wanted.size() == DesktopTitleUnits && wanted.back() >= 0xD800 && wanted.back() < 0xDC00) {
        wanted.pop_back();
    }
    if (wanted != desktopTitle) {
        desktopTitle = wanted;
        TraceTitle();
    }
    return TRUE;
}

namespace platform {
const WCHAR* DesktopTitle() {
    return desktopTitle.c_str();
}
} // namespace platform

namespace shell {
void ForgetDesktopTitle() {
    desktopTitle.clear();
}
} // namespace shell
