// The SDL host: the device screen in a real window, drawn at the window's
// own pixels (the platform draws at the zoom); the left mouse button is the
// stylus, the keyboard the handheld's keys, the wheel the direction pad's
// up and down. Ctrl with plus, minus, 0 or the wheel changes the zoom.
// Idle, it sleeps in SDL_WaitEvent, no longer than until the next timer
// is due (SDL_WaitEventTimeout); a helper thread only watches the
// sockets of other copies (and a script on standard input) and wakes it.
#include "platform/gdi/gdi.h"
#include "platform/host/desktop_clipboard.h"
#include "platform/host/desktop_window.h"
#include "platform/host/host_internal.h"
#include "platform/host/portal.h"
#include "platform/host/script.h"
#include "platform/host/window_place.h"
#include "platform/host/x11_display.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

constexpr const char* NoDisplay = "no X11 or Wayland display";

SDL_Rect UsableArea();

struct SdlHost {
    SDL_Window* window = nullptr;
    int zoom = 8;        // window pixels per device pixel, in quarters
    int defaultZoom = 8; // Ctrl+0 goes back to it: --zoom's, else the display's
    int width = 0;       // the window's client area, window pixels
    int height = 0;
    bool swallowText = false;         // a zoom key is down: its text is not typed
    unsigned long shownChange = ~0ul; // ScreenChangeCount of the frame shown
    bool redraw = true;               // the window lost its contents
    std::string title;
    bool pressed = false; // the stylus is down
    bool closeAsked = false;
    Uint32 wakeEvent = 0;
    SDL_sem* woken = nullptr; // the watcher waits on it between wake-ups
    std::atomic<bool> scriptInputOpen = false;
    std::atomic<bool> stopping = false;
    bool shown = false;  // the window is shown once the program has its first window
    SIZE minimum{};      // the smallest device screen, as last set on the window
    int minimumZoom = 0; // the zoom it was set at
    WindowSizing sizing; // the user's size and the host's own asks
};
SdlHost sdl;

constexpr std::uint8_t MarginGrey = 0xC0; // the window beyond the zoomed screen
// The smallest device screen a kept window size is taken for (as --screen's
// own limit).
constexpr SIZE SmallestScreen{64, 64};

// Waits on the peer socket, the script's input and the desktop clipboard's
// connection; wakes the main thread and waits until it has looked, so that
// one readiness is one wake-up.
void Watch(int peerFd, int scriptFd, int clipboardFd) {
    for (;;) {
        pollfd entries[3] = {{peerFd, POLLIN, 0},
                             {sdl.scriptInputOpen ? scriptFd : -1, POLLIN, 0},
                             {clipboardFd, POLLIN, 0}};
        int ready = poll(entries, 3, -1);
        if (sdl.stopping) {
            return;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        SDL_Event event{};
        event.type = sdl.wakeEvent;
        SDL_PushEvent(&event);
        SDL_SemWait(sdl.woken);
    }
}

// libX11 makes the window's name (_NET_WM_NAME) through the character sets
// of the locale: in the C locale it refuses Hebrew, and SDL then keeps the
// old name (and loses the block libX11 made). A title beyond ASCII is handed
// over with the character type of the locale in UTF-8, as it is in every
// other way; an ASCII one as it is (its WM_NAME stays a STRING, which older
// tools read).
void SetTitleInUtf8(const char* title) {
    const bool ascii = std::all_of(title, title + std::strlen(title),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        SDL_SetWindowTitle(sdl.window, title);
        return;
    }
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current != nullptr ? current : "C";
    const bool switched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    SDL_SetWindowTitle(sdl.window, title);
    if (switched) {
        std::setlocale(LC_CTYPE, before.c_str());
    }
}

// The window's title: the program's desktop title, else its main window's.
void ShowTitle() {
    HWND main = MainWindowForHost();
    WCHAR units[256] = {};
    int n = main != nullptr ? GetWindowTextW(main, units, 256) : 0;
    std::u16string_view shown(units, static_cast<std::size_t>(n));
    if (platform::DesktopTitle()[0] != 0) {
        shown = platform::DesktopTitle();
    }
    std::string title;
    platform::AppendUtf8Replacing(shown, title);
    if (title.empty()) {
        title = program_invocation_short_name; // until the program has a main window
    }
    if (title != sdl.title) {
        sdl.title = title;
        SetTitleInUtf8(title.c_str());
    }
}

// The window's icon: the class icon of the program's main window, its
// largest image (_NET_WM_ICON on X11).
void ShowProgramIcon(HWND main) {
    WCHAR className[256] = {};
    WNDCLASSW windowClass{};
    if (GetClassNameW(main, className, 256) == 0 ||
        !GetClassInfoW(GetModuleHandleW(nullptr), className, &windowClass) ||
        windowClass.hIcon == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = platform::IconPixels(windowClass.hIcon, true, &width, &height);
    if (pixels == nullptr) {
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(sdl.window, icon);
        SDL_FreeSurface(icon);
    }
}

// The device screen becomes the window's size divided by the zoom, and the
// windows on it follow.
void ShowAtSize(int width, int height) {
    sdl.width = width;
    sdl.height = height;
    sdl.sizing.current = SIZE{width, height};
    const SIZE screen = ScreenForWindow(width, height, sdl.zoom, sdl.minimum);
    ResizeDeviceScreen(static_cast<int>(screen.cx), static_cast<int>(screen.cy));
    sdl.redraw = true;
}

// The window at the zoom: never smaller than the screen the frame can hold
// (the window manager keeps it so), and otherwise the size the user made.
// The smallest size is set first, so that a window coming back down may.
void FitWindowToZoom(SIZE minimum) {
    sdl.minimum = minimum;
    sdl.minimumZoom = sdl.zoom;
    SDL_SetWindowMinimumSize(sdl.window, WindowLength(static_cast<int>(minimum.cx), sdl.zoom),
                             WindowLength(static_cast<int>(minimum.cy), sdl.zoom));
    const SIZE size = WindowForZoom(sdl.sizing.chosen, minimum, sdl.zoom);
    if (size.cx != sdl.width || size.cy != sdl.height) {
        AskWindowSize(&sdl.sizing, size);
        SDL_SetWindowSize(sdl.window, static_cast<int>(size.cx), static_cast<int>(size.cy));
    }
    ShowAtSize(static_cast<int>(size.cx), static_cast<int>(size.cy));
}

// Whenever the frame's smallest screen or the zoom changed.
void KeepMinimumSize() {
    const SIZE minimum = FrameMinimum();
    if (minimum.cx != sdl.minimum.cx || minimum.cy != sdl.minimum.cy ||
        sdl.minimumZoom != sdl.zoom) {
        FitWindowToZoom(minimum);
    }
}

// The window is shown once, when the program has a window of its own to
// show in it, with the program's icon and title: a copy that only hands
// over to a running one never shows a window.
void ShowWindowOnce() {
    HWND main = MainWindowForHost();
    if (sdl.shown || main == nullptr) {
        return;
    }
    ShowProgramIcon(main);
    KeepMinimumSize();
    SDL_ShowWindow(sdl.window);
    sdl.shown = true;
}

// The window was resized (by its frame, the desktop or a zoom step): a
// size the user made is kept as theirs, one the host asked for is not; a
// step overtaken by the next one is left out.
void OnWindowSize(int width, int height) {
    if (NoteWindowSize(&sdl.sizing, SIZE{width, height}) != ReportedSize::Stale) {
        ShowAtSize(width, height);
    }
}

// A new zoom while the program runs: the window keeps the user's size, the
// device screen becomes the window divided by the zoom and the program lays
// its windows out again, as when the window is resized. Where the user's
// size would not hold the smallest screen the frame needs at that zoom, the
// window grows just enough while the zoom needs it and comes back to the
// user's size as the zoom comes down; never past the zoom at which the
// display's usable area would not hold it.
void SetZoom(int zoom) {
    const SIZE minimum = FrameMinimum();
    const SDL_Rect area = UsableArea();
    zoom = std::clamp(zoom, platform::UnitScale,
                      ZoomWindowHolds(platform::LargestScale,
                                      std::max<int>(area.w, static_cast<int>(sdl.sizing.chosen.cx)),
                                      std::max<int>(area.h, static_cast<int>(sdl.sizing.chosen.cy)),
                                      minimum));
    if (zoom == sdl.zoom) {
        return;
    }
    sdl.zoom = zoom;
    platform::SetScreenScale(zoom);
    FitWindowToZoom(minimum);
}

// Ctrl with plus (or =), minus, 0 (back to the default): a quarter more or
// less, as on a web page. True when the key was one of them.
bool OnZoomKey(const SDL_KeyboardEvent& key, bool down) {
    if (!(key.keysym.mod & KMOD_CTRL) || (key.keysym.mod & KMOD_ALT)) {
        return false;
    }
    int zoom = 0;
    switch (key.keysym.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        zoom = sdl.zoom + 1;
        break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        zoom = sdl.zoom - 1;
        break;
    case SDLK_0:
    case SDLK_KP_0:
        zoom = sdl.defaultZoom;
        break;
    default:
        return false;
    }
    sdl.swallowText = down;
    if (down) {
        SetZoom(zoom);
    }
    return true;
}

// Shows the screen in the window when it changed since it was shown: its
// pixels are the window's own.
void Present() {
    platform::ComposeScreen();
    ShowTitle();
    ShowWindowOnce();
    unsigned long change = platform::ScreenChangeCount();
    if (change == sdl.shownChange && !sdl.redraw) {
        return;
    }
    KeepMinimumSize();
    platform::Surface* screen = platform::ScreenSurface();
    std::uint32_t* pixels = platform::SurfacePixels(screen);
    int w = platform::SurfaceWidth(screen);
    int h = platform::SurfaceHeight(screen);
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
    if (frame != nullptr && target != nullptr) {
        if (target->w != w || target->h != h) {
            SDL_FillRect(target, nullptr,
                         SDL_MapRGB(target->format, MarginGrey, MarginGrey, MarginGrey));
        }
        SDL_BlitSurface(frame, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(sdl.window);
        sdl.shownChange = change;
        sdl.redraw = false;
    }
    SDL_FreeSurface(frame);
}

UINT VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + static_cast<UINT>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + static_cast<UINT>(key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    }
    switch (key) {
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    default:
        return 0;
    }
}

void OnKey(const SDL_KeyboardEvent& key, bool down) {
    if (OnZoomKey(key, down)) {
        return;
    }
    UINT vk = VirtualKey(key.keysym.sym);
    if (vk == 0) {
        return; // its text, if any, comes as SDL_TEXTINPUT
    }
    unsigned modifiers = 0;
    if (key.keysym.mod & KMOD_CTRL) {
        modifiers |= platform::KeyCtrl;
    }
    if (key.keysym.mod & KMOD_ALT) {
        modifiers |= platform::KeyAlt;
    }
    if (key.keysym.mod & KMOD_SHIFT) {
        modifiers |= platform::KeyShift;
    }
    // Printable keys bring their text as SDL_TEXTINPUT; the others (Enter,
    // Escape, Backspace, Tab) keep the characters TranslateMessage makes.
    bool printable = vk == VK_SPACE || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
    if (printable) {
        modifiers |= platform::KeyTextSeparate;
    }
    platform::InputKey(vk, down, modifiers);
}

void OnText(const char* text) {
    if (sdl.swallowText) {
        sdl.swallowText = false;
        return;
    }
    std::u16string units;
    if (Utf8ToUtf16(text, &units)) {
        for (char16_t unit : units) {
            platform::InputChar(unit);
        }
    }
}

void OnPointer(int x, int y, bool down) {
    const platform::DeviceProfile& device = platform::Device();
    x = SDL_clamp(DevicePixel(x, sdl.zoom), 0, device.screenWidth - 1);
    y = SDL_clamp(DevicePixel(y, sdl.zoom), 0, device.screenHeight - 1);
    platform::InputPointer(x, y, down);
}

void OnWheel(const SDL_MouseWheelEvent& wheel) {
    int steps = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (SDL_GetModState() & KMOD_CTRL) { // turned away from the reader: larger
        SetZoom(sdl.zoom + steps);
        return;
    }
    UINT vk = steps > 0 ? VK_UP : VK_DOWN;
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
        platform::InputKey(vk, true, 0);
        platform::InputKey(vk, false, 0);
    }
}

void OnEvent(const SDL_Event& event) {
    if (event.type == sdl.wakeEvent) {
        ServePeers();
        ServeDesktopClipboard();
        sdl.scriptInputOpen = ScriptInputFd() >= 0;
        SDL_SemPost(sdl.woken);
        return;
    }
    switch (event.type) {
    case SDL_QUIT: // the window's close button (after its own event), or a signal
        if (!sdl.closeAsked) {
            platform::RequestClose(MainWindowForHost());
        }
        sdl.closeAsked = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            platform::RequestClose(MainWindowForHost());
            sdl.closeAsked = true; // the SDL_QUIT that follows asks nothing more
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            OnWindowSize(event.window.data1, event.window.data2);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            sdl.redraw = true;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        OnText(event.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            sdl.pressed = event.type == SDL_MOUSEBUTTONDOWN;
            OnPointer(event.button.x, event.button.y, sdl.pressed);
        }
        break;
    case SDL_MOUSEMOTION:
        if (sdl.pressed) {
            OnPointer(event.motion.x, event.motion.y, true);
        }
        break;
    case SDL_MOUSEWHEEL:
        OnWheel(event.wheel);
        break;
    case SDL_DROPFILE: // a file dropped on the window, its path SDL's to free
        if (event.drop.file != nullptr) {
            const char* path = event.drop.file;
            platform::DropFiles(&path, 1);
            SDL_free(event.drop.file);
        }
        break;
    default:
        break;
    }
}

// The sooner of two delays in milliseconds, where -1 means none.
long SoonerDelay(long a, long b) {
    if (a < 0) {
        return b;
    }
    return (b >= 0 && b < a) ? b : a;
}

// Sleeps until an event, the next timer, the end of a script's wait or the
// moment the registry's changes are due (registryDue, -1: none); false when
// SDL can wait no more.
bool WaitForEvent(SDL_Event* event, long registryDue) {
    long delay =
        SoonerDelay(SoonerDelay(platform::NextTimerDelay(), ScriptWaitLeft()), registryDue);
    if (delay < 0) {
        return SDL_WaitEvent(event) != 0;
    }
    if (SDL_WaitEventTimeout(event, static_cast<int>(delay)) == 0) {
        event->type = SDL_FIRSTEVENT; // the time is up: nothing to handle
    }
    return true;
}

bool SdlInput() {
    Present();
    // A request served here may leave messages (a quit among them) that
    // must be handled before anything else, and before sleeping.
    ServePeers();
    if (!platform::QueuesIdle()) {
        return true;
    }
    if (HasScript()) {
        ScriptStep step = RunNextScriptLine();
        if (step == ScriptStep::Ran) {
            return true;
        }
        if (step == ScriptStep::Ended) {
            return CloseStep();
        }
    }
    SDL_Event event;
    if (!WaitForEvent(&event, WriteRegistryWhenDue())) {
        return false;
    }
    if (event.type == SDL_FIRSTEVENT) {
        return true;
    }
    sdl.closeAsked = false;
    OnEvent(event);
    while (SDL_PollEvent(&event)) {
        OnEvent(event);
    }
    return true;
}

bool HasFocus() {
    return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Raise() {
    SDL_RaiseWindow(sdl.window);
}

// Without a display SDL falls back to drawing nowhere (its offscreen and
// dummy drivers); a person would see nothing, so that counts as no display
// unless SDL_VIDEODRIVER asked for it.
bool ShowsOnADisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    std::string name = driver;
    if (name != "offscreen" && name != "dummy") {
        return true;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name == asked;
}

// The part of the first display that windows may use (without panels).
SDL_Rect UsableArea() {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        SDL_GetDisplayBounds(0, &area);
    }
    return area;
}

// The largest zoom up to the one asked at which the window fits the usable
// area, said on standard error when it is smaller than asked.
int ZoomThatFits(int asked, const SDL_Rect& area) {
    const platform::DeviceProfile& device = platform::Device();
    const int zoom = FittingZoom(asked, device.screenWidth, device.screenHeight, area.w, area.h);
    if (zoom < asked) {
        char askedText[8];
        char zoomText[8];
        std::fprintf(stderr,
                     "lumavel: zoom %s does not fit the display's usable %dx%d; using zoom %s\n",
                     ZoomText(asked, askedText), area.w, area.h, ZoomText(zoom, zoomText));
    }
    return zoom;
}

// The display's dots per inch: X11's (Xft.dpi first), else SDL's; 0 when
// neither knows.
double DisplayDpi() {
    const double dpi = X11DisplayDpi();
    if (dpi > 0) {
        return dpi;
    }
    float diagonal = 0;
    return SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) == 0 ? diagonal : 0;
}

// The window's size and zoom: a kept size (unless --screen gave the device
// screen) with the zoom it can hold, else the device screen at the largest
// zoom that fits. The zoom is --zoom's, else the kept one, else the
// display's.
void ChooseWindowSize(const WindowAsked& asked, const WindowPlace& kept, const SDL_Rect& area) {
    const int displayZoom = ZoomForDpi(DisplayDpi());
    sdl.defaultZoom = asked.zoom != 0 ? asked.zoom : displayZoom;
    const int zoom = asked.zoom != 0 ? asked.zoom : kept.zoom != 0 ? kept.zoom : displayZoom;
    if (kept.sized && !asked.screenGiven) {
        sdl.width = std::min(kept.width, area.w);
        sdl.height = std::min(kept.height, area.h);
        sdl.zoom = ZoomWindowHolds(zoom, sdl.width, sdl.height, SmallestScreen);
        return;
    }
    sdl.zoom = ZoomThatFits(zoom, area);
    const platform::DeviceProfile& device = platform::Device();
    sdl.width = WindowLength(device.screenWidth, sdl.zoom);
    sdl.height = WindowLength(device.screenHeight, sdl.zoom);
}

// The size the window starts at is the user's until they make another.
void StartSizing() {
    sdl.sizing.chosen = SIZE{sdl.width, sdl.height};
    sdl.sizing.current = sdl.sizing.chosen;
}

// The kept place when the window would still show on the display there,
// else the middle of the usable area.
SDL_Point ChooseWindowPlace(const WindowPlace& kept, const SDL_Rect& area) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        bounds = area;
    }
    const SDL_Rect window{kept.x, kept.y, sdl.width, sdl.height};
    SDL_Rect shown{};
    constexpr int Reachable = 64; // window pixels that must stay on the display
    if (kept.placed && SDL_IntersectRect(&window, &bounds, &shown) && shown.w >= Reachable &&
        shown.h >= Reachable) {
        return SDL_Point{kept.x, kept.y};
    }
    return SDL_Point{area.x + std::max(0, (area.w - sdl.width) / 2),
                     area.y + std::max(0, (area.h - sdl.height) / 2)};
}

// Wayland is reached through a socket named by WAYLAND_SOCKET, an absolute
// WAYLAND_DISPLAY or XDG_RUNTIME_DIR; without any of them its library only
// says on standard error that XDG_RUNTIME_DIR is not set.
bool WaylandReachable() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && *socket != 0) || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && runtime[0] == '/');
}

// Unless SDL_VIDEODRIVER chooses, SDL tries its drivers in turn; Wayland is
// left out when it cannot be reached, so that no display means only our own
// line on standard error. The offscreen and dummy drivers never count.
// True when the drivers were narrowed so.
bool LeaveOutUnreachableDrivers() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr || WaylandReachable()) {
        return false;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name != "wayland" && name != "offscreen" && name != "dummy") {
            drivers += (drivers.empty() ? "" : ",") + name;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// Whether the window has lost its contents, from the window events
// waiting in SDL's queue; they stay queued for the event loop.
bool ExposedMeanwhile() {
    SDL_PumpEvents();
    SDL_Event events[32];
    const int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_EXPOSED) {
            return true;
        }
    }
    return false;
}

// While the desktop's clipboard or file chooser waits for another program
// in the middle of a message: the window shows the screen as it was drawn,
// and other copies are answered; keys and clicks wait in SDL's queue.
void KeepAliveWhileWaiting() {
    ServePeersWhileWaiting();
    if (ExposedMeanwhile()) {
        sdl.redraw = true;
    }
    Present();
}

// While the file chooser is up, other programs asking for what we put on
// the clipboard are answered too (the dialog itself may paste it).
void KeepAliveWhileChoosing() {
    ServeDesktopClipboard();
    KeepAliveWhileWaiting();
}

} // namespace

bool PushSdlDrop(const std::string& path) {
    if (sdl.window == nullptr) {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    event.drop.windowID = SDL_GetWindowID(sdl.window);
    if (event.drop.file == nullptr || SDL_PushEvent(&event) != 1) {
        SDL_free(event.drop.file);
        return false;
    }
    return true;
}

bool StartSdl(const WindowAsked& asked, std::string* error) {
    const bool narrowed = LeaveOutUnreachableDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // Narrowed, SDL lists the drivers it tried; none of them found one.
        *error = narrowed ? NoDisplay : SDL_GetError();
        return false;
    }
    if (!ShowsOnADisplay()) {
        *error = NoDisplay;
        SDL_Quit();
        return false;
    }
    // What the desktop prefers, read once: the program's first start follows it.
    platform::SetColorScheme(ReadPortalColorScheme());
    // The window's own pixels, without a renderer: one would make the
    // window a second time, a flash and a window id that dies.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Rect area = UsableArea();
    const WindowPlace kept = LoadWindowPlace();
    ChooseWindowSize(asked, kept, area);
    StartSizing();
    platform::SetScreenScale(sdl.zoom);
    const SIZE screen = ScreenForWindow(sdl.width, sdl.height, sdl.zoom, SmallestScreen);
    platform::SetDeviceScreen(static_cast<int>(screen.cx), static_cast<int>(screen.cy));
    const SDL_Point at = ChooseWindowPlace(kept, area);
    sdl.window = SDL_CreateWindow(program_invocation_short_name, at.x, at.y, sdl.width, sdl.height,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (sdl.window == nullptr) {
        *error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    sdl.wakeEvent = SDL_RegisterEvents(1);
    sdl.woken = SDL_CreateSemaphore(0);
    SDL_StartTextInput();
    platform::SetInputSource(SdlInput);
    SetHostFront(HasFocus, Raise);
    StartDesktopClipboard();
    platform::SetFileChooser(AskPortalForFile); // the desktop's file chooser
    return true;
}

// The watcher starts once the peer socket is open (after StartSdl).
void WatchSdlInput() {
    if (sdl.window == nullptr) {
        return;
    }
    sdl.scriptInputOpen = ScriptInputFd() >= 0;
    std::thread(Watch, PeerWakeFd(), ScriptInputFd(), DesktopClipboardFd()).detach();
    SetDesktopClipboardWaiting(PeerWakeFd, KeepAliveWhileWaiting);
    SetPortalWaiting(PeerWakeFd, KeepAliveWhileChoosing);
}

void KeepSdlWindowForNextRun() {
    if (sdl.window == nullptr || !sdl.shown) {
        return; // a copy that only handed over to a running one
    }
    // The size the user made, never one the window has only while a zoom
    // needs it.
    WindowPlace place;
    place.width = static_cast<int>(sdl.sizing.chosen.cx);
    place.height = static_cast<int>(sdl.sizing.chosen.cy);
    place.sized = place.width > 0 && place.height > 0;
    SDL_GetWindowPosition(sdl.window, &place.x, &place.y);
    place.placed = true;
    place.zoom = sdl.zoom;
    KeepWindowPlace(place);
}

void StopSdl() {
    // SDL stays initialised (SDL_Quit unloads libraries whose blocks then
    // show as leaks without a name); the watcher returns at its next
    // wake-up without touching SDL, and the process ends right after this.
    sdl.stopping = true;
    StopDesktopClipboard();
    if (sdl.window != nullptr) {
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
    }
}

} // namespace host
