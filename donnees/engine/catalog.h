// The catalogue: every row of MSysObjects (TDEF at page 2) kept in memory for the life of
// the open database, tables found by name, linked tables followed one level.
//
// MSysObjects columns the engine reads (found by name, case ignored):
//
// | Column      | Use                                                          |
// |-------------|--------------------------------------------------------------|
// | Id          | low 24 bits: first TDEF page of a table                      |
// | Name        | the object's name; a row without a text name is passed over  |
// | Type        | 1 table, 5 stored query, 6 linked table (others kept, unused)|
// | Flags       | bit 0x80000000 or 0x2 on a table: system table               |
// | Database    | linked table: path of its database as written                |
// | ForeignName | linked table: its name in that database                      |
#pragma once
#include <cstdint>

#include "database.h"
#include "table_definition.h"

enum { CatalogTable = 1, CatalogStoredQuery = 5, CatalogLinkedTable = 6 };
enum { CatalogSystemFlags = 0x80000002u };

struct CatalogEntry {
    char16_t* name;
    int32_t id;
    int32_t flags;
    int32_t type;
    TableDefinition* definition;  // read on first use
    char16_t* database;           // linked tables only
    char16_t* foreignName;        // linked tables only
};

// First table (Type 1) of that name, its definition read on first use; none when missing or
// unreadable (tried again at the next call).
TableDefinition* FindTable(DatabaseHandle* database, const char16_t* name);
// The table, or the table a link of that name names in its own database (one level only);
// *owner is the database the table belongs to.
TableDefinition* FindTableOrLink(DatabaseHandle* database, const char16_t* name, DatabaseHandle** owner);
// Number of Type 1 entries that are not system tables.
int32_t CountUserTables(const DatabaseHandle* database);
