// Index sort keys and the decision whether this engine may maintain an index.
//
// Verdict kept in IndexDefinition::canMaintain: not decided, can, cannot. Until keys can be
// built and compared with the stored entries, every index is judged cannot, so that no row
// change leaves an index out of step with its table.
#pragma once

struct DatabaseHandle;
struct TableDefinition;
struct IndexDefinition;

int CanMaintainIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index);
