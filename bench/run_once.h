// The main() of a benchmark program that can also run one named case once,
// for callgrind to count: with --once=NAME the program calls its own
// RunOnce(NAME) (or RunOnce(NAME, NEXT), NEXT being the argument after it,
// null when there is none) and exits with what that returns; otherwise it
// runs its Google Benchmark cases. A case brackets what it measures with
// CALLGRIND_TOGGLE_COLLECT, which does nothing where valgrind's header is
// missing.
#pragma once

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstring>
#include <type_traits>

namespace bench {

inline constexpr char kOnceFlag[] = "--once=";

// What the benchmark library does with arguments it does not know.
enum class UnknownArguments { Ignore, Refuse };

template <typename RunOnce>
int RunOnceOrBenchmarks(int argc, char** argv, RunOnce runOnce,
                        UnknownArguments unknown = UnknownArguments::Ignore) {
    const std::size_t flagLength = std::strlen(kOnceFlag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOnceFlag, flagLength) != 0) {
            continue;
        }
        const char* name = argv[i] + flagLength;
        if constexpr (std::is_invocable_v<RunOnce, const char*, const char*>) {
            return runOnce(name, i + 1 < argc ? argv[i + 1] : nullptr);
        } else {
            return runOnce(name);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (unknown == UnknownArguments::Refuse && benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
