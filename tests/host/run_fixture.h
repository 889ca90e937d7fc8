// What the host tests that run the test program share: a fresh folder for
// each test (its files, and the children's sockets), and the program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_host {

// A folder under /tmp, removed with all it holds when the test ends.
struct Temp {
    std::filesystem::path path;
    Temp() {
        char name[] = "/tmp/lumavel-host-XXXXXX";
        path = mkdtemp(name);
    }
    ~Temp() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // The environment that keeps the children's sockets in this directory.
    std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + path.string()}; }
};

inline std::string Program() {
    return HOST_TEST_PROGRAM;
}

} // namespace testing_host
