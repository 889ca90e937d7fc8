// String tables: STRINGTABLE resources, blocks of 16 strings (block id =
// string id / 16 + 1), each a 16-bit length and its UTF-16 units.
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <algorithm>

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
    if (!buffer || capacity <= 0 || id > 0xFFFF)
        return 0;
    buffer[0] = 0;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    if (!data)
        return 0;
    const std::size_t size = SizeofResource(instance, found);
    std::size_t at = 0;
    for (UINT index = 0;; ++index) {
        if (at + 2 > size)
            return 0; // a block cut short: no such string
        const std::size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (at + 2 * length > size)
            return 0;
        if (index == id % 16) {
            const std::size_t copied = std::min(length, static_cast<std::size_t>(capacity - 1));
            for (std::size_t i = 0; i < copied; ++i)
                buffer[i] = static_cast<WCHAR>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
            buffer[copied] = 0;
            return static_cast<int>(copied);
        }
        at += 2 * length;
    }
}
