/*
 * Builds a ResultSet straight from a table definition, without a statement: the columns are
 * described first, then the rows are materialised and moved in. ReadTableResult and
 * ReadTableColumns share one reader and differ in whether rows are fetched. QuoteTableName serves
 * the other route, where a table name has to be put into a statement text.
 */
#include "table_result.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog.h"
#include "evaluator.h"
#include "executor.h"
#include "rows.h"
#include "syntax_tree.h"
#include "table_definition.h"
#include "typed_value.h"

namespace {

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    while (text && text[n]) n++;
    return n;
}

}  // namespace

static ResultSet* ReadTable(DatabaseHandle* database, const char16_t* name, char* error, size_t errorSize,
                            int withRows) {
    // Cleared first, so an unknown table returns none with an empty text.
    if (errorSize) error[0] = 0;
    // FindTableOrLink may change owner to the database that holds a linked table; rows are then
    // read from there and not from the database asked.
    DatabaseHandle* owner = database;
    TableDefinition* table = FindTableOrLink(database, name, &owner);
    if (!table) return nullptr;
    ResultSet* result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    int32_t columns = table->columnCount;
    if (!result) return nullptr;
    result->columns = static_cast<ResultColumn*>(calloc(columns > 0 ? size_t(columns) : 1, sizeof(ResultColumn)));
    if (!result->columns) {
        free(result);
        snprintf(error, errorSize, "out of memory");
        return nullptr;
    }
    result->columnCount = columns;
    result->baseTable = table;
    result->baseDatabase = owner;
    int ok = 1;
    for (int32_t c = 0; c < columns; c++) {
        const ColumnDefinition& definition = table->columns[c];
        ResultColumn& column = result->columns[c];
        size_t length = WideLength(definition.name);
        column.name = DuplicateWide(definition.name, length);
        column.baseColumnName = DuplicateWide(definition.name, length);
        column.baseTableName = DuplicateWide(table->name, WideLength(table->name));
        if (!column.name || !column.baseColumnName || !column.baseTableName) ok = 0;
        column.valueKind = ValueTypeForColumnType(definition.type);
        column.baseColumnType = definition.type;
        column.flags = definition.flags & 0x06;
        // Precision and scale are taken from the definition for numeric columns alone; the others
        // get 255.
        column.precision = definition.type == JetNumeric ? definition.precision : 255;
        column.scale = definition.type == JetNumeric ? definition.scale : 255;
        // Text lengths are stored in bytes at two per character, so a length of 100 gives a size
        // of 50.
        column.size = definition.type == JetText ? definition.length / 2u : definition.length;
        column.baseColumn = c;
    }
    FromItem item = {};
    item.table = table;
    item.database = owner;
    // All bits set marks each column as referenced, because the result shows the whole table.
    memset(item.referencedColumns, 0xFF, sizeof item.referencedColumns);
    EvalContext context = {};
    context.database = owner;
    context.error = error;
    context.errorSize = int32_t(errorSize);
    if (ok && withRows && !MaterialiseTable(&context, &item)) ok = 0;
    if (ok && item.rowCount > 0) {
        result->rows = static_cast<ResultRow*>(calloc(size_t(item.rowCount), sizeof(ResultRow)));
        if (!result->rows) ok = 0;
    }
    if (!ok) {
        // An engine text already in error is kept; an empty one means that an allocation failed
        // here.
        if (errorSize && !error[0]) snprintf(error, errorSize, "out of memory");
        // No row has moved yet at this point, so item still owns the values and both frees are
        // needed.
        FreeTableRows(&item);
        FreeResultSet(result);
        return nullptr;
    }
    for (int32_t r = 0; r < item.rowCount; r++) {
        // The value arrays change owner here instead of being copied. FreeResultSet releases them
        // from now on, which is why just the two outer arrays of item are freed below.
        result->rows[r].values = item.rows[r];
        result->rows[r].rowId = item.rowIds[r];
        item.rows[r] = nullptr;
    }
    result->rowCount = uint32_t(item.rowCount);
    result->rowCapacity = item.rowCount;
    free(item.rows);
    free(item.rowIds);
    return result;
}

ResultSet* ReadTableResult(DatabaseHandle* database, const char16_t* name, char* error, size_t errorSize) {
    return ReadTable(database, name, error, errorSize, 1);
}

ResultSet* ReadTableColumns(DatabaseHandle* database, const char16_t* name) {
    // The engine's text is dropped; callers learn of a failure from the null result.
    char error[160];
    return ReadTable(database, name, error, sizeof error, 0);
}

size_t QuoteTableName(const char16_t* name, char16_t* out, size_t capacity) {
    size_t length = 0;
    while (name[length]) length++;
    // Two quotes and the terminator are added, so a name of 5 characters needs a capacity of 8.
    if (length + 3 > capacity || length == 0) return 0;
    auto holds = [&](char16_t c) {
        for (size_t i = 0; i < length; i++)
            if (name[i] == c) return true;
        return false;
    };
    // An already quoted text is taken only when it is exactly one quoted name.
    if ((name[0] == '[' && name[length - 1] == ']') || (name[0] == '`' && name[length - 1] == '`')) {
        char16_t close = name[0] == '[' ? ']' : '`';
        // A closing quote inside means more than one name, as in "[a].[b]", which starts and ends
        // like a quoted name but is refused.
        for (size_t i = 1; i + 1 < length; i++)
            if (name[i] == close) return 0;
        // Refuses "[]" and a single back quote, which hold no name.
        if (length < 3) return 0;
        memcpy(out, name, length * sizeof(char16_t));
        out[length] = 0;
        return length;
    }
    char16_t open, close;
    // "a b" becomes "[a b]" and "a]b" goes between back quotes; a name holding both "]" and a back
    // quote cannot be quoted and gives 0.
    if (!holds(']')) open = '[', close = ']';
    else if (!holds('`')) open = close = '`';
    else return 0;
    out[0] = open;
    memcpy(out + 1, name, length * sizeof(char16_t));
    out[length + 1] = close;
    out[length + 2] = 0;
    return length + 2;
}
