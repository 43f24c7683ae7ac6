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
