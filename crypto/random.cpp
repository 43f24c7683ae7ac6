// Erasing of secrets: a buffer wipe the optimiser must keep, and the two stack wipes that
// entry points run after the routine doing their work has returned.
#include "random.h"

namespace {

// The wipe's own frame (return address, saved registers, alignment) sits between the
// caller's frame and the wiped area; this extra depth keeps the named depth covered.
const size_t WipeMargin = 256;

}  // namespace

void WipeBytes(void* data, size_t length)
{
    // Volatile stores cannot be dropped as dead, and call no library routine whose frame
    // would land in a region just wiped.
    volatile uint8_t* p = (volatile uint8_t*)data;
    for (size_t i = 0; i < length; ++i)
        p[i] = 0;
}

__attribute__((noinline, no_sanitize_address)) void WipeStack4096(void)
{
    volatile uint32_t area[(4096 + WipeMargin) / 4];
    // From the top down, so the pages are touched in the order the stack grows.
    for (size_t i = sizeof area / sizeof area[0]; i > 0; --i)
        area[i - 1] = 0;
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

__attribute__((noinline, no_sanitize_address)) void WipeStack3072(void)
{
    volatile uint8_t area[3072 + WipeMargin];
    for (size_t i = sizeof area; i > 0; --i)
        area[i - 1] = 0;
    __asm__ __volatile__("" : : "r"(area) : "memory");
}
