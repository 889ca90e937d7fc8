// Copy and Append to ClipBoard of an article of nearly 64 KiB (the book's
// own text, repeated): the plain
// text, the rich-text body and placing it on the (in-process) clipboard,
// with Unicode letters (rich text) and in the 8-bit coding (Unicode text).
//
// With --once=copy|copytext|append the program sets up, runs that command
// once and exits: bench/clipboard_instructions.sh counts its instructions
// under callgrind.
#include "bench/run_once.h"
#include "clipboard/clipboard.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t ArticleBytes = 65000;

// The book's four articles, their records over and over, up to 65,000
// bytes: real pointed text with its titles, rules, indents and numbers.
// They come from the book built beside the benchmarks (BUILD/book).
std::vector<BYTE> BookArticle(int n) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    folder = folder.substr(0, folder.rfind('/')) + "/book/";
    std::ifstream file(folder + std::to_string(1000 + n) + ".bin", std::ios::binary);
    std::vector<BYTE> container((std::istreambuf_iterator<char>(file)), {});
    if (container.size() <= ContainerHeaderSize) {
        std::fprintf(stderr, "no book container %d in %s\n", 1000 + n, folder.c_str());
        std::exit(1);
    }
    BYTE* text = UnpackRecord(container.data() + ContainerHeaderSize,
                              static_cast<DWORD>(container.size() - ContainerHeaderSize), nullptr);
    if (!text) {
        std::fprintf(stderr, "book container %d does not unpack\n", 1000 + n);
        std::exit(1);
    }
    std::vector<BYTE> records;
    for (const BYTE* r = text; r[0] != 0;) {
        const BYTE* end = r + 2 + std::strlen(reinterpret_cast<const char*>(r + 2)) + 1;
        records.insert(records.end(), r, end);
        r = end;
    }
    HeapFree(GetProcessHeap(), 0, text);
    return records;
}

const std::vector<BYTE>& Article() {
    static const std::vector<BYTE> text = [] {
        std::vector<BYTE> books[4];
        for (int n = 1; n <= 4; ++n) {
            books[n - 1] = BookArticle(n);
        }
        std::vector<BYTE> bytes;
        for (int n = 0;; n = (n + 1) % 4) {
            const std::vector<BYTE>& book = books[n];
            for (std::size_t r = 0; r < book.size();) {
                const std::size_t end =
                    r + 2 + std::strlen(reinterpret_cast<const char*>(&book[r + 2])) + 1;
                if (bytes.size() + (end - r) > ArticleBytes - 1) {
                    bytes.insert(bytes.end(), {0, 0});
                    return bytes;
                }
                bytes.insert(bytes.end(), book.begin() + static_cast<std::ptrdiff_t>(r),
                             book.begin() + static_cast<std::ptrdiff_t>(end));
                r = end;
            }
        }
    }();
    return text;
}

TextView& View() {
    static TextView view = [] {
        TextView v = {};
        v.text = const_cast<BYTE*>(Article().data());
        return v;
    }();
    return view;
}

void Start(LONG asciiBase) {
    LocalFree(appState.conversion.units);
    appState = AppState{};
    appState.font.asciiBase = asciiBase;
    appState.flags = DefaultFlags;
    platform::ResetClipboard();
}

void BM_CopyRichText(benchmark::State& state) {
    Start(UnicodeAsciiBase);
    for (auto _ : state) {
        CopyArticle(&View(), false);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Article().size()));
}
BENCHMARK(BM_CopyRichText);

void BM_CopyEightBitText(benchmark::State& state) {
    Start(CodePageAsciiBase);
    for (auto _ : state) {
        CopyArticle(&View(), false);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Article().size()));
}
BENCHMARK(BM_CopyEightBitText);

void BM_PlainText(benchmark::State& state) {
    Start(UnicodeAsciiBase);
    const int capacity = ArticleTextCapacity(Article().data());
    std::vector<WCHAR> out(static_cast<std::size_t>(capacity));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArticleToText(Article().data(), out.data(), capacity));
    }
}
BENCHMARK(BM_PlainText);

void BM_RtfBody(benchmark::State& state) {
    Start(UnicodeAsciiBase);
    const int capacity = ArticleTextCapacity(Article().data());
    std::vector<WCHAR> out(static_cast<std::size_t>(capacity));
    ArticleToText(Article().data(), out.data(), capacity);
    for (auto _ : state) {
        DWORD length = 0;
        char* body = BuildRtfBody(out.data(), &length);
        benchmark::DoNotOptimize(body);
        LocalFree(body);
    }
}
BENCHMARK(BM_RtfBody);

// One command, for counting instructions: the first Copy of the run (the
// conversion area grows to the longest paragraph on the way), the same in
// the 8-bit coding, and an Append after a Copy.
int RunOnce(const char* what) {
    const std::string once = what;
    if (once != "copy" && once != "copytext" && once != "append") {
        std::fprintf(stderr, "unknown --once=%s (copy, copytext or append)\n", what);
        return 2;
    }
    Start(once == "copytext" ? CodePageAsciiBase : UnicodeAsciiBase);
    View(); // the article is made before counting
    if (once == "append") {
        CopyArticle(&View(), false);
    }
    CALLGRIND_TOGGLE_COLLECT;
    CopyArticle(&View(), once == "append");
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
