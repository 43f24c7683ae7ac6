// Fuzz target: arbitrary bytes as a connection string (UTF-16 when even, else widened),
// split into pairs, masked for the log and searched for its Data Source.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "connection_string.h"

static void Touch(void* context, const ConnectionPair* pair) {
    size_t* total = static_cast<size_t*>(context);
    *total += pair->keyLength + pair->valueLength;
    if (pair->valueStart > pair->valueEnd) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char16_t> text;
    if (size % 2 == 0) {
        text.resize(size / 2);
        if (size) memcpy(text.data(), data, size);
    } else {
        for (size_t i = 0; i < size; i++) text.push_back(char16_t(data[i]));
    }
    size_t length = text.size();
    text.push_back(0);
    size_t total = 0;
    ParseConnectionString(text.data(), length, Touch, &total);
    char logged[400];
    MaskConnectionString(text.data(), length, logged, 399);
    char16_t path[DataSourceChars + 1];
    ExtractDataSource(text.data(), path);
    return 0;
}
