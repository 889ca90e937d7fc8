// Windows of other running copies of the program, reached through the
// host's hooks. Each window elsewhere gets one handle here for as long as
// this program runs; only the calls of the single-copy hand-over accept it.
#include "platform/user/internal.h"

#include <unordered_map>

namespace user {
namespace {

struct RemoteState {
    platform::RemoteWindowHooks hooks{};
    bool set = false;
    std::unordered_map<std::uint64_t, std::uintptr_t> handles; // remote id to handle
    std::unordered_map<std::uintptr_t, std::uint64_t> ids;     // handle to remote id
};

RemoteState& S() {
    static RemoteState s;
    return s;
}

HWND HandleFor(std::uint64_t id) {
    if (!id)
        return nullptr;
    RemoteState& s = S();
    auto it = s.handles.find(id);
    if (it == s.handles.end()) {
        const std::uintptr_t h = NewHandleId();
        it = s.handles.emplace(id, h).first;
        s.ids.emplace(h, id);
    }
    return reinterpret_cast<HWND>(it->second);
}

std::uint64_t IdOf(HWND window) {
    auto it = S().ids.find(reinterpret_cast<std::uintptr_t>(window));
    return it == S().ids.end() ? 0 : it->second;
}

// The private close message, one below the first private message number.
constexpr UINT CloseMessage = WM_USER - 1;

// What another copy is allowed to be sent: commands without a pointer, the
// private close message, and data of a size that travels.
bool Deliverable(UINT message, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        return data != nullptr && data->cbData <= MaxCopyDataBytes &&
               (data->cbData == 0 || data->lpData != nullptr);
    }
    return (message == WM_COMMAND && lParam == 0) || message == CloseMessage;
}

} // namespace

bool IsRemote(HWND window) {
    return IdOf(window) != 0;
}

bool SendToRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const std::uint64_t id = IdOf(window);
    if (!id)
        return false;
    *result = 0;
    if (S().set && S().hooks.send && Deliverable(message, lParam))
        S().hooks.send(id, message, wParam, lParam, result);
    return true;
}

bool PostToRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* posted) {
    const std::uint64_t id = IdOf(window);
    if (!id)
        return false;
    *posted = FALSE;
    // Data cannot be posted: the sender's copy would be gone before it travels.
    if (S().set && S().hooks.post && message != WM_COPYDATA && Deliverable(message, lParam))
        *posted = S().hooks.post(id, message, wParam, lParam) ? TRUE : FALSE;
    return true;
}

HWND FindRemote(LPCWSTR className, LPCWSTR windowName) {
    if (!S().set || !S().hooks.find)
        return nullptr;
    return HandleFor(S().hooks.find(className, windowName));
}

HWND RemoteForeground() {
    if (!S().set || !S().hooks.foreground)
        return nullptr;
    return HandleFor(S().hooks.foreground());
}

HWND RemoteParent(HWND window) {
    const std::uint64_t id = IdOf(window);
    if (!id || !S().set || !S().hooks.parent)
        return nullptr;
    return HandleFor(S().hooks.parent(id));
}

bool SetRemoteForeground(HWND window) {
    const std::uint64_t id = IdOf(window);
    return id && S().set && S().hooks.setForeground && S().hooks.setForeground(id);
}

void ResetRemote() {
    S().handles.clear();
    S().ids.clear();
}

} // namespace user

namespace platform {

void SetRemoteWindowHooks(const RemoteWindowHooks& hooks) {
    user::S().hooks = hooks;
    user::S().set = true;
}

void ClearRemoteWindowHooks() {
    user::S().hooks = RemoteWindowHooks{};
    user::S().set = false;
}

bool AcceptsFromOtherCopy(HWND window, UINT message) {
    user::Window* w = user::Live(window);
    if (!w || w == user::Desktop() || w->destroying)
        return false;
    if (message == user::CloseMessage)
        return true;
    return (message == WM_COMMAND || message == WM_COPYDATA) && user::TakesInput(w);
}

bool SendFromOtherCopy(HWND window, UINT message, WPARAM wParam, LRESULT* result) {
    *result = 0;
    if (!AcceptsFromOtherCopy(window, message))
        return false;
    *result = SendMessageW(window, message, wParam, 0);
    return true;
}

bool SendDataFromOtherCopy(HWND window, ULONG_PTR tag, const void* data, DWORD size,
                           LRESULT* result) {
    *result = 0;
    if (size > MaxCopyDataBytes || !AcceptsFromOtherCopy(window, WM_COPYDATA))
        return false;
    COPYDATASTRUCT copy{tag, size, const_cast<void*>(data)};
    *result = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    return true;
}

} // namespace platform
