// Data pages and rows: slots, row decoding into TypedValue, scans, reads by row id, deletion.
//
// Data page (little-endian):
//
// | Offset | Width     | Meaning                                                        |
// |--------|-----------|----------------------------------------------------------------|
// | 0      | u8        | page type 1                                                    |
// | 1      | u8        | 1                                                              |
// | 2      | u16       | free bytes between the offset table and the lowest row         |
// | 4      | u32       | first TDEF page of the owner; "LVAL" on a long-value page      |
// | 12     | u16       | row slots (more than 2041: damaged page)                       |
// | 14     | u16 x n   | row offsets: bits 0..12 offset, 0x4000 pointer, 0x8000 hidden  |
//
// Rows are packed downward from 4096 in slot order: slot 0 ends at 4096, slot k where slot
// k-1 begins. Row id = page << 8 | slot.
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

#include "database.h"
#include "table_definition.h"
#include "typed_value.h"

struct EvalContext;
struct FromItem;

enum {
    DataPageType = 1,
    MaxPageSlots = 2041,
    EmptyPageFreeSpace = 4082,
    RowOffsetMask = 0x1FFF,
    RowPointer = 0x4000,
    RowHidden = 0x8000,
    RowDeleted = 0xC000,
    RowFlagsMask = 0xC000
};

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

// 1 with the slot's offset, length and flags (entry & 0xC000); 0 when the page is not a
// data page, the slot does not exist or is invalid, or the page claims over 2041 slots.
int GetRowSlot(const uint8_t* page, int slot, uint32_t* offset, uint32_t* length, uint16_t* flags);
int DataPageFreeSpace(const uint8_t* page);
// Rewrites the page with that slot's row replaced (length 0 empties it); 0 leaves it untouched.
int PutRowOnPage(uint8_t* page, int slot, const uint8_t* row, uint32_t length, uint16_t flags);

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

// Reads the FROM item's table (or takes over its derived result) into its row arrays.
int MaterialiseTable(EvalContext* context, FromItem* item);
void FreeTableRows(FromItem* item);

int DeleteRow(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, char* errorText,
              size_t errorSize);
