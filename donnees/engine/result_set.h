// In-memory query results: columns and rows of TypedValue.
#pragma once
#include <cstdint>

#include "typed_value.h"

struct DatabaseHandle;
struct TableDefinition;

struct ResultColumn {
    char16_t* name;
    uint8_t valueKind;
    uint8_t baseColumnType;
    uint8_t flags;
    uint8_t precision;
    uint8_t scale;
    uint8_t key;
    uint32_t size;
    int32_t baseColumn;
    char16_t* baseTableName;
    char16_t* baseColumnName;
};

struct ResultRow {
    TypedValue* values;  // column count values
    uint32_t rowId;      // 0xFFFFFFFF when the row has none
    uint8_t deleted;
};

struct ResultSet {
    int32_t columnCount;
    ResultColumn* columns;
    uint32_t rowCount;
    int32_t rowCapacity;
    ResultRow* rows;
    TableDefinition* baseTable;
    DatabaseHandle* baseDatabase;
};

void FreeResultSet(ResultSet* result);

// Appends a row of column-count null values (row id -1); none when memory runs out. The rows
// array starts with room for 32 and doubles.
ResultRow* AddResultRow(ResultSet* result);
