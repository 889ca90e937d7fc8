// Arbitrary bytes as a registry file: parsing never crashes, and whatever
// parses is written back as text that reads back to the same text again.
#include "platform/kernel/registry_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::RegistryContents parsed;
    int errorLine = 0;
    std::string reason;
    if (!platform::ParseRegistryText(text, parsed, errorLine, reason)) {
        return 0;
    }
    std::string written = platform::RegistryText(parsed);
    platform::RegistryContents again;
    if (!platform::ParseRegistryText(written, again, errorLine, reason) ||
        platform::RegistryText(again) != written) {
        std::abort(); // what the registry writes must read back as written
    }
    return 0;
}
