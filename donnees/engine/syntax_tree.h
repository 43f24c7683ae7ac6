// Syntax tree of a statement: the parts the storage layers read so far.
#pragma once
#include <cstdint>

#include "typed_value.h"

struct DatabaseHandle;
struct ExprNode;
struct ResultSet;
struct SelectQuery;
struct TableDefinition;

struct FromItem {
    // Filled by the parser.
    char16_t* tableName;  // "()" for a derived table
    char16_t* alias;
    uint8_t joinKind;     // 0 first or comma, 1 INNER, 2 LEFT, 3 RIGHT
    ExprNode* onCondition;
    SelectQuery* derivedQuery;
    // Working fields of the executor.
    TableDefinition* table;
    DatabaseHandle* database;      // a linked table's own database
    uint8_t referencedColumns[32]; // bit per column position: only these are decoded
    TypedValue** rows;
    int32_t rowCount;
    uint32_t* rowIds;              // 0xFFFFFFFF for rows of a sub-result
    ResultSet* subResult;
};
