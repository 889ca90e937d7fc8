// Counts operator new calls, for tests and benchmarks that show steady work
// allocates nothing. Include it in exactly one source file of a program: it
// replaces the program's operator new and delete.
#pragma once

#include <cstdlib>
#include <new>

namespace count_new {
inline long allocations = 0;
} // namespace count_new

// The replacements pair malloc with free; once inlined, the compiler sees
// free() on memory from operator new and would warn.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++count_new::allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
