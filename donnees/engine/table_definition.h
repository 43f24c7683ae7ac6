// Table definitions (TDEF chains of page type 2) read into memory.
#pragma once
#include <cstdint>

struct DatabaseHandle;

enum JetColumnType : uint8_t {
    JetBoolean = 1,
    JetByte = 2,
    JetInteger = 3,
    JetLong = 4,
    JetCurrency = 5,
    JetSingle = 6,
    JetDouble = 7,
    JetDateTime = 8,
    JetBinary = 9,
    JetText = 10,
    JetOle = 11,
    JetMemo = 12,
    JetGuid = 15,
    JetNumeric = 16
};

enum {
    MaxTableColumns = 255,
    MaxTableIndexes = 64,
    MaxIndexKeyColumns = 10,
    MaxDefinitionPages = 4096
};

// CanMaintainIndex verdict.
enum { IndexNotDecided = 0, IndexCanMaintain = 1, IndexCannotMaintain = 2 };

// Column descriptor flags.
enum { ColumnFixedLength = 0x01, ColumnAutonumber = 0x04 };

struct ColumnDefinition {
    char16_t* name;
    uint8_t type;  // JetColumnType
    uint8_t flags;
    uint8_t precision;
    uint8_t scale;
    uint8_t compressedText;
    uint16_t number;
    uint16_t variableIndex;
    uint16_t fixedOffset;
    uint16_t length;
    uint32_t descriptorOffset;
    uint32_t longValueUsageMap;
    uint32_t longValueFreeMap;
};

struct IndexDefinition {
    char16_t* name;
    uint8_t keyColumnCount;
    uint8_t unique;
    uint8_t primaryKey;
    uint8_t foreignKey;
    uint8_t ignoreNulls;
    uint8_t required;
    uint16_t keyColumns[MaxIndexKeyColumns];  // positions in the table's column array
    uint8_t orders[MaxIndexKeyColumns];
    uint32_t firstIndexPage;
    uint32_t realIndex;
    uint32_t usageMap;
    int32_t rowCountOffset;
    uint8_t canMaintain;
};

struct TableDefinition {
    char16_t* name;
    uint32_t firstPage;
    int32_t columnCount;
    int32_t logicalIndexCount;
    uint32_t realIndexCount;
    ColumnDefinition* columns;  // sorted by column number
    IndexDefinition* indexes;   // one per logical index
    int32_t rowCount;
    uint32_t lastAutonumber;
    int16_t variableColumnCount;
    uint16_t rowColumnCount;
    uint32_t usageMap;
    uint32_t freeMap;
    uint32_t* dataPages;
    uint32_t dataPageCount;
    uint8_t* bytes;
    int32_t length;
};

// None on failure, with "definition de table illisible" unless a page read recorded another.
TableDefinition* ReadTableDefinition(DatabaseHandle* database, uint32_t firstPage, const char16_t* name);
void FreeTableDefinition(TableDefinition* table);

// What a row change alters in a definition, kept to be put back when the change is undone.
struct TableState {
    int32_t rowCount;
    uint32_t lastAutonumber;
    uint8_t* bytes;
    int32_t length;
    uint32_t* dataPages;
    uint32_t dataPageCount;
};
int SaveTableState(const TableDefinition* table, TableState* state);  // 0 when memory ran out
void RestoreTableState(TableDefinition* table, TableState* state);    // and frees the state
void FreeTableState(TableState* state);

// Replaces the table's data page list with the pages of its usage map.
int CollectTablePages(DatabaseHandle* database, TableDefinition* table);

// Gives the column a new length (u16 at 23 of its descriptor) in the TDEF chain, in the kept
// definition bytes and in the definition: 1, 0 when the chain cannot be followed, -1 when a
// page cannot be written.
int WriteColumnLength(DatabaseHandle* database, TableDefinition* table, int32_t c, uint32_t length);
