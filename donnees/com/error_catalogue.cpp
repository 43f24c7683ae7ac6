/*
 * Keeps the code and text of each provider error in one table and builds the final message from
 * it. A ProviderError value is the row index, so the rows must stay in the order of that
 * enumeration. FillMessage takes a row's text and puts up to two arguments in its placeholders.
 */
#include "error_catalogue.h"

#include <cstdint>
#include <cstring>
#include <string>

// Several rows share one code, so a code alone does not identify a row.
const ProviderErrorRow ProviderErrors[ProviderErrorCount] = {
    {0x800A0BB9u, u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."},
    {0x800A0BCDu, u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."},
    {0x800A0CAEu, u"No transaction is active."},
    {0x800A0CAEu, u"Connection object cannot be explicitly closed while in a transaction, or no transaction is active."},
    {0x800A0CB3u, u"Operation is not allowed in this context."},
    {0x800A0CB3u, u"Current provider does not support the necessary interface for Index functionality."},
    {0x800A0CC1u, u"Item cannot be found in the collection corresponding to the requested name or ordinal."},
    {0x800A0D5Du, u"Application uses a value of the wrong type for the current operation."},
    {0x800A0E21u, u"Cannot update. Database or object is read-only."},
    {0x800A0E78u, u"Operation is not allowed when the object is closed."},
    {0x800A0E79u, u"Operation is not allowed when the object is open."},
    {0x800A0E7Du, u"The connection cannot be used to perform this operation. It is either closed or invalid in this context."},
    {0x800A0E8Au, u"Operation has been cancelled by the user."},
    {0x80040E21u, u"Multiple-step operation generated errors. Check each status value."},
    {0x80040E35u, u"The index does not exist."},
    {0x80040E35u, u"Index not found."},
    {0x80040E35u, u"'%.120ls' is not an index in this table."},
    {0x80004005u, u"Data source name not found and no default driver specified"},
    {0x80004005u, u"Could not find file '%s'."},
    {0x80004005u, u"Cannot open database '%s' : %s."},
    {0x80004001u, u"Connection.OpenSchema : pas fait pour ce schema"},
    {0x80004001u, u"GetRows avec une liste de champs : pas fait"},
    {0x80004001u, u"Filter : pas fait"},
    {0x80004005u, u"The changes made in this transaction were already written and cannot be undone."},
    {0x80004005u, u"Unspecified error"},
};

// Not a printf: only %s and %.120ls are recognized, and any other percent sign is copied as it is.
// Inserted text is not scanned again, so a path containing %s stays intact. With the
// file-not-found row and a.mdb, the result is "Could not find file 'a.mdb'." and 28 is returned.
size_t FillMessage(char16_t* out, size_t capacity, ProviderError error, const char16_t* first,
                   const char16_t* second) {
    const char16_t* pattern = ProviderErrors[error].text;
    const char16_t* arguments[2] = {first ? first : u"", second ? second : u""};
    int next = 0;
    size_t n = 0;
    // One place is always kept for the final zero, so a long message is cut, never overrun; the
    // returned length is that of the cut text.
    for (size_t i = 0; pattern[i] && n + 1 < capacity;) {
        size_t limit = 0;
        size_t skip = 0;
        if (pattern[i] == '%' && pattern[i + 1] == 's') skip = 2, limit = SIZE_MAX;
        static const char16_t cut[] = u"%.120ls";
        if (!skip && pattern[i] == '%' && pattern[i + 1] == '.' &&
            !std::char_traits<char16_t>::compare(pattern + i, cut, 7)) skip = 7, limit = 120;
        if (!skip) {
            out[n++] = pattern[i++];
            continue;
        }
        // Arguments are used in order of appearance; a third placeholder would receive empty text.
        const char16_t* argument = next < 2 ? arguments[next++] : u"";
        for (size_t k = 0; argument[k] && k < limit && n + 1 < capacity; k++) out[n++] = argument[k];
        i += skip;
    }
    // With a capacity of 0 nothing is written at all, not even the zero.
    if (capacity) out[n] = 0;
    return n;
}
