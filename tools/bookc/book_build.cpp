// Building the book from its markup is not available in this build yet.
#include "tools/bookc/book.h"

#include <cstdio>

int RunBuildCommand(int, char**) {
    std::fprintf(stderr, "bookc build: not available in this build\n");
    return 1;
}

int RunDumpCommand(int, char**) {
    std::fprintf(stderr, "bookc dump: not available in this build\n");
    return 1;
}
