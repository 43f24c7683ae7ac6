// How the provider compares names (members, properties, parameters, fields, columns, indexes,
// schema restrictions, connection-string keys): whole, ASCII letters without regard to case,
// every other character as it is.
#pragma once
#include <cstdint>

char16_t UpperAscii(char16_t c);
// Two counted names.
int SameName(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength);
// A counted name and one that ends at its NUL.
int SameName(const char16_t* a, uint32_t aLength, const char16_t* b);
// A counted name and an ASCII one that ends at its NUL.
int SameName(const char16_t* a, uint32_t aLength, const char* ascii);
