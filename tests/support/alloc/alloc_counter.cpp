// Replacement of the global operator new and delete that counts every
// allocation. Linked only into the test programs that count allocations.
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/alloc_counter.h"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<size_t> g_largest{0};
std::atomic<bool> g_ignoreDriver{false};

bool IsDriverLibrary(const char* name) {
    return std::strstr(name, "/dri/") || std::strstr(name, "libLLVM") || std::strstr(name, "libgallium");
}

struct Lookup {
    uintptr_t address;
    bool driver;
};

// Called by dl_iterate_phdr for each loaded object: stops at the one whose
// loaded segments hold the address.
int FindObject(dl_phdr_info* info, size_t, void* data) {
    auto* lookup = static_cast<Lookup*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (lookup->address < start || lookup->address - start >= ph.p_memsz) continue;
        lookup->driver = info->dlpi_name && IsDriverLibrary(info->dlpi_name);
        return 1;
    }
    return 0;
}

bool InDriver(const void* address) {
    Lookup lookup{reinterpret_cast<uintptr_t>(address), false};
    dl_iterate_phdr(FindObject, &lookup);
    return lookup.driver;
}

// Whether a driver library is on the stack. The caller alone does not tell:
// the driver's C++ code also allocates through the string and container code
// of the program, which the dynamic linker binds it to.
bool MadeForTheDriver() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i)
        if (InDriver(frames[i])) return true;
    return false;
}

void Count() {
    if (!g_ignoreDriver.load(std::memory_order_relaxed) || !MadeForTheDriver()) ++g_allocations;
}

// Out of line, so that the compiler does not pair an inlined malloc and free
// across the operators.
void NoteSize(std::size_t size) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
}

[[gnu::noinline]] void* CountedAlloc(std::size_t size) {
    Count();
    NoteSize(size);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    Count();
    NoteSize(size);
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
[[gnu::noinline]] void CountedFree(void* p) { std::free(p); }
}  // namespace

void IgnoreDriverAllocations(bool on) {
    if (on) {
        // The first walk loads the unwinder: done here, outside any count.
        void* frame[1];
        backtrace(frame, 1);
    }
    g_ignoreDriver = on;
}

long AllocationCount() { return g_allocations.load(); }

size_t LargestAllocation() { return g_largest.load(); }
void ResetLargestAllocation() { g_largest = 0; }

void* operator new(std::size_t size) {
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = CountedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = CountedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
