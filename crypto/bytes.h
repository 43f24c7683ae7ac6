// Little- and big-endian loads and stores of fixed-width integers from byte strings.
// Byte-wise on purpose: no alignment or host-order assumption, and compilers fold them
// into single moves.
#pragma once

#include <cstdint>

inline uint16_t Load16Le(const uint8_t* p)
{
    // p[1] is the high byte, so the bytes 34 12 load as 0x1234. The OR is done in int and cast
    // back to 16 bits.
    return (uint16_t)(p[0] | ((uint16_t)p[1] << 8));
}

inline void Store16Le(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline uint32_t Load32Le(const uint8_t* p)
{
    // Without the casts p[3] would be promoted to signed int, and a value of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline void Store32Le(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

inline uint64_t Load64Le(const uint8_t* p)
{
    // The upper half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (uint64_t)Load32Le(p) | ((uint64_t)Load32Le(p + 4) << 32);
}

inline void Store64Le(uint8_t* p, uint64_t v)
{
    Store32Le(p, (uint32_t)v);
    Store32Le(p + 4, (uint32_t)(v >> 32));
}

inline uint32_t Load32Be(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

inline void Store32Be(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

inline uint64_t Load64Be(const uint8_t* p)
{
    // Here the word at p is the upper half, the reverse of Load64Le.
    return ((uint64_t)Load32Be(p) << 32) | (uint64_t)Load32Be(p + 4);
}

inline void Store64Be(uint8_t* p, uint64_t v)
{
    Store32Be(p, (uint32_t)(v >> 32));
    Store32Be(p + 4, (uint32_t)v);
}
