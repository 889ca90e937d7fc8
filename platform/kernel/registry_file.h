// The registry's contents and their .reg text form (the Windows registry
// export layout, UTF-8). Inside the kernel only.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Orvanet\Lumavel]
//   "Flags"=dword:d1140040
//   "Bookmarks"=hex:03,00,00,00
//   "FontName"="David CLM"
//
// Strings escape \ and " with a backslash. A value that these three forms
// cannot carry exactly (another type, a DWORD of another size, a REG_SZ
// without its terminator, with control characters or with a lone surrogate)
// is written as hex(N): with its type N in hexadecimal, so nothing is lost.
// Long hex data may continue on the next line after a trailing backslash.
#pragma once

#include "platform/kernel/kernel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct RegistryValue {
    std::u16string name; // empty for the key's default value (@)
    DWORD type;
    std::vector<BYTE> data;
};

// Names compare without case (ASCII letters). An index maps the hash of a
// name, the same for names equal without case, to the positions of the
// names that have it; the names themselves are compared on a match.
std::uint64_t NameHash(std::u16string_view name);
using NameIndex = std::unordered_multimap<std::uint64_t, std::size_t>;

// Keys and values keep their file order; lookups go through indexes of
// their names, so that a file of thousands of keys or values loads and
// changes in linear time. Change them only through the functions below,
// which keep the indexes.
struct RegistryKey {
    std::u16string path; // from the root name on: HKEY_CURRENT_USER\Software
    std::vector<RegistryValue> values;
    NameIndex byName; // -> values[i]
};

struct RegistryContents {
    std::vector<RegistryKey> keys; // in file order
    NameIndex byPath;              // -> keys[i]
    // The paths above every key: a key exists when it has a section of its
    // own or one below it.
    std::vector<std::u16string> parents;
    NameIndex byParent; // -> parents[i]
};

bool SameName(std::u16string_view a, std::u16string_view b);

RegistryKey* FindKey(RegistryContents& contents, std::u16string_view path);
// The key of that path, appended (without parents) when it has no section.
RegistryKey& AddKey(RegistryContents& contents, std::u16string_view path, bool* added = nullptr);
bool KeyExists(const RegistryContents& contents, std::u16string_view path);
const RegistryValue* FindValue(const RegistryKey& key, std::u16string_view name);
// Stores a value: a new name goes last, a known one keeps its place and its
// stored spelling. False when the key held exactly this value already.
bool PutValue(RegistryKey& key, RegistryValue value);

// A line of a registry file that could not be read, and why.
struct DroppedLine {
    int line;
    std::string reason;
};

// False with the line number and a reason when the text is not a registry
// file; an empty text is an empty registry. Without dropped, any line that
// cannot be read makes the text not a registry file. With it, only a first
// line that is not the file's header does: any other line that cannot be
// read is left out and listed in dropped, a value line alone, a [key] line
// with the values under it up to the next [key] (they belong to no key
// that can be told).
bool ParseRegistryText(std::string_view text, RegistryContents& out, int& errorLine,
                       std::string& reason, std::vector<DroppedLine>* dropped = nullptr);
std::string RegistryText(const RegistryContents& contents);

} // namespace platform
