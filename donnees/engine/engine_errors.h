// Error texts of the engine.
//
// The first failure of an operation is the one reported: a text is written only while the
// buffer is still empty, and never overwritten afterwards. Texts a Jet client expects are
// English ("Record is deleted."); the engine's own texts and trace lines are French without
// accents, so they survive any code page.
//
// | Holder                                   | Size (bytes, NUL included) |
// |------------------------------------------|----------------------------|
// | a database's first-error text            | 160                        |
// | a statement's error text (caller's)      | 320                        |
// | criteria parses, Recordset row operations| 200                        |
#pragma once

#include <cstddef>

enum {
    DatabaseErrorSize = 160,
    StatementErrorSize = 320,
    RowErrorSize = 200,
};

// Formats into the text only when it is empty (cut to its size); returns 1 when written.
int SetFirstError(char* text, size_t size, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

// Copies an already made text under the same rule.
int SetFirstErrorText(char* text, size_t size, const char* message);

// Path or name as ASCII for the log and error texts: characters outside 0x20..0x7E become '?',
// at most max characters; always NUL-terminated within size.
void WideToLogAscii(const char16_t* text, size_t max, char* out, size_t size);
