// Arbitrary bytes as a script line and as the device's command line: the
// parsers never crash, and what they accept stays within the screen.
#include "platform/host/options.h"
#include "platform/host/script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckScriptLine(const std::string& text) {
    host::ScriptParse parsed = host::ParseScriptLine(text, 1, 240, 320);
    if (parsed.ok && !parsed.blank && parsed.line.op == host::ScriptOp::Tap &&
        (parsed.line.x < 0 || parsed.line.x >= 240 || parsed.line.y < 0 || parsed.line.y >= 320)) {
        std::abort(); // a tap outside the screen was accepted
    }
}

// The bytes split at NUL into arguments, after the program name.
void CheckOptions(const std::string& text) {
    std::vector<std::string> words{"lumavel"};
    std::string word;
    for (char c : text) {
        if (c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    host::OptionsResult result = host::ParseHostOptions(static_cast<int>(argv.size()), argv.data());
    const int zoom = result.options.zoomQuarters; // 0: none given
    if (result.ok && zoom != 0 && (zoom < 4 || zoom > 16)) {
        std::abort(); // a zoom outside 1..4 was accepted
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckScriptLine(text);
    CheckOptions(text);
    return 0;
}
