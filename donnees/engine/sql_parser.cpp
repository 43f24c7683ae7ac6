// Expression parser: one procedure per precedence level, loosest first (OR, AND, predicate,
// sum, term, primary). Binary levels loop, so long chains cost no stack; only parentheses,
// signs, NOT and nested SELECTs recurse, counted in the parser's nesting.
#include "sql_parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_errors.h"
#include "result_set.h"
#include "select_parser.h"

// Turns tokens into a tree of arena nodes. The parser's current token is the shared state: a
// procedure starts on the first token of its part and leaves the one after it as current. ParseOr
// leads down through the levels to ParsePrimary, which goes back up for parentheses and call
// arguments, or to ParseSelect for a nested SELECT. Null means failure and is passed straight up.
// Aggregates are also listed in parser->query, which must be set before they are parsed.
// ParseCriteria uses the same grammar for a filter and binds its columns to a recordset.
struct ParserMark {
    int32_t position;
    SqlToken token;
};
static ParserMark Mark(const SqlParser* parser) { return ParserMark{parser->position, parser->token}; }
// Only the position and the token go back; arena memory taken since the mark stays used. That is
// enough for the look ahead by one token in ParsePredicate.
static void Restore(SqlParser* parser, const ParserMark& mark) {
    parser->position = mark.position;
    parser->token = mark.token;
}

// Attaches the child and refuses a tree deeper than the bound.
static int Attach(SqlParser* parser, ExprNode* node, ExprNode* child) {
    if (!AppendChild(parser->arena, node, child)) return 0;
    // The limit holds for loops too: a + b + c nests to the left, one level deeper per operator.
    // It keeps the recursive walks over a finished tree within bounds.
    if (node->depth > MaxTreeDepth) return TooComplex(parser);
    return 1;
}

// A refused entry takes back its own increment, so the caller returns without Leave. After a
// granted one, Leave must run exactly once, on failure paths as well.
static int Enter(SqlParser* parser) {
    if (++parser->nesting > MaxNestingDepth) {
        --parser->nesting;
        return TooComplex(parser);
    }
    return 1;
}
static void Leave(SqlParser* parser) { --parser->nesting; }

// Sets just the kind and top. The lists and their counts rely on ArenaAlloc giving zeroed memory.
SelectQuery* NewQuery(StatementArena* arena, uint8_t kind) {
    SelectQuery* query = static_cast<SelectQuery*>(ArenaAlloc(arena, sizeof(SelectQuery)));
    if (!query) return nullptr;
    query->statementKind = kind;
    query->top = -1;
    return query;
}

template <typename T>
static T* AppendElement(StatementArena* arena, T** array, int32_t* count, int32_t* capacity) {
    void* block = *array;
    // Growth may move the array, so its address is written back, and an element pointer from an
    // earlier append can go stale.
    if (!ArenaGrowArray(arena, &block, *count, capacity, sizeof(T))) return nullptr;
    *array = static_cast<T*>(block);
    T* element = &(*array)[(*count)++];
    memset(static_cast<void*>(element), 0, sizeof(T));
    return element;
}

SelectItem* AppendSelectItem(StatementArena* arena, SelectQuery* query) {
    return AppendElement(arena, &query->selectItems, &query->selectCount, &query->selectCapacity);
}
FromItem* AppendFromItem(StatementArena* arena, SelectQuery* query) {
    return AppendElement(arena, &query->fromItems, &query->fromCount, &query->fromCapacity);
}
OrderItem* AppendOrderItem(StatementArena* arena, SelectQuery* query) {
    return AppendElement(arena, &query->orderBy, &query->orderCount, &query->orderCapacity);
}
int AppendGroupBy(StatementArena* arena, SelectQuery* query, ExprNode* expression) {
    // An expression that failed to parse arrives as null and is kept out of the list.
    if (!expression) return 0;
    ExprNode** slot = AppendElement(arena, &query->groupBy, &query->groupCount, &query->groupCapacity);
    if (!slot) return 0;
    *slot = expression;
    return 1;
}
int AppendAggregate(StatementArena* arena, SelectQuery* query, ExprNode* aggregate) {
    ExprNode** slot = AppendElement(arena, &query->aggregates, &query->aggregateCount, &query->aggregateCapacity);
    if (!slot) return 0;
    *slot = aggregate;
    // The slot is the index in the aggregates list. Arguments are parsed before their call is
    // listed, so in SUM(COUNT(k)) COUNT gets slot 0 and SUM slot 1.
    aggregate->slot = query->aggregateCount - 1;
    return 1;
}

ExprNode* NewBinaryNode(SqlParser* parser, uint8_t code, ExprNode* left, ExprNode* right) {
    // Callers pass the parse result of the right operand unchecked, so its failure is caught here.
    if (!left || !right) return nullptr;
    ExprNode* node = NewNode(parser->arena, NodeBinary);
    if (!node) return nullptr;
    node->code = code;
    if (!Attach(parser, node, left) || !Attach(parser, node, right)) return nullptr;
    return node;
}

int AppendNamedExpr(SqlParser* parser, SelectQuery* statement, char16_t* name, ExprNode* expression) {
    if (!expression) return 0;
    // Names are counted in local copies that are stored only once both lists have grown. If the
    // second append fails, namedCount does not include a name without its expression.
    int32_t names = statement->namedCount, nameCapacity = statement->namedCapacity;
    char16_t** n = AppendElement(parser->arena, &statement->columnNames, &names, &nameCapacity);
    if (!n) return 0;
    ExprNode** v = AppendElement(parser->arena, &statement->values, &statement->valueCount, &statement->valueCapacity);
    if (!v) return 0;
    *n = name;
    *v = expression;
    statement->namedCount = names;
    statement->namedCapacity = nameCapacity;
    return 1;
}

// Repeated ORs group to the left: a OR b OR c becomes (or (or a b) c). The operands come from
// ParseAnd, so a OR b AND c becomes (or a (and b c)).
ExprNode* ParseOr(SqlParser* parser) {
    ExprNode* left = ParseAnd(parser);
    while (left && TokenIsKeyword(&parser->token, "OR")) {
        if (!NextToken(parser)) return nullptr;
        left = NewBinaryNode(parser, OpOr, left, ParseAnd(parser));
    }
    return left;
}

ExprNode* ParseAnd(SqlParser* parser) {
    ExprNode* left = ParsePredicate(parser);
    while (left && TokenIsKeyword(&parser->token, "AND")) {
        if (!NextToken(parser)) return nullptr;
        left = NewBinaryNode(parser, OpAnd, left, ParsePredicate(parser));
    }
    return left;
}

// 0 means that the token is no comparison, so no operator code in the table may be 0. Both <> and
// != give OpNotEqual.
static uint8_t ComparisonCode(const SqlToken* token) {
    if (token->kind != TokenOperator) return 0;
    static const struct { const char* op; uint8_t code; } table[] = {
        {"=", OpEqual}, {"<>", OpNotEqual}, {"!=", OpNotEqual}, {"<", OpLess},
        {"<=", OpLessEqual}, {">", OpGreater}, {">=", OpGreaterEqual}};
    for (const auto& entry : table)
        if (strcmp(token->op, entry.op) == 0) return entry.code;
    return 0;
}

// IN ( SELECT ... ) or IN ( list ): the current token is IN.
static ExprNode* ParseInList(SqlParser* parser, ExprNode* left, uint8_t negated) {
    ExprNode* node = NewNode(parser->arena, NodeIn);
    // Child 0 is the tested value and the list items follow, so k IN (1, 2) has three children.
    // With a subquery the value is the single child.
    if (!node || !Attach(parser, node, left)) return nullptr;
    node->negated = negated;
    if (!NextToken(parser)) return nullptr;
    if (!TokenIsOperator(&parser->token, "(")) {
        SyntaxErrorOnce(parser, "IN (");
        return nullptr;
    }
    if (!NextToken(parser)) return nullptr;
    if (TokenIsKeyword(&parser->token, "SELECT")) {
        // ParseSelect may point parser->query at its own statement. Without putting the outer one
        // back, aggregates after the subquery would be listed in the wrong query.
        SelectQuery* saved = parser->query;
        node->subquery = ParseSelect(parser);
        parser->query = saved;
        if (!node->subquery) return nullptr;
    } else {
        for (;;) {
            // An empty list fails here, since ParseOr finds the closing parenthesis where an
            // expression must start.
            if (!Attach(parser, node, ParseOr(parser))) return nullptr;
            if (!TokenIsOperator(&parser->token, ",")) break;
            if (!NextToken(parser)) return nullptr;
        }
    }
    if (!TokenIsOperator(&parser->token, ")")) {
        SyntaxErrorOnce(parser, "missing )");
        return nullptr;
    }
    if (!NextToken(parser)) return nullptr;
    return node;
}

ExprNode* ParsePredicate(SqlParser* parser) {
    // The operand is a whole predicate, so NOT a = b negates the comparison, while in NOT a AND b
    // the NOT covers just a.
    if (TokenIsKeyword(&parser->token, "NOT")) {
        if (!Enter(parser)) return nullptr;
        ExprNode* node = NewNode(parser->arena, NodeNot);
        ExprNode* operand = NextToken(parser) ? ParsePredicate(parser) : nullptr;
        Leave(parser);
        if (!node || !Attach(parser, node, operand)) return nullptr;
        return node;
    }
    ExprNode* left = ParseSum(parser);
    if (!left) return nullptr;
    uint8_t code = ComparisonCode(&parser->token);
    if (code) {
        if (!NextToken(parser)) return nullptr;
        // A predicate takes one comparison: in a = b = c the second = stays the current token for
        // the caller.
        return NewBinaryNode(parser, code, left, ParseSum(parser));
    }
    if (TokenIsKeyword(&parser->token, "IS")) {
        if (!NextToken(parser)) return nullptr;
        uint8_t negated = 0;
        if (TokenIsKeyword(&parser->token, "NOT")) {
            negated = 1;
            if (!NextToken(parser)) return nullptr;
        }
        // NULL is tested as a keyword and not parsed as an operand, so IS accepts nothing but NULL
        // and NOT NULL.
        if (!TokenIsKeyword(&parser->token, "NULL")) {
            SyntaxErrorOnce(parser, "IS NULL");
            return nullptr;
        }
        if (!NextToken(parser)) return nullptr;
        ExprNode* node = NewNode(parser->arena, NodeIsNull);
        if (!node || !Attach(parser, node, left)) return nullptr;
        node->negated = negated;
        return node;
    }
    uint8_t negated = 0;
    if (TokenIsKeyword(&parser->token, "NOT")) {
        // After an operand, NOT belongs to LIKE, IN or BETWEEN. Before another word it is given
        // back as the current token, and the operand alone is the result.
        ParserMark mark = Mark(parser);
        if (!NextToken(parser)) return nullptr;
        if (TokenIsKeyword(&parser->token, "LIKE") || TokenIsKeyword(&parser->token, "IN") ||
            TokenIsKeyword(&parser->token, "BETWEEN")) {
            negated = 1;
        } else {
            Restore(parser, mark);
            return left;
        }
    }
    if (TokenIsKeyword(&parser->token, "LIKE")) {
        ExprNode* node = NewNode(parser->arena, NodeLike);
        if (!node || !NextToken(parser) || !Attach(parser, node, left) || !Attach(parser, node, ParseSum(parser)))
            return nullptr;
        node->negated = negated;
        return node;
    }
    if (TokenIsKeyword(&parser->token, "BETWEEN")) {
        ExprNode* node = NewNode(parser->arena, NodeBetween);
        // The bounds are read as sums, which stop at AND. In k BETWEEN 1 AND 5 AND b the range
        // therefore ends at 5, and ParseAnd takes the second AND. The children are the value, the
        // first bound and the second bound.
        if (!node || !NextToken(parser) || !Attach(parser, node, left) || !Attach(parser, node, ParseSum(parser)))
            return nullptr;
        if (!TokenIsKeyword(&parser->token, "AND")) {
            SyntaxErrorOnce(parser, "BETWEEN ... AND");
            return nullptr;
        }
        if (!NextToken(parser) || !Attach(parser, node, ParseSum(parser))) return nullptr;
        node->negated = negated;
        return node;
    }
    if (TokenIsKeyword(&parser->token, "IN")) return ParseInList(parser, left, negated);
    return left;
}

// The three operators share one level and group to the left: 10 - 3 - 2 is (- (- 10 3) 2), which
// is 5, and s & 1 + 2 joins s and 1 before it adds 2.
ExprNode* ParseSum(SqlParser* parser) {
    ExprNode* left = ParseTerm(parser);
    for (;;) {
        if (!left) return nullptr;
        uint8_t code = TokenIsOperator(&parser->token, "+") ? OpAdd
                       : TokenIsOperator(&parser->token, "-") ? OpSubtract
                       : TokenIsOperator(&parser->token, "&") ? OpConcatenate : 0;
        if (!code) return left;
        if (!NextToken(parser)) return nullptr;
        left = NewBinaryNode(parser, code, left, ParseTerm(parser));
    }
}

ExprNode* ParseTerm(SqlParser* parser) {
    ExprNode* left = ParsePrimary(parser);
    for (;;) {
        if (!left) return nullptr;
        uint8_t code = TokenIsOperator(&parser->token, "*") ? OpMultiply
                       : TokenIsOperator(&parser->token, "/") ? OpDivide
                       : TokenIsOperator(&parser->token, "\\") ? OpIntegerDivide
                       : TokenIsKeyword(&parser->token, "MOD") ? OpModulo : 0;
        if (!code) return left;
        if (!NextToken(parser)) return nullptr;
        left = NewBinaryNode(parser, code, left, ParsePrimary(parser));
    }
}

static const char* const AggregateNames[] = {"COUNT", "SUM", "MIN", "MAX", "AVG", "FIRST", "LAST"};

// Starts on the opening parenthesis, with the name passed in because the parser's token has moved
// on. Aggregate codes follow the order of AggregateNames from 1, so COUNT is 1 and LAST is 7; 0
// marks another function, whose name is not checked here.
static ExprNode* ParseCall(SqlParser* parser, const SqlToken& name) {
    uint8_t aggregate = 0;
    for (uint8_t i = 0; i < 7; ++i)
        if (TokenIsKeyword(&name, AggregateNames[i])) aggregate = static_cast<uint8_t>(i + 1);
    ExprNode* node = NewNode(parser->arena, aggregate ? NodeAggregate : NodeFunction);
    if (!node) return nullptr;
    node->code = aggregate;
    node->name = const_cast<char16_t*>(name.text);
    if (!Enter(parser)) return nullptr;
    // From here on failures clear the result instead of returning, so that the Leave below runs on
    // each path.
    ExprNode* result = node;
    if (!NextToken(parser)) {
        result = nullptr;
    } else if (TokenIsOperator(&parser->token, ")")) {
        if (!NextToken(parser)) result = nullptr;
    } else {
        for (;;) {
            if (!Attach(parser, node, ParseOr(parser))) {
                result = nullptr;
                break;
            }
            if (TokenIsOperator(&parser->token, ",")) {
                if (!NextToken(parser)) {
                    result = nullptr;
                    break;
                }
                continue;
            }
            if (!TokenIsOperator(&parser->token, ")")) {
                SyntaxErrorOnce(parser, "missing )");
                result = nullptr;
            } else if (!NextToken(parser)) {
                result = nullptr;
            }
            break;
        }
    }
    Leave(parser);
    // An aggregate is listed only after its call has parsed in full, and refused when there is no
    // current query to list it in.
    if (result && aggregate && (!parser->query || !AppendAggregate(parser->arena, parser->query, node))) return nullptr;
    return result;
}

static ExprNode* ConstantNode(SqlParser* parser, uint8_t kind) {
    ExprNode* node = NewNode(parser->arena, NodeConstant);
    if (node) node->constant.kind = kind;
    return node;
}

static ExprNode* ParseName(SqlParser* parser) {
    // A copy, because NextToken overwrites the parser's token. The text of a name lies in the
    // arena, so the nodes can keep pointing at it.
    SqlToken name = parser->token;
    if (!NextToken(parser)) return nullptr;
    // Quoting turns off the special words: [NULL] is a column, and so is [Count], even before a
    // parenthesis.
    if (!name.quoted) {
        if (TokenIsKeyword(&name, "NULL")) return ConstantNode(parser, ValueNull);
        if (TokenIsKeyword(&name, "TRUE") || TokenIsKeyword(&name, "FALSE")) {
            ExprNode* node = ConstantNode(parser, ValueYesNo);
            if (node) node->constant.integer = TokenIsKeyword(&name, "TRUE") ? 1 : 0;
            return node;
        }
        if (TokenIsOperator(&parser->token, "(")) return ParseCall(parser, name);
    }
    // Both t.k and t!k name column k of t. One qualifier is read: in a.b.c the second point stays
    // for the caller.
    if (TokenIsOperator(&parser->token, ".") || TokenIsOperator(&parser->token, "!")) {
        if (!NextToken(parser)) return nullptr;
        if (TokenIsOperator(&parser->token, "*")) {
            ExprNode* star = NewNode(parser->arena, NodeStar);
            if (!star || !NextToken(parser)) return nullptr;
            star->qualifier = const_cast<char16_t*>(name.text);
            return star;
        }
        if (parser->token.kind != TokenName) {
            SyntaxErrorOnce(parser, "column name");
            return nullptr;
        }
        ExprNode* column = NewNode(parser->arena, NodeColumn);
        if (!column) return nullptr;
        column->qualifier = const_cast<char16_t*>(name.text);
        column->name = const_cast<char16_t*>(parser->token.text);
        if (!NextToken(parser)) return nullptr;
        return column;
    }
    ExprNode* column = NewNode(parser->arena, NodeColumn);
    if (!column) return nullptr;
    column->name = const_cast<char16_t*>(name.text);
    // Only a column without a qualifier takes over the mark for stored text.
    column->storedText = parser->storedText;
    return column;
}

ExprNode* ParsePrimary(SqlParser* parser) {
    // This points at the live token, so after NextToken it shows the next one. The literal cases
    // below must store the value in their node before they move on.
    SqlToken* t = &parser->token;
    // Plus signs change nothing and are skipped in a loop, so they need neither a node nor a
    // nesting level.
    while (TokenIsOperator(t, "+"))
        if (!NextToken(parser)) return nullptr;
    if (TokenIsOperator(t, "-")) {
        if (!Enter(parser)) return nullptr;
        // The minus takes just the next primary, so -a * b is (* (neg a) b). As the lexer reads
        // digits without the sign, -2147483648 is the negation of a double.
        ExprNode* node = NewNode(parser->arena, NodeNegate);
        ExprNode* operand = NextToken(parser) ? ParsePrimary(parser) : nullptr;
        Leave(parser);
        if (!node || !Attach(parser, node, operand)) return nullptr;
        return node;
    }
    switch (t->kind) {
        case TokenNumber: {
            ExprNode* node = ConstantNode(parser, t->integer ? ValueLong : ValueDouble);
            if (!node) return nullptr;
            // The lexer sets integer only for values up to 2147483647, so the cast cannot
            // overflow.
            if (t->integer) node->constant.integer = static_cast<int32_t>(t->number);
            else node->constant.number = t->number;
            return NextToken(parser) ? node : nullptr;
        }
        case TokenString: {
            ExprNode* node = ConstantNode(parser, ValueText);
            if (!node) return nullptr;
            node->constant.text.chars = const_cast<char16_t*>(t->text);
            node->constant.text.length = static_cast<uint32_t>(t->length);
            return NextToken(parser) ? node : nullptr;
        }
        case TokenDate: {
            ExprNode* node = ConstantNode(parser, ValueDate);
            if (!node) return nullptr;
            node->constant.number = t->number;
            return NextToken(parser) ? node : nullptr;
        }
        case TokenParameter: {
            ExprNode* node = NewNode(parser->arena, NodeParameter);
            if (!node) return nullptr;
            // Numbered from 0 in the order of the text. The counter belongs to the parser and not
            // to a query, so parameters in a nested SELECT count along.
            node->slot = parser->parameterCount++;
            return NextToken(parser) ? node : nullptr;
        }
        case TokenName:
            return ParseName(parser);
        default:
            break;
    }
    if (TokenIsOperator(t, "(")) {
        if (!Enter(parser)) return nullptr;
        // Plain parentheses leave no node, since the shape of the tree holds the grouping. Only a
        // SELECT gets one, NodeSubquery.
        ExprNode* inner = nullptr;
        if (NextToken(parser)) {
            if (TokenIsKeyword(t, "SELECT")) {
                SelectQuery* saved = parser->query;
                SelectQuery* sub = ParseSelect(parser);
                parser->query = saved;
                if (sub && (inner = NewNode(parser->arena, NodeSubquery)) != nullptr) inner->subquery = sub;
            } else {
                inner = ParseOr(parser);
            }
        }
        // Comes before the checks, so that no failure path skips it.
        Leave(parser);
        if (!inner) return nullptr;
        if (!TokenIsOperator(t, ")")) {
            SyntaxErrorOnce(parser, "missing )");
            return nullptr;
        }
        return NextToken(parser) ? inner : nullptr;
    }
    // A star gets here only where an operand is due, as in COUNT(*). After an operand, ParseTerm
    // takes it as multiplication.
    if (TokenIsOperator(t, "*")) {
        ExprNode* star = NewNode(parser->arena, NodeStar);
        return star && NextToken(parser) ? star : nullptr;
    }
    SyntaxErrorOnce(parser, "expression");
    return nullptr;
}

// Changes the tree in place and follows children only, so columns inside a subquery keep their
// qualifiers.
void StripQualifiers(ExprNode* expression) {
    if (!expression) return;
    if (expression->kind == NodeColumn) expression->qualifier = nullptr;
    for (int32_t i = 0; i < expression->childCount; ++i) StripQualifiers(expression->children[i]);
}

// Folds only a to z, so accented capitals and small letters differ. The zero that ends the shorter
// name counts as a difference, so neither name is read past its end.
static int NameEqualsAscii(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char16_t>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return 0;
        if (!x) return 1;
    }
}

// Prepares a tree to run over the rows of a recordset and returns 0 at the first part that cannot.
// The changes are made in place, so nodes before that part may already be bound.
int CheckCriteriaColumns(ResultSet* recordset, ExprNode* node) {
    if (!node) return 0;
    // A subquery cannot run over a Recordset's rows: refused rather than never matching.
    if (node->kind == NodeSubquery || node->subquery) return 0;
    if (node->kind == NodeColumn) {
        if (!recordset || !node->name) return 0;
        // The slot becomes the index of the column. The qualifier is not looked at, and of two
        // columns with the same name the first wins.
        for (int32_t c = 0; c < recordset->columnCount; ++c) {
            if (recordset->columns[c].name && NameEqualsAscii(recordset->columns[c].name, node->name)) {
                node->source = 0;
                node->slot = c;
                return 1;
            }
        }
        return 0;
    }
    // Only a literal pattern is rewritten, in its own text: LIKE 'ab*' becomes LIKE 'ab%'. A
    // pattern joined with & keeps its stars, as its top node is no constant.
    if (node->kind == NodeLike && node->childCount == 2 && node->children[1]->kind == NodeConstant &&
        node->children[1]->constant.kind == ValueText) {
        TypedValue* pattern = &node->children[1]->constant;
        for (uint32_t i = 0; i < pattern->text.length; ++i)
            if (pattern->text.chars[i] == '*') pattern->text.chars[i] = '%';
    }
    for (int32_t i = 0; i < node->childCount; ++i)
        if (!CheckCriteriaColumns(recordset, node->children[i])) return 0;
    return 1;
}

// The tree lives in the arena, which must outlast its use. Messages stay in the local buffer, so a
// caller sees only null. Empty text gives null too, since ParseOr finds no expression.
ExprNode* ParseCriteria(ResultSet* recordset, const char16_t* criteria, StatementArena* arena) {
    if (!criteria) return nullptr;
    char error[RowErrorSize];
    error[0] = 0;
    SqlParser parser;
    StartParser(&parser, criteria, arena, error, RowErrorSize);
    // Aggregate calls need a query to be listed in. This one lets them parse, so that the
    // aggregateCount test below can refuse them.
    parser.query = NewQuery(arena, StatementSelect);
    if (!parser.query || !NextToken(&parser)) return nullptr;
    ExprNode* node = ParseOr(&parser);
    // The whole text must be one expression: k = 1 ORDER BY k stops at ORDER and is refused. A
    // parameter is refused as well, since this call takes no values for it.
    if (!node || error[0] || parser.token.kind != TokenEnd || parser.query->aggregateCount > 0 ||
        parser.parameterCount > 0)
        return nullptr;
    return CheckCriteriaColumns(recordset, node) ? node : nullptr;
}

// S-expression dump ---------------------------------------------------------------------------

struct DumpOut {
    char* out;
    size_t size;
    size_t used;
};

// Keeps one place for the final zero and drops what does not fit, so a long dump is cut short but
// still ended. The size must be at least 1, which DumpTree checks.
static void Put(DumpOut* d, const char* text) {
    for (; *text && d->used + 1 < d->size; ++text) d->out[d->used++] = *text;
    d->out[d->used] = 0;
}

// Goes through a buffer of 128 bytes, so a long name or literal is cut even when the dump has
// room.
static void PutWide(DumpOut* d, const char16_t* text) {
    char ascii[128];
    WideToLogAscii(text, sizeof ascii - 1, ascii, sizeof ascii);
    Put(d, ascii);
}

static void DumpNode(DumpOut* d, const ExprNode* node) {
    // Indexed by operator code, so the order must match the Op values. The test for codes below 16
    // guards its 16 entries.
    static const char* const ops[] = {"", "+", "-", "*", "/", "\\", "mod", "&", "=", "<>", "<", "<=",
                                      ">", ">=", "and", "or"};
    char number[48];
    if (!node) {
        Put(d, "?");
        return;
    }
    switch (node->kind) {
        case NodeConstant:
            switch (node->constant.kind) {
                case ValueNull: Put(d, "NULL"); break;
                case ValueYesNo: Put(d, node->constant.integer ? "TRUE" : "FALSE"); break;
                case ValueLong: snprintf(number, sizeof number, "%d", node->constant.integer); Put(d, number); break;
                case ValueText: Put(d, "'"); PutWide(d, node->constant.text.chars); Put(d, "'"); break;
                // 17 significant digits are enough to read back the exact double.
                case ValueDate: snprintf(number, sizeof number, "#%.17g#", node->constant.number); Put(d, number); break;
                default: snprintf(number, sizeof number, "%.17g", node->constant.number); Put(d, number); break;
            }
            return;
        case NodeColumn:
            if (node->qualifier) {
                PutWide(d, node->qualifier);
                Put(d, ".");
            }
            PutWide(d, node->name);
            return;
        case NodeParameter: snprintf(number, sizeof number, "?%d", node->slot); Put(d, number); return;
        case NodeStar:
            if (node->qualifier) {
                PutWide(d, node->qualifier);
                Put(d, ".");
            }
            Put(d, "*");
            return;
        case NodeSubquery: Put(d, "(select)"); return;
        default: break;
    }
    // The other kinds print as operator and children: a + 1 * 2 gives (+ a (* 1 2)). NOT k IN (1)
    // gives (not (in k 1)), but k NOT IN (1) gives (not-in k 1).
    Put(d, "(");
    switch (node->kind) {
        case NodeNegate: Put(d, "neg"); break;
        case NodeNot: Put(d, "not"); break;
        case NodeBinary: Put(d, node->code < 16 ? ops[node->code] : "?"); break;
        case NodeFunction: case NodeAggregate: PutWide(d, node->name); break;
        case NodeLike: Put(d, node->negated ? "not-like" : "like"); break;
        case NodeIn: Put(d, node->negated ? "not-in" : "in"); break;
        case NodeBetween: Put(d, node->negated ? "not-between" : "between"); break;
        case NodeIsNull: Put(d, node->negated ? "is-not-null" : "is-null"); break;
        default: Put(d, "?"); break;
    }
    for (int32_t i = 0; i < node->childCount; ++i) {
        Put(d, " ");
        DumpNode(d, node->children[i]);
    }
    // The subquery is no child of the node, so the loop above does not print it.
    if (node->kind == NodeIn && node->subquery) Put(d, " (select)");
    Put(d, ")");
}

// A null tree prints as a question mark, which tells it from an empty buffer. Without a buffer, or
// with size 0, nothing is written.
void DumpTree(const ExprNode* node, char* out, size_t size) {
    if (!out || size == 0) return;
    DumpOut d{out, size, 0};
    out[0] = 0;
    DumpNode(&d, node);
}
