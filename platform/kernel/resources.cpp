// The program's own resources: tables registered at start-up (tools/rc
// writes them, each with a static object that registers it) and found by
// integer type and id. A resource handle points at its table entry; the
// data lives in the program image and is never written.
#include "platform/kernel/kernel.h"

#include <mutex>
#include <vector>

namespace {

struct ResourceTable {
    HMODULE module;
    const platform::ResourceItem* items;
    std::size_t count;
};

// Built on first use, so that tables registered by static constructors of
// other files find it ready whatever the order of initialisation.
std::vector<ResourceTable>& Tables() {
    static std::vector<ResourceTable> tables;
    return tables;
}

std::mutex& TablesLock() {
    static std::mutex lock;
    return lock;
}

// The program's instance: a fixed handle, never dereferenced.
HMODULE ProgramInstance() {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x00010000u));
}

HMODULE ModuleOrProgram(HMODULE module) {
    return module ? module : ProgramInstance();
}

} // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    // The program is the only module there is.
    return moduleName ? nullptr : ProgramInstance();
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type || !IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        return nullptr; // resources are named by number only
    }
    const HMODULE wanted = ModuleOrProgram(module);
    const WORD id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
    const WORD kind = LOWORD(reinterpret_cast<std::uintptr_t>(type));
    std::lock_guard<std::mutex> hold(TablesLock());
    const auto& tables = Tables();
    // Later tables win over earlier ones.
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        if (table->module != wanted) {
            continue;
        }
        for (std::size_t i = 0; i < table->count; ++i) {
            const platform::ResourceItem& item = table->items[i];
            if (item.type == kind && item.id == id) {
                return reinterpret_cast<HRSRC>(const_cast<platform::ResourceItem*>(&item));
            }
        }
    }
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        return 0;
    }
    return reinterpret_cast<const platform::ResourceItem*>(resource)->size;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        return nullptr;
    }
    const auto* item = reinterpret_cast<const platform::ResourceItem*>(resource);
    return const_cast<BYTE*>(item->data);
}

LPVOID LockResource(HGLOBAL loaded) {
    return loaded;
}

namespace platform {

ScaledArt FindScaledBitmap(HMODULE module, LPCWSTR name, int quarters) {
    constexpr int QuartersPerScale = 4;
    const LPCWSTR types[] = {RT_BITMAP, RT_BITMAP_2X, RT_BITMAP_3X};
    const int wanted = quarters < QuartersPerScale ? QuartersPerScale : quarters;
    ScaledArt best{nullptr, 0};
    int bestDistance = 0;
    for (int scale = 1; scale <= 3; ++scale) {
        HRSRC found = FindResourceW(module, name, types[scale - 1]);
        if (found == nullptr) {
            continue;
        }
        const int distance = wanted > scale * QuartersPerScale ? wanted - scale * QuartersPerScale
                                                               : scale * QuartersPerScale - wanted;
        // Finer drawings come later: an equal distance goes to the finer.
        if (best.resource == nullptr || distance <= bestDistance) {
            best = ScaledArt{found, scale};
            bestDistance = distance;
        }
    }
    return best;
}

void RegisterResources(HMODULE module, const ResourceItem* items, std::size_t count) {
    if (!items || count == 0) {
        return;
    }
    std::lock_guard<std::mutex> hold(TablesLock());
    Tables().push_back({ModuleOrProgram(module), items, count});
}

} // namespace platform
