// The HRESULTs and Description texts the provider raises: one table that the code and the
// tests read, so a text cannot drift from its number.
#pragma once
#include <cstddef>
#include <cstdint>

#include "services.h"

enum ProviderError {
    ErrorWrongArguments,
    ErrorNoCurrentRecord,
    ErrorNoTransaction,
    ErrorCommitWithoutTransaction,
    ErrorNotAllowedInContext,
    ErrorNoIndexInterface,
    ErrorItemNotFound,
    ErrorWrongValueType,
    ErrorReadOnly,
    ErrorObjectClosed,
    ErrorObjectOpen,
    ErrorConnectionUnusable,
    ErrorCancelledByUser,
    ErrorMultipleStep,
    ErrorIndexDoesNotExist,
    ErrorIndexNotFound,
    ErrorNotAnIndex,  // format: '%.120ls' is not an index in this table.
    ErrorNoDataSourceName,
    ErrorFileNotFound,     // format: Could not find file '%s'.
    ErrorCannotOpen,       // format: Cannot open database '%s' : %s.
    ErrorSchemaNotDone,
    ErrorGetRowsFieldsNotDone,
    ErrorFilterNotDone,
    ErrorWrittenInTransaction,
    ErrorUnspecified,
    ProviderErrorCount
};

struct ProviderErrorRow {
    uint32_t hresult;
    const char16_t* text;
};

extern const ProviderErrorRow ProviderErrors[ProviderErrorCount];

// EngineMessageToHresult, the HRESULT of a statement the engine refused, is in services.h.

// The message of a catalogued error with its "%s" (and "%.120ls", cut at 120 characters)
// filled in order from first and second; out is always terminated. Returns its length.
size_t FillMessage(char16_t* out, size_t capacity, ProviderError error, const char16_t* first,
                   const char16_t* second);
