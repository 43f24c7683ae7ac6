// Stored queries: a Jet 4 file keeps a saved query as rows of MSysQueries, which are rebuilt
// into SQL text here, parsed and run like a derived table.
//
// | ATTRIBUTE | Row        | FLAG                          | EXPRESSION   | NAME1        | NAME2     |
// |-----------|------------|-------------------------------|--------------|--------------|-----------|
// | 1         | query type | 1 select, 9 union             |              |              |           |
// | 3         | options    | 0x02 DISTINCT/UNION, 0x10 TOP |              | TOP value    |           |
// | 5         | input      |                               | derived SQL  | table, query | alias/key |
// | 6         | output     |                               | expression   | alias        |           |
// | 7         | join       | 1 INNER, 2 LEFT, 3 RIGHT      | ON condition | left         | right     |
// | 8, 9, 10  | WHERE, GROUP BY, HAVING                    | expression   |              |           |
// | 11        | ORDER BY   |                               | expression   | "D..." desc  |           |
#include "stored_queries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog.h"
#include "collation.h"
#include "engine_errors.h"
#include "executor.h"
#include "rows.h"
#include "select_parser.h"
#include "sql_parser.h"

// MaxPlacedNames bounds the list of inputs already written into a FROM clause. A table that no
// longer fits in the list is not recorded, and the last check in BuildFromPart then refuses the
// query.
enum { MaxPlacedNames = 40, StoredQueryErrorSize = 200 };

// Null adds nothing. A failure stays set and turns every later append into a no-op, so the
// builders can append freely and test failed once at the end. Capacity counts UTF-16 units
// including the terminator: a first append of 300 units needs 301, so 256 doubles to 512.
void AppendWide(WideText* text, const char16_t* chars) {
    if (!chars || text->failed) return;
    size_t n = 0;
    while (chars[n]) ++n;
    if (text->length + n + 1 > text->capacity) {
        size_t grown = text->capacity ? text->capacity : 256;
        while (grown < text->length + n + 1) {
            // Below this limit the doubled capacity is at most SIZE_MAX / 2, and its size in
            // bytes, two per unit, still fits in size_t.
            if (grown > SIZE_MAX / 4) {
                text->failed = 1;
                return;
            }
            grown *= 2;
        }
        // The result goes to a second pointer because a failed realloc leaves the old block
        // allocated; text keeps it and its owner can still free it.
        char16_t* chars2 = static_cast<char16_t*>(realloc(text->chars, grown * sizeof(char16_t)));
        if (!chars2) {
            text->failed = 1;
            return;
        }
        text->chars = chars2;
        text->capacity = grown;
    }
    memcpy(text->chars + text->length, chars, n * sizeof(char16_t));
    text->length += n;
    text->chars[text->length] = 0;
}

// Widens through a small buffer in pieces of at most 63 characters plus a terminator; a text of
// 100 goes in as 63 and then 37.
void AppendAscii(WideText* text, const char* chars) {
    char16_t wide[64];
    while (*chars) {
        size_t n = 0;
        while (chars[n] && n < 63) {
            wide[n] = static_cast<unsigned char>(chars[n]);
            ++n;
        }
        wide[n] = 0;
        AppendWide(text, wide);
        chars += n;
    }
}

// The brackets let a name with spaces, or one spelled like a keyword, be read back as a single
// name.
void AppendQuotedName(WideText* text, const char16_t* name) {
    AppendAscii(text, "[");
    AppendWide(text, name);
    AppendAscii(text, "]");
}

// Trailing blanks, control characters and semicolons are cut because a closing parenthesis
// follows: "SELECT a FROM b; " becomes "(SELECT a FROM b)". The alias comes from NAME2.
void AppendDerivedInput(WideText* text, const StoredQueryRow* row) {
    AppendAscii(text, "(");
    size_t n = 0;
    while (row->expression && row->expression[n]) ++n;
    while (n > 0 && (row->expression[n - 1] <= 0x20 || row->expression[n - 1] == ';')) --n;
    char16_t* cut = DuplicateWide(row->expression ? row->expression : u"", n);
    // The failure has to be recorded here, since AppendWide takes the null pointer as nothing to
    // add.
    if (!cut) text->failed = 1;
    AppendWide(text, cut);
    free(cut);
    AppendAscii(text, ")");
    if (row->name2) {
        AppendAscii(text, " AS ");
        AppendQuotedName(text, row->name2);
    }
}

// A missing name matches nothing, not even another missing name.
static int SameText(const char16_t* a, const char16_t* b) { return a && b && NamesEqual(a, b); }

// Join rows refer to an input by its alias, so the input row behind it is looked up, derived
// tables first. With NAME1 Clients and NAME2 c, a join on "c" gives "[Clients] AS [c]". The alias
// is left out when it equals the table name, and a name without an input row is written as it
// stands.
void AppendInputReference(WideText* text, const StoredQueryRow* rows, int32_t count, const char16_t* tableName) {
    for (int32_t i = 0; i < count; ++i) {
        const StoredQueryRow* r = &rows[i];
        if (r->attribute == 5 && !r->name1 && r->expression && SameText(r->name2, tableName)) {
            AppendDerivedInput(text, r);
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const StoredQueryRow* r = &rows[i];
        if (r->attribute != 5 || !r->name1) continue;
        if (!SameText(r->name2 ? r->name2 : r->name1, tableName)) continue;
        AppendQuotedName(text, r->name1);
        if (r->name2 && !NamesEqual(r->name2, r->name1)) {
            AppendAscii(text, " AS ");
            AppendQuotedName(text, r->name2);
        }
        return;
    }
    AppendQuotedName(text, tableName);
}

// The format must hold exactly two %s. Each converted text is at most 599 characters, which leaves
// about 100 in the line for the format's own words.
static void TraceWide(const char* format, const char16_t* a, size_t maxA, const char16_t* b, size_t maxB) {
    if (!SqlTrace) return;
    char x[600], y[600], line[1300];
    WideToLogAscii(a, maxA, x, sizeof x);
    WideToLogAscii(b, maxB, y, sizeof y);
    snprintf(line, sizeof line, format, x, y);
    SqlTrace(line);
}

// Writes the raw rows to the trace, for a query that could not be rebuilt.
void DumpStoredQuery(const char16_t* name, const StoredQueryRow* rows, int32_t count, int32_t kind) {
    if (!SqlTrace) return;
    char n[80], line[1200];
    WideToLogAscii(name, 63, n, sizeof n);
    snprintf(line, sizeof line, "requete enregistree \xC2\xAB %s \xC2\xBB : genre %d, %d morceaux", n, kind, count);
    SqlTrace(line);
    for (int32_t i = 0; i < count; ++i) {
        // The index counts rows of all kinds. Past it, output rows are skipped so that a query
        // with many columns does not bury its inputs, joins and clauses.
        if (rows[i].attribute == 6 && i > 12) continue;
        char e[340], a[110], b[110];
        WideToLogAscii(rows[i].expression, 329, e, sizeof e);
        WideToLogAscii(rows[i].name1, 99, a, sizeof a);
        WideToLogAscii(rows[i].name2, 99, b, sizeof b);
        snprintf(line, sizeof line, "  morceau %d : attribut %d drapeau %d expr \xC2\xAB %s \xC2\xBB nom1 \xC2\xAB %s \xC2\xBB nom2 \xC2\xAB %s \xC2\xBB",
                 i, rows[i].attribute, rows[i].flag, e, a, b);
        SqlTrace(line);
    }
}

// Growing array that owns its rows and the three strings in each; FreeQueryRows releases both.
struct QueryRows {
    StoredQueryRow* rows;
    int32_t count;
    int32_t capacity;
};

// Works on a partly filled array as well and leaves it empty, so it can be called after a failed
// read.
static void FreeQueryRows(QueryRows* q) {
    for (int32_t i = 0; i < q->count; ++i) {
        free(q->rows[i].expression);
        free(q->rows[i].name1);
        free(q->rows[i].name2);
    }
    free(q->rows);
    q->rows = nullptr;
    q->count = q->capacity = 0;
}

// The copy is needed because the scan's values are freed after each row. Null or non-text values
// give no string, which the builders take as an absent field.
static char16_t* CopyTextValue(const TypedValue* v) {
    if (v->kind != ValueText) return nullptr;
    return DuplicateWide(v->text.chars, v->text.length);
}

// The range test relies on the kinds from ValueYesNo to ValueLong being consecutive and all
// keeping their number in integer. Other kinds go through double and are clamped to the int32
// range.
static int32_t IntegerOf(const TypedValue* v, int32_t otherwise) {
    if (v->kind == ValueNull) return otherwise;
    if (v->kind >= ValueYesNo && v->kind <= ValueLong) return v->integer;
    return SaturateToInt32(ValueToDouble(v));
}

// The catalogue entry of Type 5 with that name (the last one), or none.
static const CatalogEntry* FindStoredQuery(DatabaseHandle* database, const char16_t* name) {
    // The result points into the database's catalogue and must not be freed.
    const CatalogEntry* found = nullptr;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        const CatalogEntry* e = &database->catalog[i];
        if (e->type == CatalogStoredQuery && e->name && NamesEqual(e->name, name)) found = e;
    }
    return found;
}

// Reads the query's MSysQueries rows in scan order; 0 when the table or a column is missing.
static int ReadQueryRows(DatabaseHandle* database, int32_t id, QueryRows* out) {
    TableDefinition* table = FindTable(database, u"MSysQueries");
    if (!table) return 0;
    static const char16_t* const names[6] = {u"OBJECTID", u"ATTRIBUTE", u"FLAG", u"EXPRESSION", u"NAME1", u"NAME2"};
    int32_t positions[6];
    // One bit per column, set for the six columns needed here: column 10 sets bit 2 of byte 1.
    uint8_t mask[ColumnMaskBytes] = {0};
    for (int k = 0; k < 6; ++k) {
        positions[k] = -1;
        for (int32_t c = 0; c < table->columnCount; ++c)
            if (table->columns[c].name && NamesEqual(table->columns[c].name, names[k])) positions[k] = c;
        // A missing column makes the table unusable, and a position of 256 or more is refused
        // before it can index the mask.
        if (positions[k] < 0 || positions[k] >= 256) return 0;
        mask[positions[k] / 8] |= static_cast<uint8_t>(1u << (positions[k] % 8));
    }
    size_t columns = static_cast<size_t>(table->columnCount > 0 ? table->columnCount : 1);
    TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
    TableScan* scan = static_cast<TableScan*>(malloc(sizeof(TableScan)));
    int ok = values && scan;
    if (ok) StartTableScan(scan, table, mask);
    while (ok) {
        // A positive result is a row, 0 the end and a negative one a failure. After a failure the
        // whole read counts as failed, so that a query is not rebuilt from part of its rows.
        int next = NextRow(database, scan, values);
        if (next <= 0) {
            ok = next == 0;
            break;
        }
        const TypedValue* objectId = &values[positions[0]];
        // The scan passes over the rows of all stored queries; OBJECTID picks out those of this
        // one.
        if (objectId->kind == ValueLong && objectId->integer == id) {
            // The capacity starts at 16 and doubles. The old array stays in out if realloc fails.
            if (out->count == out->capacity) {
                int32_t grown = out->capacity ? out->capacity * 2 : 16;
                if (out->capacity > INT32_MAX / 2 || static_cast<size_t>(grown) > SIZE_MAX / sizeof(StoredQueryRow)) {
                    ok = 0;
                } else {
                    StoredQueryRow* rows = static_cast<StoredQueryRow*>(realloc(out->rows, sizeof(StoredQueryRow) * static_cast<size_t>(grown)));
                    if (!rows) ok = 0;
                    else {
                        out->rows = rows;
                        out->capacity = grown;
                    }
                }
            }
            if (ok) {
                StoredQueryRow* r = &out->rows[out->count++];
                // A null ATTRIBUTE becomes -1, which no builder looks for; a null FLAG counts as
                // 0.
                r->attribute = IntegerOf(&values[positions[1]], -1);
                r->flag = IntegerOf(&values[positions[2]], 0);
                r->expression = CopyTextValue(&values[positions[3]]);
                r->name1 = CopyTextValue(&values[positions[4]]);
                r->name2 = CopyTextValue(&values[positions[5]]);
            }
        }
        // Done for every row, matching or not, before the next one is read into the same values.
        for (size_t c = 0; c < columns; ++c) FreeValue(&values[c]);
    }
    free(scan);
    free(values);
    // On failure out may already hold rows, so the caller frees it in both cases.
    return ok;
}

// Orders by raw UTF-16 units, without collation or case folding. A key that is the beginning of
// another sorts first, since its terminator is 0.
static int CompareCodeUnits(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

// Each turn of the loop picks the smallest key above the last one taken, so keys X3, X1, X2 come
// out as X1, X2, X3 without sorting the rows. A union with ORDER BY rows, or with fewer than two
// parts, is refused.
static int BuildUnionText(const QueryRows* q, int distinct, WideText* text) {
    for (int32_t i = 0; i < q->count; ++i)
        if (q->rows[i].attribute == 11) return 0;
    // Parts in ascending NAME2 order; the first of equal keys counts.
    const StoredQueryRow* chosen[MaxUnionParts + 1];
    int32_t parts = 0;
    const char16_t* lastKey = nullptr;
    for (;;) {
        const StoredQueryRow* best = nullptr;
        for (int32_t i = 0; i < q->count; ++i) {
            const StoredQueryRow* r = &q->rows[i];
            if (r->attribute != 5 || !r->expression || !r->name2) continue;
            if (lastKey && CompareCodeUnits(r->name2, lastKey) <= 0) continue;
            if (!best || CompareCodeUnits(r->name2, best->name2) < 0) best = r;
        }
        if (!best) break;
        // The array has MaxUnionParts + 1 slots, so the last index this test lets through is still
        // inside it. A union with that extra part is then turned down by ParseStoredText.
        if (parts > MaxUnionParts) return 0;
        chosen[parts++] = best;
        lastKey = best->name2;
    }
    if (parts < 2) return 0;
    for (int32_t p = 0; p < parts; ++p) {
        // The options row holds one flag for the whole query, so all parts are joined by the same
        // keyword.
        if (p) AppendAscii(text, distinct ? " UNION " : " UNION ALL ");
        AppendWide(text, chosen[p]->expression);
    }
    return !text->failed;
}

// Tells whether an input, known by the name the join rows use, is already in the FROM text.
static int Placed(const char16_t* const* placed, int32_t count, const char16_t* name) {
    for (int32_t i = 0; i < count; ++i)
        if (SameText(placed[i], name)) return 1;
    return 0;
}

// Swapped means that the row's right input is already in the text and its left one is being added,
// so the direction must turn too: "a LEFT JOIN b" with b already written becomes "b RIGHT JOIN a".
// Both keep every row of a. Flags other than 2 and 3 give an inner join.
static const char* JoinKeyword(int32_t flag, int swapped) {
    if (flag == 2) return swapped ? " RIGHT JOIN " : " LEFT JOIN ";
    if (flag == 3) return swapped ? " LEFT JOIN " : " RIGHT JOIN ";
    return " INNER JOIN ";
}

// Without join rows the inputs form a comma list. With them a single chain is built, each step
// adding one input that is tied to a name already placed. For joins a-b, c-d, b-c the first pass
// writes a, b and c, and the second adds d.
static int BuildFromPart(const QueryRows* q, WideText* text) {
    const StoredQueryRow* rows = q->rows;
    int32_t joins = 0;
    // This test must stay the same as the one in the loop below, or remaining would not come down
    // to zero.
    for (int32_t i = 0; i < q->count; ++i)
        if (rows[i].attribute == 7 && rows[i].expression && rows[i].name1 && rows[i].name2) ++joins;
    if (joins == 0) {
        int first = 1;
        for (int32_t i = 0; i < q->count; ++i) {
            const StoredQueryRow* r = &rows[i];
            if (r->attribute != 5 || (!r->name1 && !r->expression)) continue;
            if (!first) AppendAscii(text, ", ");
            first = 0;
            if (r->name1) {
                AppendQuotedName(text, r->name1);
                if (r->name2) {
                    AppendAscii(text, " AS ");
                    AppendQuotedName(text, r->name2);
                }
            } else {
                AppendDerivedInput(text, r);
            }
        }
        return !text->failed;
    }
    const char16_t* placed[MaxPlacedNames];
    int32_t placedCount = 0;
    uint8_t* done = static_cast<uint8_t*>(calloc(static_cast<size_t>(q->count), 1));
    if (!done) return 0;
    int32_t remaining = joins;
    int ok = 1;
    // Each useful pass places at least one join, so joins + 1 passes are enough. Joins that form
    // two unconnected groups leave remaining above zero and the query is refused.
    for (int32_t pass = 0; ok && remaining > 0 && pass <= joins; ++pass) {
        for (int32_t i = 0; ok && i < q->count; ++i) {
            const StoredQueryRow* r = &rows[i];
            if (done[i] || r->attribute != 7 || !r->expression || !r->name1 || !r->name2) continue;
            // The first complete join row starts the chain, with its two inputs in stored order.
            if (placedCount == 0) {
                AppendInputReference(text, rows, q->count, r->name1);
                AppendAscii(text, JoinKeyword(r->flag, 0));
                AppendInputReference(text, rows, q->count, r->name2);
                if (placedCount < MaxPlacedNames) placed[placedCount++] = r->name1;
                if (placedCount < MaxPlacedNames) placed[placedCount++] = r->name2;
            } else {
                // With both sides already placed there is no input left to add, only a further
                // condition, and the chain has no place for it: refused.
                int left = Placed(placed, placedCount, r->name1), right = Placed(placed, placedCount, r->name2);
                if (left && right) {
                    ok = 0;
                    break;
                }
                // Neither side is in the chain yet; a later pass tries this row again.
                if (!left && !right) continue;
                AppendAscii(text, JoinKeyword(r->flag, right));
                const char16_t* other = left ? r->name2 : r->name1;
                AppendInputReference(text, rows, q->count, other);
                if (placedCount < MaxPlacedNames) placed[placedCount++] = other;
            }
            AppendAscii(text, " ON ");
            AppendWide(text, r->expression);
            done[i] = 1;
            --remaining;
        }
    }
    free(done);
    if (!ok || remaining > 0) return 0;
    // A table that no join reaches would be missing from the text and change the rows returned, so
    // the query is refused instead.
    for (int32_t i = 0; i < q->count; ++i) {
        const StoredQueryRow* r = &rows[i];
        if (r->attribute == 5 && r->name1 && !Placed(placed, placedCount, r->name2 ? r->name2 : r->name1)) return 0;
    }
    return !text->failed;
}

// Rows without an expression are not counted, just as the builders do not write them.
static int CountKind(const QueryRows* q, int32_t kind) {
    int n = 0;
    for (int32_t i = 0; i < q->count; ++i) n += q->rows[i].attribute == kind && q->rows[i].expression;
    return n;
}

// The clauses follow SQL order whatever the order of the rows; within a clause the rows keep their
// scan order. An output Nom with alias n, an input Clients and a WHERE row id = 3 give "SELECT Nom
// AS [n] FROM [Clients] WHERE id = 3".
static int BuildSelectText(const QueryRows* q, WideText* text) {
    int distinct = 0;
    const char16_t* top = nullptr;
    // Several options rows add up: DISTINCT from any of them counts, and the last TOP value wins.
    // The value is only borrowed from the row.
    for (int32_t i = 0; i < q->count; ++i) {
        if (q->rows[i].attribute != 3) continue;
        if (q->rows[i].flag & 0x02) distinct = 1;
        if ((q->rows[i].flag & 0x10) && q->rows[i].name1) top = q->rows[i].name1;
    }
    // Several WHERE or HAVING rows have no single meaning: refused.
    if (CountKind(q, 8) > 1 || CountKind(q, 10) > 1) return 0;
    AppendAscii(text, "SELECT ");
    if (distinct) AppendAscii(text, "DISTINCT ");
    if (top) {
        AppendAscii(text, "TOP ");
        AppendWide(text, top);
        AppendAscii(text, " ");
    }
    int outputs = 0;
    for (int32_t i = 0; i < q->count; ++i) {
        const StoredQueryRow* r = &q->rows[i];
        if (r->attribute != 6 || !r->expression) continue;
        if (outputs++) AppendAscii(text, ", ");
        AppendWide(text, r->expression);
        if (r->name1) {
            AppendAscii(text, " AS ");
            AppendQuotedName(text, r->name1);
        }
    }
    // A query that stores no output expression returns all columns.
    if (!outputs) AppendAscii(text, "*");
    // A query without input (a row of constants) has no FROM clause at all.
    int inputs = 0;
    // Counts inputs by the test BuildFromPart uses for its comma list, so FROM is not written with
    // nothing after it.
    for (int32_t i = 0; i < q->count; ++i) inputs += q->rows[i].attribute == 5 && (q->rows[i].name1 || q->rows[i].expression);
    if (inputs) {
        AppendAscii(text, " FROM ");
        if (!BuildFromPart(q, text)) return 0;
    }
    static const struct { int32_t kind; const char* keyword; const char* separator; } clauses[] = {
        {8, " WHERE ", ""}, {9, " GROUP BY ", ", "}, {10, " HAVING ", ""}, {11, " ORDER BY ", ", "}};
    for (const auto& clause : clauses) {
        int written = 0;
        for (int32_t i = 0; i < q->count; ++i) {
            const StoredQueryRow* r = &q->rows[i];
            if (r->attribute != clause.kind || !r->expression) continue;
            // The keyword goes before the first expression and the separator before the others.
            // WHERE and HAVING can have an empty separator because more than one row was refused
            // above.
            AppendAscii(text, written++ ? clause.separator : clause.keyword);
            AppendWide(text, r->expression);
            if (clause.kind == 11 && r->name1 && (r->name1[0] == 'D' || r->name1[0] == 'd')) AppendAscii(text, " DESC");
        }
    }
    return !text->failed;
}

// Without a type row the query is taken for a select; with several, the last one counts.
static int32_t QueryType(const QueryRows* q) {
    int32_t type = 1;
    for (int32_t i = 0; i < q->count; ++i)
        if (q->rows[i].attribute == 1) type = q->rows[i].flag;
    return type;
}

// 1 with the text built, 0 when it cannot be (kind out: the query type).
static int BuildText(const QueryRows* q, WideText* text, int32_t* kind) {
    *kind = QueryType(q);
    // Needed for unions alone, as BuildSelectText reads the options rows itself. Other query types
    // are refused, with kind already set for the caller's trace.
    int distinct = 0;
    for (int32_t i = 0; i < q->count; ++i)
        if (q->rows[i].attribute == 3 && (q->rows[i].flag & 0x02)) distinct = 1;
    if (*kind == 9) return BuildUnionText(q, distinct, text);
    if (*kind == 1) return BuildSelectText(q, text);
    return 0;
}

// On 0 the text may hold the part built so far; its buffer belongs to the caller either way. The
// kind is written only once the rows have been read.
int RebuildStoredQueryText(DatabaseHandle* database, const char16_t* name, WideText* text, int32_t* kind) {
    const CatalogEntry* entry = FindStoredQuery(database, name);
    if (!entry) return 0;
    QueryRows q{nullptr, 0, 0};
    int ok = ReadQueryRows(database, entry->id, &q) && BuildText(&q, text, kind);
    FreeQueryRows(&q);
    return ok;
}

// Lays the linked parts out in the caller's array, which needs room for MaxUnionParts pointers.
static int32_t ChainParts(SelectQuery* chain, SelectQuery** parts) {
    int32_t n = 0;
    for (SelectQuery* p = chain; p && n < MaxUnionParts; p = p->next) parts[n++] = p;
    return n;
}

// Reads SELECT parts separated by UNION or UNION ALL up to the end of the text, and links them
// through next. Returns the number of parts, or 0 when anything else turns up. The parts belong to
// the arena, and the parameter count is set on success only.
static int32_t ParseStoredText(const char16_t* name, const char16_t* text, StatementArena* arena, SelectQuery** parts,
                               uint8_t* unionDistinct, int32_t* parameterCount) {
    char error[StoredQueryErrorSize];
    error[0] = 0;
    SqlParser parser;
    StartParser(&parser, text, arena, error, sizeof error);
    // Set before the first token is read, so that it holds for the whole text.
    parser.storedText = 1;
    int32_t count = 0;
    int ok = NextToken(&parser);
    while (ok) {
        if (TokenIsKeyword(&parser.token, "SELECT") && count < MaxUnionParts) {
            SelectQuery* part = ParseSelect(&parser);
            if (!part) {
                ok = 0;
                break;
            }
            if (count) parts[count - 1]->next = part;
            parts[count++] = part;
            continue;
        }
        if (parser.token.kind == TokenEnd && count > 0) break;
        if (TokenIsKeyword(&parser.token, "UNION") && count > 0) {
            if (!NextToken(&parser)) {
                ok = 0;
                break;
            }
            // A single UNION without ALL makes the whole chain distinct; a later UNION ALL does
            // not undo it.
            if (TokenIsKeyword(&parser.token, "ALL")) ok = NextToken(&parser);
            else *unionDistinct = 1;
            // A SELECT must follow, so a text that ends in UNION is refused.
            if (ok && !TokenIsKeyword(&parser.token, "SELECT")) ok = 0;
            continue;
        }
        ok = 0;
    }
    if (ok) {
        *parameterCount = parser.parameterCount;
        // The first part carries the flag for the whole chain, which is where LoadStoredQuery
        // reads it for a derived query.
        if (count > 1) parts[0]->unionDistinct = *unionDistinct;
        return count;
    }
    // Traces the parser's message, or a general one if it left none, then the text in pieces of
    // 400 characters, each fitting the 420-byte line.
    if (SqlTrace) {
        SqlTrace(error[0] ? error : "requete enregistree : pas comprise");
        size_t n = 0;
        while (text[n]) ++n;
        for (size_t at = 0; at < n; at += 400) {
            char line[420];
            WideToLogAscii(text + at, 400, line, sizeof line);
            SqlTrace(line);
        }
    }
    (void)name;
    return 0;
}

// Gives the parts behind a FROM item. A derived query is already parsed and is only laid out;
// otherwise the table name is looked up as a stored query, rebuilt and parsed. 0 means that the
// name is not a stored query or that it could not be used.
int LoadStoredQuery(DatabaseHandle* database, FromItem* item, StatementArena* arena, SelectQuery** parts,
                    uint8_t* unionDistinct, int32_t* parameterCount) {
    *unionDistinct = 0;
    *parameterCount = 0;
    if (item->derivedQuery) {
        *unionDistinct = item->derivedQuery->unionDistinct;
        return ChainParts(item->derivedQuery, parts);
    }
    // A stored query may name another one, or itself; the nesting limit ends such a chain.
    if (QueryNesting > MaxQueryNesting || !item->tableName) return 0;
    const CatalogEntry* entry = FindStoredQuery(database, item->tableName);
    if (!entry) return 0;
    QueryRows q{nullptr, 0, 0};
    if (!ReadQueryRows(database, entry->id, &q)) {
        FreeQueryRows(&q);
        return 0;
    }
    WideText text{nullptr, 0, 0, 0};
    int32_t kind = 0;
    int built = BuildText(&q, &text, &kind);
    int32_t count = 0;
    if (!built) {
        // Only a select gets the line about its form, but the rows are dumped for every type that
        // could not be built.
        if (kind == 1 && SqlTrace) {
            char n[80], line[200];
            WideToLogAscii(item->tableName, 63, n, sizeof n);
            snprintf(line, sizeof line, "requete enregistree \xC2\xAB %s \xC2\xBB : forme pas prise (%d morceaux)", n, q.count);
            SqlTrace(line);
        }
        DumpStoredQuery(item->tableName, q.rows, q.count, kind);
    } else {
        // Both formats take the name and then the text, as TraceWide expects; the text is cut at
        // 559 characters.
        TraceWide(kind == 9 ? "requete enregistree \xC2\xAB %s \xC2\xBB (union) : %s" : "requete enregistree \xC2\xAB %s \xC2\xBB : %s",
                  item->tableName, 63, text.chars, 559);
        // The parsed parts live in the arena, so their text is copied there too and outlasts the
        // buffer freed below.
        char16_t* copy = ArenaCopyText(arena, text.chars, text.length);
        if (copy) count = ParseStoredText(item->tableName, copy, arena, parts, unionDistinct, parameterCount);
    }
    // Reached by the built and the refused path alike, since a refused text may already have a
    // buffer.
    free(text.chars);
    FreeQueryRows(&q);
    return count;
}
