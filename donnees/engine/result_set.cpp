// Freeing of in-memory query results.
#include "result_set.h"

#include <cstdint>
#include <cstdlib>

// Grows a result set row by row and frees it as a whole; the set owns its names, value arrays,
// columns and rows, while baseTable and baseDatabase are left untouched.
void FreeResultSet(ResultSet* result) {
    if (!result) return;
    for (uint32_t r = 0; r < result->rowCount; ++r) {
        if (result->rows[r].values) FreeRowValues(result->rows[r].values, static_cast<size_t>(result->columnCount));
    }
    for (int32_t c = 0; c < result->columnCount; ++c) {
        free(result->columns[c].name);
        free(result->columns[c].baseTableName);
        free(result->columns[c].baseColumnName);
    }
    free(result->columns);
    free(result->rows);
    free(result);
}

ResultRow* AddResultRow(ResultSet* result) {
    if (!result) return nullptr;
    if (static_cast<int64_t>(result->rowCount) >= result->rowCapacity) {
        if (result->rowCapacity > INT32_MAX / 2) return nullptr;
        int32_t grown = result->rowCapacity ? result->rowCapacity * 2 : 32;
        if (static_cast<size_t>(grown) > SIZE_MAX / sizeof(ResultRow)) return nullptr;
        // Growth may move the array, so a ResultRow pointer from an earlier call must not be kept
        // across this one.
        ResultRow* rows = static_cast<ResultRow*>(realloc(result->rows, sizeof(ResultRow) * static_cast<size_t>(grown)));
        if (!rows) return nullptr;
        result->rows = rows;
        result->rowCapacity = grown;
    }
    // One value is allocated even for zero columns, since calloc of nothing may return null and
    // would read as a failure.
    size_t columns = result->columnCount > 0 ? static_cast<size_t>(result->columnCount) : 1;
    TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
    if (!values) return nullptr;
    // Counted only once its values exist, so a failed calloc adds no row.
    ResultRow* row = &result->rows[result->rowCount++];
    row->values = values;
    row->rowId = 0xFFFFFFFFu;
    row->deleted = 0;
    return row;
}
