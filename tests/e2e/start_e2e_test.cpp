// What a start loads: a headless run and --help, --version, --send and
// --command never load the window library (SDL), Xlib or what they bring
// (the dynamic loader says what it loads, LD_DEBUG=files); a program whose
// display module cannot be loaded says so in one line and shows the first
// page as a picture, as without a display.
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using e2e::ReaderFolder;

// Sets an environment variable for the life of the record.
struct Environment {
    std::string name;
    Environment(const char* variable, const char* value) : name(variable) {
        setenv(variable, value, 1);
    }
    ~Environment() { unsetenv(name.c_str()); }
};

TEST(Start, WithoutADisplayNoWindowLibraryIsLoaded) {
    ReaderFolder folder;
    const std::string registry = folder.Path("registry.reg");
    std::ofstream(folder.Path("script.txt")).flush();
    const std::string program = e2e::ReaderProgram();
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {"headless",
         {"--headless", "--script", folder.Path("script.txt"), "--registry", registry},
         0},
        {"--help", {"--help"}, 0},
        {"--version", {"--version"}, 0},
        {"--send", {"--send", "1023", "--registry", registry}, 1}, // no copy runs
        {"--command", {"--command", "122", "--registry", registry}, 1},
    };
    Environment loader("LD_DEBUG", "files");
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string errors;
        EXPECT_EQ(e2e::RunProgram(argv, folder.Path("run"), 60, &errors), c.exitCode) << c.label;
        EXPECT_NE(errors.find("file=libc.so.6"), std::string::npos)
            << c.label << ": the loader said nothing";
        for (const char* library : {"file=libSDL2", "file=libX11", "lumavel-display.so"})
            EXPECT_EQ(errors.find(library), std::string::npos) << c.label << " loads " << library;
    }
}

TEST(Start, AMissingDisplayModuleIsSaidInOneLine) {
    ReaderFolder folder;
    // The program alone, away from its build tree: its module is not where
    // an installed program finds its own.
    const std::string lone = folder.Path("bin");
    std::filesystem::create_directories(lone);
    std::filesystem::copy_file(e2e::ReaderProgram(), lone + "/lumavel");
    Environment display("DISPLAY", ":987654"); // a display that is not there
    std::string errors;
    const int code = e2e::RunProgram({lone + "/lumavel", "--registry", folder.Path("registry.reg")},
                                     folder.Path("run"), 60, &errors, folder.Path("run"));
    EXPECT_EQ(code, 0) << errors;
    EXPECT_EQ(errors.rfind("lumavel: the window library cannot be loaded (", 0), 0u) << errors;
    EXPECT_NE(errors.find("lumavel-display.so"), std::string::npos) << errors;
    EXPECT_NE(errors.find("writing the first page to lumavel-first-page.png\n"), std::string::npos)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(std::filesystem::exists(folder.Path("run") + "/lumavel-first-page.png"));
}

// A forgotten value never takes the next option as a file: no registry
// named after an option is made, the run stops with one line.
TEST(Start, AnOptionIsNeverTakenAsAnotherOptionsFile) {
    ReaderFolder folder;
    std::ofstream(folder.Path("s.txt")).flush();
    const std::string run = folder.Path("run");
    std::string errors;
    const int code =
        e2e::RunProgram({e2e::ReaderProgram(), "--registry", "--headless", "--script", "s.txt"},
                        run, 60, &errors, folder.Path(""));
    EXPECT_EQ(code, 2) << errors;
    EXPECT_EQ(errors.rfind("lumavel: --registry needs a value", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("--headless")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("--headless.lock")));
}

} // namespace
