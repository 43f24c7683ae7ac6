// Connection strings: key=value pairs split by ";", the log copy with passwords masked, and
// the Data Source reader of the JetEngine copy.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    ConnectionKeyChars = 79,
    ConnectionValueChars = 399,
    DataSourceChars = 259  // a longer path is no usable path
};

struct ConnectionPair {
    char16_t key[ConnectionKeyChars + 1];
    uint32_t keyLength;
    char16_t value[ConnectionValueChars + 1];
    uint32_t valueLength;
    uint32_t fullValueLength;  // before the cut at 399 characters
    // Where the value stands in the text, through to its ";" (or the end): what masking hides.
    size_t valueStart, valueEnd;
    int hasValue;  // the key ended at "="
};

typedef void (*ConnectionPairFunction)(void* context, const ConnectionPair* pair);

// Calls back once per pair with a non-empty key, in order. A missing text does nothing.
void ParseConnectionString(const char16_t* text, size_t length, ConnectionPairFunction function,
                           void* context);
// 1 when key equals name with letters a to z taken as A to Z.
int ConnectionKeyIs(const char16_t* key, uint32_t keyLength, const char* name);
// 1 when a value under this key is a secret: the key holds "password" (case ignored) or is "pwd".
int ConnectionKeyIsSecret(const char16_t* key, uint32_t keyLength);
// The log copy of a connection string: each secret value written "***", then at most
// maxChars characters, those outside 32..126 as "?". out holds maxChars + 1 bytes.
void MaskConnectionString(const char16_t* text, size_t length, char* out, size_t maxChars);

// The path of the first "data source" key followed by "=" (case ignored): spaces and double
// quotes skipped, up to ";", a double quote or the end, trailing spaces removed. 1 found;
// 0 with out empty when absent, empty, or longer than 259 characters. out holds 260.
int ExtractDataSource(const char16_t* text, char16_t* out);
