// Connection string reading and masking.
#include "connection_string.h"

#include <cstring>

#include "names.h"

namespace {

// Splits connection strings into pairs, writes a masked copy for the log and finds the Data Source
// path. ParseConnectionString walks the text once and hands each pair to a callback; masking runs
// on top of it, using the pair's positions in the text rather than its cut value.
// ExtractDataSource bypasses the parser: it searches the raw text and relies on a terminating zero
// instead of a length.
void AppendChar(char* out, size_t* n, size_t maxChars, char16_t c) {
    if (*n < maxChars) out[(*n)++] = c >= 32 && c <= 126 ? char(c) : '?';
}

struct MaskState {
    const char16_t* text;
    size_t copied;  // characters of text already written
    char* out;
    size_t n;
    size_t maxChars;
};

void MaskPair(void* context, const ConnectionPair* pair) {
    MaskState* state = static_cast<MaskState*>(context);
    if (!pair->hasValue || !ConnectionKeyIsSecret(pair->key, pair->keyLength)) return;
    for (; state->copied < pair->valueStart; state->copied++)
        AppendChar(state->out, &state->n, state->maxChars, state->text[state->copied]);
    for (const char* stars = "***"; *stars; stars++)
        AppendChar(state->out, &state->n, state->maxChars, char16_t(*stars));
    // Copying resumes after the whole value. In "pwd='se;cret';User=x" the value spans 4 to 13, so
    // the stars replace both quotes and the inner ";" and the copy goes on at the ";" before User.
    state->copied = pair->valueEnd;
}

}  // namespace

void ParseConnectionString(const char16_t* text, size_t length, ConnectionPairFunction function,
                           void* context) {
    if (!text) return;
    size_t i = 0;
    ConnectionPair pair;
    while (i < length) {
        while (i < length && (text[i] == ' ' || text[i] == ';')) i++;
        if (i >= length) break;
        memset(&pair, 0, sizeof pair);
        uint32_t keyChars = 0;
        while (i < length && text[i] != '=' && text[i] != ';') {
            // Characters past the limit are dropped but still consumed, so a long key does not
            // spill into the next pair.
            if (keyChars < ConnectionKeyChars) pair.key[keyChars++] = text[i];
            i++;
        }
        while (keyChars > 0 && pair.key[keyChars - 1] == ' ') keyChars--;
        pair.key[keyChars] = 0;
        pair.keyLength = keyChars;
        if (i < length && text[i] == '=') {
            i++;
            pair.hasValue = 1;
            while (i < length && text[i] == ' ') i++;
            // Taken before the opening quote, while start moves past it: masking covers the
            // quotes, the reported value leaves them out.
            pair.valueStart = i;
            size_t start = i, end;
            if (i < length && (text[i] == '"' || text[i] == '\'')) {
                char16_t quote = text[i];
                start = ++i;
                while (i < length && text[i] != quote) i++;
                end = i;
                // Text between the closing quote and the ";" is left out of the value but stays
                // inside valueEnd, so masking hides it too.
                if (i < length) i++;
                while (i < length && text[i] != ';') i++;
            } else {
                while (i < length && text[i] != ';') i++;
                end = i;
                while (end > start && text[end - 1] == ' ') end--;
            }
            pair.valueEnd = i;
            pair.fullValueLength = uint32_t(end - start);
            uint32_t take = pair.fullValueLength > uint32_t(ConnectionValueChars) ? uint32_t(ConnectionValueChars)
                                                                        : pair.fullValueLength;
            memcpy(pair.value, text + start, take * sizeof(char16_t));
            pair.value[take] = 0;
            pair.valueLength = take;
        } else {
            pair.valueStart = pair.valueEnd = i;
        }
        // A value without a key, as in "=abc", is read past and not reported.
        if (keyChars > 0) function(context, &pair);
    }
}

int ConnectionKeyIs(const char16_t* key, uint32_t keyLength, const char* name) {
    return SameName(key, keyLength, name);
}

int ConnectionKeyIsSecret(const char16_t* key, uint32_t keyLength) {
    if (ConnectionKeyIs(key, keyLength, "pwd")) return 1;
    static const char word[] = "PASSWORD";
    // Adding 8 to start, instead of subtracting it from the unsigned length, keeps keys shorter
    // than 8 from wrapping round; they never enter the loop.
    for (uint32_t start = 0; start + 8 <= keyLength; start++) {
        uint32_t k = 0;
        while (k < 8 && UpperAscii(key[start + k]) == char16_t(word[k])) k++;
        if (k == 8) return 1;
    }
    return 0;
}

void MaskConnectionString(const char16_t* text, size_t length, char* out, size_t maxChars) {
    MaskState state = {text, 0, out, 0, maxChars};
    ParseConnectionString(text, length, MaskPair, &state);
    // Copies what follows the last secret, or the whole text when there was none.
    if (text)
        for (; state.copied < length; state.copied++)
            AppendChar(out, &state.n, maxChars, text[state.copied]);
    out[state.n] = 0;
}

int ExtractDataSource(const char16_t* text, char16_t* out) {
    out[0] = 0;
    if (!text) return 0;
    static const char key[] = "DATA SOURCE";
    for (size_t at = 0; text[at]; at++) {
        size_t k = 0;
        while (k < 11 && text[at + k] && UpperAscii(text[at + k]) == char16_t(key[k])) k++;
        if (k < 11) continue;
        size_t i = at + 11;
        while (text[i] == ' ') i++;
        // A longer word does not end the search: in "Data Sourcex;data source=d.mdb" the first
        // match meets "x" and the second one yields d.mdb.
        if (text[i] != '=') continue;
        i++;
        while (text[i] == ' ' || text[i] == '"') i++;
        size_t end = i;
        while (text[end] && text[end] != ';' && text[end] != '"') end++;
        while (end > i && text[end - 1] == ' ') end--;
        if (end == i || end - i > DataSourceChars) return 0;
        memcpy(out, text + i, (end - i) * sizeof(char16_t));
        out[end - i] = 0;
        return 1;
    }
    return 0;
}
