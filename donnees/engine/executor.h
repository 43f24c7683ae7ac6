// SELECT executor: binding, sources read whole, tuples joined left to right, filtering,
// then grouping, ordering, DISTINCT, TOP and UNION; subqueries and stored queries.
//
// A tuple is one int32 row number per FROM item (-1: the NULL row of an outer join).
// The nesting counter (derived tables and stored queries running now) and the sort keys
// are process-wide: one statement runs at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "evaluator.h"
#include "result_set.h"
#include "syntax_tree.h"

enum { MaxQueryNesting = 6, JoinIndexMinimumRows = 9 };

extern int32_t QueryNesting;
// Trace line callback of the SQL engine: the call trace's LogText, or none.
extern void (*SqlTrace)(const char* line);

ResultSet* ExecuteSelect(DatabaseHandle* database, SelectQuery* query, StatementArena* arena, TypedValue* parameters,
                         int32_t parameterCount, char* error, int32_t errorSize);
void AssembleTuple(EvalContext* context, const int32_t* tuple);
int IsConstantExpr(const ExprNode* node);
int ConstantConditionFails(EvalContext* context, const ExprNode* condition);
const ExprNode* FindJoinEquality(const SelectQuery* query, const ExprNode* condition, int32_t item);

struct JoinIndexEntry {
    const TypedValue* key;
    int32_t row;
};
int CompareJoinKeys(const void* a, const void* b);

// Reads the FROM item's table (or takes over its derived result) into its row arrays.
int MaterialiseTable(EvalContext* context, FromItem* item);
void FreeTableRows(FromItem* item);


// Tuples of row numbers, one per FROM item.
struct TupleVector {
    int32_t* data;
    size_t count;
    size_t capacity;
    int32_t width;
};
int VectorAppend(TupleVector* vector, const int32_t* record);
void FreeTupleVector(TupleVector* vector);

