// Grouping, aggregates, ordering, DISTINCT, TOP and UNION of the output rows.
#pragma once
#include <cstddef>
#include <cstdint>

struct AggregateSlot;
struct EvalContext;
struct ResultSet;
struct SelectQuery;
struct TupleVector;
struct TypedValue;

// Rows: aggregates, sorting and the output rows.
int CompareSortKeys(const void* a, const void* b);
int CompareRows(const TypedValue* a, const TypedValue* b, int32_t columnCount);
void FreeAggregateSlots(AggregateSlot* slots, int32_t count);
int ProduceRows(EvalContext* context, SelectQuery* query, const TupleVector* tuples, ResultSet* result);
// Appends the rows of part to result (taking them over); the column counts must agree.
int AppendUnionPart(EvalContext* context, ResultSet* result, ResultSet* part);
int RemoveDuplicateRows(EvalContext* context, ResultSet* result);
