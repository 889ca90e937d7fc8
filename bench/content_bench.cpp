// Decoding and packing a 64 KiB article of pointed Hebrew, and the packed
// size against greedy longest-match packing of the same bytes.
//
//   bench_content                       the benchmarks (MB/s of output or input)
//   bench_content --write-article FILE  writes the article's bytes
//   bench_content --decode FILE         decodes the container FILE once
//   bench_content --sizes [FILE]        packed sizes of the article (or of
//                                       FILE): bookc's and greedy's
#include "bench/hebrew_text.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "tools/bookc/files.h"
#include "tools/bookc/pack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using bench::Codes;

// What common packers do: at each position the longest match of 10 down to
// 3 bytes, at its nearest distance; else a space pair; else a literal; else
// a run of the bytes that cannot stand alone.
Codes PackGreedy(const Codes& data) {
    Codes out;
    const std::size_t n = data.size();
    // Values 1 to 8 and 0x80 up fail this test, since in the output such bytes introduce runs,
    // matches and space pairs; as data they have to travel inside a run.
    auto single = [](std::uint8_t b) { return b == 0 || (b >= 0x09 && b <= 0x7F); };
    std::size_t i = 0;
    while (i < n) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        std::size_t longest = std::min<std::size_t>(MaxMatch, n - i);
        // Trying the smallest d first and replacing the best only on a strictly longer match keeps
        // the nearest of equal matches. The condition d <= i stops the source from starting before
        // the data.
        for (std::size_t d = 1; d <= MaxDistance && d <= i && bestLength < longest; ++d) {
            std::size_t m = 0;
            // The source may run into the bytes being matched: at d = 1, five equal bytes after a
            // first one each equal their predecessor and give m = 5.
            while (m < longest && data[i + m - d] == data[i + m]) {
                ++m;
            }
            if (m > bestLength) {
                bestLength = m;
                bestDistance = d;
            }
        }
        if (bestLength >= MinMatch) {
            // The top bit marks a match, the low three bits hold the length less MinMatch, and the
            // distance sits above them. Distance 5 and length 4, with MinMatch 3, give 0x8000 |
            // 0x28 | 1 = 0x8029, written as 0x80 0x29.
            unsigned v = 0x8000u | static_cast<unsigned>(bestDistance << 3) |
                         static_cast<unsigned>(bestLength - MinMatch);
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
            i += bestLength;
        } else if (data[i] == ' ' && i + 1 < n && data[i + 1] >= 0x40 && data[i + 1] <= 0x7F) {
            // Setting the top bit folds the space and its successor into one byte: a space and
            // 0x61 become 0xE1.
            out.push_back(static_cast<std::uint8_t>(data[i + 1] ^ 0x80));
            i += 2;
        } else if (single(data[i])) {
            out.push_back(data[i]);
            i += 1;
        } else {
            // data[i] has already failed single, so k ends at 1 or more and the outer loop
            // advances. The run is not searched for matches.
            std::size_t k = 0;
            while (k < LastRunByte && i + k < n && !single(data[i + k])) {
                ++k;
            }
            out.push_back(static_cast<std::uint8_t>(k));
            out.insert(out.end(), data.begin() + static_cast<long>(i),
                       data.begin() + static_cast<long>(i + k));
            i += k;
        }
    }
    return out;
}

const Codes& Article() {
    // Built on the first call and then shared; the benchmarks fetch it before their timed loops,
    // so making the text is not counted.
    static const Codes article = bench::MakeHebrewArticle();
    return article;
}

void DecodeArticle(benchmark::State& state) {
    const Codes& article = Article();
    Codes packed = PackBytes(article.data(), article.size());
    PackedStream stream{packed.data(), static_cast<DWORD>(packed.size()),
                        static_cast<DWORD>(article.size())};
    for (auto _ : state) {
        BYTE* out = UnCompress(&stream, nullptr);
        benchmark::DoNotOptimize(out);
        // Each decode returns a block on the process heap, so freeing it is part of the timed
        // work.
        HeapFree(GetProcessHeap(), 0, out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * article.size()));
}
BENCHMARK(DecodeArticle);

void PackArticle(benchmark::State& state) {
    const Codes& article = Article();
    std::size_t size = 0;
    for (auto _ : state) {
        Codes packed = PackBytes(article.data(), article.size());
        size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * article.size()));
    double greedy = static_cast<double>(PackGreedy(article).size());
    state.counters["packed_bytes"] = static_cast<double>(size);
    state.counters["greedy_bytes"] = greedy;
    // With 30000 bytes against 40000 this gives 25; it turns negative if PackBytes does worse.
    state.counters["smaller_than_greedy_percent"] =
        100.0 * (1.0 - static_cast<double>(size) / greedy);
}
BENCHMARK(PackArticle)->Unit(benchmark::kMillisecond);

int WriteArticle(const char* path) {
    std::string error;
    if (!WriteFileAtomically(path, Article(), &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

int DecodeOnce(const char* path) {
    Codes file;
    std::string error;
    // The size test keeps the subtraction below from wrapping. An empty error string here is taken
    // to mean that the file was read but is shorter than the header.
    if (!ReadWholeFile(path, &file, &error) || file.size() < ContainerHeaderSize) {
        std::fprintf(stderr, "%s: %s\n", path, error.empty() ? "too short" : error.c_str());
        return 1;
    }
    BYTE* out = UnpackRecord(file.data() + ContainerHeaderSize,
                             static_cast<DWORD>(file.size() - ContainerHeaderSize), nullptr);
    if (out == nullptr) {
        std::fprintf(stderr, "%s: does not decode\n", path);
        return 1;
    }
    HeapFree(GetProcessHeap(), 0, out);
    return 0;
}

int PrintSizes(const char* path) {
    Codes file;
    if (path != nullptr) {
        std::string error;
        // An empty file is refused because greedy would be 0 and the percentage a division by
        // zero.
        if (!ReadWholeFile(path, &file, &error) || file.empty()) {
            std::fprintf(stderr, "%s: %s\n", path, error.empty() ? "empty" : error.c_str());
            return 1;
        }
    }
    // Both arms are lvalues, so article refers to file or to the shared text without a copy.
    const Codes& article = path != nullptr ? file : Article();
    std::size_t packed = PackBytes(article.data(), article.size()).size();
    std::size_t greedy = PackGreedy(article).size();
    std::printf("article %zu bytes; bookc %zu bytes; greedy %zu bytes; bookc %.2f%% smaller\n",
                article.size(), packed, greedy,
                100.0 * (1.0 - static_cast<double>(packed) / static_cast<double>(greedy)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program's own modes are matched before benchmark::Initialize, so their flags do not
    // reach the library's argument check.
    if (argc == 3 && std::strcmp(argv[1], "--write-article") == 0) {
        return WriteArticle(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) {
        return DecodeOnce(argv[2]);
    }
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--sizes") == 0) {
        return PrintSizes(argc == 3 ? argv[2] : nullptr);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
