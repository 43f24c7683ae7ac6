// SELECT statements: modifiers, select list, FROM with joins, brackets and derived tables,
// the clauses in their fixed order, and UNION chains.
#include "select_parser.h"

#include "sql_parser.h"

#include <cmath>
#include <cstring>

// SELECT text is parsed here by recursive descent, one token ahead, into queries taken from the
// parser's arena. ParseSelect makes a query, sets it as the parser's current one and has the body
// read its clauses in their fixed order. FROM items recurse into ParseSelect and ParseUnion for
// derived tables, and ParseUnion links further parts through next. A failure comes back as 0 or
// null and ends the callers in turn. On success a routine leaves the current token on the first
// one it did not take, which the caller judges.
static const char16_t DerivedName[] = u"()";

// Past the limit the increment is taken back here, so a caller that is refused must not lower
// nesting, while one that goes on has to lower it once.
static int Enter(SqlParser* parser) {
    if (++parser->nesting > MaxNestingDepth) {
        --parser->nesting;
        return TooComplex(parser);
    }
    return 1;
}

// Returns 1 when a bracket stands directly before SELECT, 0 otherwise and -1 when a token cannot
// be read. That last bracket is left out of the counter because ParseFromItem takes its closing
// one: "((a" counts 2 and returns 0, "((SELECT" counts 1 and returns 1.
int SkipOpenParens(SqlParser* parser, int32_t* counter) {
    while (TokenIsOperator(&parser->token, "(")) {
        if (!NextToken(parser)) return -1;
        if (TokenIsKeyword(&parser->token, "SELECT")) return 1;
        ++*counter;
    }
    return 0;
}

// Quoting lifts the reservation, so a keyword can still name a table or an alias.
static int IsUnquotedReserved(const SqlToken* token) { return !token->quoted && IsReservedWord(token); }

// A bracketed name holding "SELECT" and a blank after leading blanks: a derived table.
static int IsBracketSelect(const SqlToken* token) {
    if (!token->quoted) return 0;
    const char16_t* s = token->text;
    while (*s >= 0x01 && *s <= 0x20) ++s;
    static const char word[] = "SELECT";
    for (int i = 0; i < 6; ++i) {
        char16_t c = s[i];
        // Lower case is folded by subtracting 0x20, for ASCII and for the accented Latin-1
        // letters; 0xF7 is the division sign and has no capital.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
        if (c != static_cast<unsigned char>(word[i])) return 0;
    }
    // The blank is required so that a table named [SELECTED] stays a table. Reading s[6] is within
    // the text, since six non-zero characters matched before it.
    return s[6] >= 0x01 && s[6] <= 0x20;
}

// Returns 1 with the alias left unset when there is none; 0 means an error or an unreadable token.
static int ReadAlias(SqlParser* parser, FromItem* item) {
    if (TokenIsKeyword(&parser->token, "AS")) {
        if (!NextToken(parser)) return 0;
        if (parser->token.kind != TokenName) {
            SyntaxErrorOnce(parser, "alias");
            return 0;
        }
        // The reserved word after AS is left as the current token, for the caller to read as the
        // next clause.
        if (IsUnquotedReserved(&parser->token)) return 1;
        // The pointer is kept, not a copy, so the token's text must outlive the reading of later
        // tokens.
        item->alias = const_cast<char16_t*>(parser->token.text);
        return NextToken(parser);
    }
    // Without the reserved-word test, "FROM t WHERE" would take WHERE as the alias of t.
    if (parser->token.kind == TokenName && !IsUnquotedReserved(&parser->token)) {
        item->alias = const_cast<char16_t*>(parser->token.text);
        return NextToken(parser);
    }
    return 1;
}

// With derived set, the token is the SELECT after an opening bracket and the closing one is taken
// here. The joinKind codes are 0 for a comma, 1 inner, 2 left and 3 right.
int ParseFromItem(SqlParser* parser, SelectQuery* query, uint8_t joinKind, int derived) {
    FromItem* item = AppendFromItem(parser->arena, query);
    if (!item) return 0;
    item->joinKind = joinKind;
    if (derived) {
        SelectQuery* first = ParseSelect(parser);
        SelectQuery* chain = first ? ParseUnion(parser, first, 1) : nullptr;
        if (!chain) return 0;
        item->derivedQuery = chain;
        // The cast only fits the field's type; the shared array is const and must not be written
        // through tableName.
        item->tableName = const_cast<char16_t*>(DerivedName);
        if (!TokenIsOperator(&parser->token, ")")) {
            SyntaxErrorOnce(parser, "missing )");
            return 0;
        }
        if (!NextToken(parser)) return 0;
        return ReadAlias(parser, item);
    }
    if (parser->token.kind != TokenName || IsUnquotedReserved(&parser->token)) {
        SyntaxErrorOnce(parser, "table name");
        return 0;
    }
    // The whole query arrives as one name token, as in "[SELECT id FROM t]. AS d", so its text
    // needs a parser of its own.
    if (IsBracketSelect(&parser->token)) {
        if (!Enter(parser)) return 0;
        SqlParser inner;
        StartParser(&inner, parser->token.text, parser->arena, parser->error, parser->errorSize);
        // The inner parser continues the outer one's state: parameter marks keep counting from
        // where they stood, and nesting adds up against the same limit.
        inner.query = parser->query;
        inner.parameterCount = parser->parameterCount;
        inner.nesting = parser->nesting;
        inner.storedText = parser->storedText;
        SelectQuery* chain = nullptr;
        if (NextToken(&inner)) {
            SelectQuery* first = TokenIsKeyword(&inner.token, "SELECT") ? ParseSelect(&inner) : nullptr;
            chain = first ? ParseUnion(&inner, first, 1) : nullptr;
            // The bracket must hold nothing after the query; leftover text would otherwise be
            // dropped unnoticed.
            if (chain && inner.token.kind != TokenEnd) {
                SyntaxErrorOnce(&inner, "end of derived table");
                chain = nullptr;
            }
        }
        // Both counters are settled before chain is tested, so a failed inner parse leaves nesting
        // balanced too.
        --parser->nesting;
        parser->parameterCount = inner.parameterCount;
        if (!chain) return 0;
        item->derivedQuery = chain;
        item->tableName = const_cast<char16_t*>(DerivedName);
        if (!NextToken(parser)) return 0;
        if (!TokenIsOperator(&parser->token, ".")) {
            SyntaxErrorOnce(parser, "'.' after ]");
            return 0;
        }
    } else {
        item->tableName = const_cast<char16_t*>(parser->token.text);
    }
    if (!NextToken(parser)) return 0;
    return ReadAlias(parser, item);
}

// Brackets around joins are only balanced, not recorded: the items stand in the query in the order
// written, each with its joinKind and condition. On entry the token is FROM.
static int ParseFromList(SqlParser* parser, SelectQuery* query) {
    int32_t open = 0;
    if (!NextToken(parser)) return 0;
    int derived = SkipOpenParens(parser, &open);
    if (derived < 0 || !ParseFromItem(parser, query, 0, derived)) return 0;
    for (;;) {
        // This points at the parser's token itself, so after each NextToken the tests on t see the
        // new token.
        SqlToken* t = &parser->token;
        // A closing bracket with none open belongs to an enclosing construct, such as a derived
        // table, and ends the list further down.
        if (TokenIsOperator(t, ")") && open > 0) {
            --open;
            if (!NextToken(parser)) return 0;
            // An alias written after the closing bracket names the last item.
            FromItem* last = &query->fromItems[query->fromCount - 1];
            if (!last->alias && !ReadAlias(parser, last)) return 0;
            continue;
        }
        // 255 means that no joining word was found.
        uint8_t kind = 255;
        if (TokenIsOperator(t, ",")) {
            kind = 0;
        } else if (TokenIsKeyword(t, "JOIN")) {
            kind = 1;
        } else if (TokenIsKeyword(t, "INNER") || TokenIsKeyword(t, "LEFT") || TokenIsKeyword(t, "RIGHT")) {
            // The kind is settled before NextToken replaces the word it depends on.
            kind = TokenIsKeyword(t, "INNER") ? 1 : TokenIsKeyword(t, "LEFT") ? 2 : 3;
            if (!NextToken(parser)) return 0;
            if (TokenIsKeyword(t, "OUTER") && !NextToken(parser)) return 0;
            if (!TokenIsKeyword(t, "JOIN")) {
                SyntaxErrorOnce(parser, "JOIN");
                return 0;
            }
        }
        if (kind == 255) break;
        if (!NextToken(parser)) return 0;
        derived = SkipOpenParens(parser, &open);
        if (derived < 0 || !ParseFromItem(parser, query, kind, derived)) return 0;
        if (kind == 0) continue;
        if (!TokenIsKeyword(t, "ON")) {
            SyntaxErrorOnce(parser, "JOIN ... ON");
            return 0;
        }
        if (!NextToken(parser)) return 0;
        ExprNode* on = ParseOr(parser);
        if (!on) return 0;
        query->fromItems[query->fromCount - 1].onCondition = on;
    }
    if (open > 0) {
        SyntaxErrorOnce(parser, "missing )");
        return 0;
    }
    return 1;
}

// The limits are tested first because converting a double outside the int32_t range is undefined.
// 2.9 gives 2, -1 gives 0 and 1e10 gives 2147483647.
static int32_t SaturatedTop(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(value);
}

// Returns 1 at the first token that fits no later clause, be it a bracket, UNION or the end.
static int ParseSelectBody(SqlParser* parser, SelectQuery* query) {
    SqlToken* t = &parser->token;
    if (!NextToken(parser)) return 0;
    // Modifiers may come in any order and repeat; the last one wins, so DISTINCT DISTINCTROW
    // leaves distinct at 0.
    for (;;) {
        if (TokenIsKeyword(t, "DISTINCT")) {
            query->distinct = 1;
        } else if (TokenIsKeyword(t, "DISTINCTROW")) {
            query->distinct = 0;
        } else if (TokenIsKeyword(t, "ALL")) {
        } else if (TokenIsKeyword(t, "TOP")) {
            if (!NextToken(parser)) return 0;
            if (t->kind != TokenNumber) {
                SyntaxErrorOnce(parser, "TOP n");
                return 0;
            }
            query->top = SaturatedTop(t->number);
        } else {
            break;
        }
        if (!NextToken(parser)) return 0;
    }
    for (;;) {
        SelectItem* item = AppendSelectItem(parser->arena, query);
        if (!item || !(item->expression = ParseOr(parser))) return 0;
        if (TokenIsKeyword(t, "AS")) {
            if (!NextToken(parser)) return 0;
            // A string is accepted as an alias here, and AS is required: in "SELECT id n" the n is
            // not read as an alias.
            if (t->kind != TokenName && t->kind != TokenString) {
                SyntaxErrorOnce(parser, "alias");
                return 0;
            }
            item->alias = const_cast<char16_t*>(t->text);
            if (!NextToken(parser)) return 0;
        }
        if (!TokenIsOperator(t, ",")) break;
        if (!NextToken(parser)) return 0;
    }
    if (TokenIsKeyword(t, "FROM") && !ParseFromList(parser, query)) return 0;
    if (TokenIsKeyword(t, "WHERE")) {
        if (!NextToken(parser) || !(query->where = ParseOr(parser))) return 0;
    }
    if (TokenIsKeyword(t, "GROUP")) {
        if (!NextToken(parser)) return 0;
        if (!TokenIsKeyword(t, "BY")) {
            SyntaxErrorOnce(parser, "GROUP BY");
            return 0;
        }
        // The NextToken at the top of the loop steps over BY the first time and over the comma
        // after that.
        do {
            if (!NextToken(parser) || !AppendGroupBy(parser->arena, query, ParseOr(parser))) return 0;
        } while (TokenIsOperator(t, ","));
    }
    if (TokenIsKeyword(t, "HAVING")) {
        if (!NextToken(parser) || !(query->having = ParseOr(parser))) return 0;
    }
    if (TokenIsKeyword(t, "ORDER")) {
        if (!NextToken(parser)) return 0;
        if (!TokenIsKeyword(t, "BY")) {
            SyntaxErrorOnce(parser, "ORDER BY");
            return 0;
        }
        do {
            OrderItem* item = AppendOrderItem(parser->arena, query);
            if (!item || !NextToken(parser) || !(item->expression = ParseOr(parser))) return 0;
            if (TokenIsKeyword(t, "DESC")) {
                item->descending = 1;
                if (!NextToken(parser)) return 0;
            } else if (TokenIsKeyword(t, "ASC")) {
                if (!NextToken(parser)) return 0;
            }
        } while (TokenIsOperator(t, ","));
    }
    return 1;
}

// The previous query and the nesting level are restored on failure as well, so an enclosing SELECT
// goes on with its own query after a subquery.
SelectQuery* ParseSelect(SqlParser* parser) {
    if (!Enter(parser)) return nullptr;
    SelectQuery* previous = parser->query;
    SelectQuery* query = NewQuery(parser->arena, StatementSelect);
    int ok = 0;
    if (query) {
        parser->query = query;
        ok = ParseSelectBody(parser, query);
    }
    parser->query = previous;
    --parser->nesting;
    return ok ? query : nullptr;
}

// Returns the query to run for the whole chain: the first part itself, or a new SELECT * around
// it. The derived flag says that the result becomes a FROM item.
SelectQuery* ParseUnion(SqlParser* parser, SelectQuery* first, int derived) {
    if (!first) return nullptr;
    SelectQuery* last = first;
    int32_t parts = 1;
    while (TokenIsKeyword(&parser->token, "UNION")) {
        if (!NextToken(parser)) return nullptr;
        if (TokenIsKeyword(&parser->token, "ALL")) {
            if (!NextToken(parser)) return nullptr;
        } else {
            // One UNION without ALL marks the whole chain, even when its other links say ALL.
            first->unionDistinct = 1;
        }
        if (!TokenIsKeyword(&parser->token, "SELECT") || parts >= MaxUnionParts) {
            SyntaxErrorOnce(parser, "SELECT after UNION");
            return nullptr;
        }
        SelectQuery* part = ParseSelect(parser);
        if (!part) return nullptr;
        last->next = part;
        last = part;
        ++parts;
    }
    if (last == first) return first;
    // A FROM item can hold the chain directly; a wrapper is needed only to carry an ORDER BY.
    if (derived && last->orderCount == 0) return first;
    // An ORDER BY after the last part was parsed into that part, yet it sorts the whole union. It
    // therefore moves to an outer SELECT * whose single source is the chain.
    SelectQuery* outer = NewQuery(parser->arena, StatementSelect);
    if (!outer) return nullptr;
    SelectItem* star = AppendSelectItem(parser->arena, outer);
    FromItem* from = AppendFromItem(parser->arena, outer);
    if (!star || !from || !(star->expression = NewNode(parser->arena, NodeStar))) return nullptr;
    from->tableName = const_cast<char16_t*>(DerivedName);
    from->derivedQuery = first;
    outer->orderBy = last->orderBy;
    outer->orderCount = last->orderCount;
    outer->orderCapacity = last->orderCapacity;
    // The list is moved, not shared, or the last part would still sort its own rows by it.
    last->orderBy = nullptr;
    last->orderCount = last->orderCapacity = 0;
    // The outer query sees just the derived table, so a qualifier naming a table inside a part
    // would find nothing there.
    for (int32_t i = 0; i < outer->orderCount; ++i) StripQualifiers(outer->orderBy[i].expression);
    return outer;
}
