// The row writer: every inserted or updated row of the engine goes through WriteRow, which
// converts the values to what the columns store, checks unique indexes, lays the row out,
// places or replaces it (moving it behind a pointer when it no longer fits), stores its long
// values, keeps every index in step and updates the definition's row count and autonumber.
#pragma once
#include <cstddef>
#include <cstdint>

struct DatabaseHandle;
struct TableDefinition;
struct ColumnDefinition;
struct TypedValue;

enum { NewRowId = 0xFFFFFFFFu };

// Converts the value in place to what the column stores; 0 when it does not fit.
int CoerceForColumn(TypedValue* value, const ColumnDefinition* column);

// Inserts (insert 1, *rowId receives the new row id) or updates (*rowId names the row) one
// row of one value per column position; the values are converted in place. 0 with the
// first error in errorText.
int WriteRow(DatabaseHandle* database, TableDefinition* table, uint32_t* rowId, TypedValue* values, int insert,
             char* errorText, size_t errorSize);

// Deletes the row: its index entries go, its slot is flagged deleted, the row count drops.
int DeleteRow(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, char* errorText,
              size_t errorSize);

// Row whose own entries duplicate checks pass over while it is being written (NewRowId for
// an insert). One row operation runs at a time in the process.
extern uint32_t RowBeingWritten;

// Reader of texts written to Date/Time columns; none restores ParseDateText.
typedef int (*RowDateReader)(const char16_t* text, uint32_t length, double* serial);
void SetRowWriterDateReader(RowDateReader reader);
