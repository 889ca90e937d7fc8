// The registry file at scale: loading a file of 6,000 keys (about 240 KB)
// and one of 20,000 values in one key, and a save over each (one value
// changed, written: the file is read again under the lock, the change
// applied, the whole text written atomically).
//
// With --once=load-keys|save-keys|load-values|save-values the program
// writes the file, runs that one operation once and exits:
// bench/registry_instructions.sh counts its instructions under callgrind
// (target <= 30 M each). A save reads the file again but parses it only
// when another process has changed it; --once=save-changed-keys and
// save-changed-values measure a save after such a change (whole parse,
// change applied over it, whole text written).
#include "bench/run_once.h"
#include "platform/kernel/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int ManyKeys = 6000;
constexpr int ValueEvery = 6; // one key in six holds a value: about 240 KB in all
constexpr int ManyValues = 20000;
const char16_t WideKey[] = u"Software\\Bench\\Wide";

enum class Shape { Keys, Values };

// The text of the file: keys with a value in some of them, or one key with
// many values, as an export would write them.
std::string FileText(Shape shape) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    char line[96];
    if (shape == Shape::Keys) {
        for (int k = 0; k < ManyKeys; ++k) {
            std::snprintf(line, sizeof line, "\n[HKEY_CURRENT_USER\\Software\\B\\K%04d]\n", k);
            text += line;
            if (k % ValueEvery == 0) {
                std::snprintf(line, sizeof line, "\"V\"=dword:%08x\n", k);
                text += line;
            }
        }
        return text;
    }
    text += "\n[HKEY_CURRENT_USER\\Software\\Bench\\Wide]\n";
    for (int v = 0; v < ManyValues; ++v) {
        std::snprintf(line, sizeof line, "\"Name%05d\"=dword:%08x\n", v, v);
        text += line;
    }
    return text;
}

// A folder of its own with the file in it; removed at the end.
struct BenchFile {
    std::filesystem::path folder;
    std::string path;
    std::size_t bytes = 0;

    explicit BenchFile(Shape shape) {
        char name[] = "/tmp/lumavel-regbench-XXXXXX";
        folder = mkdtemp(name);
        path = (folder / "registry.reg").string();
        const std::string text = FileText(shape);
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~BenchFile() {
        platform::UseRegistryFile(nullptr);
        std::filesystem::remove_all(folder);
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
};

void Load(const BenchFile& file) {
    if (!platform::UseRegistryFile(file.path.c_str())) {
        std::abort();
    }
}

// One value changed, as a save makes it, and written.
void Save(Shape shape, DWORD value) {
    const char16_t* keyPath = shape == Shape::Keys ? u"Software\\B\\K3000" : WideKey;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(key, shape == Shape::Keys ? u"V" : u"Name10000", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS) {
        std::abort();
    }
    RegCloseKey(key);
    if (!platform::FlushRegistry()) {
        std::abort();
    }
}

void BM_Load(benchmark::State& state, Shape shape) {
    BenchFile file(shape);
    for (auto _ : state) {
        Load(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

void BM_Save(benchmark::State& state, Shape shape) {
    BenchFile file(shape);
    Load(file);
    DWORD value = 0;
    for (auto _ : state) {
        Save(shape, ++value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

BENCHMARK_CAPTURE(BM_Load, keys6000, Shape::Keys)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, keys6000, Shape::Keys)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, values20000, Shape::Values)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, values20000, Shape::Values)->Unit(benchmark::kMillisecond);

// Another process's change to the file: one line more at its end.
void ChangeFromOutside(const BenchFile& file) {
    std::ofstream(file.path, std::ios::binary | std::ios::app) << "\"Other\"=dword:00000001\n";
}

int RunOnce(const std::string& what) {
    const bool keys = what.ends_with("-keys");
    const Shape shape = keys ? Shape::Keys : Shape::Values;
    const std::string operation = what.substr(0, what.rfind('-'));
    if ((!keys && !what.ends_with("-values")) ||
        (operation != "load" && operation != "save" && operation != "save-changed")) {
        std::fprintf(stderr, "unknown operation %s\n", what.c_str());
        return 2;
    }
    BenchFile file(shape);
    if (operation == "load") {
        CALLGRIND_TOGGLE_COLLECT;
        Load(file);
        CALLGRIND_TOGGLE_COLLECT;
    } else {
        Load(file);
        if (operation == "save-changed") {
            ChangeFromOutside(file);
        }
        CALLGRIND_TOGGLE_COLLECT;
        Save(shape, 1);
        CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("%s: a file of %zu bytes\n", what.c_str(), file.bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
