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

#include <string>
#include <vector>

namespace platform {

struct RegistryValue {
    std::u16string name; // empty for the key's default value (@)
    DWORD type;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::u16string path; // from the root name on: HKEY_CURRENT_USER\Software
    std::vector<RegistryValue> values;
};

struct RegistryContents {
    std::vector<RegistryKey> keys; // in file order
};

// Names compare without case (ASCII letters).
bool SameName(std::u16string_view a, std::u16string_view b);

// False with the line number and a reason when the text is not a registry
// file; an empty text is an empty registry.
bool ParseRegistryText(const std::string& text, RegistryContents& out, int& errorLine,
                       std::string& reason);
std::string RegistryText(const RegistryContents& contents);

} // namespace platform
