// Rows: decoding into TypedValue, scans, reads by row id. Rows lie on data pages (data_page.h).
//
// Row (offsets from its first byte):
//
// | Where                  | Width        | Meaning                                       |
// |------------------------|--------------|-----------------------------------------------|
// | 0                      | u16          | columns the row was written with (c_row)      |
// | 2 + fixed offset       | column length| fixed-length columns                          |
// | after the fixed area   | ...          | variable data                                 |
// | end - bitmap - 4 - 2i  | u16          | start of variable column i (entry 0 first)    |
// | end - bitmap - 2       | u16          | v: variable columns in the row                |
// | end - bitmap           | (c_row+7)/8  | null bitmap: bit set = present; Yes/No value  |
//
// A table without variable columns has neither offsets nor v.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data_page.h"
#include "page_cache.h"
#include "table_definition.h"
#include "typed_value.h"

// Column positions decoded by a scan: bit i of byte i / 8 stands for column position i.
enum { ColumnMaskBytes = 32 };

struct TableScan {
    TableDefinition* table;
    uint32_t position;       // in the table's data page list
    int32_t nextSlot;
    uint8_t page[PageSize];  // copy of the current page
    uint8_t pageLoaded;
    uint32_t pageNumber;     // of the last row returned
    int32_t slot;
    const uint8_t* columnMask;  // none: every column
};

// One value per column position; a column outside the mask stays null (Yes/No always read).
int DecodeRow(DatabaseHandle* database, const TableDefinition* table, const uint8_t* row,
              uint32_t length, TypedValue* values, const uint8_t* columnMask);
int DecodeColumnValue(DatabaseHandle* database, const ColumnDefinition* column, const uint8_t* bytes,
                      uint32_t length, TypedValue* value);

void StartTableScan(TableScan* scan, TableDefinition* table, const uint8_t* columnMask);
// 1 a row (values filled, row id = pageNumber << 8 | slot), 0 no more rows, -1 failure with
// the database's first-error text.
int NextRow(DatabaseHandle* database, TableScan* scan, TypedValue* values);
inline uint32_t ScanRowId(const TableScan* scan) {
    return scan->pageNumber << 8 | static_cast<uint32_t>(scan->slot);
}
int ReadRowById(DatabaseHandle* database, const TableDefinition* table, uint32_t rowId,
                TypedValue* values, char* errorText, size_t errorSize);
