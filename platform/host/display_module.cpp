// Loading the display host's module when the program opens a display.
//
// Where it is looked for, and nowhere else: a program in its build tree
// takes the module of that build tree (LUMAVEL_BUILD_DIR); an installed
// program takes the one in its install's library folder, found from the
// program's own folder (LUMAVEL_DISPLAY_FOLDER, relative to it). The
// program's folder comes from /proc/self/exe, so neither the environment
// (LD_LIBRARY_PATH plays no part: the path given to dlopen is absolute) nor
// the registry can point it elsewhere. A module of another build is not
// used.
#include "platform/host/display_module.h"
#include "platform/host/host_internal.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

namespace host {

namespace {

constexpr const char* ModuleName = "lumavel-display.so";

const DisplayHost* display = nullptr; // the module's hooks once a display is open

// The program's own file, with every link resolved; empty when unknown.
std::string ProgramFile() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

bool Inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Where the module is; empty when the program's file is unknown.
std::string ModulePath() {
    const std::string program = ProgramFile();
    const std::size_t slash = program.rfind('/');
    if (program.empty() || slash == std::string::npos)
        return {};
    const std::string buildTree = LUMAVEL_BUILD_DIR;
    if (Inside(program, buildTree))
        return buildTree + "/" + ModuleName;
    const std::string folder = LUMAVEL_DISPLAY_FOLDER;
    const std::string base =
        folder.starts_with('/') ? folder : program.substr(0, slash + 1) + folder;
    return base + "/" + ModuleName;
}

// The module's hooks; none with the reason in error.
const DisplayHost* LoadModule(std::string* error) {
    const std::string path = ModulePath();
    if (path.empty()) {
        *error = "the program's own folder is unknown";
        return nullptr;
    }
    // Every symbol is bound now, so that a missing one is said here rather
    // than met later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : path + " cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<DisplayEntry>(dlsym(module, LUMAVEL_DISPLAY_ENTRY));
    const DisplayHost* hooks = entry != nullptr ? entry(LUMAVEL_BUILD_ID) : nullptr;
    if (hooks == nullptr) {
        *error = path + " is not of this build";
        dlclose(module);
    }
    return hooks;
}

} // namespace

bool StartDisplay(const WindowAsked& asked, std::string* error) {
    std::string why;
    const DisplayHost* hooks = LoadModule(&why);
    if (hooks == nullptr) {
        *error = "the window library cannot be loaded (" + why + ")";
        return false;
    }
    if (!hooks->start(asked, &why)) {
        *error = "no display (" + why + ")";
        return false;
    }
    display = hooks;
    return true;
}

void WatchDisplayInput() {
    if (display != nullptr)
        display->watchPeersAndScript();
}

void KeepWindowForNextRun() {
    if (display != nullptr)
        display->keepWindowForNextRun();
}

void StopDisplay() {
    if (display != nullptr)
        display->stop();
}

bool PushDisplayDrop(const std::string& path) {
    return display != nullptr && display->pushDrop(path);
}

} // namespace host
