// Column binding, select-list expansion, output columns and the merge of a stored query that
// is a plain projection and filter into the query that reads it.
#include "binding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collation.h"
#include "engine_errors.h"
#include "catalog.h"
#include "executor.h"
#include "stored_queries.h"
#include "table_definition.h"

// Ties the names in a parsed query to tables, columns and parameter values, then describes the
// columns the query returns. BindQuery first replaces each star in the select list with bound
// column nodes, then resolves the remaining expressions through ResolveColumns and BindColumn,
// which write source and slot into the nodes. BuildOutputColumns needs those results to infer
// types and choose names. TryMergeStoredQuery works on names instead: it tests whether the outer
// query can read the inner query's sources directly, and only then rewrites it. The
// named-parameter list in the context is shared across binding calls, and CheckNamedParameters
// compares its final count with the values supplied.
static void NameForMessage(const char16_t* name, char* out, size_t size) { WideToLogAscii(name, 79, out, size); }

// The first pass matches the name an item goes by, its alias or else its table name. The second
// accepts a table name even where an alias exists, so with FROM Orders AS o both o and Orders find
// the item, but an item known as Orders wins over an aliased one.
int32_t FindFromItem(const SelectQuery* query, const char16_t* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < query->fromCount; ++i) {
        const FromItem* item = &query->fromItems[i];
        const char16_t* own = item->alias ? item->alias : item->tableName;
        if (own && NamesEqual(own, name)) return i;
    }
    for (int32_t i = 0; i < query->fromCount; ++i)
        if (query->fromItems[i].tableName && NamesEqual(query->fromItems[i].tableName, name)) return i;
    return -1;
}

// A computed expression without an alias has no name, so it cannot be found by FindSelectItem and
// prevents a merge when it stands in an inner query.
static const char16_t* ItemName(const SelectItem* item) {
    if (item->alias) return item->alias;
    if (item->expression && item->expression->kind == NodeColumn) return item->expression->name;
    return nullptr;
}

// Returns the first match; MergeableInnerQuery compares the returned pointer with the item itself
// to detect duplicate names.
SelectItem* FindSelectItem(SelectQuery* query, const char16_t* name) {
    for (int32_t i = 0; i < query->selectCount; ++i) {
        const char16_t* own = ItemName(&query->selectItems[i]);
        if (own && NamesEqual(own, name)) return &query->selectItems[i];
    }
    return nullptr;
}

static int32_t FindColumn(const TableDefinition* table, const char16_t* name) {
    if (!table || !name) return -1;
    for (int32_t c = 0; c < table->columnCount; ++c)
        if (table->columns[c].name && NamesEqual(table->columns[c].name, name)) return c;
    return -1;
}

// One bit per column, eight to a byte: column 10 sets bit 2 of byte 1. Columns outside 0 to 255
// are not recorded.
static void MarkReferenced(FromItem* item, int32_t column) {
    if (column >= 0 && column < 256) item->referencedColumns[column / 8] |= static_cast<uint8_t>(1u << (column % 8));
}

// A name that no table has takes a value as a parameter when it was written in a stored query,
// or in a statement without marks; names are numbered after the statement's marks in the
// order they are first met, shared by every part, stored query and subquery of the statement.
static int32_t NamedParameterNumber(NamedParameters* named, const ExprNode* node) {
    // A name met again gets its earlier number, so one value serves all its uses. With no marks,
    // the first name is number 0 and the second number 1.
    for (int32_t i = 0; i < named->count; ++i)
        if (NamesEqual(named->names[i], node->name)) return named->markers + i;
    if (named->count >= MaxNamedParameters) return -1;
    // Only the pointer is kept, so the node's name must live as long as the parameter list.
    named->names[named->count] = node->name;
    // Remembers the first name that came from the statement itself and not from stored text;
    // CheckNamedParameters acts only when there is one.
    if (!node->storedText && !named->firstWritten) named->firstWritten = node->name;
    return named->markers + named->count++;
}

static int NoValueGiven(EvalContext* context, const char16_t* name) {
    char ascii[96];
    NameForMessage(name, ascii, sizeof ascii);
    return ReportEngineError(context, "No value given for one or more required parameters. (%s)", ascii);
}

// Meaningful only once the whole statement is bound, because the list grows as names are met. When
// a name was written in the statement itself, marks plus names must equal the values given
// exactly, so a surplus value fails as well as a missing one.
int CheckNamedParameters(EvalContext* context) {
    const NamedParameters* named = context->named;
    if (!named || !named->firstWritten || named->markers + named->count == context->parameterCount) return 1;
    return NoValueGiven(context, named->firstWritten);
}

// Names are looked up in context->query, so that must be the query being bound. A qualified name
// searches one source; an unqualified one searches them all and must occur in exactly one.
static int BindColumn(EvalContext* context, ExprNode* node) {
    SelectQuery* query = context->query;
    char name[96];
    int32_t source = -1, slot = -1;
    if (node->qualifier) {
        source = FindFromItem(query, node->qualifier);
        if (source < 0) {
            NameForMessage(node->qualifier, name, sizeof name);
            return ReportEngineError(context, "The specified field '%s' could refer to no table listed in the FROM clause.", name);
        }
        slot = FindColumn(query->fromItems[source].table, node->name);
    } else {
        for (int32_t i = 0; i < query->fromCount; ++i) {
            int32_t c = FindColumn(query->fromItems[i].table, node->name);
            if (c < 0) continue;
            // The scan continues after a match because a second table with the same column makes
            // the name ambiguous, which is an error and not a choice of the first.
            if (source >= 0) {
                NameForMessage(node->name, name, sizeof name);
                return ReportEngineError(context,
                                         "The specified field '%s' could refer to more than one table listed in the FROM "
                                         "clause of your SQL statement.", name);
            }
            source = i;
            slot = c;
        }
    }
    NamedParameters* named = context->named;
    // Reached as a parameter only when no table has the name, so a real column takes precedence. A
    // qualified name never becomes a parameter, and in a statement with marks only names from
    // stored text may.
    if (source < 0 && !node->qualifier && node->name && named && (node->storedText || named->markers == 0)) {
        int32_t number = NamedParameterNumber(named, node);
        if (number >= 0 && number < context->parameterCount) {
            // Changing the kind stops later walks from treating the node as a column; slot now
            // holds the parameter's index, not a column's.
            node->kind = NodeParameter;
            node->slot = number;
            return 1;
        }
    }
    // Covers an unknown name without a value as well as a known qualifier whose table lacks the
    // column.
    if (source < 0 || slot < 0) return NoValueGiven(context, node->name);
    node->source = source;
    node->slot = slot;
    MarkReferenced(&query->fromItems[source], slot);
    return 1;
}

// Returns 1 for a missing expression, so optional clauses can be passed without a test. On 0 the
// error has already been reported.
int ResolveColumns(EvalContext* context, ExprNode* expression) {
    if (!expression) return 1;
    if (EngineStackExhausted()) return ReportEngineError(context, "Query is too complex.");
    // A source of 0 or more means the node is already bound. This lets expanded stars and nodes
    // shared between the select list and ORDER BY be visited again without a second lookup.
    if (expression->kind == NodeColumn) return expression->source >= 0 ? 1 : BindColumn(context, expression);
    for (int32_t i = 0; i < expression->childCount; ++i)
        if (!ResolveColumns(context, expression->children[i])) return 0;
    return 1;
}

// Follows child nodes only and stops at the first aggregate found.
int ContainsAggregate(const ExprNode* node) {
    if (!node || EngineStackExhausted()) return 0;
    if (node->kind == NodeAggregate) return 1;
    for (int32_t i = 0; i < node->childCount; ++i)
        if (ContainsAggregate(node->children[i])) return 1;
    return 0;
}

// Builds a new list in the arena and installs it only after all items succeed, so the query keeps
// its old list on failure. Other items keep their place: a star over tables of 3 and 2 columns
// becomes 5 items where it stood.
int ExpandSelectList(EvalContext* context, SelectQuery* query) {
    if (query->selectCount == 0) return ReportEngineError(context, "Query must have at least one destination field.");
    SelectItem* items = nullptr;
    int32_t count = 0, capacity = 0;
    for (int32_t i = 0; i < query->selectCount; ++i) {
        SelectItem* item = &query->selectItems[i];
        if (!item->expression || item->expression->kind != NodeStar) {
            void* block = items;
            if (!ArenaGrowArray(context->arena, &block, count, &capacity, sizeof(SelectItem)))
                return ReportEngineError(context, "out of memory");
            items = static_cast<SelectItem*>(block);
            items[count++] = *item;
            continue;
        }
        // A value of -1 means every source; t.* limits the expansion to the source that t names.
        int32_t only = -1;
        if (item->expression->qualifier) {
            only = FindFromItem(query, item->expression->qualifier);
            if (only < 0) return ReportEngineError(context, "Syntax error in query (unknown table before .*)");
        }
        for (int32_t k = 0; k < query->fromCount; ++k) {
            if (only >= 0 && k != only) continue;
            FromItem* from = &query->fromItems[k];
            for (int32_t c = 0; from->table && c < from->table->columnCount; ++c) {
                ExprNode* column = NewNode(context->arena, NodeColumn);
                void* block = items;
                if (!column || !ArenaGrowArray(context->arena, &block, count, &capacity, sizeof(SelectItem)))
                    return ReportEngineError(context, "out of memory");
                items = static_cast<SelectItem*>(block);
                column->name = from->table->columns[c].name;
                // Source and slot are set here, so ResolveColumns skips the node. A column name
                // present in two tables would otherwise be reported as ambiguous under a plain
                // star.
                column->source = k;
                column->slot = c;
                MarkReferenced(from, c);
                items[count].expression = column;
                items[count].alias = nullptr;
                ++count;
            }
        }
    }
    // A star adds nothing for a source without a table definition, so the list can still be empty
    // after expansion.
    if (count == 0) return ReportEngineError(context, "Query must have at least one destination field.");
    query->selectItems = items;
    query->selectCount = count;
    query->selectCapacity = capacity;
    return 1;
}

static int TableHasColumn(const SelectQuery* query, const char16_t* name) {
    for (int32_t i = 0; i < query->fromCount; ++i)
        if (FindColumn(query->fromItems[i].table, name) >= 0) return 1;
    return 0;
}

// The order matters: stars are expanded first, so that positions in ORDER BY count the final
// columns. The query passed must also be context->query, where BindColumn looks names up.
int BindQuery(EvalContext* context, SelectQuery* query) {
    if (!ExpandSelectList(context, query)) return 0;
    for (int32_t i = 0; i < query->selectCount; ++i)
        if (!ResolveColumns(context, query->selectItems[i].expression)) return 0;
    // Starts at 1 because the first source has nothing before it to be joined to.
    for (int32_t i = 1; i < query->fromCount; ++i)
        if (!ResolveColumns(context, query->fromItems[i].onCondition)) return 0;
    if (!ResolveColumns(context, query->where) || !ResolveColumns(context, query->having)) return 0;
    for (int32_t i = 0; i < query->groupCount; ++i)
        if (!ResolveColumns(context, query->groupBy[i])) return 0;
    for (int32_t i = 0; i < query->orderCount; ++i) {
        ExprNode* e = query->orderBy[i].expression;
        // An integer constant in range is a position, so ORDER BY 2 takes the expression of
        // selectItems[1]. Any other constant falls through and stays a constant.
        if (e->kind == NodeConstant && e->constant.kind == ValueLong && e->constant.integer >= 1 &&
            e->constant.integer <= query->selectCount) {
            query->orderBy[i].expression = query->selectItems[e->constant.integer - 1].expression;
            continue;
        }
        // A select alias is considered only when no source has a column of that name. If several
        // items carry the alias, the last one is used.
        if (e->kind == NodeColumn && !e->qualifier && e->source < 0 && !TableHasColumn(query, e->name)) {
            int32_t found = -1;
            for (int32_t k = 0; k < query->selectCount; ++k)
                if (query->selectItems[k].alias && NamesEqual(query->selectItems[k].alias, e->name)) found = k;
            if (found >= 0) {
                query->orderBy[i].expression = query->selectItems[found].expression;
                continue;
            }
        }
        if (!ResolveColumns(context, e)) return 0;
    }
    return 1;
}

// Declared types -------------------------------------------------------------------------------

static int IsIntegerKind(uint8_t kind) { return kind >= ValueByte && kind <= ValueLong; }

// Compares without regard to ASCII case by raising only the name, so word must be given in
// capitals. A shorter name stops the loop at its terminating zero, which differs from word[i].
static int NameIs(const char16_t* name, const char* word) {
    if (!name) return 0;
    size_t i = 0;
    for (; word[i]; ++i) {
        char16_t c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
        if (c != static_cast<unsigned char>(word[i])) return 0;
    }
    return name[i] == 0;
}

// The word list must end with nullptr.
static int NameIn(const char16_t* name, const char* const* words) {
    for (; *words; ++words)
        if (NameIs(name, *words)) return 1;
    return 0;
}

// Sets the kind alone; InferResultType works out the matching size afterwards.
static void SetType(ResultColumn* column, uint8_t kind) { column->valueKind = kind; }

// Expects column to hold the defaults from InferResultType and changes only what the expression
// determines, so anything unrecognised stays text. Operands are inferred into copies, which keeps
// their base column and declared size out of a computed result.
static void InferInto(const SelectQuery* query, const ExprNode* e, ResultColumn* column) {
    if (!e) return;
    switch (e->kind) {
        case NodeConstant:
            // A null constant tells nothing about the type and leaves the default of text.
            if (e->constant.kind != ValueNull) SetType(column, e->constant.kind);
            return;
        case NodeColumn: {
            if (e->source < 0 || e->source >= query->fromCount) return;
            const TableDefinition* table = query->fromItems[e->source].table;
            if (!table || e->slot < 0 || e->slot >= table->columnCount) return;
            const ColumnDefinition* c = &table->columns[e->slot];
            column->baseColumnType = c->type;
            column->valueKind = ValueTypeForColumnType(c->type);
            if (column->valueKind == ValueNull) column->valueKind = ValueText;
            // Text lengths are halved to give characters instead of bytes: a length of 100 yields
            // a size of 50. Other types keep their length.
            column->size = c->type == JetText ? c->length / 2u : c->length;
            column->flags = c->flags;
            column->precision = c->precision;
            column->scale = c->scale;
            column->baseColumn = e->slot;
            return;
        }
        case NodeNegate: {
            ResultColumn inner = *column;
            InferInto(query, e->children[0], &inner);
            column->valueKind = inner.valueKind;
            return;
        }
        case NodeBinary: {
            uint8_t code = e->code;
            // Depends on the order of the operator codes: each one from OpEqual upward is taken to
            // yield a yes/no value.
            if (code >= OpEqual) {
                SetType(column, ValueYesNo);
                return;
            }
            if (code == OpConcatenate) return;
            ResultColumn l = *column, r = *column;
            InferInto(query, e->children[0], &l);
            InferInto(query, e->children[1], &r);
            // Adding with a text operand is treated as joining text. An operand of undetermined
            // type, such as a parameter, also counts as text here.
            if (code == OpAdd && (l.valueKind == ValueText || r.valueKind == ValueText)) return;
            int leftDate = l.valueKind == ValueDate && r.valueKind != ValueDate;
            // Division is tested before the integer case, so Long / Long gives Double while Long *
            // Long gives Long. A date plus a Long stays a date, but a date minus a date is a
            // Double because leftDate requires a right side that is not a date.
            if (code == OpDivide) SetType(column, leftDate ? ValueDate : ValueDouble);
            else if (IsIntegerKind(l.valueKind) && IsIntegerKind(r.valueKind)) SetType(column, ValueLong);
            else if (leftDate && code != OpMultiply) SetType(column, ValueDate);
            else SetType(column, ValueDouble);
            return;
        }
        case NodeFunction: {
            static const char* const longs[] = {"LEN", "INSTR", "CINT", "CLNG", "CBYTE", "SGN", "ASC", nullptr};
            static const char* const shorts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY", nullptr};
            static const char* const doubles[] = {"VAL", "CDBL", "CSNG", "CCUR", "INT", "FIX", "ABS", "SQR", "ROUND", nullptr};
            static const char* const dates[] = {"NOW", "DATE", "TIME", "CDATE", "DATEVALUE", "CVDATE", nullptr};
            if (NameIn(e->name, longs)) SetType(column, ValueLong);
            else if (NameIn(e->name, shorts)) SetType(column, ValueInteger);
            else if (NameIn(e->name, doubles)) SetType(column, ValueDouble);
            else if (NameIn(e->name, dates)) SetType(column, ValueDate);
            else if (NameIs(e->name, "ISNULL")) SetType(column, ValueYesNo);
            else if ((NameIs(e->name, "IIF") && e->childCount == 3) || (NameIs(e->name, "NZ") && e->childCount > 0)) {
                ResultColumn inner = *column;
                // IIF takes the type of its second argument, the result for a true condition, and
                // NZ that of its first. The argument counts were checked above, so the child
                // exists.
                InferInto(query, e->children[NameIs(e->name, "IIF") ? 1 : 0], &inner);
                column->valueKind = inner.valueKind;
            }
            return;
        }
        case NodeAggregate: {
            if (e->code == AggregateCount) {
                SetType(column, ValueLong);
                return;
            }
            // COUNT was handled before this test because its type does not depend on an argument.
            if (e->childCount == 0) return;
            ResultColumn inner = *column;
            InferInto(query, e->children[0], &inner);
            // A sum of currency stays currency and any other sum becomes Double. Aggregates other
            // than count, sum and average keep the kind of their argument.
            if (e->code == AggregateSum) SetType(column, inner.valueKind == ValueCurrency ? ValueCurrency : ValueDouble);
            else if (e->code == AggregateAvg) SetType(column, ValueDouble);
            else SetType(column, inner.valueKind);
            return;
        }
        case NodeNot: case NodeLike: case NodeIn: case NodeBetween: case NodeIsNull:
            SetType(column, ValueYesNo);
            return;
        default:
            return;
    }
}

// Sets every default before inference, so the result does not depend on what column held before. A
// baseColumn still at -1 afterwards marks a computed value.
void InferResultType(const SelectQuery* query, const ExprNode* expression, ResultColumn* column) {
    column->valueKind = ValueText;
    column->baseColumnType = 0;
    column->size = 255;
    column->flags = 0x02;
    column->precision = 255;
    column->scale = 255;
    column->baseColumn = -1;
    InferInto(query, expression, column);
    // A computed value has no declared length, so its size follows from its kind: 4 for a Long, 8
    // for a Double or a date. Computed text keeps 255 and a real column keeps the size from its
    // definition.
    if (column->baseColumn < 0 && column->valueKind != ValueText) {
        uint8_t k = column->valueKind;
        column->size = k == ValueByte ? 1 : (k == ValueYesNo || k == ValueInteger) ? 2 : (k == ValueLong || k == ValueSingle) ? 4 : 8;
    }
}

// Gives the result its own copy, so its names do not point into the query or the table definition.
// Null stays null.
static char16_t* HeapCopy(const char16_t* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) ++n;
    return DuplicateWide(text, n);
}

// Each column of a primary key over several columns counts as a key column.
static int IsPrimaryKeyColumn(const TableDefinition* table, int32_t column) {
    for (int32_t i = 0; i < table->logicalIndexCount; ++i) {
        const IndexDefinition* index = &table->indexes[i];
        if (!index->primaryKey) continue;
        for (int k = 0; k < index->keyColumnCount; ++k)
            if (index->keyColumns[k] == column) return 1;
    }
    return 0;
}

// Call it after BindQuery: it relies on expanded stars and on the source and slot of column nodes.
// On failure the columns built so far stay attached to result.
int BuildOutputColumns(EvalContext* context, SelectQuery* query, ResultSet* result) {
    int32_t count = query->selectCount;
    // Asks for at least one element, since calloc of zero may return null and look like a failure.
    // Zero filling leaves the base names and key flag of computed columns empty.
    result->columns = static_cast<ResultColumn*>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(ResultColumn)));
    if (!result->columns) return ReportEngineError(context, "out of memory");
    result->columnCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const SelectItem* item = &query->selectItems[i];
        ResultColumn* column = &result->columns[i];
        InferResultType(query, item->expression, column);
        const ExprNode* e = item->expression;
        char16_t* name = nullptr;
        if (item->alias) {
            name = HeapCopy(item->alias);
        } else if (e->kind == NodeColumn && e->name) {
            // Two unaliased columns with the same name are both prefixed with their source, giving
            // for example Orders.ID and Customers.ID. An aliased item does not count as a clash.
            int shared = 0;
            for (int32_t k = 0; k < count && !shared; ++k) {
                const SelectItem* other = &query->selectItems[k];
                shared = k != i && !other->alias && other->expression->kind == NodeColumn && other->expression->name &&
                         NamesEqual(other->expression->name, e->name);
            }
            if (shared && e->source >= 0) {
                const FromItem* from = &query->fromItems[e->source];
                const char16_t* prefix = from->alias ? from->alias : from->tableName;
                size_t a = 0, b = 0;
                while (prefix && prefix[a]) ++a;
                while (e->name[b]) ++b;
                // The two extra units hold the dot and the terminating zero: Orders and ID need 6
                // + 2 + 2 = 10.
                name = static_cast<char16_t*>(malloc((a + b + 2) * sizeof(char16_t)));
                if (name) {
                    if (a) memcpy(name, prefix, a * sizeof(char16_t));
                    name[a] = '.';
                    memcpy(name + a + 1, e->name, b * sizeof(char16_t));
                    name[a + b + 1] = 0;
                }
            } else {
                name = HeapCopy(e->name);
            }
        } else {
            char ascii[24];
            // Numbered by position and not by how many unnamed items came before: an expression in
            // second place is Expr1001 even when the first item has a name.
            snprintf(ascii, sizeof ascii, "Expr%d", 1000 + i);
            TypedValue text;
            // The value's buffer becomes the column name, so it must not be released here.
            if (TextValueFromAnsi(&text, ascii)) name = text.text.chars;
        }
        if (!name) return ReportEngineError(context, "out of memory");
        column->name = name;
        // InferInto sets baseColumn only after finding the table and checking the slot, so both
        // can be used without another test.
        if (e->kind == NodeColumn && e->source >= 0 && column->baseColumn >= 0) {
            const TableDefinition* table = query->fromItems[e->source].table;
            column->baseTableName = HeapCopy(table->name ? table->name : query->fromItems[e->source].tableName);
            column->baseColumnName = HeapCopy(table->columns[e->slot].name);
            column->key = static_cast<uint8_t>(IsPrimaryKeyColumn(table, e->slot));
        }
    }
    return 1;
}

// Stored-query merge ---------------------------------------------------------------------------

static ExprNode* CopyTree(StatementArena* arena, const ExprNode* node) {
    // The plain copy carries over names and other fields, still sharing the strings, while the
    // children are rebuilt one by one. The child list must be cleared first, or AppendChild would
    // add to the original's array.
    ExprNode* copy = static_cast<ExprNode*>(ArenaAlloc(arena, sizeof(ExprNode)));
    if (!copy) return nullptr;
    *copy = *node;
    copy->children = nullptr;
    copy->childCount = copy->childCapacity = 0;
    copy->depth = 1;
    for (int32_t i = 0; i < node->childCount; ++i) {
        ExprNode* child = CopyTree(arena, node->children[i]);
        if (!child || !AppendChild(arena, copy, child)) return nullptr;
    }
    return copy;
}

// Copies the tree with every column reference replaced; none when one does not map.
int MergeColumnRefs(const FromItem* item, SelectQuery* inner, ExprNode** expression, int apply, StatementArena* arena) {
    ExprNode* e = *expression;
    if (!e) return 1;
    // Only the checking pass tests the stack; the applying pass follows it over the same trees.
    if (!apply && EngineStackExhausted()) return 0;
    // The walk does not enter the subquery's own query, so a reference inside it would stay
    // unmapped.
    if (e->kind == NodeSubquery || e->subquery) return 0;
    if (e->kind == NodeColumn) {
        // The qualifier must be the name the item goes by. Unlike FindFromItem, an aliased item is
        // not also accepted under its table name.
        if (e->qualifier) {
            const char16_t* own = item->alias ? item->alias : item->tableName;
            if (!own || !NamesEqual(own, e->qualifier)) return 0;
        }
        SelectItem* target = FindSelectItem(inner, e->name);
        if (!target) return 0;
        if (apply) {
            // Each reference gets its own tree because binding writes into nodes. With Total
            // defined as Price * Qty, the filter Total > 5 AND Total < 9 receives two separate
            // products.
            ExprNode* copy = CopyTree(arena, target->expression);
            if (!copy) return 0;
            *expression = copy;
        }
        return 1;
    }
    if (e->kind == NodeStar) return 0;
    if (apply) {
        // The parent is copied too, so the original tree stays unchanged and the caller's pointer
        // moves only when all children have mapped.
        ExprNode* copy = static_cast<ExprNode*>(ArenaAlloc(arena, sizeof(ExprNode)));
        if (!copy) return 0;
        *copy = *e;
        copy->children = nullptr;
        copy->childCount = copy->childCapacity = 0;
        copy->depth = 1;
        for (int32_t i = 0; i < e->childCount; ++i) {
            ExprNode* child = e->children[i];
            if (!MergeColumnRefs(item, inner, &child, 1, arena) || !AppendChild(arena, copy, child)) return 0;
        }
        *expression = copy;
        return 1;
    }
    for (int32_t i = 0; i < e->childCount; ++i) {
        // The local pointer keeps the checking pass from altering the tree.
        ExprNode* child = e->children[i];
        if (!MergeColumnRefs(item, inner, &child, 0, arena)) return 0;
    }
    return 1;
}

// An ORDER BY name that matches an outer alias is not a reference to the inner query. The merge
// leaves it as written for BindQuery to look up.
static int AliasOfOuter(const SelectQuery* outer, const ExprNode* e) {
    if (e->kind != NodeColumn || e->qualifier) return 0;
    for (int32_t i = 0; i < outer->selectCount; ++i)
        if (outer->selectItems[i].alias && NamesEqual(outer->selectItems[i].alias, e->name)) return 1;
    return 0;
}

// The one part of the stored query or derived table the query reads, when it is a plain
// projection and filter whose merged trees stay within the depth every walk is built for.
static SelectQuery* MergeableInnerQuery(EvalContext* context, SelectQuery* query) {
    // A join in the outer query rules the merge out, since the inner sources replace the whole
    // FROM list.
    if (query->fromCount != 1) return nullptr;
    FromItem* item = &query->fromItems[0];
    DatabaseHandle* owner = nullptr;
    // A table or link with this name takes precedence over a stored query, so there is nothing to
    // merge.
    if (!item->derivedQuery && FindTableOrLink(context->database, item->tableName, &owner)) return nullptr;
    if (QueryNesting > MaxQueryNesting) return nullptr;
    SelectQuery* parts[MaxUnionParts];
    uint8_t distinct = 0;
    int32_t parameters = 0;
    // Exactly one part is required, which excludes unions, and a query that declares parameters is
    // left alone.
    if (LoadStoredQuery(context->database, item, context->arena, parts, &distinct, &parameters) != 1 || parameters != 0)
        return nullptr;
    SelectQuery* inner = parts[0];
    // These features fix the set of rows before the outer query sees it. With TOP 10 inside and a
    // filter outside, merging would filter first and then return different rows. A top of 0 counts
    // as set, hence the test for 0 or more.
    if (inner->distinct || inner->top >= 0 || inner->groupCount || inner->aggregateCount || inner->having ||
        inner->fromCount < 1 || inner->next)
        return nullptr;
    for (int32_t i = 0; i < inner->selectCount; ++i) {
        const SelectItem* s = &inner->selectItems[i];
        if (!s->expression || s->expression->kind == NodeStar) return nullptr;
        const char16_t* name = ItemName(s);
        // FindSelectItem returns the first item with a name, so a second item of the same name
        // fails this comparison. Every output must have a unique name for outer references to map
        // to one expression.
        if (!name || FindSelectItem(inner, name) != s) return nullptr;
    }
    // A position counts the inner select list and would point at the wrong column once the ORDER
    // BY moved to the outer query.
    for (int32_t i = 0; i < inner->orderCount; ++i)
        if (inner->orderBy[i].expression->kind == NodeConstant) return nullptr;
    // A merged tree must stay within the depth every walk is built for.
    int32_t outerDepth = query->where ? query->where->depth : 0, innerDepth = inner->where ? inner->where->depth : 0;
    if (query->having && query->having->depth > outerDepth) outerDepth = query->having->depth;
    for (int32_t i = 0; i < query->selectCount; ++i)
        if (query->selectItems[i].expression->depth > outerDepth) outerDepth = query->selectItems[i].expression->depth;
    for (int32_t i = 0; i < query->groupCount; ++i)
        if (query->groupBy[i]->depth > outerDepth) outerDepth = query->groupBy[i]->depth;
    for (int32_t i = 0; i < query->orderCount; ++i)
        if (query->orderBy[i].expression->depth > outerDepth) outerDepth = query->orderBy[i].expression->depth;
    for (int32_t i = 0; i < inner->selectCount; ++i)
        if (inner->selectItems[i].expression->depth > innerDepth) innerDepth = inner->selectItems[i].expression->depth;
    // An outer tree of depth 3 whose deepest column becomes a tree of depth 2 reaches 4, and
    // joining the two filters with AND makes it 5. The tested sum of 6 covers this with one to
    // spare.
    if (outerDepth + innerDepth + 1 > MaxTreeDepth) return nullptr;
    return inner;
}

// Check first, change nothing until every part of the outer query maps onto the inner one.
static int OuterQueryMaps(const FromItem* item, SelectQuery* inner, SelectQuery* query, StatementArena* arena) {
    for (int32_t i = 0; i < query->selectCount; ++i) {
        ExprNode* e = query->selectItems[i].expression;
        if (e->kind == NodeStar) {
            // A plain star can be replaced by all inner outputs, but a qualified one is not
            // handled by the rewrite.
            if (e->qualifier) return 0;
            continue;
        }
        // Works on a local pointer with apply at 0, so a refusal at any later clause leaves the
        // query as it was.
        if (!MergeColumnRefs(item, inner, &e, 0, arena)) return 0;
    }
    ExprNode* where = query->where;
    ExprNode* having = query->having;
    if (!MergeColumnRefs(item, inner, &where, 0, arena) || !MergeColumnRefs(item, inner, &having, 0, arena)) return 0;
    for (int32_t i = 0; i < query->groupCount; ++i) {
        ExprNode* e = query->groupBy[i];
        if (!MergeColumnRefs(item, inner, &e, 0, arena)) return 0;
    }
    for (int32_t i = 0; i < query->aggregateCount; ++i) {
        ExprNode* e = query->aggregates[i];
        if (!MergeColumnRefs(item, inner, &e, 0, arena)) return 0;
    }
    for (int32_t i = 0; i < query->orderCount; ++i) {
        ExprNode* e = query->orderBy[i].expression;
        if (AliasOfOuter(query, e)) continue;
        if (!MergeColumnRefs(item, inner, &e, 0, arena)) return 0;
    }
    return 1;
}

// Rewrite: the outer query reads the inner query's sources under the inner WHERE.
static int RewriteOuterQuery(const FromItem* item, SelectQuery* inner, SelectQuery* query, StatementArena* arena) {
    ExprNode* where = query->where;
    ExprNode* having = query->having;
    SelectItem* items = nullptr;
    int32_t count = 0, capacity = 0;
    for (int32_t i = 0; i < query->selectCount; ++i) {
        SelectItem* outer = &query->selectItems[i];
        if (outer->expression->kind == NodeStar) {
            for (int32_t k = 0; k < inner->selectCount; ++k) {
                void* block = items;
                if (!ArenaGrowArray(arena, &block, count, &capacity, sizeof(SelectItem))) return 0;
                items = static_cast<SelectItem*>(block);
                items[count].expression = inner->selectItems[k].expression;
                // The inner name is fixed as an alias, so the column keeps its name even if the
                // expression behind it is computed or named differently. The expression itself is
                // shared with the inner query here, not copied.
                items[count].alias = const_cast<char16_t*>(ItemName(&inner->selectItems[k]));
                ++count;
            }
            continue;
        }
        void* block = items;
        if (!ArenaGrowArray(arena, &block, count, &capacity, sizeof(SelectItem))) return 0;
        items = static_cast<SelectItem*>(block);
        ExprNode* e = outer->expression;
        // Once replaced, a bare column would lose its name: Total would become Price * Qty and be
        // shown as an Expr number. Keeping the name as an alias prevents that.
        items[count].alias = outer->alias ? outer->alias : (e->kind == NodeColumn ? e->name : nullptr);
        if (!MergeColumnRefs(item, inner, &e, 1, arena)) return 0;
        items[count].expression = e;
        ++count;
    }
    if (where && !MergeColumnRefs(item, inner, &where, 1, arena)) return 0;
    if (having && !MergeColumnRefs(item, inner, &having, 1, arena)) return 0;
    for (int32_t i = 0; i < query->groupCount; ++i)
        if (!MergeColumnRefs(item, inner, &query->groupBy[i], 1, arena)) return 0;
    for (int32_t i = 0; i < query->aggregateCount; ++i) {
        // Aggregates are evaluated through their slots: rewrite their arguments in place.
        ExprNode* a = query->aggregates[i];
        // The nodes in the aggregates list keep their identity and only their arguments change,
        // whereas the select list and HAVING receive copies.
        for (int32_t c = 0; c < a->childCount; ++c)
            if (!MergeColumnRefs(item, inner, &a->children[c], 1, arena)) return 0;
    }
    for (int32_t i = 0; i < query->orderCount; ++i) {
        if (AliasOfOuter(query, query->orderBy[i].expression)) continue;
        if (!MergeColumnRefs(item, inner, &query->orderBy[i].expression, 1, arena)) return 0;
    }
    // Installed only after ORDER BY is rewritten. The new list also gives bare columns an alias,
    // so AliasOfOuter would otherwise match names that still need mapping.
    query->selectItems = items;
    query->selectCount = count;
    query->selectCapacity = capacity;
    // The inner order is taken over only if the outer query has none of its own and neither groups
    // nor aggregates, since its sort expressions apply to single rows.
    if (query->orderCount == 0 && query->groupCount == 0 && query->aggregateCount == 0 && inner->orderCount > 0) {
        query->orderBy = inner->orderBy;
        query->orderCount = inner->orderCount;
        query->orderCapacity = inner->orderCapacity;
        for (int32_t i = 0; i < query->orderCount; ++i) {
            ExprNode* e = query->orderBy[i].expression;
            if (e->kind != NodeColumn || e->qualifier) continue;
            // Inner aliases are not visible after the merge, so ORDER BY Total becomes ORDER BY
            // Price * Qty. Names that are not aliases stay, as they refer to the inner sources.
            for (int32_t k = 0; k < inner->selectCount; ++k)
                if (inner->selectItems[k].alias && NamesEqual(inner->selectItems[k].alias, e->name))
                    query->orderBy[i].expression = inner->selectItems[k].expression;
        }
    }
    // Both filters must hold: an inner WHERE Paid and an outer Total > 5 become Paid AND Price *
    // Qty > 5. With only one filter present, that one is used alone.
    if (inner->where && where) {
        ExprNode* both = NewNode(arena, NodeBinary);
        if (!both) return 0;
        both->code = OpAnd;
        if (!AppendChild(arena, both, inner->where) || !AppendChild(arena, both, where)) return 0;
        where = both;
    } else if (inner->where) {
        where = inner->where;
    }
    query->where = where;
    query->having = having;
    // The sources are replaced as a whole, so the ON conditions stored in the inner items come
    // along with them.
    query->fromItems = inner->fromItems;
    query->fromCount = inner->fromCount;
    query->fromCapacity = inner->fromCapacity;
    query->merged = 1;
    return 1;
}

// Returns 1 when the query now reads the inner sources directly. A query that does not qualify
// gives 0 with its clauses unchanged, because the checking pass comes before any rewriting.
int TryMergeStoredQuery(EvalContext* context, SelectQuery* query) {
    SelectQuery* inner = MergeableInnerQuery(context, query);
    if (!inner || !OuterQueryMaps(&query->fromItems[0], inner, query, context->arena)) return 0;
    return RewriteOuterQuery(&query->fromItems[0], inner, query, context->arena);
}
