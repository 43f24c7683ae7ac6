// Freeing of in-memory query results.
#include "result_set.h"

#include <cstdlib>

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
