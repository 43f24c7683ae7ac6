/*
 * Builds one schema rowset in memory from the database catalogue. BuildSchemaRows picks a column
 * layout, NewSchemaResult turns it into an empty ResultSet, one Fill function appends the rows,
 * and SortRows orders them before the caller gets the result. The fills walk the catalogue and
 * drop entries by type, by restriction and, for indexes and columns, by hidden state. Cells are
 * addressed through the C4, C12 and C20 positions, which must stay in step with the layout arrays.
 * AddRow hands out zeroed cells, so whatever a fill does not set reads as Null. A failed
 * allocation ends the fill with -1 and the partial result is freed.
 */
#include "schema_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalog.h"
#include "collation.h"
#include "names.h"
#include "recordset_view.h"
#include "table_definition.h"
#include "typed_value.h"

namespace {

// One column of a layout. NewSchemaResult derives the value kind, the base type and usually the
// size from the kind letter; a letter it does not list is treated as a date.
struct SchemaColumn {
    const char16_t* name;
    char kind;  // T text, G GUID, L 32-bit, S 16-bit, B Boolean, D date
};

// The position in this array is the cell index in each row, so an entry added in the middle shifts
// the C4 values below. The length, 28, is repeated by hand in BuildSchemaRows.
const SchemaColumn columnsSchema[] = {
    {u"TABLE_CATALOG", 'T'}, {u"TABLE_SCHEMA", 'T'}, {u"TABLE_NAME", 'T'}, {u"COLUMN_NAME", 'T'},
    {u"COLUMN_GUID", 'G'}, {u"COLUMN_PROPID", 'L'}, {u"ORDINAL_POSITION", 'L'}, {u"COLUMN_HASDEFAULT", 'B'},
    {u"COLUMN_DEFAULT", 'T'}, {u"COLUMN_FLAGS", 'L'}, {u"IS_NULLABLE", 'B'}, {u"DATA_TYPE", 'S'},
    {u"TYPE_GUID", 'G'}, {u"CHARACTER_MAXIMUM_LENGTH", 'L'}, {u"CHARACTER_OCTET_LENGTH", 'L'},
    {u"NUMERIC_PRECISION", 'S'}, {u"NUMERIC_SCALE", 'S'}, {u"DATETIME_PRECISION", 'L'},
    {u"CHARACTER_SET_CATALOG", 'T'}, {u"CHARACTER_SET_SCHEMA", 'T'}, {u"CHARACTER_SET_NAME", 'T'},
    {u"COLLATION_CATALOG", 'T'}, {u"COLLATION_SCHEMA", 'T'}, {u"COLLATION_NAME", 'T'},
    {u"DOMAIN_CATALOG", 'T'}, {u"DOMAIN_SCHEMA", 'T'}, {u"DOMAIN_NAME", 'T'}, {u"DESCRIPTION", 'T'}};

// Positions are mirrored by the C12 values and the length, 25, by BuildSchemaRows.
const SchemaColumn indexesSchema[] = {
    {u"TABLE_CATALOG", 'T'}, {u"TABLE_SCHEMA", 'T'}, {u"TABLE_NAME", 'T'}, {u"INDEX_CATALOG", 'T'},
    {u"INDEX_SCHEMA", 'T'}, {u"INDEX_NAME", 'T'}, {u"PRIMARY_KEY", 'B'}, {u"UNIQUE", 'B'},
    {u"CLUSTERED", 'B'}, {u"TYPE", 'S'}, {u"FILL_FACTOR", 'L'}, {u"INITIAL_SIZE", 'L'}, {u"NULLS", 'L'},
    {u"SORT_BOOKMARKS", 'B'}, {u"AUTO_UPDATE", 'B'}, {u"NULL_COLLATION", 'L'}, {u"ORDINAL_POSITION", 'L'},
    {u"COLUMN_NAME", 'T'}, {u"COLUMN_GUID", 'G'}, {u"COLUMN_PROPID", 'L'}, {u"COLLATION", 'S'},
    {u"CARDINALITY", 'L'}, {u"PAGES", 'L'}, {u"FILTER_CONDITION", 'T'}, {u"INTEGRATED", 'B'}};

// FillTables sets just TABLE_NAME and TABLE_TYPE; the other seven cells stay Null.
const SchemaColumn tablesSchema[] = {
    {u"TABLE_CATALOG", 'T'}, {u"TABLE_SCHEMA", 'T'}, {u"TABLE_NAME", 'T'}, {u"TABLE_TYPE", 'T'},
    {u"TABLE_GUID", 'G'}, {u"DESCRIPTION", 'T'}, {u"TABLE_PROPID", 'L'}, {u"DATE_CREATED", 'D'},
    {u"DATE_MODIFIED", 'D'}};

// Columns of schema 4 by position.
enum { C4Table = 2, C4Column = 3, C4Ordinal = 6, C4HasDefault = 7, C4Flags = 9, C4Nullable = 10, C4Type = 11,
       C4MaxLength = 13, C4OctetLength = 14, C4Precision = 15, C4Scale = 16, C4DatePrecision = 17 };
enum { C12Table = 2, C12Index = 5, C12Primary = 6, C12Unique = 7, C12Clustered = 8, C12Type = 9, C12Fill = 10,
       C12Initial = 11, C12Nulls = 12, C12SortBookmarks = 13, C12AutoUpdate = 14, C12NullCollation = 15,
       C12Ordinal = 16, C12Column = 17, C12Collation = 20, C12Cardinality = 21, C12Pages = 22, C12Integrated = 24 };
enum { C20Table = 2, C20Type = 3 };

// Counts UTF-16 units up to the terminator, not characters. A null pointer counts as 0.
size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text && text[n]) n++;
    return n;
}

// Returns a result with named columns and no rows, owned by the caller, or null when memory runs
// out. count must not exceed the length of the columns array.
ResultSet* NewSchemaResult(int32_t schema, const SchemaColumn* columns, int32_t count) {
    ResultSet* result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    if (!result) return nullptr;
    result->columns = static_cast<ResultColumn*>(calloc(size_t(count), sizeof(ResultColumn)));
    if (!result->columns) {
        free(result);
        return nullptr;
    }
    result->columnCount = count;
    for (int32_t c = 0; c < count; c++) {
        ResultColumn& column = result->columns[c];
        column.name = DuplicateWide(columns[c].name, Length(columns[c].name));
        if (!column.name) {
            // columnCount is already set and the names not yet reached are null from calloc, so
            // FreeResultSet gets a consistent, half-named result.
            FreeResultSet(result);
            return nullptr;
        }
        switch (columns[c].kind) {
        case 'T': column.valueKind = ValueText; column.baseColumnType = 10; break;
        case 'G': column.valueKind = ValueGuid; column.baseColumnType = 15; break;
        case 'L': column.valueKind = ValueLong; column.baseColumnType = 4; break;
        case 'S': column.valueKind = ValueInteger; column.baseColumnType = 3; break;
        case 'B': column.valueKind = ValueYesNo; column.baseColumnType = 1; break;
        default: column.valueKind = ValueDate; column.baseColumnType = 8; break;
        }
        // Bit 2 is the one FillColumns reads as nullable.
        column.flags = 2;
        column.precision = 255;
        column.scale = 255;
        column.baseColumn = -1;
        // The counts 12 and 15 include the terminating zero, so the whole name must match: 11
        // letters plus one for DESCRIPTION, 14 plus one for COLUMN_DEFAULT.
        int description = !std::char_traits<char16_t>::compare(columns[c].name, u"DESCRIPTION", 12) ||
                          (schema == SchemaColumns && !std::char_traits<char16_t>::compare(columns[c].name, u"COLUMN_DEFAULT", 15));
        // Schema 20 gives 255 whatever the kind, so TABLE_GUID there has size 255 while TYPE_GUID
        // in schema 4 has 16. The two description columns have 0.
        column.size = description ? 0 : schema == SchemaTables ? 255 : columns[c].kind == 'T' ? 255 : columns[c].kind == 'G' ? 16 : columns[c].kind == 'L' ? 4 : 2;
    }
    return result;
}

// Appends a row and returns its cells, or null when memory runs out. Capacity grows 32, 64, 128
// and so on. rowCount rises only once both allocations have succeeded, so a failure leaves the
// result fit to be freed. The cells are a block of their own and stay put when the row array
// moves.
TypedValue* AddRow(ResultSet* result) {
    if (int32_t(result->rowCount) == result->rowCapacity) {
        int32_t capacity = result->rowCapacity ? result->rowCapacity * 2 : 32;
        // The new pointer goes to a local first: when realloc fails, the old array is still valid
        // and still belongs to result.
        ResultRow* rows = static_cast<ResultRow*>(realloc(result->rows, sizeof(ResultRow) * size_t(capacity)));
        if (!rows) return nullptr;
        result->rows = rows;
        result->rowCapacity = capacity;
    }
    TypedValue* values = static_cast<TypedValue*>(calloc(size_t(result->columnCount), sizeof(TypedValue)));
    if (!values) return nullptr;
    ResultRow& row = result->rows[result->rowCount++];
    row.values = values;
    row.rowId = 0xFFFFFFFFu;
    row.deleted = 0;
    return values;
}

void SetLong(TypedValue* v, int32_t n) { v->kind = ValueLong, v->integer = n; }
void SetShort(TypedValue* v, int32_t n) { v->kind = ValueInteger, v->integer = n; }
// Any nonzero flag becomes 1, which lets SortRows compare UNIQUE cells as plain integers.
void SetBool(TypedValue* v, int b) { v->kind = ValueYesNo, v->integer = b ? 1 : 0; }
// Returns 0 on failure, which the fills report as -1.
int SetText(TypedValue* v, const char16_t* text) { return MakeTextValue(v, text, uint32_t(Length(text))); }

// 1 when there is no restriction at that position or the name matches it.
int Matches(const SchemaRestrictions* restrictions, int position, const char16_t* name) {
    if (!restrictions || !restrictions->text[position]) return 1;
    // A null name is compared as an empty string.
    return SameName(restrictions->text[position], restrictions->length[position], name ? name : u"");
}
// Needed beside Matches, which returns 1 both for no restriction and for a match. FillIndexes and
// FillColumns must tell these apart to decide whether hidden tables count.
int Restricted(const SchemaRestrictions* restrictions, int position) {
    return restrictions && restrictions->text[position];
}

// Covers the two kinds of table that FillTables labels SYSTEM TABLE (negative flags) and ACCESS
// TABLE (bit 2).
int Hidden(const CatalogEntry& entry) { return entry.flags < 0 || (entry.flags & 2); }

// Reads the text member without checking the kind, so both cells must hold text. The fills
// guarantee this for the sort keys by failing when one cannot be set.
int CollateValues(const TypedValue& a, const TypedValue& b) {
    return CollateText(a.text.chars, a.text.length, b.text.chars, b.text.length);
}

// Orders by table name first, then by column name for schema 4, or by uniqueness, index name and
// key position for schema 12. The sort is stable, so rows that compare equal keep catalogue order.
void SortRows(ResultSet* result, int32_t schema) {
    if (result->rowCount < 2) return;
    std::stable_sort(result->rows, result->rows + result->rowCount, [schema](const ResultRow& a, const ResultRow& b) {
        const TypedValue* x = a.values;
        const TypedValue* y = b.values;
        if (schema == SchemaTables) return CollateValues(x[C20Table], y[C20Table]) < 0;
        if (schema == SchemaColumns) {
            int c = CollateValues(x[C4Table], y[C4Table]);
            if (c) return c < 0;
            return CollateValues(x[C4Column], y[C4Column]) < 0;
        }
        int c = CollateValues(x[C12Table], y[C12Table]);
        if (c) return c < 0;
        // Unique indexes come first within a table, so PrimaryKey precedes a non-unique ParNom
        // although its name sorts later.
        if (x[C12Unique].integer != y[C12Unique].integer) return x[C12Unique].integer > y[C12Unique].integer;
        c = CollateValues(x[C12Index], y[C12Index]);
        if (c) return c < 0;
        return x[C12Ordinal].integer < y[C12Ordinal].integer;
    });
}

// Unlike the other fills this one does not leave hidden tables out; they are listed under a type
// of their own.
int FillTables(DatabaseHandle* database, const SchemaRestrictions* restrictions, ResultSet* result) {
    for (int32_t i = 0; i < database->catalogCount; i++) {
        const CatalogEntry& entry = database->catalog[i];
        if (!entry.name) continue;
        // Stays null for entry types without a case and for queries whose name starts with a
        // tilde. Such entries are skipped even when a restriction names them.
        const char16_t* type = nullptr;
        switch (entry.type) {
        case CatalogTable: type = entry.flags < 0 ? u"SYSTEM TABLE" : (entry.flags & 2) ? u"ACCESS TABLE" : u"TABLE"; break;
        case CatalogLinkedTable: type = u"LINK"; break;
        case 4: type = u"PASS-THROUGH"; break;
        case CatalogStoredQuery: type = entry.name[0] == '~' ? nullptr : u"VIEW"; break;
        }
        if (!type || !Matches(restrictions, 2, entry.name) || !Matches(restrictions, 3, type)) continue;
        TypedValue* row = AddRow(result);
        if (!row || !SetText(&row[C20Table], entry.name) || !SetText(&row[C20Type], type)) return -1;
    }
    return 0;
}

// Adds one row per key column, so an index over two columns gives two rows. Here restriction 2
// names the index and restriction 4 the table.
int FillIndexes(DatabaseHandle* database, const SchemaRestrictions* restrictions, ResultSet* result) {
    for (int32_t i = 0; i < database->catalogCount; i++) {
        const CatalogEntry& entry = database->catalog[i];
        if (entry.type != CatalogTable || !entry.name) continue;
        // A table restriction replaces the hidden test: naming a hidden table lists its indexes,
        // while restricting by index name alone does not bring it in.
        if (Restricted(restrictions, 4) ? !Matches(restrictions, 4, entry.name) : Hidden(entry)) continue;
        TableDefinition* table = FindTable(database, entry.name);
        if (!table) continue;
        for (int32_t x = 0; x < table->logicalIndexCount; x++) {
            const IndexDefinition& index = table->indexes[x];
            if (index.foreignKey || !index.name || !Matches(restrictions, 2, index.name)) continue;
            for (int k = 0; k < index.keyColumnCount && k < MaxIndexKeyColumns; k++) {
                // A key that points past the table's columns gets no row, and the later keys keep
                // their own ordinal, k + 1.
                if (index.keyColumns[k] >= table->columnCount) continue;
                TypedValue* row = AddRow(result);
                if (!row || !SetText(&row[C12Table], entry.name) || !SetText(&row[C12Index], index.name) ||
                    !SetText(&row[C12Column], table->columns[index.keyColumns[k]].name))
                    return -1;
                SetBool(&row[C12Primary], index.primaryKey);
                // A primary key counts as unique even when its unique flag is not set.
                SetBool(&row[C12Unique], index.unique || index.primaryKey);
                SetBool(&row[C12Clustered], 0);
                SetShort(&row[C12Type], 1);
                SetLong(&row[C12Fill], 100);
                SetLong(&row[C12Initial], 4096);
                // Primary or required wins over ignoreNulls: a required index that also ignores
                // nulls gives 1, not 2.
                SetLong(&row[C12Nulls], index.primaryKey || index.required ? 1 : index.ignoreNulls ? 2 : 0);
                SetBool(&row[C12SortBookmarks], 0);
                SetBool(&row[C12AutoUpdate], 1);
                SetLong(&row[C12NullCollation], 4);
                SetLong(&row[C12Ordinal], k + 1);
                SetShort(&row[C12Collation], index.orders[k] == 1 ? 1 : 2);
                // This is the row count of the table, not the number of distinct keys.
                SetLong(&row[C12Cardinality], table->rowCount);
                SetLong(&row[C12Pages], 1);
                SetBool(&row[C12Integrated], 1);
            }
        }
    }
    return 0;
}

// Asks the reader for the columns of each accepted entry and adds one row per column. The reader's
// result belongs to this function and is freed on both ways out of the loop.
int FillColumns(DatabaseHandle* database, const SchemaRestrictions* restrictions, SchemaColumnReader reader,
                void* context, ResultSet* result) {
    for (int32_t i = 0; i < database->catalogCount; i++) {
        const CatalogEntry& entry = database->catalog[i];
        if (!entry.name) continue;
        int wanted = entry.type == CatalogTable || entry.type == CatalogLinkedTable ||
                     (entry.type == CatalogStoredQuery && entry.name[0] != '~');
        // Counted in UTF-16 units: a name of 120 is still read, one of 121 is skipped.
        if (!wanted || Length(entry.name) > 120) continue;
        if (Restricted(restrictions, 2) ? !Matches(restrictions, 2, entry.name) : Hidden(entry)) continue;
        ResultSet* columns = reader(context, &entry);
        // A table that cannot be read drops out of the rowset instead of failing the whole call.
        if (!columns) continue;
        for (int32_t m = 0; m < columns->columnCount; m++) {
            const ResultColumn& column = columns->columns[m];
            if (!Matches(restrictions, 3, column.name)) continue;
            TypedValue* row = AddRow(result);
            if (!row || !SetText(&row[C4Table], entry.name) || !SetText(&row[C4Column], column.name)) {
                FreeResultSet(columns);
                return -1;
            }
            // Taken from the position in the table, so a column keeps its number when a
            // restriction removes its neighbours.
            SetLong(&row[C4Ordinal], m + 1);
            SetBool(&row[C4HasDefault], 0);
            int32_t t = FieldAdoType(&column);
            uint8_t p = FieldPrecision(&column);
            // Type 11, Boolean, is reported as not nullable even when the column's flag says
            // otherwise.
            int nullable = (column.flags & 2) && t != 11;
            SetBool(&row[C4Nullable], nullable);
            if (t < 202 || t > 205) {
                SetLong(&row[C4Flags], nullable ? 0x7A : 0x5A);
                SetShort(&row[C4Type], t);
                if (t == 11) SetLong(&row[C4MaxLength], 2);
            } else {
                // The long types share a code with the short ones, 202 and 203 giving 130, 204 and
                // 205 giving 128; the 0x80 flag set next tells them apart.
                SetShort(&row[C4Type], t <= 203 ? 130 : 128);
                // A nullable 202 column gives 0x4A + 0x20 = 106, and a nullable 203 column adds
                // 0x80 for 234.
                SetLong(&row[C4Flags], 0x4A | (nullable ? 0x20 : 0) | (t == 203 || t == 205 ? 0x80 : 0));
                int32_t size = int32_t(column.size);
                // Text size is in characters of two bytes, so size 50 gives an octet length of
                // 100.
                if (t == 202) SetLong(&row[C4MaxLength], size), SetLong(&row[C4OctetLength], size * 2);
                if (t == 204) SetLong(&row[C4MaxLength], size), SetLong(&row[C4OctetLength], size);
                if (t == 203 || t == 205) SetLong(&row[C4MaxLength], 0), SetLong(&row[C4OctetLength], 0);
            }
            // 255 means the type has no precision, and the cell stays Null.
            if (p != 255) SetShort(&row[C4Precision], p);
            if (t == 131) SetShort(&row[C4Scale], column.scale);
            if (t == 7) SetLong(&row[C4DatePrecision], 0);
        }
        FreeResultSet(columns);
    }
    return 0;
}

}  // namespace

// *out is cleared first and set last, so it is null on every nonzero return. On 0 the caller owns
// the result. The reader is called for schema 4 alone, and restrictions may be null.
int BuildSchemaRows(DatabaseHandle* database, int32_t schema, const SchemaRestrictions* restrictions,
                    SchemaColumnReader reader, void* context, ResultSet** out) {
    *out = nullptr;
    ResultSet* result;
    switch (schema) {
    case SchemaColumns: result = NewSchemaResult(schema, columnsSchema, 28); break;
    case SchemaIndexes: result = NewSchemaResult(schema, indexesSchema, 25); break;
    case SchemaTables: result = NewSchemaResult(schema, tablesSchema, 9); break;
    default: return 1;
    }
    if (!result) return -1;
    int failed = schema == SchemaColumns   ? FillColumns(database, restrictions, reader, context, result)
                 : schema == SchemaIndexes ? FillIndexes(database, restrictions, result)
                                           : FillTables(database, restrictions, result);
    if (failed) {
        FreeResultSet(result);
        return -1;
    }
    SortRows(result, schema);
    *out = result;
    return 0;
}
