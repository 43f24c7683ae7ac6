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

// Binding and output columns.
int32_t FindFromItem(const SelectQuery* query, const char16_t* name);
SelectItem* FindSelectItem(SelectQuery* query, const char16_t* name);
int MergeColumnRefs(const FromItem* item, SelectQuery* inner, ExprNode** expression, int apply, StatementArena* arena);
int ResolveColumns(EvalContext* context, ExprNode* expression);
// 1, or 0 with "No value given" when a name written in the statement took a value while the
// values are not exactly as many as the statement's marks and names.
int CheckNamedParameters(EvalContext* context);
int ExpandSelectList(EvalContext* context, SelectQuery* query);
int BindQuery(EvalContext* context, SelectQuery* query);
int TryMergeStoredQuery(EvalContext* context, SelectQuery* query);
void InferResultType(const SelectQuery* query, const ExprNode* expression, ResultColumn* column);
int BuildOutputColumns(EvalContext* context, SelectQuery* query, ResultSet* result);
int ContainsAggregate(const ExprNode* node);

// Rows: aggregates, sorting and the output rows.
int CompareSortKeys(const void* a, const void* b);
int CompareRows(const TypedValue* a, const TypedValue* b, int32_t columnCount);
void FreeAggregateSlots(AggregateSlot* slots, int32_t count);
struct TupleVector {
    int32_t* data;
    size_t count;
    size_t capacity;
    int32_t width;
};
int VectorAppend(TupleVector* vector, const int32_t* record);
void FreeTupleVector(TupleVector* vector);
int ProduceRows(EvalContext* context, SelectQuery* query, const TupleVector* tuples, ResultSet* result);
// Appends the rows of part to result (taking them over); the column counts must agree.
int AppendUnionPart(EvalContext* context, ResultSet* result, ResultSet* part);
int RemoveDuplicateRows(EvalContext* context, ResultSet* result);

// Stored queries (MSysQueries) and derived tables.
struct StoredQueryRow {
    int32_t attribute;
    int32_t flag;
    char16_t* expression;
    char16_t* name1;
    char16_t* name2;
};
int LoadStoredQuery(DatabaseHandle* database, FromItem* item, StatementArena* arena, SelectQuery** parts,
                    uint8_t* unionDistinct, int32_t* parameterCount);
void DumpStoredQuery(const char16_t* name, const StoredQueryRow* rows, int32_t count, int32_t kind);
// Text buffers of UTF-16 for rebuilding a query.
struct WideText {
    char16_t* chars;
    size_t length;
    size_t capacity;
    int failed;
};
void AppendWide(WideText* text, const char16_t* chars);
void AppendAscii(WideText* text, const char* chars);
void AppendQuotedName(WideText* text, const char16_t* name);
void AppendDerivedInput(WideText* text, const StoredQueryRow* row);
void AppendInputReference(WideText* text, const StoredQueryRow* rows, int32_t count, const char16_t* tableName);
// The stored query's text as rebuilt from its rows (tests and the trace); 0 when none.
int RebuildStoredQueryText(DatabaseHandle* database, const char16_t* name, WideText* text, int32_t* kind);
