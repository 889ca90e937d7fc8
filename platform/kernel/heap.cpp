// The heap: LocalAlloc and the process heap share one allocator, so either
// free call accepts a block of either kind. Every allocation attempt is
// counted so that tests can make the Nth one (or every one from the Nth on)
// fail, as a device running out of memory would.
#include "platform/kernel/kernel.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace {

std::atomic<unsigned long> allocationsSoFar{0};
std::atomic<unsigned long> failingAllocation{0};
std::atomic<bool> failFromThenOn{false};

// Counts the attempt and says whether it must fail.
bool NextAllocationFails() {
    const unsigned long n = ++allocationsSoFar;
    const unsigned long nth = failingAllocation.load();
    if (nth == 0) {
        return false;
    }
    return n == nth || (failFromThenOn.load() && n > nth);
}

// More than a handheld could ever hold fails like any allocation without
// room (and never reaches an allocator that would abort instead).
constexpr SIZE_T LargestBlock = SIZE_T{1} << 30;

void* Allocate(SIZE_T bytes, bool zeroed) {
    if (NextAllocationFails() || bytes > LargestBlock) {
        return nullptr;
    }
    // A zero-byte request still gets a distinct block that can be freed.
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

// A heap handle of its own, never dereferenced.
int processHeapTag;

} // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(bytes, (flags & LMEM_ZEROINIT) != 0);
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}

HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
    if (block == nullptr) {
        return nullptr;
    }
    if (bytes > LocalSize(block) &&
        (!(flags & LMEM_MOVEABLE) || NextAllocationFails() || bytes > LargestBlock)) {
        return nullptr;
    }
    void* moved = std::realloc(block, bytes == 0 ? 1 : bytes);
    return moved != nullptr ? moved : (bytes <= LocalSize(block) ? block : nullptr);
}

SIZE_T LocalSize(HLOCAL block) {
    return block == nullptr ? 0 : malloc_usable_size(block);
}

HANDLE GetProcessHeap() {
    return &processHeapTag;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != GetProcessHeap()) {
        return nullptr;
    }
    return Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
    if (heap != GetProcessHeap()) {
        return FALSE;
    }
    std::free(block);
    return TRUE;
}

namespace platform {

void FailAllocation(unsigned long nth, bool fromThenOn) {
    failingAllocation = nth;
    failFromThenOn = fromThenOn;
    allocationsSoFar = 0;
}

unsigned long AllocationCount() {
    return allocationsSoFar.load();
}

} // namespace platform
