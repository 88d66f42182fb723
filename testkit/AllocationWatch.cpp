/*
 * Keeps the size of the largest heap request in a process-wide atomic that the allocator's hook
 * updates while a flag is up. The constructor resets and raises, the destructor lowers. Watches
 * share this state, so their lifetimes must not overlap.
 */
#include "testkit/AllocationWatch.h"

#include <atomic>

// Being weak, the symbol is null when no sanitizer provides it, and InstallOnce tests for that
// before calling.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace testkit {
namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void OnMalloc(const volatile void*, size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored a size at
    // least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void*) {}

// The hooks cannot be removed again: they are installed once and switched by the flag.
bool InstallOnce()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}

} // namespace

AllocationWatch::AllocationWatch()
{
    InstallOnce();
    // Cleared before the flag goes up, so a request counted after that is not wiped.
    g_largest.store(0);
    g_watching.store(true);
}

AllocationWatch::~AllocationWatch() { g_watching.store(false); }

bool AllocationWatch::Available() { return InstallOnce(); }

size_t AllocationWatch::Largest() const { return g_largest.load(); }

} // namespace testkit
