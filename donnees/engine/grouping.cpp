// Output rows: one per tuple, or one per group with its aggregates; then ORDER BY, DISTINCT
// and TOP; and the rows of UNION parts with their duplicate removal.
#include "grouping.h"

#include <cstdlib>
#include <cstring>

#include "executor.h"

// Sort state read by the comparators; set just before each sort (sorting is not re-entrant).
static int32_t sortKeyCount = 0;
// Null means ascending for all keys. It borrows an array owned by ProduceRows, which resets it
// before freeing the array.
static const uint8_t* sortDescending = nullptr;

// One entry to sort. The row is an index into the tuples when grouping and into the output rows
// otherwise. The keys are owned when EvaluateKeys made them and borrowed from the result row in
// DropDuplicatesKeepingOrder, which decides how the records are freed.
struct SortRecord {
    TypedValue* keys;
    int32_t row;
};

static int CompareNullable(const TypedValue* a, const TypedValue* b) {
    int aNull = a->kind == ValueNull, bNull = b->kind == ValueNull;
    // NULL comes before other values, and two NULLs are equal, so they share a group and count as
    // duplicates. With just a NULL this gives 0 - 1 = -1.
    if (aNull || bNull) return bNull - aNull;
    int c = CompareValues(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareSortKeys(const void* a, const void* b) {
    const SortRecord* x = static_cast<const SortRecord*>(a);
    const SortRecord* y = static_cast<const SortRecord*>(b);
    for (int32_t k = 0; k < sortKeyCount; ++k) {
        int c = CompareNullable(&x->keys[k], &y->keys[k]);
        if (c) return sortDescending && sortDescending[k] ? -c : c;
    }
    // Equal keys fall back to the original position, also under descending order. qsort alone does
    // not promise to keep equal entries in order; grouping and duplicate removal depend on it.
    return x->row < y->row ? -1 : (x->row > y->row ? 1 : 0);
}

int CompareRows(const TypedValue* a, const TypedValue* b, int32_t columnCount) {
    for (int32_t c = 0; c < columnCount; ++c) {
        int r = CompareNullable(&a[c], &b[c]);
        if (r) return r;
    }
    return 0;
}

// Leaves the slots zeroed, so it serves to start a new group as well as for the final cleanup.
void FreeAggregateSlots(AggregateSlot* slots, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        FreeValue(&slots[i].smallest);
        FreeValue(&slots[i].largest);
        FreeValue(&slots[i].first);
        FreeValue(&slots[i].last);
        memset(&slots[i], 0, sizeof slots[i]);
    }
}

static int OutOfMemory(EvalContext* context) { return ReportEngineError(context, "out of memory"); }

// Entries without keys are skipped: the array is zeroed when made, and an error can stop the
// filling halfway. The key count must be the one the keys were allocated with.
static void FreeSortRecords(SortRecord* records, size_t count, int32_t keys) {
    if (!records) return;
    for (size_t i = 0; i < count; ++i)
        if (records[i].keys) FreeRowValues(records[i].keys, static_cast<size_t>(keys > 0 ? keys : 1));
    free(records);
}

// Refuses a count whose byte size would overflow. A count of 0 still allocates one entry, so null
// means failure and nothing else.
static SortRecord* NewSortRecords(size_t count) {
    if (count > SIZE_MAX / sizeof(SortRecord) - 1) return nullptr;
    return static_cast<SortRecord*>(calloc(count ? count : 1, sizeof(SortRecord)));
}

// Takes the keys from the expression list, or from the ORDER BY items when that list is null. The
// tuple must already be assembled in the context. After a failure the partly filled keys stay in
// the record for FreeSortRecords.
static int EvaluateKeys(EvalContext* context, ExprNode* const* expressions, const OrderItem* order, int32_t count,
                        SortRecord* record, int32_t row) {
    record->row = row;
    record->keys = static_cast<TypedValue*>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(TypedValue)));
    if (!record->keys) return OutOfMemory(context);
    for (int32_t k = 0; k < count; ++k)
        if (!EvaluateExpression(context, expressions ? expressions[k] : order[k].expression, &record->keys[k])) return 0;
    return 1;
}

// Evaluates the select list for the tuple now in the context and, if asked, its ORDER BY keys
// while that same tuple is current. A failed row stays in the result, which remains the caller's
// to free.
static int AppendOutputRow(EvalContext* context, SelectQuery* query, ResultSet* result, const int32_t* tuple,
                           SortRecord* orderRecord) {
    ResultRow* row = AddResultRow(result);
    if (!row) return OutOfMemory(context);
    for (int32_t c = 0; c < result->columnCount; ++c) {
        TypedValue* v = &row->values[c];
        if (!EvaluateExpression(context, query->selectItems[c].expression, v)) return 0;
        // Computed columns are brought to the kind declared for the column; columns with a base
        // column type keep their value as read.
        if (!result->columns[c].baseColumnType && !ConvertValue(v, result->columns[c].valueKind)) return OutOfMemory(context);
    }
    // A row id is recorded when ProduceRows has marked the result as coming from one table. A
    // negative index in the tuple stands for no row.
    if (result->baseTable && tuple && tuple[0] >= 0) row->rowId = query->fromItems[0].rowIds[tuple[0]];
    // The row was already added, so its index is rowCount - 1; ReorderRows uses it to find the row
    // again.
    if (orderRecord &&
        !EvaluateKeys(context, nullptr, query->orderBy, query->orderCount, orderRecord, static_cast<int32_t>(result->rowCount - 1)))
        return 0;
    return 1;
}

// Takes over the value: it becomes the slot's last one and the caller's copy is zeroed, so the
// caller can still free it. NULLs must be filtered out before. The values 5, 3, 9 leave smallest
// 3, largest 9, first 5, last 9, sum 17 and count 3.
static void Accumulate(AggregateSlot* slot, TypedValue* value) {
    if (slot->count == 0) {
        CopyValue(&slot->smallest, value);
        CopyValue(&slot->largest, value);
        CopyValue(&slot->first, value);
    } else {
        if (CompareValues(value, &slot->smallest) < 0) {
            FreeValue(&slot->smallest);
            CopyValue(&slot->smallest, value);
        }
        if (CompareValues(value, &slot->largest) > 0) {
            FreeValue(&slot->largest);
            CopyValue(&slot->largest, value);
        }
    }
    uint8_t k = value->kind;
    // Text, binary and GUID values are counted and compared but leave the sum as it is.
    if (k != ValueText && k != ValueBinary && k != ValueGuid) slot->sum += ValueToDouble(value);
    FreeValue(&slot->last);
    slot->last = *value;
    memset(value, 0, sizeof *value);
    slot->count++;
}

static int UpdateAggregates(EvalContext* context, SelectQuery* query, AggregateSlot* slots) {
    for (int32_t a = 0; a < query->aggregateCount; ++a) {
        const ExprNode* node = query->aggregates[a];
        // With no argument or a star there is nothing to evaluate, so COUNT takes each tuple,
        // NULLs or not. With an argument, the NULL test below leaves those tuples out of the
        // count.
        if (node->childCount == 0 || node->children[0]->kind == NodeStar) {
            if (node->code == AggregateCount) slots[a].count++;
            continue;
        }
        TypedValue value;
        if (!EvaluateExpression(context, node->children[0], &value)) return 0;
        if (value.kind == ValueNull) continue;
        Accumulate(&slots[a], &value);
        FreeValue(&value);
    }
    return 1;
}

static void NoCurrentRows(EvalContext* context) {
    for (int32_t i = 0; i < context->query->fromCount; ++i) context->currentRows[i] = nullptr;
}

// Sorts the tuples by their group keys so that equal keys lie side by side, then walks over the
// runs. For each run it collects the aggregates, evaluates HAVING and adds one output row. The key
// records hold tuple indexes, and the tuples themselves are not moved.
static int ProduceGroups(EvalContext* context, SelectQuery* query, const TupleVector* tuples, ResultSet* result,
                         SortRecord* orderRecords) {
    size_t width = static_cast<size_t>(tuples->width > 0 ? tuples->width : 1);
    int32_t slotCount = query->aggregateCount;
    AggregateSlot* slots = static_cast<AggregateSlot*>(calloc(static_cast<size_t>(slotCount > 0 ? slotCount : 1), sizeof(AggregateSlot)));
    if (!slots) return OutOfMemory(context);
    SortRecord* groups = nullptr;
    size_t count = tuples->count;
    int ok = 1;
    if (query->groupCount > 0) {
        groups = NewSortRecords(count);
        if (!groups) ok = OutOfMemory(context);
        for (size_t t = 0; ok && t < count; ++t) {
            AssembleTuple(context, tuples->data + t * width);
            // The tuple index doubles as the tie-breaker, so tuples in a group keep their original
            // order. FIRST and LAST follow that order.
            ok = EvaluateKeys(context, query->groupBy, nullptr, query->groupCount, &groups[t], static_cast<int32_t>(t));
        }
        if (ok && count > 1) {
            sortKeyCount = query->groupCount;
            sortDescending = nullptr;
            qsort(groups, count, sizeof *groups, CompareSortKeys);
        }
    }
    size_t start = 0;
    // Aggregates without GROUP BY form one group even when there are no tuples, so a COUNT over
    // nothing still gives a row with 0.
    int onlyGroup = query->groupCount == 0;
    while (ok && (start < count || onlyGroup)) {
        size_t end = start + 1;
        if (onlyGroup) end = count;
        else
            while (end < count && CompareRows(groups[start].keys, groups[end].keys, query->groupCount) == 0) ++end;
        FreeAggregateSlots(slots, slotCount);
        // Detached while arguments are evaluated, so that an aggregate inside an aggregate is
        // reported by AggregateValue rather than read half done.
        context->aggregateSlots = nullptr;
        for (size_t i = start; ok && i < end; ++i) {
            size_t t = onlyGroup ? i : static_cast<size_t>(groups[i].row);
            AssembleTuple(context, tuples->data + t * width);
            ok = UpdateAggregates(context, query, slots);
        }
        if (!ok) break;
        // Goes back to the first tuple of the group, since HAVING and the select list may read
        // plain columns. An empty group has no tuple, so the row pointers are cleared instead of
        // keeping those of an earlier one.
        if (end > start) AssembleTuple(context, tuples->data + (onlyGroup ? start : static_cast<size_t>(groups[start].row)) * width);
        else NoCurrentRows(context);
        context->aggregateSlots = slots;
        int keep = 1;
        if (query->having) {
            // A condition that is NULL is not 1, so the group is dropped just as for false.
            keep = EvaluateCondition(context, query->having) == 1;
            if (context->failed) ok = 0;
        }
        // The record is picked by the number of rows written so far, so groups refused by HAVING
        // leave no gaps and the records match the output rows.
        if (ok && keep)
            ok = AppendOutputRow(context, query, result, nullptr, orderRecords ? &orderRecords[result->rowCount] : nullptr);
        context->aggregateSlots = nullptr;
        if (onlyGroup) break;
        start = end;
    }
    FreeAggregateSlots(slots, slotCount);
    free(slots);
    FreeSortRecords(groups, count, query->groupCount);
    return ok;
}

// Moves whole row structures, so the values change place without being copied. The records must
// name each row exactly once, or values would be lost or owned twice.
static int ReorderRows(EvalContext* context, ResultSet* result, SortRecord* records) {
    ResultRow* sorted = static_cast<ResultRow*>(malloc(sizeof(ResultRow) * (result->rowCount ? result->rowCount : 1)));
    if (!sorted) return OutOfMemory(context);
    for (uint32_t i = 0; i < result->rowCount; ++i) sorted[i] = result->rows[records[i].row];
    memcpy(result->rows, sorted, sizeof(ResultRow) * result->rowCount);
    free(sorted);
    return 1;
}

// Keeps the first of equal rows, in place; sorted indices make it n log n.
static int DropDuplicatesKeepingOrder(EvalContext* context, ResultSet* result) {
    uint32_t n = result->rowCount;
    SortRecord* records = NewSortRecords(n);
    if (!records) return OutOfMemory(context);
    for (uint32_t i = 0; i < n; ++i) {
        // Borrowed from the result row; this is why the records are released with plain free and
        // not with FreeSortRecords.
        records[i].keys = result->rows[i].values;
        records[i].row = static_cast<int32_t>(i);
    }
    sortKeyCount = result->columnCount;
    sortDescending = nullptr;
    qsort(records, n, sizeof *records, CompareSortKeys);
    uint8_t* drop = static_cast<uint8_t*>(calloc(n, 1));
    if (!drop) {
        free(records);
        return OutOfMemory(context);
    }
    // In a run of equal rows the earliest comes first, so marking the later neighbours keeps it.
    // Rows B, A, A sort as 1, 2, 0; row 2 is marked and B, A remain in their old order.
    for (uint32_t i = 1; i < n; ++i)
        if (CompareRows(records[i - 1].keys, records[i].keys, result->columnCount) == 0) drop[records[i].row] = 1;
    free(records);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (drop[i]) {
            FreeRowValues(result->rows[i].values, static_cast<size_t>(result->columnCount > 0 ? result->columnCount : 1));
            continue;
        }
        result->rows[kept++] = result->rows[i];
    }
    result->rowCount = kept;
    free(drop);
    return 1;
}

// Works in a fixed order: output rows, ORDER BY, DISTINCT, then TOP. DISTINCT runs after sorting
// and so must not disturb the order, and TOP counts the rows that are left.
int ProduceRows(EvalContext* context, SelectQuery* query, const TupleVector* tuples, ResultSet* result) {
    int grouped = query->groupCount > 0 || query->aggregateCount > 0;
    // One real table, not grouped, not DISTINCT, not merged: rows can be written back by row id
    // (also when a constant false WHERE read nothing).
    const FromItem* only = query->fromCount == 1 ? &query->fromItems[0] : nullptr;
    if (only && only->table && !only->subResult && !only->derivedQuery && !grouped && !query->distinct && !query->merged) {
        // Set before the rows are made, because AppendOutputRow reads it to decide whether to
        // record row ids.
        result->baseTable = only->table;
        result->baseDatabase = only->database ? only->database : context->database;
    }
    size_t width = static_cast<size_t>(tuples->width > 0 ? tuples->width : 1);
    // One extra entry covers an aggregate query over no tuples, which still gives one row.
    size_t expected = grouped ? tuples->count + 1 : tuples->count;
    SortRecord* orderRecords = nullptr;
    if (query->orderCount > 0) {
        orderRecords = NewSortRecords(expected);
        if (!orderRecords) return OutOfMemory(context);
    }
    int ok = 1;
    if (grouped) {
        ok = ProduceGroups(context, query, tuples, result, orderRecords);
    } else {
        for (size_t t = 0; ok && t < tuples->count; ++t) {
            const int32_t* tuple = tuples->data + t * width;
            AssembleTuple(context, tuple);
            // Without a FROM there is no source row, so no tuple is passed and no row id is looked
            // up.
            ok = AppendOutputRow(context, query, result, query->fromCount ? tuple : nullptr,
                                 orderRecords ? &orderRecords[t] : nullptr);
        }
    }
    if (ok && orderRecords && result->rowCount > 1) {
        sortKeyCount = query->orderCount;
        uint8_t* descending = static_cast<uint8_t*>(calloc(static_cast<size_t>(query->orderCount), 1));
        if (!descending) ok = OutOfMemory(context);
        for (int32_t k = 0; ok && k < query->orderCount; ++k) descending[k] = query->orderBy[k].descending;
        if (ok) {
            sortDescending = descending;
            // Sorts as many records as there are rows; with groups, fewer may be filled than were
            // allocated.
            qsort(orderRecords, result->rowCount, sizeof *orderRecords, CompareSortKeys);
            sortDescending = nullptr;
            ok = ReorderRows(context, result, orderRecords);
        }
        free(descending);
    }
    // Uses the allocated count, not the row count, so keys evaluated for a row that then failed
    // are released too.
    FreeSortRecords(orderRecords, expected, query->orderCount);
    if (ok && query->distinct && result->rowCount > 1) ok = DropDuplicatesKeepingOrder(context, result);
    // A negative top means no limit, and 0 leaves no rows. The rows cut off release their values
    // first because lowering rowCount puts them out of reach.
    if (ok && query->top >= 0 && static_cast<uint32_t>(query->top) < result->rowCount) {
        size_t columns = static_cast<size_t>(result->columnCount > 0 ? result->columnCount : 1);
        for (uint32_t i = static_cast<uint32_t>(query->top); i < result->rowCount; ++i)
            FreeRowValues(result->rows[i].values, columns);
        result->rowCount = static_cast<uint32_t>(query->top);
    }
    return ok;
}

// Takes over the part and frees it on success and failure alike, so the caller must not use it
// afterwards.
int AppendUnionPart(EvalContext* context, ResultSet* result, ResultSet* part) {
    if (part->columnCount != result->columnCount) {
        FreeResultSet(part);
        return ReportEngineError(context,
                                 "The number of columns in the two selected tables or queries of a union query do not match.");
    }
    for (uint32_t r = 0; r < part->rowCount; ++r) {
        ResultRow* row = AddResultRow(result);
        if (!row) {
            FreeResultSet(part);
            return OutOfMemory(context);
        }
        // The new row comes with its own values array, which is replaced by the part's. Clearing
        // the pointer in the part leaves a single owner, also if a later row cannot be added.
        free(row->values);
        row->values = part->rows[r].values;
        part->rows[r].values = nullptr;
    }
    part->rowCount = 0;
    FreeResultSet(part);
    // Rows from several selects no longer belong to one table, so they cannot be written back by
    // row id.
    result->baseTable = nullptr;
    result->baseDatabase = nullptr;
    return 1;
}

// Stable bottom-up merge sort under CompareRows, then equal neighbours dropped.
int RemoveDuplicateRows(EvalContext* context, ResultSet* result) {
    uint32_t n = result->rowCount;
    if (n < 2) return 1;
    ResultRow* a = result->rows;
    ResultRow* b = static_cast<ResultRow*>(malloc(sizeof(ResultRow) * n));
    if (!b) return OutOfMemory(context);
    int32_t columns = result->columnCount;
    // Run lengths double on each pass: five rows are merged with runs of 1, 2 and 4. Both mid and
    // right are held to n, so a last run that is short or has no partner is simply copied.
    for (uint32_t run = 1; run < n; run *= 2) {
        for (uint32_t left = 0; left < n; left += 2 * run) {
            uint32_t mid = left + run < n ? left + run : n;
            uint32_t right = left + 2 * run < n ? left + 2 * run : n;
            // On a tie the left row is taken first, which keeps the sort stable.
            uint32_t i = left, j = mid, k = left;
            while (i < mid && j < right) b[k++] = CompareRows(a[j].values, a[i].values, columns) < 0 ? a[j++] : a[i++];
            while (i < mid) b[k++] = a[i++];
            while (j < right) b[k++] = a[j++];
        }
        ResultRow* swap = a;
        a = b;
        b = swap;
        // Stops before doubling the run length would overflow and wrap round.
        if (run > UINT32_MAX / 2) break;
    }
    // After an odd number of passes the sorted rows are in the temporary array. They are copied
    // back because the result must keep its own allocation, and b is pointed at the temporary one
    // so that this is the block freed.
    if (a != result->rows) {
        memcpy(result->rows, a, sizeof(ResultRow) * n);
        b = a;
    }
    free(b);
    uint32_t kept = 1;
    for (uint32_t i = 1; i < n; ++i) {
        // Compares with the last row kept, which is enough since equal rows are neighbours after
        // sorting. The result stays in sorted order, with NULLs first.
        if (CompareRows(result->rows[kept - 1].values, result->rows[i].values, columns) == 0) {
            FreeRowValues(result->rows[i].values, static_cast<size_t>(columns > 0 ? columns : 1));
            continue;
        }
        result->rows[kept++] = result->rows[i];
    }
    result->rowCount = kept;
    return 1;
}
