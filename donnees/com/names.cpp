/*
 * Folds a to z to upper case and compares names one character at a time, returning 1 or 0; the
 * forms ending at a NUL also require both names to end at the same index.
 */
#include "names.h"

char16_t UpperAscii(char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c; }

int SameName(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength) {
    if (aLength != bLength) return 0;
    for (uint32_t i = 0; i < aLength; i++)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return 0;
    return 1;
}

int SameName(const char16_t* a, uint32_t aLength, const char16_t* b) {
    uint32_t i = 0;
    for (; i < aLength && b[i]; i++)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return 0;
    return i == aLength && b[i] == 0;
}

int SameName(const char16_t* a, uint32_t aLength, const char* ascii) {
    uint32_t i = 0;
    // Going through uint8_t keeps a byte above 127 from sign-extending where char is signed.
    for (; i < aLength && ascii[i]; i++)
        if (UpperAscii(a[i]) != UpperAscii(char16_t(uint8_t(ascii[i])))) return 0;
    return i == aLength && ascii[i] == 0;
}
