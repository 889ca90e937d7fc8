// Accelerator tables: ACCELERATORS resources (8-byte entries: flags, key,
// command, padding; 0x80 in the flags of the last) and the translation of
// key downs and characters into WM_COMMAND.
#include "platform/user/internal.h"

#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace user {
namespace {

// Tables are built from a resource or from a caller's array, and both ways end in one shared map
// that owns them under a numeric id. The handle given out is that id, so translating or destroying
// looks it up and an unknown handle simply finds nothing. Translation tests the entries in table
// order against one message, and the first match wins.
constexpr BYTE LastEntry = 0x80;
constexpr std::size_t EntryBytes = 8;

struct Table {
    std::vector<ACCEL> entries;
};

struct Tables {
    std::unordered_map<std::uintptr_t, std::unique_ptr<Table>> live;
};

Tables& T() {
    static Tables t;
    return t;
}

// The handle is a fresh id cast to a pointer type, not an address: it must never be dereferenced.
HACCEL Keep(std::vector<ACCEL> entries) {
    auto table = std::make_unique<Table>();
    table->entries = std::move(entries);
    const std::uintptr_t id = NewHandleId();
    T().live.emplace(id, std::move(table));
    return reinterpret_cast<HACCEL>(id);
}

Table* LiveTable(HACCEL handle) {
    auto it = T().live.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == T().live.end() ? nullptr : it->second.get();
}

// Low byte first: 0x34, 0x12 gives 0x1234.
WORD Word(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The match is exact both ways: an entry asking for Ctrl alone fails while Shift is also down.
bool ModifiersMatch(const ACCEL& a) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    return shift == ((a.fVirt & FSHIFT) != 0) && ctrl == ((a.fVirt & FCONTROL) != 0) &&
           alt == ((a.fVirt & FALT) != 0);
}

bool Matches(const ACCEL& a, const MSG& m) {
    if (a.fVirt & FVIRTKEY) {
        if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
            return false;
        return a.key == (m.wParam & 0xFFFF) && ModifiersMatch(a);
    }
    // A character entry: the character typed, Alt as the entry says.
    if (m.message != WM_CHAR && m.message != WM_SYSCHAR)
        return false;
    // Shift and Ctrl are not compared here, only Alt, which the message kind itself tells.
    const bool alt = m.message == WM_SYSCHAR;
    return a.key == (m.wParam & 0xFFFF) && alt == ((a.fVirt & FALT) != 0);
}

} // namespace
} // namespace user

using namespace user;

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    HRSRC resource = FindResourceW(instance, name, RT_ACCELERATOR);
    if (!resource)
        return nullptr;
    const DWORD size = SizeofResource(instance, resource);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    // Only whole entries are accepted: 20 bytes leave a remainder of 4 and the load fails.
    if (!data || size < EntryBytes || size % EntryBytes != 0)
        return nullptr;
    std::vector<ACCEL> entries;
    bool ended = false;
    for (std::size_t at = 0; at + EntryBytes <= size && !ended; at += EntryBytes) {
        const WORD flags = Word(data + at);
        // The end mark is stripped from the stored flags: 0x89 is kept as 0x09 and stops the loop,
        // so later entries are ignored.
        entries.push_back(
            ACCEL{static_cast<BYTE>(flags & 0x7F), Word(data + at + 2), Word(data + at + 4)});
        ended = (flags & LastEntry) != 0;
    }
    if (!ended) // a table without its last entry is broken
        return nullptr;
    return Keep(std::move(entries));
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
    if (!entries || count <= 0)
        return nullptr;
    return Keep(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return T().live.erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message) {
    Table* t = LiveTable(table);
    if (!t || !message || !Live(window))
        return 0;
    for (const ACCEL& a : t->entries) {
        if (Matches(a, *message)) {
            // The high word 1 marks the command as coming from an accelerator. The handler may
            // destroy this table, so nothing in it is touched after the send.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}
