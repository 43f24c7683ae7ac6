// Stored queries: loaded from MSysQueries as parsed queries, and their text rebuilt.
#pragma once
#include <cstddef>
#include <cstdint>

struct DatabaseHandle;
struct FromItem;
struct SelectQuery;
struct StatementArena;

// Stored queries (MSysQueries) and derived tables.
struct StoredQueryRow {
    int32_t attribute;
    int32_t flag;
    char16_t* expression;
    char16_t* name1;
    char16_t* name2;
};
int LoadStoredQuery(DatabaseHandle* database, FromItem* item, StatementArena* arena, SelectQuery** parts,
                    uint8_t* unionDistinct, int32_t* parameterCount);
void DumpStoredQuery(const char16_t* name, const StoredQueryRow* rows, int32_t count, int32_t kind);
// Text buffers of UTF-16 for rebuilding a query.
struct WideText {
    char16_t* chars;
    size_t length;
    size_t capacity;
    int failed;
};
void AppendWide(WideText* text, const char16_t* chars);
void AppendAscii(WideText* text, const char* chars);
void AppendQuotedName(WideText* text, const char16_t* name);
void AppendDerivedInput(WideText* text, const StoredQueryRow* row);
void AppendInputReference(WideText* text, const StoredQueryRow* rows, int32_t count, const char16_t* tableName);
// The stored query's text as rebuilt from its rows (tests and the trace); 0 when none.
int RebuildStoredQueryText(DatabaseHandle* database, const char16_t* name, WideText* text, int32_t* kind);
