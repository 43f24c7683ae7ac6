// The catalogue (columns in catalog.h): loading MSysObjects, finding tables, linked databases.
#include "catalog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collation.h"
#include "engine_errors.h"
#include "rows.h"
#include "services.h"
#include "typed_value.h"

// The log buffer below has one unit more than LinkLogPathChars, for the terminator.
enum { CatalogDefinitionPage = 2, LinkLogPathChars = 259 };

// Index of the first column with that name, case ignored, or -1. LoadCatalog refuses a catalogue
// without Id, Name or Type; AppendEntry accepts -1 for the other three columns.
static int ColumnNamed(const TableDefinition* table, const char16_t* name) {
    for (int32_t i = 0; i < table->columnCount; ++i)
        if (NamesEqual(table->columns[i].name, name)) return i;
    return -1;
}

// Null counts as 0, and so does a number that does not fit.
static int32_t IntegerOf(const TypedValue* value) {
    switch (value->kind) {
        case ValueNull: return 0;
        case ValueYesNo: case ValueByte: case ValueInteger: case ValueLong: return value->integer;
        default: {
            double x = NumberToDouble(value);
            // The range is tested before the cast because converting an out-of-range double or a
            // NaN to int32_t is undefined. 2147483647.9 passes and is cut to 2147483647;
            // 2147483648.0 gives 0.
            if (std::isnan(x) || x >= 2147483648.0 || x < -2147483648.0) return 0;
            return static_cast<int32_t>(x);
        }
    }
}

// The entry needs its own copy, since LoadCatalog frees the row's values before reading the next
// row. Callers check for a null result.
static char16_t* CopyText(const TypedValue* value) {
    return DuplicateWide(value->text.chars, value->text.length);
}

// Accepts a half-filled entry, as free ignores null. The final memset leaves no dangling pointer
// behind.
static void FreeEntry(CatalogEntry* entry) {
    free(entry->name);
    free(entry->database);
    free(entry->foreignName);
    if (entry->definition) FreeTableDefinition(entry->definition);
    memset(entry, 0, sizeof *entry);
}

// Also frees the cached definitions, so a TableDefinition obtained from FindTable must not be used
// after this call. Calling it twice does no harm, because the count and the pointer are reset.
void FreeCatalog(DatabaseHandle* database) {
    for (int32_t i = 0; i < database->catalogCount; ++i) FreeEntry(&database->catalog[i]);
    free(database->catalog);
    database->catalog = nullptr;
    database->catalogCount = 0;
}

// Appends one entry for a row of MSysObjects; 0 only when memory runs out.
static int AppendEntry(DatabaseHandle* database, int32_t* capacity, const TypedValue* values, int id, int name,
                       int type, int flags, int linkDatabase, int foreignName) {
    // A skipped row returns 1, as it must not stop the load.
    if (values[name].kind != ValueText) return 1;
    if (database->catalogCount == *capacity) {
        // Capacity goes 64, 128, 256 and so on; the caller keeps it between rows.
        int32_t grown = *capacity ? *capacity * 2 : 64;
        CatalogEntry* entries =
            static_cast<CatalogEntry*>(realloc(database->catalog, sizeof(CatalogEntry) * static_cast<size_t>(grown)));
        // When realloc fails the old array is still valid and still held by the database, so
        // LoadCatalog can free it with FreeCatalog.
        if (!entries) return 0;
        database->catalog = entries;
        *capacity = grown;
    }
    CatalogEntry entry = {};
    entry.name = CopyText(&values[name]);
    entry.id = IntegerOf(&values[id]);
    entry.type = IntegerOf(&values[type]);
    entry.flags = flags >= 0 ? IntegerOf(&values[flags]) : 0;
    if (!entry.name) return 0;
    // Both link texts are kept or neither is. A link row lacking one still becomes an entry, which
    // FindTableOrLink passes over.
    if (entry.type == CatalogLinkedTable && linkDatabase >= 0 && foreignName >= 0 &&
        values[linkDatabase].kind == ValueText && values[foreignName].kind == ValueText) {
        entry.database = CopyText(&values[linkDatabase]);
        entry.foreignName = CopyText(&values[foreignName]);
        if (!entry.database || !entry.foreignName) {
            FreeEntry(&entry);
            return 0;
        }
    }
    // The struct copy hands the strings over to the array. The count grows only here, once the
    // entry is complete, so FreeCatalog never meets a partial one.
    database->catalog[database->catalogCount++] = entry;
    return 1;
}

// Expects an empty catalogue, because capacity starts at 0 and the array grows when the count
// equals it. The result is all or nothing: any failure drops the entries read so far.
int LoadCatalog(DatabaseHandle* database) {
    TableDefinition* table = ReadTableDefinition(database, CatalogDefinitionPage, u"MSysObjects");
    if (!table) return 0;
    int id = ColumnNamed(table, u"Id"), name = ColumnNamed(table, u"Name"), type = ColumnNamed(table, u"Type");
    int flags = ColumnNamed(table, u"Flags"), linkDatabase = ColumnNamed(table, u"Database");
    int foreignName = ColumnNamed(table, u"ForeignName");
    TableScan* scan = static_cast<TableScan*>(malloc(sizeof(TableScan)));
    TypedValue* values = static_cast<TypedValue*>(
        calloc(table->columnCount > 0 ? static_cast<size_t>(table->columnCount) : 1, sizeof(TypedValue)));
    int result = 1;
    if (table->columnCount <= 0 || id < 0 || name < 0 || type < 0 || !scan || !values) {
        RecordError(database, "catalogue illisible");
        result = 0;
    } else {
        StartTableScan(scan, table, nullptr);
        int32_t capacity = 0;
        // NextRow gives a positive number for a row, 0 at the end and a negative number on
        // failure; only the last clears result.
        for (;;) {
            int next = NextRow(database, scan, values);
            if (next < 0) result = 0;
            if (next <= 0) break;
            int appended = AppendEntry(database, &capacity, values, id, name, type, flags, linkDatabase, foreignName);
            // The values are freed before the outcome of AppendEntry is examined, so the failing
            // path releases them too.
            for (int32_t i = 0; i < table->columnCount; ++i) FreeValue(&values[i]);
            if (!appended) {
                RecordError(database, "catalogue illisible");
                result = 0;
                break;
            }
        }
    }
    free(values);
    free(scan);
    FreeTableDefinition(table);
    if (!result) FreeCatalog(database);
    return result;
}

int32_t CountUserTables(const DatabaseHandle* database) {
    int32_t tables = 0;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        const CatalogEntry& e = database->catalog[i];
        // Flags are stored signed, so they are made unsigned before the mask. Flags of -2147483648
        // become 0x80000000 and mark a system table; flags of 1 do not.
        if (e.type == CatalogTable && (static_cast<uint32_t>(e.flags) & CatalogSystemFlags) == 0) tables++;
    }
    return tables;
}

TableDefinition* FindTable(DatabaseHandle* database, const char16_t* name) {
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        CatalogEntry* entry = &database->catalog[i];
        if (entry->type != CatalogTable || !NamesEqual(entry->name, name)) continue;
        // The definition stays in the entry, which owns it, so later calls return the same
        // pointer. The mask keeps the page number: an id of 0x0F000005 reads page 5.
        if (!entry->definition)
            entry->definition = ReadTableDefinition(database, static_cast<uint32_t>(entry->id) & 0xFFFFFF, entry->name);
        return entry->definition;
    }
    return nullptr;
}

// A table of the database itself is preferred to a link of the same name. *owner stays null
// whenever nothing is returned.
TableDefinition* FindTableOrLink(DatabaseHandle* database, const char16_t* name, DatabaseHandle** owner) {
    *owner = nullptr;
    TableDefinition* table = FindTable(database, name);
    if (table) {
        *owner = database;
        return table;
    }
    if (!database->resolveLinkedDatabase) return nullptr;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        CatalogEntry* entry = &database->catalog[i];
        if (entry->type != CatalogLinkedTable || !entry->database || !entry->foreignName ||
            !NamesEqual(entry->name, name))
            continue;
        DatabaseHandle* linked = database->resolveLinkedDatabase(database, entry->database);
        // The first usable link with this name decides: if its database cannot be had, or is this
        // same one, later entries are not tried.
        if (!linked || linked == database) return nullptr;
        // One level only: FindTable never follows the linked database's own links.
        table = FindTable(linked, entry->foreignName);
        if (table) *owner = linked;
        return table;
    }
    return nullptr;
}

static void LogNotOpened(const char16_t* path) {
    char ascii[LinkLogPathChars + 1];
    WideToLogAscii(path, LinkLogPathChars, ascii, sizeof ascii);
    DebugLog("table liee : base \xC2\xAB %s \xC2\xBB pas ouverte", ascii);
}

// Linked databases are kept in the slot's links, keyed by path, so several tables linked from one
// file share a single open reference.
DatabaseHandle* ResolveLinkedDatabase(DatabaseHandle* database, const char16_t* linkPath) {
    OpenDatabaseEntry* slot = FindOpenDatabaseEntry(database);
    if (!slot) return nullptr;
    OpenDatabaseEntry** freeLink = nullptr;
    for (OpenDatabaseEntry*& link : slot->links) {
        if (link && PathsEqualNoCase(link->linkPath, linkPath)) return link->database;
        // The search goes on after a free place is found, as a matching path may still follow it.
        if (!link && !freeLink) freeLink = &link;
    }
    if (freeLink) {
        char error[DatabaseErrorSize];
        // A read-only database must not open, change or back up another file through a link.
        OpenDatabaseEntry* opened = OpenDatabaseFile(linkPath, database->readOnly ? 1 : 0, error);
        // The path led back to the database that asked. The reference just taken is released, and
        // nothing is logged.
        if (opened && opened->database == database) {
            ReleaseOpenDatabase(opened);
            return nullptr;
        }
        if (opened) {
            // Stored so that the path comparison above finds this link at the next call.
            Utf16CopyCut(opened->linkPath, linkPath, DatabasePathChars);
            *freeLink = opened;
            return opened->database;
        }
    }
    LogNotOpened(linkPath);
    return nullptr;
}
