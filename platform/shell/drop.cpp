// Files dropped on the window that accepts them: the host hands the paths
// over, a WM_DROPFILES carries them, DragQueryFileW reads them out.
#include "platform/gdi/gdi.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <string>
#include <vector>

// Carries files dropped through the host to the one window registered for them. DropFiles converts
// the paths into a heap record and posts its pointer as the wParam of WM_DROPFILES. Once posted,
// the record belongs to the receiver, which reads it with DragQueryFileW and must end with
// DragFinish.
struct HDROP__ {
    std::vector<std::u16string> files;
};

namespace {

HWND accepting = nullptr; // the window that takes drops

void TraceDrop(const std::vector<std::u16string>& files) {
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"drop\",\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        line += i == 0 ? "" : ",";
        platform::AppendJsonString(line, files[i].data(), static_cast<int>(files[i].size()));
    }
    line += "]}";
    platform::TraceLine(line.c_str());
}

} // namespace

// One window is held at a time, so a new registration replaces the former. Withdrawing counts only
// for the current holder: if B registered after A, a late FALSE from A leaves B in place.
void DragAcceptFiles(HWND window, BOOL accept) {
    if (accept) {
        accepting = window;
    } else if (accepting == window) {
        accepting = nullptr;
    }
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity) {
    if (drop == nullptr) {
        return 0;
    }
    if (index == 0xFFFFFFFFu) {
        return static_cast<UINT>(drop->files.size());
    }
    if (index >= drop->files.size()) {
        return 0;
    }
    const std::u16string& file = drop->files[index];
    if (buffer == nullptr) {
        return static_cast<UINT>(file.size());
    }
    // Must come before the subtraction below: capacity is unsigned, so 0 - 1 would wrap to a huge
    // limit.
    if (capacity == 0) {
        return 0;
    }
    // A 10-unit path with capacity 4 copies 3 units, ends at buffer[3] and returns 3.
    const std::size_t n = file.size() < capacity - 1 ? file.size() : capacity - 1;
    file.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
    delete drop;
}

namespace platform {

bool DropFiles(const char* const* paths, int count) {
    if (accepting == nullptr || !IsWindow(accepting) || !IsWindowEnabled(accepting) || count <= 0) {
        return false;
    }
    auto* drop = new HDROP__;
    for (int i = 0; i < count; ++i) {
        std::u16string file;
        AppendUtf16Replacing(paths[i], file);
        drop->files.push_back(file);
    }
    TraceDrop(drop->files);
    // After a failed post no window will ever call DragFinish, so the record is freed here.
    if (!PostMessageW(accepting, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        delete drop;
        return false;
    }
    return true;
}

} // namespace platform
