// Open databases of the process: the table every Connection shares, opening and closing.
//
// The engine's layers, bottom up, one file each (a header and its source). A file calls only
// files listed before it, but for the pairs marked <-> (donnees/engine/layer_graph.py checks):
//
//   little_endian     Load16, Load32, Store16, Store32
//   file              platform files (file_posix, file_win) and the test file layers
//   engine_errors     first-error texts
//   masking           RC4 and the header stretch
//   page_cache        handles, the 128-page cache and its page masking, the write gate,
//                     page operations
//   settings          the [Donnees] keys of quilor.ini
//   collation         text order
//   dates             date serials
//   typed_value       values and buffers
//   data_page         data page slots, free space, one row replaced
//   usage_map         usage maps and the page lists kept between calls
//   table_definition  TDEF layout, the table's data page list, column-length patch
//   page_allocation   page allocation and row placement
//   long_value        memo and OLE values, compressed text
//   rows              row decoding, scans, reads by row id
//   backup            the dated copy before the first write
//   database          the open-database table, opening and closing  <-> catalog (on open)
//   catalog           the catalogue and linked tables
//   index_keys        sort keys and verdicts  <-> index_pages
//   index_pages       index pages, search, in-place changes and rebuilds
//   row_writer        row inserts, updates and deletes
//   result_set        in-memory results
//   syntax_tree       statement arena and nodes
//   sql_lexer         tokens
//   sql_parser        expressions  <-> select_parser
//   select_parser     SELECT statements
//   evaluator         expressions, LIKE, subqueries  <-> functions, executor and its parts
//   functions         built-in functions and aggregates
//   stored_queries    stored queries as parsed queries, their text rebuilt
//   grouping          output rows: grouping, ordering, DISTINCT, TOP, UNION
//   binding           column binding, output columns, stored-query merge
//   executor          SELECT execution
//   statements        data-changing statements
//
// One caller at a time: no lock anywhere. Process-wide state: OpenDatabaseTable (below),
// RowBeingWritten (row_writer.h), QueryNesting (executor.h), the running sort's keys
// (grouping.cpp) and the count of logged write failures (file.cpp).
#pragma once
#include <cstdint>

#include "file.h"
#include "page_cache.h"

enum { OpenDatabaseSlots = 16, LinkedDatabaseSlots = 8 };

struct OpenDatabaseEntry {
    char16_t fullPath[DatabasePathChars];
    DatabaseHandle* database;
    int32_t referenceCount;  // 0 = free slot
    void* file;
    int32_t changeCount;
    OpenDatabaseEntry* links[LinkedDatabaseSlots];
    char16_t linkPath[DatabasePathChars];
};

extern OpenDatabaseEntry OpenDatabaseTable[OpenDatabaseSlots];

// Opens (or shares) a database. errorText (FirstErrorBytes) holds the reason of a failure,
// or is empty when the file cannot be opened at all.
OpenDatabaseEntry* OpenDatabaseFile(const char16_t* path, int readOnly, char* errorText);
// Drops one reference; the last one closes the database and its linked databases.
void ReleaseOpenDatabase(OpenDatabaseEntry* entry);
// The slot of the table whose handle is database, or none.
OpenDatabaseEntry* FindOpenDatabaseEntry(const DatabaseHandle* database);

// Provided by the catalogue layer.
int LoadCatalog(DatabaseHandle* database);   // fills catalog and catalogCount; 0 on failure
void FreeCatalog(DatabaseHandle* database);  // frees every entry and the array
DatabaseHandle* ResolveLinkedDatabase(DatabaseHandle* database, const char16_t* linkPath);
