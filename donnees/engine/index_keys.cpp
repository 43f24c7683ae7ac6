// The decision whether an index can be maintained. Keys are not built yet, so no stored
// index can be shown to match: every index is judged cannot and row changes on its table
// are refused rather than leaving the index out of step.
#include "index_keys.h"

#include "database.h"
#include "table_definition.h"

int CanMaintainIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index) {
    (void)table;
    if (index->canMaintain == IndexNotDecided) index->canMaintain = IndexCannotMaintain;
    ClearError(database);
    return index->canMaintain == IndexCanMaintain;
}
