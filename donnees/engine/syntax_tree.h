// Syntax tree of a statement and the arena every part of it is allocated from.
//
// Children of a node by kind:
//
// | Kind | Node               | Children                                      |
// |------|--------------------|-----------------------------------------------|
// | 1    | constant           | none (the value is in constant)               |
// | 2    | column reference   | none (qualifier, name; source, slot when bound)|
// | 3    | parameter          | none (slot = parameter number)                |
// | 4, 5 | negation, NOT      | operand                                       |
// | 6    | binary operator    | left, right (code = operator)                 |
// | 7, 8 | function, aggregate| arguments (aggregate: slot = its position)    |
// | 9    | LIKE               | value, pattern                                |
// | 10   | IN                 | value, list elements (or subquery)            |
// | 11   | BETWEEN            | value, low, high                              |
// | 12   | IS NULL            | value                                         |
// | 13   | star               | none                                          |
// | 14   | scalar subquery    | none (subquery)                               |
//
// Trees are bounded: a node deeper than MaxTreeDepth, or parser nesting beyond
// MaxNestingDepth, fails the parse with "Query is too complex." so that every walk over
// a tree stays within a small stack.
#pragma once
#include <cstddef>
#include <cstdint>

#include "typed_value.h"

struct DatabaseHandle;
struct ExprNode;
struct ResultSet;
struct SelectQuery;
struct TableDefinition;

enum {
    MaxTreeDepth = 128,
    MaxNestingDepth = 40,
    MaxFromItems = 32,
    MaxUnionParts = 16,
};

enum NodeKind : uint8_t {
    NodeConstant = 1,
    NodeColumn = 2,
    NodeParameter = 3,
    NodeNegate = 4,
    NodeNot = 5,
    NodeBinary = 6,
    NodeFunction = 7,
    NodeAggregate = 8,
    NodeLike = 9,
    NodeIn = 10,
    NodeBetween = 11,
    NodeIsNull = 12,
    NodeStar = 13,
    NodeSubquery = 14,
};

enum OperatorCode : uint8_t {
    OpAdd = 1, OpSubtract, OpMultiply, OpDivide, OpIntegerDivide, OpModulo, OpConcatenate,
    OpEqual, OpNotEqual, OpLess, OpLessEqual, OpGreater, OpGreaterEqual, OpAnd, OpOr,
};

enum AggregateCode : uint8_t {
    AggregateCount = 1, AggregateSum, AggregateMin, AggregateMax, AggregateAvg, AggregateFirst, AggregateLast,
};

enum StatementKind : uint8_t {
    StatementSelect = 1, StatementInsert = 2, StatementUpdate = 3, StatementDelete = 4, StatementAlter = 6,
};

// Every block of one statement; released at once.
struct StatementArena {
    void** blocks;
    int32_t count;
    int32_t capacity;
};

struct ExprNode {
    uint8_t kind;
    uint8_t code;
    uint8_t negated;
    TypedValue constant;  // a text constant's characters live in the arena
    char16_t* name;
    char16_t* qualifier;
    int32_t childCount;
    ExprNode** children;
    int32_t source;  // -1 until bound
    int32_t slot;    // -1 until bound
    SelectQuery* subquery;
    int32_t childCapacity;
    int32_t depth;   // 1 for a leaf
    uint8_t storedText;  // a column reference read from a stored query's text
};

struct SelectItem {
    ExprNode* expression;
    char16_t* alias;
};

struct OrderItem {
    ExprNode* expression;
    uint8_t descending;
};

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

struct SelectQuery {
    uint8_t statementKind;
    uint8_t distinct;
    int32_t top;  // -1 without TOP
    int32_t selectCount;
    int32_t fromCount;
    int32_t groupCount;
    int32_t orderCount;
    int32_t aggregateCount;
    SelectItem* selectItems;
    FromItem* fromItems;
    ExprNode* where;
    ExprNode* having;
    ExprNode** groupBy;
    OrderItem* orderBy;
    ExprNode** aggregates;
    SelectQuery* next;
    uint8_t unionDistinct;
    uint8_t merged;
    int32_t markerCount;  // the statement record: its "?" and ":name" marks
    // Capacities of the arrays above (they grow by doubling).
    int32_t selectCapacity;
    int32_t fromCapacity;
    int32_t groupCapacity;
    int32_t orderCapacity;
    int32_t aggregateCapacity;
    // Data-changing statements: column names beside values (INSERT) or SET expressions
    // (UPDATE), the INSERT's SELECT source, the new size of ALTER.
    int32_t namedCount;
    int32_t namedCapacity;
    char16_t** columnNames;
    ExprNode** values;
    int32_t valueCount;
    int32_t valueCapacity;
    SelectQuery* insertSource;
    uint8_t hasColumnList;
    char16_t* alterColumn;
    int32_t alterSize;
};

// Zeroed block of at least one byte, recorded in the arena; none when memory runs out.
void* ArenaAlloc(StatementArena* arena, size_t size);
void ReleaseArena(StatementArena* arena);
// Arena copy of count characters, NUL-terminated.
char16_t* ArenaCopyText(StatementArena* arena, const char16_t* chars, size_t count);
// Makes room for one more element of size bytes in an arena array of *count used and
// *capacity allocated elements (doubling); 0 when the size arithmetic or memory fails.
int ArenaGrowArray(StatementArena* arena, void** array, int32_t count, int32_t* capacity, size_t size);

ExprNode* NewNode(StatementArena* arena, uint8_t kind);
// 1, or 0 when the child is none or memory runs out. The node's depth follows its child.
int AppendChild(StatementArena* arena, ExprNode* node, ExprNode* child);
