// Column binding, output columns and the merge of stored queries into a query.
#pragma once
#include <cstddef>
#include <cstdint>

struct EvalContext;
struct ExprNode;
struct FromItem;
struct ResultColumn;
struct ResultSet;
struct SelectItem;
struct SelectQuery;
struct StatementArena;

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
