// Jet SQL parser: expressions by precedence level, SELECT with its clauses and UNION chains,
// and standalone criteria for a Recordset's Filter and Find.
#pragma once
#include <cstdint>

#include "sql_lexer.h"
#include "syntax_tree.h"

struct ResultSet;

ExprNode* NewBinaryNode(SqlParser* parser, uint8_t code, ExprNode* left, ExprNode* right);
int AppendNamedExpr(SqlParser* parser, SelectQuery* statement, char16_t* name, ExprNode* expression);

ExprNode* ParseOr(SqlParser* parser);
ExprNode* ParseAnd(SqlParser* parser);
ExprNode* ParsePredicate(SqlParser* parser);
ExprNode* ParseSum(SqlParser* parser);
ExprNode* ParseTerm(SqlParser* parser);
ExprNode* ParsePrimary(SqlParser* parser);

void StripQualifiers(ExprNode* expression);

// Criteria of a Recordset's Filter and Find, bound to the columns of its result (source 0).
// None when the text does not parse whole, holds a parameter, an aggregate or a subquery,
// or names a column the result does not have. The arena is the caller's.
ExprNode* ParseCriteria(ResultSet* recordset, const char16_t* criteria, StatementArena* arena);
int CheckCriteriaColumns(ResultSet* recordset, ExprNode* node);

// Appends to a query's arrays (doubling growth); 0 when memory runs out.
SelectItem* AppendSelectItem(StatementArena* arena, SelectQuery* query);
FromItem* AppendFromItem(StatementArena* arena, SelectQuery* query);
OrderItem* AppendOrderItem(StatementArena* arena, SelectQuery* query);
int AppendGroupBy(StatementArena* arena, SelectQuery* query, ExprNode* expression);
int AppendAggregate(StatementArena* arena, SelectQuery* query, ExprNode* aggregate);
SelectQuery* NewQuery(StatementArena* arena, uint8_t kind);

// The tree as an S-expression, for tests and the trace: (+ a 1), (col t.a), (in x 1 2)...
void DumpTree(const ExprNode* node, char* out, size_t size);
