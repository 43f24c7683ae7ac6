// Schema rowsets over a small built database: tables, columns and index keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder.h"
#include "catalog.h"
#include "database.h"
#include "engine_errors.h"
#include "schema_rows.h"
#include "statements.h"
#include "table_definition.h"
#include "table_result.h"
#include "typed_value.h"

namespace {

// Turns a cell into a comparable string. Each UTF-16 unit is cut to one byte, so an e with acute
// accent comes out as the single byte E9. Kinds other than Null and text print their integer,
// Booleans as 0 or 1.
std::string Text(const TypedValue& v) {
    if (v.kind == ValueNull) return "null";
    if (v.kind == ValueText) return std::string(v.text.chars, v.text.chars + v.text.length);
    return std::to_string(v.integer);
}

// Refuses stored queries, so Q1 gives no rows in schema 4. The context must be the DatabaseHandle,
// unlike in ColumnsByStatement further down.
ResultSet* ColumnsOf(void* context, const CatalogEntry* entry) {
    if (entry->type == CatalogStoredQuery) return nullptr;
    return ReadTableColumns(static_cast<DatabaseHandle*>(context), entry->name);
}

// Writes a small database file before each test, opens it, and releases it afterwards. Rows runs
// BuildSchemaRows and flattens the chosen cells into strings, so a test compares whole rowsets,
// order included.
class SchemaRows : public ::testing::Test {
protected:
    void SetUp() override {
        JetFileBuilder builder;
        BuilderTable orders;
        orders.name = u"Commandes";
        // The third value is the number that an index's columnNumbers refer to. The last value,
        // 0x02, marks a column nullable; Coche has it to show that a Boolean is still reported as
        // not nullable.
        orders.columns = {{u"Num", JetLong, 0, 4},
                          {u"Nom", JetText, 1, 100, 0x02},
                          {u"Actif", JetBoolean, 2, 0},
                          {u"Note", JetMemo, 3, 0, 0x02},
                          {u"Coche", JetBoolean, 4, 0, 0x02}};
        BuilderIndex primary;
        primary.name = u"PrimaryKey";
        // Two key columns, so schema 12 must give two rows for this index, numbered 1 and 2.
        primary.columnNumbers = {0, 1};
        primary.orders = {1, 1};
        primary.kind = 1;
        primary.flags = 0x01;
        BuilderIndex byName;
        byName.name = u"ParNom";
        byName.columnNumbers = {1};
        byName.orders = {2};
        orders.indexes = {primary, byName};
        builder.AddTable(orders);
        BuilderTable accented;
        accented.name = u"\u00e9cole";
        accented.columns = {{u"Id", JetLong, 0, 4}};
        builder.AddTable(accented);
        // Added after the accented name but expected before it, so rows left in catalogue order
        // would fail the test.
        accented.name = u"Ecole";
        builder.AddTable(accented);
        BuilderTable hidden;
        hidden.name = u"Cachee";
        hidden.columns = {{u"Cle", JetLong, 0, 4}};
        BuilderIndex key;
        key.name = u"ParCle";
        key.columnNumbers = {0};
        key.orders = {1};
        hidden.indexes = {key};
        // Flags of 2 make the table hidden: schema 20 calls it ACCESS TABLE, and schemas 4 and 12
        // leave it out unless it is named.
        builder.AddTable(hidden, 2);
        builder.AddCatalogRow(u"Q1", CatalogStoredQuery, 0, 0);
        // The leading tilde must keep this query out of the table list.
        builder.AddCatalogRow(u"~sq_x", CatalogStoredQuery, 0, 0);
        std::string path = MakeTempFolder("schema") + "/schema.mdb";
        ASSERT_TRUE(builder.WriteTo(path));
        char error[160];
        entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
        ASSERT_NE(nullptr, entry) << error;
    }
    void TearDown() override {
        // entry is still null when an assertion stopped SetUp early.
        if (entry) ReleaseOpenDatabase(entry);
    }
    // Returns one string per row, with a comma after each cell, the last one included.
    std::vector<std::string> Rows(int32_t schema, const std::vector<int>& columns,
                                  const SchemaRestrictions* restrictions = nullptr) {
        ResultSet* result = nullptr;
        // An ASSERT macro needs a function that returns void, so this is an EXPECT, and the null
        // result is handled by the check below.
        EXPECT_EQ(0, BuildSchemaRows(entry->database, schema, restrictions, ColumnsOf, entry->database, &result));
        std::vector<std::string> rows;
        if (!result) return rows;
        for (uint32_t r = 0; r < result->rowCount; r++) {
            std::string row;
            for (int c : columns) row += Text(result->rows[r].values[c]) + ",";
            rows.push_back(row);
        }
        FreeResultSet(result);
        return rows;
    }
    OpenDatabaseEntry* entry = nullptr;
};

// Compares the user tables exactly, but of the system tables it only requires MSysObjects, exactly
// once, so the others may vary.
TEST_F(SchemaRows, TablesListEverythingButHiddenQueriesInCollationOrder) {
    std::vector<std::string> rows = Rows(SchemaTables, {2, 3});
    std::vector<std::string> user;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    for (const std::string& row : rows)
        if (row.rfind("MSys", 0) != 0) user.push_back(row);
    // The literal is split after the E9 byte because c is a hex digit and would otherwise be read
    // as part of the escape.
    EXPECT_EQ((std::vector<std::string>{"Cachee,ACCESS TABLE,", "Commandes,TABLE,", "Ecole,TABLE,", "\xe9" "cole,TABLE,",
                                        "Q1,VIEW,"}),
              user);
    int system = 0;
    for (const std::string& row : rows) system += row == "MSysObjects,SYSTEM TABLE,";
    EXPECT_EQ(1, system);
}

TEST_F(SchemaRows, ColumnsGiveTheirAdoTypesFlagsAndLengths) {
    // TABLE_NAME, COLUMN_NAME, IS_NULLABLE, DATA_TYPE, COLUMN_FLAGS, MAX, OCTET, PRECISION.
    std::vector<std::string> rows = Rows(SchemaColumns, {2, 3, 10, 11, 9, 13, 14, 15});
    // Rows are sorted by column name, so Num comes last although it is the first column. Nom is
    // declared with 100 bytes, hence 50 characters and 100 octets. Cachee is missing because it is
    // hidden, and Q1 because the reader refuses it.
    EXPECT_EQ((std::vector<std::string>{
                  "Commandes,Actif,0,11,90,2,null,null,",
                  "Commandes,Coche,0,11,90,2,null,null,",
                  "Commandes,Nom,1,130,106,50,100,null,",
                  "Commandes,Note,1,130,234,0,0,null,",
                  "Commandes,Num,0,3,90,null,null,10,",
                  "Ecole,Id,0,3,90,null,null,10,",
                  "\xe9" "cole,Id,0,3,90,null,null,10,",
              }),
              rows);
    // The empty braces set every text to null, so position 2 is the only restriction in force.
    SchemaRestrictions only = {};
    only.text[2] = u"msysobjects";
    only.length[2] = 11;
    std::vector<std::string> system = Rows(SchemaColumns, {2}, &only);
    // Without this check the loop below would pass on an empty list and prove nothing.
    EXPECT_FALSE(system.empty());
    for (const std::string& row : system) EXPECT_EQ("MSysObjects,", row);
}

// A restriction names a whole table, column or index, letters without regard to case; a
// hidden table is left out unless named.
TEST_F(SchemaRows, RestrictionsMatchWholeNamesAndNameHiddenTables) {
    // What a position means depends on the schema: 2 is the table in schemas 4 and 20 but the
    // index in 12, 3 is the column in 4 and the type in 20, and 4 is the table in 12. Shortened
    // names are expected to give no rows.
    struct Case {
        int32_t schema;
        int position;
        const char16_t* restriction;
        std::vector<int> columns;
        std::vector<std::string> rows;
    } cases[] = {
        {SchemaTables, 2, u"COMMANDES", {2}, {"Commandes,"}},
        {SchemaTables, 2, u"Comm", {2}, {}},
        {SchemaTables, 2, u"CommandesX", {2}, {}},
        {SchemaTables, 3, u"TAB", {2}, {}},
        {SchemaTables, 2, u"cachee", {2, 3}, {"Cachee,ACCESS TABLE,"}},
        {SchemaColumns, 2, u"Comm", {2, 3}, {}},
        {SchemaColumns, 3, u"NO", {2, 3}, {}},
        {SchemaColumns, 3, u"nom", {2, 3}, {"Commandes,Nom,"}},
        {SchemaColumns, 2, u"CACHEE", {2, 3}, {"Cachee,Cle,"}},
        {SchemaIndexes, 4, u"Comm", {2, 5}, {}},
        {SchemaIndexes, 2, u"Par", {2, 5}, {}},
        {SchemaIndexes, 2, u"parnom", {2, 5}, {"Commandes,ParNom,"}},
        {SchemaIndexes, 4, u"Cachee", {2, 5}, {"Cachee,ParCle,"}},
    };
    for (const Case& c : cases) {
        SchemaRestrictions only = {};
        only.text[c.position] = c.restriction;
        only.length[c.position] = uint32_t(std::char_traits<char16_t>::length(c.restriction));
        EXPECT_EQ(c.rows, Rows(c.schema, c.columns, &only))
            << c.schema << " " << c.position << " " << std::string(c.restriction, c.restriction + only.length[c.position]);
    }
}

// PrimaryKey must come before ParNom because it is unique, against name order. Its NULLS value is
// 1 as a primary key, while ParNom has 0. The descending order of ParNom shows as 2 in the last
// cell.
TEST_F(SchemaRows, IndexKeysListUniqueIndexesFirstWithTheirOrder) {
    // TABLE_NAME, INDEX_NAME, PRIMARY_KEY, UNIQUE, NULLS, ORDINAL_POSITION, COLUMN_NAME, COLLATION.
    std::vector<std::string> rows = Rows(SchemaIndexes, {2, 5, 6, 7, 12, 16, 17, 20});
    EXPECT_EQ((std::vector<std::string>{
                  "Commandes,PrimaryKey,1,1,1,1,Num,1,",
                  "Commandes,PrimaryKey,1,1,1,2,Nom,1,",
                  "Commandes,ParNom,0,0,0,1,Nom,2,",
              }),
              rows);
}

TEST_F(SchemaRows, OtherSchemasAreNotServed) {
    // Starts as a non-null dummy, never dereferenced, so the null check proves that
    // BuildSchemaRows cleared it.
    ResultSet* result = reinterpret_cast<ResultSet*>(1);
    EXPECT_EQ(1, BuildSchemaRows(entry->database, 27, nullptr, ColumnsOf, entry->database, &result));
    EXPECT_EQ(nullptr, result);
}

}  // namespace

namespace {

// Brackets are the usual quotes, and backquotes take over when the name holds a closing bracket. A
// name that is already one quoted whole stays as it is. A name that neither style can enclose, or
// that is empty inside its quotes, must give length 0.
TEST(TableNameQuoting, OnlyOneWholeQuotedNameIsEverMade) {
    struct Case {
        const char16_t* name;
        const char16_t* quoted;  // none: no table
    } cases[] = {
        {u"Orders", u"[Orders]"},
        {u"a]b", u"`a]b`"},
        {u"a]b`c", nullptr},
        {u"[Orders]", u"[Orders]"},
        {u"[a] UNION SELECT [b]", nullptr},
        {u"`x`", u"`x`"},
        {u"[]", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        char16_t out[64];
        size_t n = QuoteTableName(c.name, out, 64);
        if (c.quoted) {
            // Compares exactly n units, so the check covers the returned length as well as the
            // text.
            EXPECT_EQ(std::u16string(c.quoted), std::u16string(out, n));
        } else {
            EXPECT_EQ(0u, n);
        }
    }
}

}  // namespace

namespace {

// Schema 4's reader as the provider runs it: one statement per table with its quoted name.
ResultSet* ColumnsByStatement(void* context, const CatalogEntry* entry) {
    // FillColumns passes names of at most 120 units, so a name with its two quote characters takes
    // up to 122 and fits.
    char16_t quoted[140];
    // A name that cannot be quoted gives null, which FillColumns treats as a table to skip.
    if (!QuoteTableName(entry->name, quoted, 140)) return nullptr;
    // The condition is false for every row, so the statement yields the columns without any data.
    std::u16string text = u"SELECT * FROM " + std::u16string(quoted) + u" WHERE 1 = 0";
    ResultSet* result = nullptr;
    char error[StatementErrorSize];
    if (RunStatement(static_cast<OpenDatabaseEntry*>(context), text.c_str(), 1, nullptr, 0, &result, nullptr, error))
        return nullptr;
    return result;
}

// Runs schema 4 through real statements on three tables. The first name needs backquotes, the
// second holds both quote characters and cannot be quoted, and the third is ordinary and must
// still be listed after the skipped one.
TEST(SchemaRowsByStatement, TableNamesWithClosingBracketsNeitherChangeTheStatementNorBreakTheSchema) {
    JetFileBuilder builder;
    BuilderTable plain;
    plain.columns = {{u"Id", JetLong, 0, 4}};
    plain.name = u"a]b";
    builder.AddTable(plain);
    plain.name = u"c]d`e";
    builder.AddTable(plain);
    plain.name = u"Normal";
    builder.AddTable(plain);
    std::string path = MakeTempFolder("schema-brackets") + "/brackets.mdb";
    ASSERT_TRUE(builder.WriteTo(path));
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    ASSERT_NE(nullptr, entry) << error;
    ResultSet* result = nullptr;
    // The context is the open entry, not its database, because ColumnsByStatement casts it to
    // OpenDatabaseEntry.
    ASSERT_EQ(0, BuildSchemaRows(entry->database, SchemaColumns, nullptr, ColumnsByStatement, entry, &result));
    std::vector<std::string> tables;
    // Each table has a single column, so each one that could be read appears exactly once.
    for (uint32_t r = 0; r < result->rowCount; r++) tables.push_back(Text(result->rows[r].values[2]));
    // The name with both quote characters is skipped like a table that cannot be read.
    EXPECT_EQ((std::vector<std::string>{"a]b", "Normal"}), tables);
    FreeResultSet(result);
    ReleaseOpenDatabase(entry);
}

}  // namespace
