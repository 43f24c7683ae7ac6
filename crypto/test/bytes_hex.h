// Test helpers: byte strings written as hex in the vectors, and a look at the stack below
// the caller after an entry point that must have wiped it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hex digits; spaces, colons and line breaks between them are ignored.
std::vector<uint8_t> Hex(const char* text);
std::string ToHex(const uint8_t* data, size_t length);
inline std::string ToHex(const std::vector<uint8_t>& data)
{
    return ToHex(data.data(), data.size());
}
std::vector<uint8_t> Repeat(uint8_t value, size_t count);
std::vector<uint8_t> Bytes(const char* text);

// Counts the nonzero bytes in [frame - depth, frame - skip), frame being this helper's own
// frame, which sits where the previous callee of the caller had its frame. Call it right
// after the entry point, from the same function, with nothing in between.
uint32_t NonZeroStackBytesBelow(uint32_t skip, uint32_t depth);
