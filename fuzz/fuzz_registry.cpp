// Arbitrary bytes as a registry file: parsing never crashes, whatever
// parses is written back as text that reads back to the same text again,
// and every key and value parsed is found through the indexes whatever the
// case of its name.
#include "platform/kernel/registry_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string OtherCase(const std::u16string& name) {
    std::u16string other = name;
    for (char16_t& c : other) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        } else if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return other;
}

void CheckIndexes(platform::RegistryContents& contents) {
    for (platform::RegistryKey& key : contents.keys) {
        if (platform::FindKey(contents, OtherCase(key.path)) != &key ||
            !platform::KeyExists(contents, key.path)) {
            std::abort(); // a key the indexes lost
        }
        for (const platform::RegistryValue& value : key.values) {
            if (platform::FindValue(key, OtherCase(value.name)) != &value) {
                std::abort(); // a value the indexes lost
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::RegistryContents parsed;
    int errorLine = 0;
    std::string reason;
    if (!platform::ParseRegistryText(text, parsed, errorLine, reason)) {
        return 0;
    }
    CheckIndexes(parsed);
    std::string written = platform::RegistryText(parsed);
    platform::RegistryContents again;
    if (!platform::ParseRegistryText(written, again, errorLine, reason) ||
        platform::RegistryText(again) != written) {
        std::abort(); // what the registry writes must read back as written
    }
    return 0;
}
