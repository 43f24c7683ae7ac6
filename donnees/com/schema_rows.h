// The rows of the three schema rowsets OpenSchema serves: columns (4), indexes (12) and
// tables (20), built from the catalogue and sorted.
#pragma once
#include <cstdint>

#include "result_set.h"

struct CatalogEntry;
struct DatabaseHandle;

enum { SchemaColumns = 4, SchemaIndexes = 12, SchemaTables = 20, SchemaRestrictionCount = 5 };

// Up to five restriction texts by position (none where not given).
struct SchemaRestrictions {
    const char16_t* text[SchemaRestrictionCount];
    uint32_t length[SchemaRestrictionCount];
};

// The columns (no rows needed) of a table or query for schema 4, or none when they cannot be
// read; the caller frees the result.
typedef ResultSet* (*SchemaColumnReader)(void* context, const CatalogEntry* entry);

// 0 with the rows in *out, 1 for a schema that is not served, -1 when memory runs out.
int BuildSchemaRows(DatabaseHandle* database, int32_t schema, const SchemaRestrictions* restrictions,
                    SchemaColumnReader reader, void* context, ResultSet** out);
