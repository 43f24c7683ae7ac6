// The library's only source of randomness, and the erasing of secrets.
// RandomBytes asks the operating system (SystemFunction036 on Windows, the kernel's
// random source on Linux); nothing here keeps a generator, seed or pool.
#pragma once

#include <cstddef>
#include <cstdint>

// Nonzero when the whole buffer was filled; a zero answer is the caller's failure to handle.
int RandomBytes(void* buffer, uint32_t length);

// Zero the stack just below the calling entry point's frame, where the routine it called
// left its secrets: 4096 bytes as 32-bit words (pages touched in order), or 3072 bytes
// byte by byte. Call them as the last thing an entry point does, never inlined.
void WipeStack4096(void);
void WipeStack3072(void);

// Sets length bytes to zero in a way the optimiser must keep.
void WipeBytes(void* data, size_t length);
