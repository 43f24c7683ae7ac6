/*
 * Turns hex text into bytes and back for the tests, builds byte vectors, and counts nonzero bytes
 * left on the stack.
 */
#include "bytes_hex.h"

#include <cstring>

namespace {

int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> out;
    // The first digit of a pair, or -1 between pairs. "0a:f" sets 0, pushes 10 on the a, skips the
    // colon, and leaves the lone f out of the result.
    int high = -1;
    for (const char* p = text; *p; ++p) {
        int d = Digit(*p);
        if (d < 0)
            continue;
        if (high < 0) {
            high = d;
        } else {
            out.push_back((uint8_t)(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

std::string ToHex(const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::vector<uint8_t> Repeat(uint8_t value, size_t count)
{
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

__attribute__((noinline, no_sanitize_address)) uint32_t NonZeroStackBytesBelow(uint32_t skip, uint32_t depth)
{
    // Offset i reads frame - i - 1, so skip 0 starts just under the frame. The volatile type keeps
    // these reads of no live object from being removed.
    const volatile uint8_t* frame = (const volatile uint8_t*)__builtin_frame_address(0);
    uint32_t count = 0;
    for (uint32_t i = skip; i < depth; ++i)
        count += frame[-(intptr_t)i - 1] != 0;
    return count;
}
