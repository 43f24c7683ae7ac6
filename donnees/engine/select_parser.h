// The SELECT statement parser: select list, FROM items and joins, UNION.
#pragma once
#include <cstdint>

struct SqlParser;
struct SelectQuery;

// The current token is SELECT.
SelectQuery* ParseSelect(SqlParser* parser);
SelectQuery* ParseUnion(SqlParser* parser, SelectQuery* first, int derived);
int ParseFromItem(SqlParser* parser, SelectQuery* query, uint8_t joinKind, int derived);
int SkipOpenParens(SqlParser* parser, int32_t* counter);
