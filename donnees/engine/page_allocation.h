// Page allocation and row placement through a table's (or a long-value column's) usage and
// free-space maps.
//
// | Step                | Effect on the file                                            |
// |---------------------|---------------------------------------------------------------|
// | AllocatePage        | first free page of the free-page map (row id 256) from page 3,|
// |                     | else a zero page appended at the end                          |
// | new data page       | 01 01, owner at 4 (TDEF page or "LVAL"), free space 4082      |
// | placed row          | next slot, just below the lowest row; page leaves the         |
// |                     | free-space map when under 40 bytes remain                     |
#pragma once
#include <cstdint>

struct DatabaseHandle;
struct TableDefinition;
struct ColumnDefinition;

enum { FreePageMapRowId = 256, MaxRowsPerPage = 250, FreeSpaceKeepsPage = 40 };

// Writable zeroed bytes of a new page, its number in *page; none on failure.
uint8_t* AllocatePage(DatabaseHandle* database, uint32_t* page);
int UpdateUsageMap(DatabaseHandle* database, uint32_t mapRowId, uint32_t page, int set);
// Row id of the placed row, or -1 with the database's first-error text. longValueColumn
// none places a table row; avoidPage -1 avoids nothing; forceNew always takes a new page.
int64_t PlaceRow(DatabaseHandle* database, TableDefinition* table, const uint8_t* row, uint32_t length,
                 uint16_t slotFlags, const ColumnDefinition* longValueColumn, int64_t avoidPage,
                 int forceNew);
