// A whole table read into a ResultSet, for Recordsets opened on a table directly.
#pragma once
#include <cstddef>

#include "result_set.h"

struct DatabaseHandle;

// The rows of the named table (a link followed) with their row ids, the columns in table
// order; none with the engine's text in error (empty when the table does not exist).
ResultSet* ReadTableResult(DatabaseHandle* database, const char16_t* name, char* error, size_t errorSize);
// The same columns without reading a row.
ResultSet* ReadTableColumns(DatabaseHandle* database, const char16_t* name);

// The name as one quoted table name for a statement text: brackets when it holds no "]",
// back quotes when it holds no back quote, an already quoted text only when it is exactly one
// quoted name; 0 (no table) otherwise. out holds capacity characters.
size_t QuoteTableName(const char16_t* name, char16_t* out, size_t capacity);
