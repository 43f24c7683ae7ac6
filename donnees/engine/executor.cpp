// SELECT execution: every source is read whole, the sources are combined left to right into
// tuples of row numbers (a sorted index on an equality key for a join table of 9 rows or
// more), and the WHERE filters the tuples. A constant WHERE that fails reads no table.
#include "executor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding.h"
#include "catalog.h"
#include "engine_errors.h"
#include "grouping.h"
#include "rows.h"
#include "stored_queries.h"
#include "table_definition.h"

// Runs one SELECT from parsed tree to ResultSet, with ExecuteMarked driving the stages: bind the
// FROM items, load their rows, build and filter tuples, then let ProduceRows fill the result. Each
// stage runs only while ok holds, and success and failure share one cleanup at the end. Derived
// tables, stored queries and subqueries come back into ExecuteMarked through ExecuteInside, with
// the same arena, parameters and named parameters but a context of their own. Rows belong to their
// FROM item until ReleaseItems, so tuples and join indexes may refer to them without copying.
int32_t QueryNesting = 0;
void (*SqlTrace)(const char* line) = nullptr;

static const char CannotFind[] =
    "The database engine cannot find the input table or query '%s'.  Make sure it exists and that its "
    "name is spelled correctly.";

// Tuple vectors stay below this many bytes, whatever the join asks for.
static const size_t MaxTupleBytes = sizeof(void*) == 4 ? (256u << 20) : (1024u << 20);

// Returns 0 when the limit or the heap refuses, and leaves the vector as it was, so the caller
// still frees it. A width of 0 is stored as 1, which lets a query without FROM hold its one tuple.
int VectorAppend(TupleVector* vector, const int32_t* record) {
    size_t width = static_cast<size_t>(vector->width > 0 ? vector->width : 1);
    if (vector->count == vector->capacity) {
        size_t grown = vector->capacity ? vector->capacity * 2 : 256;
        // Dividing the limit keeps the byte count from overflowing. With 64-bit pointers and width
        // 3 at most 89478485 tuples pass, so doubling from 256 stops at 67108864.
        if (grown < vector->capacity || grown > MaxTupleBytes / sizeof(int32_t) / width) return 0;
        // The result goes to a local first, because a failed realloc leaves the old block alive
        // and still owned by the vector.
        int32_t* data = static_cast<int32_t*>(realloc(vector->data, grown * width * sizeof(int32_t)));
        if (!data) return 0;
        vector->data = data;
        vector->capacity = grown;
    }
    memcpy(vector->data + vector->count * width, record, width * sizeof(int32_t));
    vector->count++;
    return 1;
}

void FreeTupleVector(TupleVector* vector) {
    free(vector->data);
    vector->data = nullptr;
    vector->count = vector->capacity = 0;
}

// Points currentRows at the rows the tuple names, which is where expression evaluation finds them.
// A negative row number becomes a null pointer, the NULL row of an outer join.
void AssembleTuple(EvalContext* context, const int32_t* tuple) {
    SelectQuery* query = context->query;
    for (int32_t i = 0; i < query->fromCount; ++i) {
        int32_t row = tuple[i];
        context->currentRows[i] = row < 0 ? nullptr : query->fromItems[i].rows[row];
    }
}

// Answers 0 for a null node or when the stack runs low, which only means that the condition is
// left to be tested per row. Parameters count as constant since their values do not depend on a
// row.
int IsConstantExpr(const ExprNode* node) {
    if (!node || EngineStackExhausted()) return 0;
    switch (node->kind) {
        case NodeConstant: case NodeParameter: case NodeNegate: case NodeNot: case NodeBinary:
            break;
        default:
            return 0;
    }
    for (int32_t i = 0; i < node->childCount; ++i)
        if (!IsConstantExpr(node->children[i])) return 0;
    return 1;
}

// Returns 1 when no row can pass the condition. An AND is split because one failing side is
// enough: in x = 1 AND 1 = 0 the right side decides. An OR is judged only when the whole of it is
// constant.
int ConstantConditionFails(EvalContext* context, const ExprNode* condition) {
    if (!condition || EngineStackExhausted()) return 0;
    if (condition->kind == NodeBinary && condition->code == OpAnd)
        return ConstantConditionFails(context, condition->children[0]) ||
               ConstantConditionFails(context, condition->children[1]);
    if (!IsConstantExpr(condition)) return 0;
    // A scratch context: an evaluation error here is left for the rows to report.
    char error[8] = {0};
    EvalContext scratch = *context;
    scratch.error = error;
    scratch.errorSize = sizeof error;
    scratch.failed = 0;
    scratch.cachedCount = 0;
    int truth = EvaluateCondition(&scratch, condition);
    // An unknown (NULL) truth fails like a false one, since FilterTuples keeps a tuple only on 1.
    return !scratch.failed && truth != 1;
}

// Type pairs that may be matched through the sorted index: text with text, or any two of the three
// integer types. For other pairs JoinItem tests row by row.
static int JoinableTypes(uint8_t a, uint8_t b) {
    if (a == JetText && b == JetText) return 1;
    auto integer = [](uint8_t t) { return t == JetByte || t == JetInteger || t == JetLong; };
    return integer(a) && integer(b);
}

// Gives 0 when the item has no definition or the slot lies outside its columns. The caller has
// already checked that source is not negative.
static uint8_t StoredType(const SelectQuery* query, const ExprNode* column) {
    const TableDefinition* table = query->fromItems[column->source].table;
    if (!table || column->slot < 0 || column->slot >= table->columnCount) return 0;
    return table->columns[column->slot].type;
}

// The equality's side of item first, or none when it is no key between item and an earlier one.
static int KeyPair(const SelectQuery* query, const ExprNode* e, int32_t item, const ExprNode** own, const ExprNode** earlier) {
    if (!e || e->kind != NodeBinary || e->code != OpEqual) return 0;
    const ExprNode* a = e->children[0];
    const ExprNode* b = e->children[1];
    if (a->kind != NodeColumn || b->kind != NodeColumn || a->source < 0 || b->source < 0) return 0;
    // For item 2, an equality between sources 0 and 2 gives the source 2 column as own and the
    // source 0 column as earlier. Sources 0 and 1, or 2 and 3, give no key, because item 3 is not
    // joined yet.
    if (a->source == item && b->source < item) {
        *own = a;
        *earlier = b;
    } else if (b->source == item && a->source < item) {
        *own = b;
        *earlier = a;
    } else {
        return 0;
    }
    // The two outputs are already set here even if the types do not fit, so callers must rely on
    // the return value and not on the pointers.
    return JoinableTypes(StoredType(query, a), StoredType(query, b));
}

// Returns the leftmost usable equality. Only AND is descended, because each of its sides must hold
// for a tuple to survive; an equality under OR could drop tuples that the other side accepts.
const ExprNode* FindJoinEquality(const SelectQuery* query, const ExprNode* condition, int32_t item) {
    if (!condition) return nullptr;
    if (condition->kind == NodeBinary && condition->code == OpAnd) {
        const ExprNode* left = FindJoinEquality(query, condition->children[0], item);
        return left ? left : FindJoinEquality(query, condition->children[1], item);
    }
    const ExprNode *own, *earlier;
    return KeyPair(query, condition, item, &own, &earlier) ? condition : nullptr;
}

// qsort order for the join index: NULL keys first, then by value. The row number breaks ties, as
// qsort is not stable, so equal keys come out in row order just as the row by row loop gives them.
int CompareJoinKeys(const void* a, const void* b) {
    const JoinIndexEntry* x = static_cast<const JoinIndexEntry*>(a);
    const JoinIndexEntry* y = static_cast<const JoinIndexEntry*>(b);
    int xNull = x->key->kind == ValueNull, yNull = y->key->kind == ValueNull;
    int c = 0;
    if (xNull || yNull) c = yNull - xNull;
    else c = CompareValues(x->key, y->key);
    if (c) return c;
    return x->row < y->row ? -1 : (x->row > y->row ? 1 : 0);
}

static int OutOfMemory(EvalContext* context) { return ReportEngineError(context, "out of memory"); }

// Joins item k into the tuples.
static int JoinItem(EvalContext* context, TupleVector* tuples, int32_t k, TupleVector* out) {
    SelectQuery* query = context->query;
    FromItem* item = &query->fromItems[k];
    int32_t width = query->fromCount;
    const ExprNode *own = nullptr, *earlier = nullptr;
    int keyed = 0;
    // An ON condition serves as key only when it is a single equality, since the index then
    // replaces its evaluation altogether. An ON with AND goes through the loop below.
    if (item->onCondition) keyed = KeyPair(query, item->onCondition, k, &own, &earlier);
    else if (item->joinKind == 0) {
        // For kind 0 without ON, a WHERE equality may narrow the join early: the tuples it leaves
        // out would fail in FilterTuples anyway. The outer kinds must not do this, as it would
        // change which rows count as unmatched.
        const ExprNode* e = FindJoinEquality(query, query->where, k);
        keyed = e && KeyPair(query, e, k, &own, &earlier);
    }
    JoinIndexEntry* index = nullptr;
    if (keyed && item->rowCount >= JoinIndexMinimumRows) {
        if (static_cast<size_t>(item->rowCount) > SIZE_MAX / sizeof(JoinIndexEntry)) return OutOfMemory(context);
        index = static_cast<JoinIndexEntry*>(malloc(sizeof(JoinIndexEntry) * static_cast<size_t>(item->rowCount)));
        if (!index) return OutOfMemory(context);
        for (int32_t r = 0; r < item->rowCount; ++r) {
            // Keys point into the item's rows, which must stay in place until the index is freed.
            index[r].key = &item->rows[r][own->slot];
            index[r].row = r;
        }
        qsort(index, static_cast<size_t>(item->rowCount), sizeof *index, CompareJoinKeys);
    }
    uint8_t* matchedRows = nullptr;
    if (item->joinKind == 3) {
        // One mark per row of this item, for the unmatched rows added at the end. At least one
        // byte is asked for, because calloc may return null for zero bytes and that would look
        // like a failure.
        matchedRows = static_cast<uint8_t*>(calloc(static_cast<size_t>(item->rowCount > 0 ? item->rowCount : 1), 1));
        if (!matchedRows) {
            free(index);
            return OutOfMemory(context);
        }
    }
    // Working copy of the current tuple; within the tuple loop only slot k changes.
    int32_t* record = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(width)));
    int ok = record != nullptr;
    if (!ok) OutOfMemory(context);
    for (size_t t = 0; ok && t < tuples->count; ++t) {
        const int32_t* tuple = tuples->data + t * static_cast<size_t>(width);
        memcpy(record, tuple, sizeof(int32_t) * static_cast<size_t>(width));
        int matched = 0;
        if (index) {
            int32_t earlierRow = tuple[earlier->source];
            // When the earlier item is itself on its NULL row there is no key to look up, so the
            // tuple stays unmatched.
            const TypedValue* key = earlierRow < 0 ? nullptr : &query->fromItems[earlier->source].rows[earlierRow][earlier->slot];
            // A NULL key equals nothing, not even another NULL, so the search is skipped.
            if (key && key->kind != ValueNull) {
                // Finds the first entry not below the key, counting NULL entries as below, in line
                // with CompareJoinKeys. In short, for keys NULL, 3, 5, 5, 8 and key 5: mid 2 sets
                // high to 2, mid 1 sets low to 2, and the search ends at 2.
                int32_t low = 0, high = item->rowCount;
                while (low < high) {
                    int32_t mid = low + (high - low) / 2;
                    const TypedValue* v = index[mid].key;
                    if (v->kind == ValueNull || CompareValues(v, key) < 0) low = mid + 1;
                    else high = mid;
                }
                // Equal keys lie side by side from low on, and no NULL entry can follow low, so
                // CompareValues needs no NULL test here.
                for (int32_t i = low; i < item->rowCount && CompareValues(index[i].key, key) == 0; ++i) {
                    record[k] = index[i].row;
                    if (!VectorAppend(out, record)) {
                        ok = OutOfMemory(context);
                        break;
                    }
                    matched = 1;
                    if (matchedRows) matchedRows[index[i].row] = 1;
                }
            }
        } else {
            for (int32_t r = 0; r < item->rowCount; ++r) {
                record[k] = r;
                // Without an ON condition every pair is appended, and the WHERE picks among them
                // later.
                if (item->onCondition) {
                    AssembleTuple(context, record);
                    int truth = EvaluateCondition(context, item->onCondition);
                    // The evaluation has recorded its own error, so the loop stops without
                    // reporting another.
                    if (context->failed) {
                        ok = 0;
                        break;
                    }
                    if (truth != 1) continue;
                }
                if (!VectorAppend(out, record)) {
                    ok = OutOfMemory(context);
                    break;
                }
                matched = 1;
                if (matchedRows) matchedRows[r] = 1;
            }
        }
        // Kind 2 keeps a tuple that found no partner by adding it once with -1 in slot k.
        if (ok && !matched && item->joinKind == 2) {
            record[k] = -1;
            if (!VectorAppend(out, record)) ok = OutOfMemory(context);
        }
    }
    // Kind 3 keeps this item's unmatched rows, known only after the last tuple. The other slots
    // become -1; slots of items after k are overwritten when those items are joined.
    if (ok && matchedRows) {
        for (int32_t i = 0; i < width; ++i) record[i] = -1;
        for (int32_t r = 0; ok && r < item->rowCount; ++r) {
            if (matchedRows[r]) continue;
            record[k] = r;
            if (!VectorAppend(out, record)) ok = OutOfMemory(context);
        }
    }
    // Success and failure both leave through here. Tuples already in out stay there for the caller
    // to free.
    free(record);
    free(matchedRows);
    free(index);
    return ok;
}

static void TraceInnerError(const char* error) {
    if (!SqlTrace || !error || !error[0]) return;
    char line[400];
    // Longer messages are cut to 399 characters.
    snprintf(line, sizeof line, "%s", error);
    SqlTrace(line);
}

// A table definition over a sub-result's columns, in the arena.
static int DefinitionFromResult(EvalContext* context, FromItem* item) {
    ResultSet* result = item->subResult;
    // The definition lets a derived result be bound like a stored table. Its column count also
    // tells FreeTableRows how many values each row taken over from the result holds.
    TableDefinition* table = static_cast<TableDefinition*>(ArenaAlloc(context->arena, sizeof(TableDefinition)));
    int32_t n = result->columnCount;
    ColumnDefinition* columns =
        static_cast<ColumnDefinition*>(ArenaAlloc(context->arena, sizeof(ColumnDefinition) * static_cast<size_t>(n > 0 ? n : 1)));
    if (!table || !columns) return OutOfMemory(context);
    table->name = item->tableName;
    table->columnCount = n;
    table->columns = columns;
    for (int32_t c = 0; c < n; ++c) {
        const ResultColumn* rc = &result->columns[c];
        ColumnDefinition* column = &columns[c];
        size_t length = 0;
        while (rc->name && rc->name[length]) ++length;
        // The name is copied into the arena because the sub-result is freed at the end of the
        // query.
        column->name = ArenaCopyText(context->arena, rc->name ? rc->name : u"", length);
        if (!column->name) return OutOfMemory(context);
        uint8_t type = rc->baseColumnType;
        // A column without a base type, such as a computed one, takes its type from the kind of
        // its values; kinds past the end of the table count as text.
        if (!type) {
            static const uint8_t byKind[] = {JetText, JetBoolean, JetByte, JetInteger, JetLong, JetCurrency, JetSingle,
                                             JetDouble, JetDateTime, JetBinary, JetText, JetGuid, JetNumeric};
            type = rc->valueKind < sizeof byKind ? byKind[rc->valueKind] : static_cast<uint8_t>(JetText);
        }
        column->type = type;
        // Text lengths are in bytes, two per character and at most 510: size 50 gives 100, size
        // 300 gives 510. Other types keep their size, or get 0 when it does not fit in 16 bits.
        column->length = static_cast<uint16_t>(type == JetText ? (rc->size * 2 > 510 ? 510 : rc->size * 2)
                                                               : (rc->size < 65536 ? rc->size : 0));
        column->flags = static_cast<uint8_t>(rc->flags & ~0x04);
        column->precision = rc->precision;
        column->scale = rc->scale;
        column->number = static_cast<uint16_t>(c);
    }
    item->table = table;
    return 1;
}

// Declared ahead because the two call each other: ExecuteInside starts ExecuteMarked, which
// reaches ExecuteInside again while binding its FROM items.
static ResultSet* ExecuteMarked(DatabaseHandle* database, SelectQuery* query, StatementArena* arena,
                                TypedValue* parameters, int32_t parameterCount, NamedParameters* named, char* error,
                                int32_t errorSize);

// A derived table, stored query or subquery of the running statement: its values and names.
static ResultSet* ExecuteInside(EvalContext* context, SelectQuery* query, char* error, int32_t errorSize) {
    return ExecuteMarked(context->database, query, context->arena, context->parameters, context->parameterCount,
                         context->named, error, errorSize);
}

// Runs the parts of a union in order. The first result becomes the item's sub-result and later
// ones are appended to it; a failing part ends the loop with its message in inner.
static int RunParts(EvalContext* context, FromItem* item, SelectQuery** parts, int32_t count, uint8_t distinct,
                    char* inner, int32_t innerSize) {
    // Raised while the parts run, so that BindFromItem can limit the depth. No return may be added
    // before the decrement, or the process-wide count would stay too high.
    QueryNesting++;
    int ok = 1;
    for (int32_t p = 0; p < count && ok; ++p) {
        ResultSet* result = ExecuteInside(context, parts[p], inner, innerSize);
        if (!result) {
            ok = 0;
        } else if (!item->subResult) {
            item->subResult = result;
        } else {
            // A copy of the context sends errors to inner and keeps the outer failed flag clear;
            // BindFromItem decides what the statement reports.
            EvalContext partContext = *context;
            partContext.error = inner;
            partContext.errorSize = innerSize;
            partContext.failed = 0;
            ok = AppendUnionPart(&partContext, item->subResult, result);
        }
    }
    QueryNesting--;
    // Duplicates are removed once all parts are in, so equal rows from different parts also
    // collapse into one.
    if (ok && distinct) {
        EvalContext partContext = *context;
        partContext.error = inner;
        partContext.errorSize = innerSize;
        partContext.failed = 0;
        ok = RemoveDuplicateRows(&partContext, item->subResult);
    }
    return ok;
}

// Looks for a table or link first and for a stored query second, so a table hides a stored query
// of the same name.
static int BindFromItem(EvalContext* context, FromItem* item) {
    if (!item->derivedQuery && item->tableName) {
        DatabaseHandle* owner = nullptr;
        TableDefinition* table = FindTableOrLink(context->database, item->tableName, &owner);
        if (table) {
            item->table = table;
            // A linked table may live in another database; MaterialiseTable reads from the owner
            // kept here.
            item->database = owner;
            return 1;
        }
    }
    char inner[StatementErrorSize];
    inner[0] = 0;
    int ok = 0;
    // The outermost statement binds at 0, so levels 0 to 6 may load a query. A stored query that
    // names itself ends here, with an empty inner text and the CannotFind message.
    if (QueryNesting <= MaxQueryNesting) {
        SelectQuery* parts[MaxUnionParts];
        uint8_t distinct = 0;
        int32_t parameters = 0;
        int32_t count = LoadStoredQuery(context->database, item, context->arena, parts, &distinct, &parameters);
        if (count > 0) ok = RunParts(context, item, parts, count, distinct, inner, sizeof inner);
        if (ok) ok = DefinitionFromResult(context, item);
        if (!ok && count == 0 && !inner[0] && item->derivedQuery) {
            // nothing loaded: reported below with the derived name
        }
    }
    if (ok) return 1;
    TraceInnerError(inner);
    char name[96];
    WideToLogAscii(item->derivedQuery ? u"()" : item->tableName, 79, name, sizeof name);
    // A derived table passes its inner message on to the statement. A named source reports
    // CannotFind instead, and its inner message goes only to the trace. The "%s" keeps percent
    // signs in the message from being read as formats.
    if (item->derivedQuery && inner[0]) return ReportEngineError(context, "%s", inner);
    return ReportEngineError(context, CannotFind, name);
}

// Rows taken over from a sub-result were detached from it, so the two frees never meet on the same
// values. Clearing subResult matters if the tree is run again, as RunParts would otherwise append
// to a freed result.
static void ReleaseItems(SelectQuery* query) {
    for (int32_t i = 0; i < query->fromCount; ++i) {
        FromItem* item = &query->fromItems[i];
        FreeTableRows(item);
        FreeResultSet(item->subResult);
        item->subResult = nullptr;
    }
}

static int BuildTuples(EvalContext* context, SelectQuery* query, TupleVector* tuples) {
    int32_t width = query->fromCount;
    tuples->width = width;
    // Without FROM there is one tuple that names no row, so SELECT 1 + 1 yields one row.
    if (width == 0) {
        int32_t none = 0;
        return VectorAppend(tuples, &none) ? 1 : OutOfMemory(context);
    }
    int32_t* record = static_cast<int32_t*>(calloc(static_cast<size_t>(width), sizeof(int32_t)));
    if (!record) return OutOfMemory(context);
    int ok = 1;
    // The first item gives one tuple per row; the other items are then joined one at a time, each
    // using the tuples built so far.
    for (int32_t r = 0; r < query->fromItems[0].rowCount && ok; ++r) {
        record[0] = r;
        if (!VectorAppend(tuples, record)) ok = OutOfMemory(context);
    }
    free(record);
    for (int32_t k = 1; k < width && ok; ++k) {
        TupleVector joined{nullptr, 0, 0, width};
        ok = JoinItem(context, tuples, k, &joined);
        // The joined vector replaces the old one even after a failure, so the caller has a single
        // vector to free.
        FreeTupleVector(tuples);
        *tuples = joined;
    }
    return ok;
}

// Compacts the tuples in place, keeping their order. If only tuples 1 and 3 of four pass, they
// move to places 0 and 1 and count becomes 2.
static int FilterTuples(EvalContext* context, SelectQuery* query, TupleVector* tuples) {
    if (!query->where) return 1;
    size_t width = static_cast<size_t>(tuples->width > 0 ? tuples->width : 1);
    size_t kept = 0;
    for (size_t t = 0; t < tuples->count; ++t) {
        int32_t* tuple = tuples->data + t * width;
        AssembleTuple(context, tuple);
        int truth = EvaluateCondition(context, query->where);
        if (context->failed) return 0;
        if (truth != 1) continue;
        if (kept != t) memmove(tuples->data + kept * width, tuple, width * sizeof(int32_t));
        ++kept;
    }
    tuples->count = kept;
    return 1;
}

// Entry point for a whole statement; inner queries go through ExecuteInside instead, so the stack
// mark and the named parameters are set up once. The caller owns the result; null means failure,
// with the reason in error.
ResultSet* ExecuteSelect(DatabaseHandle* database, SelectQuery* query, StatementArena* arena, TypedValue* parameters,
                         int32_t parameterCount, char* error, int32_t errorSize) {
    char here = 0;
    const char* previous = MarkEngineStack(&here);
    NamedParameters named{};
    named.markers = query ? query->markerCount : 0;
    ResultSet* result = ExecuteMarked(database, query, arena, parameters, parameterCount, &named, error, errorSize);
    // Checked after the run because stored queries and subqueries share named while they execute.
    // A failed check discards the finished result.
    if (result) {
        EvalContext check{};
        check.parameterCount = parameterCount;
        check.named = &named;
        check.error = error;
        check.errorSize = errorSize;
        if (!CheckNamedParameters(&check)) {
            FreeResultSet(result);
            result = nullptr;
        }
    }
    // Puts back the mark that was in force before the call, whether or not the run succeeded.
    EngineStackBase = previous;
    return result;
}

static ResultSet* ExecuteMarked(DatabaseHandle* database, SelectQuery* query, StatementArena* arena,
                                TypedValue* parameters, int32_t parameterCount, NamedParameters* named, char* error,
                                int32_t errorSize) {
    if (error && errorSize > 0) error[0] = 0;
    // Zeroed so that the cleanup below can run from whichever stage failed.
    EvalContext context{};
    context.database = database;
    context.query = query;
    context.parameters = parameters;
    context.parameterCount = parameterCount;
    context.named = named;
    context.error = error;
    context.errorSize = errorSize;
    context.arena = arena;
    ResultSet* result = nullptr;
    TupleVector tuples{nullptr, 0, 0, 0};
    AggregateSlot* slots = nullptr;
    int ok = 1;
    if (!query) return nullptr;
    // Nothing has been allocated yet, so these early returns may skip the cleanup. The test also
    // bounds subqueries, which do not raise QueryNesting.
    if (EngineStackExhausted()) {
        ReportEngineError(&context, "Query is too complex.");
        return nullptr;
    }
    // Comes before the limit check and the binding, which then work on the query as this call
    // leaves it.
    if (query->fromCount == 1) TryMergeStoredQuery(&context, query);
    if (query->fromCount > MaxFromItems) ok = ReportEngineError(&context, "Query is too complex.");
    for (int32_t i = 0; ok && i < query->fromCount; ++i) ok = BindFromItem(&context, &query->fromItems[i]);
    if (ok) {
        // The extra entry keeps the request above zero bytes for a query without FROM, so null can
        // only mean a lack of memory.
        context.currentRows = static_cast<TypedValue**>(calloc(static_cast<size_t>(query->fromCount + 1), sizeof(TypedValue*)));
        if (!context.currentRows) ok = OutOfMemory(&context);
    }
    // Needs the items bound first, since column names are resolved against their table
    // definitions.
    if (ok) ok = BindQuery(&context, query);
    if (ok && ContainsAggregate(query->where))
        ok = ReportEngineError(&context, "Cannot have aggregate function in WHERE clause.");
    // When the constant part fails, the items stay without rows and no tuple is built from them.
    // The remaining stages still run, so the result has its columns.
    if (ok && !ConstantConditionFails(&context, query->where)) {
        for (int32_t i = 0; ok && i < query->fromCount; ++i) ok = MaterialiseTable(&context, &query->fromItems[i]);
    }
    if (ok) ok = BuildTuples(&context, query, &tuples);
    if (ok) ok = FilterTuples(&context, query, &tuples);
    if (ok) {
        result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
        if (!result) ok = OutOfMemory(&context);
    }
    if (ok) ok = BuildOutputColumns(&context, query, result);
    if (ok) ok = ProduceRows(&context, query, &tuples, result);
    // A stage may set failed and still return 1, so both are tested. A failure that left no
    // message is reported as lack of memory.
    if (!ok || context.failed) {
        if (!context.failed) ReportEngineError(&context, "out of memory");
        FreeResultSet(result);
        result = nullptr;
    }
    free(slots);
    FreeSubqueryCache(&context);
    FreeTupleVector(&tuples);
    // Frees the rows of the FROM items, so the result must not point into them by now.
    ReleaseItems(query);
    free(context.currentRows);
    return result;
}

// Runs a subquery once per execution of the enclosing query and answers later calls from the
// cache, found by node address. The context owns the result, so callers must not free it.
ResultSet* RunSubquery(EvalContext* context, const ExprNode* node) {
    for (int32_t i = 0; i < context->cachedCount; ++i)
        if (context->cachedNodes[i] == node) return context->cachedResults[i];
    // A full cache is an error; no earlier result is dropped, as a caller may still be using it.
    if (context->cachedCount >= SubqueryCacheSlots || !context->arena) {
        ReportEngineError(context, "Too many subqueries.");
        return nullptr;
    }
    char inner[StatementErrorSize];
    inner[0] = 0;
    ResultSet* result = ExecuteInside(context, node->subquery, inner, sizeof inner);
    if (!result) {
        ReportEngineError(context, "%s", inner[0] ? inner : "out of memory");
        return nullptr;
    }
    if (result->columnCount != 1) {
        // This result never reaches the cache, so it has to be freed here.
        FreeResultSet(result);
        ReportEngineError(context,
                          "You have written a subquery that can return more than one field without using the EXISTS "
                          "reserved word in the main query's FROM clause.");
        return nullptr;
    }
    context->cachedNodes[context->cachedCount] = const_cast<ExprNode*>(node);
    context->cachedResults[context->cachedCount] = result;
    context->cachedCount++;
    return result;
}

// Grows the item's row arrays so that one more row fits: 256 first, then doubling.
static int GrowRows(FromItem* item, int32_t* capacity) {
    if (item->rowCount < *capacity) return 1;
    int32_t grown = *capacity ? *capacity * 2 : 256;
    TypedValue** rows = static_cast<TypedValue**>(realloc(item->rows, sizeof(TypedValue*) * static_cast<size_t>(grown)));
    if (!rows) return 0;
    // Stored at once because realloc may have moved the block. If the second realloc fails,
    // capacity keeps its old value and FreeTableRows can still free both arrays.
    item->rows = rows;
    uint32_t* ids = static_cast<uint32_t*>(realloc(item->rowIds, sizeof(uint32_t) * static_cast<size_t>(grown)));
    if (!ids) return 0;
    item->rowIds = ids;
    *capacity = grown;
    return 1;
}

// Moves the value arrays from the sub-result to the item without copying them. These rows come
// from no scan, so they share the row id 0xFFFFFFFF.
static int TakeOverResult(EvalContext* context, FromItem* item) {
    ResultSet* result = item->subResult;
    int32_t capacity = 0;
    for (uint32_t r = 0; r < result->rowCount; ++r) {
        if (!GrowRows(item, &capacity)) return ReportEngineError(context, "out of memory");
        item->rows[item->rowCount] = result->rows[r].values;
        item->rowIds[item->rowCount] = 0xFFFFFFFFu;
        // Gives the array a single owner. If growing fails midway, the rows not yet moved still
        // belong to the result.
        result->rows[r].values = nullptr;
        item->rowCount++;
    }
    result->rowCount = 0;
    return 1;
}

int MaterialiseTable(EvalContext* context, FromItem* item) {
    if (item->subResult) return TakeOverResult(context, item);
    DatabaseHandle* database = item->database ? item->database : context->database;
    TableDefinition* table = item->table;
    // At least one value per row, so that calloc is not asked for zero bytes, where null would not
    // mean failure.
    size_t columns = table->columnCount > 0 ? static_cast<size_t>(table->columnCount) : 1;
    TableScan* scan = static_cast<TableScan*>(malloc(sizeof(TableScan)));
    if (!scan) return ReportEngineError(context, "out of memory");
    StartTableScan(scan, table, item->referencedColumns);
    int32_t capacity = 0;
    int result = 1;
    for (;;) {
        TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
        // Space is secured before the row is read, so a row that was read can always be stored.
        // After a failure the rows read so far stay with the item, and ReleaseItems frees them.
        if (!values || !GrowRows(item, &capacity)) {
            free(values);
            result = ReportEngineError(context, "out of memory");
            break;
        }
        int next = NextRow(database, scan, values);
        // Positive means a row was read, 0 the end of the table and a negative value damage. The
        // spare array is freed in both ending cases; calloc zeroed it, so a partly filled row can
        // be released too.
        if (next <= 0) {
            FreeRowValues(values, columns);
            if (next < 0) result = ReportEngineError(context, "database file damaged (%s)", database->firstError);
            break;
        }
        item->rows[item->rowCount] = values;
        item->rowIds[item->rowCount] = ScanRowId(scan);
        item->rowCount++;
    }
    free(scan);
    return result;
}

// Takes the row width from item->table, which must therefore still be the definition the rows were
// loaded with. The item ends up empty, so a second call does nothing.
void FreeTableRows(FromItem* item) {
    size_t columns = item->table && item->table->columnCount > 0 ? static_cast<size_t>(item->table->columnCount) : 0;
    for (int32_t r = 0; r < item->rowCount; ++r) FreeRowValues(item->rows[r], columns);
    free(item->rows);
    free(item->rowIds);
    item->rows = nullptr;
    item->rowIds = nullptr;
    item->rowCount = 0;
}
