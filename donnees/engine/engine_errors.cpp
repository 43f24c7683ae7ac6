// First-error texts and the ASCII form of names for logs.
#include "engine_errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int SetFirstError(char* text, size_t size, const char* format, ...) {
    if (!text || size == 0 || text[0] != 0) return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, size, format, args);
    va_end(args);
    // A failed format leaves the text empty, so a later error can still be recorded.
    if (n < 0) text[0] = 0;
    text[size - 1] = 0;
    return 1;
}

// The message is copied as it stands, so a percent sign in it is not read as a format.
int SetFirstErrorText(char* text, size_t size, const char* message) {
    if (!text || size == 0 || text[0] != 0 || !message) return 0;
    size_t n = strlen(message);
    if (n >= size) n = size - 1;
    memcpy(text, message, n);
    text[n] = 0;
    return 1;
}

void WideToLogAscii(const char16_t* text, size_t max, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    if (text) {
        for (; text[n] && n < max && n + 1 < size; ++n) {
            // Works on UTF-16 units, so a character stored as a surrogate pair gives two question
            // marks.
            char16_t c = text[n];
            out[n] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
        }
    }
    out[n] = 0;
}
