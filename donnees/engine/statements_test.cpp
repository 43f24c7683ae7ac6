// Data-changing statements through the statement runner on built files: DELETE, ALTER TABLE,
// the change count, the read-only gate and the messages; then a reopen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "database.h"
#include "engine_errors.h"
#include "services.h"
#include "statements.h"
#include "table_definition.h"

namespace {

// Each byte becomes one UTF-16 unit with no decoding, so the text passed in must be ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Plain copies of what one statement left behind, so the result set can be freed before a test
// looks at them.
struct Outcome {
    int32_t hresult;
    std::string error;
    int32_t affected;
    uint32_t rows;
};

// Runs one statement with options 0. The values come in by copy because RunStatement takes a
// non-const pointer, and they stay owned by this call. A statement without a result set reports 0
// rows, the same as an empty SELECT, so check hresult to tell a failure apart.
Outcome Execute(OpenDatabaseEntry* entry, const std::string& sql, std::vector<TypedValue> values = {}) {
    Outcome out{};
    char error[StatementErrorSize];
    ResultSet* result = nullptr;
    std::u16string text = U(sql);
    out.hresult = RunStatement(entry, text.c_str(), 0, values.data(), (int32_t)values.size(), &result, &out.affected, error);
    // The buffer is not initialised here, so this copy needs RunStatement to leave a terminated
    // text on success too. The ALTER TABLE test compares that text with "".
    out.error = error;
    out.rows = result ? result->rowCount : 0;
    FreeResultSet(result);
    return out;
}

// The braces zero the other fields first, so just the kind and the integer carry meaning.
TypedValue Long(int32_t n) {
    TypedValue v{};
    v.kind = ValueLong;
    v.integer = n;
    return v;
}

// Each test builds its own file, and the teardown works from the table of open databases, so a
// test that stops at an ASSERT still gives its entry back.
class Statements : public ::testing::Test {
protected:
    // Journal outlives a single test, so it is put back to off before each one.
    void SetUp() override { Journal = 0; }
    void TearDown() override {
        // An entry can hold several references, and each call gives back one, hence the inner loop
        // until the count is zero.
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
    }
    // Ten rows: n runs from 0 to 9, nom from "r0" to "r9", and x equals n except in rows 0, 3, 6
    // and 9, where it is null. The tests count on those four nulls. The 40 for nom is a length in
    // bytes, so 20 characters.
    OpenDatabaseEntry* Build(int readOnly = 0) {
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"t";
        t.columns = {{u"n", JetLong, 0, 4}, {u"x", JetLong, 1, 4}, {u"nom", JetText, 2, 40}};
        BuilderTable& tt = b.AddTable(t);
        for (int i = 0; i < 10; ++i)
            b.AddRowToTable(tt, {Int32Value(i), i % 3 ? Int32Value(i) : Null(), TextValue(U("r" + std::to_string(i)))});
        char error[FirstErrorBytes];
        built = OpenBuilt(b, "ordres", readOnly, error);
        EXPECT_NE(built.entry, nullptr) << error;
        return built.entry;
    }
    // Gives back the fixture's reference and opens the path again, so that later checks read what
    // was written to the file. The entry a test held before this call must be replaced by the
    // returned one.
    OpenDatabaseEntry* Reopen() {
        ReleaseOpenDatabase(built.entry);
        char error[FirstErrorBytes];
        built.entry = OpenDatabaseFile(ToUtf16(built.path).c_str(), 0, error);
        EXPECT_NE(built.entry, nullptr) << error;
        return built.entry;
    }
    BuiltDatabase built;
};

// x is null in rows 0, 3, 6 and 9, so the first DELETE takes 4 of 10 rows and the second takes the
// row with n = 1, leaving 5.
TEST_F(Statements, DeleteRemovesOnlyTheRowsTheWhereAccepts) {
    OpenDatabaseEntry* entry = Build();
    ASSERT_NE(entry, nullptr);
    int32_t changes = entry->changeCount;
    Outcome o = Execute(entry, "DELETE * FROM t WHERE x IS NULL");
    EXPECT_EQ(o.hresult, 0) << o.error;
    EXPECT_EQ(o.affected, 4);
    // The change count moves by one for the statement, not by one for each of the 4 rows.
    EXPECT_EQ(entry->changeCount, changes + 1);
    EXPECT_EQ(Execute(entry, "DELETE t.* FROM t WHERE n = 1").affected, 1);
    entry = Reopen();
    ASSERT_NE(entry, nullptr);
    Outcome rest = Execute(entry, "SELECT n FROM t");
    EXPECT_EQ(rest.rows, 5u);
    // The row count kept in the table definition has to agree with the rows a scan finds.
    EXPECT_EQ(FindTable(entry->database, u"t")->rowCount, 5);
}

// Joins the first column of all rows, each value followed by a space, so 'zy' and 'w' give "zy w
// ". On failure the message is returned in place of the values and shows up in the failed
// comparison. Pass a SELECT only: the result is read without a null check.
std::string Column(OpenDatabaseEntry* entry, const std::string& sql) {
    char error[StatementErrorSize];
    ResultSet* result = nullptr;
    std::u16string text = U(sql);
    int32_t affected = 0;
    std::string out;
    if (RunStatement(entry, text.c_str(), 0, nullptr, 0, &result, &affected, error) != 0) return error;
    for (uint32_t r = 0; r < result->rowCount; ++r) {
        TypedValue t;
        if (result->rows[r].values[0].kind == ValueNull) {
            out += "NULL ";
            continue;
        }
        // The conversion fills a second value, which is freed separately from the result set.
        ValueToText(&result->rows[r].values[0], &t);
        for (uint32_t i = 0; i < t.text.length; ++i) out += (char)t.text.chars[i];
        out += " ";
        FreeValue(&t);
    }
    FreeResultSet(result);
    return out;
}

// Every case passes two values with one unknown name. A name may take a value only when there is
// no question mark and the counts agree: the cases with a mark fail the first condition, those
// with a lone name fail the second. In the fourth case n > 100 rejects every row, yet the name is
// still reported.
TEST_F(Statements, AMisspelledColumnGivenValuesChangesNothing) {
    OpenDatabaseEntry* entry = Build();
    std::string before = Column(entry, "SELECT x FROM t");
    int32_t changes = entry->changeCount;
    struct Case {
        const char* sql;
        std::vector<int32_t> values;
        const char* name;
    } cases[] = {
        {"UPDATE t SET x = 1 WHERE nn = ?", {3, 4}, "nn"},
        {"UPDATE t SET x = 1 WHERE nn = 3", {3, 4}, "nn"},
        {"UPDATE t SET x = xx WHERE n = ?", {3, 4}, "xx"},
        {"UPDATE t SET x = 1 WHERE n > 100 AND nn = 1", {3, 4}, "nn"},
        {"DELETE * FROM t WHERE nn = ?", {3, 4}, "nn"},
        {"DELETE * FROM t WHERE nn = 3", {3, 4}, "nn"},
        {"INSERT INTO t (n, x) VALUES (?, nn)", {3, 4}, "nn"},
        {"INSERT INTO t (n, x) VALUES (20, nn)", {3, 4}, "nn"},
    };
    for (const Case& c : cases) {
        std::vector<TypedValue> values;
        for (int32_t v : c.values) values.push_back(Long(v));
        Outcome o = Execute(entry, c.sql, values);
        EXPECT_EQ(o.error, std::string("No value given for one or more required parameters. (") + c.name + ")") << c.sql;
        EXPECT_EQ(o.hresult, (int32_t)0x80040E10u) << c.sql;
        EXPECT_EQ(o.affected, 0) << c.sql;
    }
    // Compares the whole column as well as the counts, so a row changed before the refusal would
    // be noticed.
    EXPECT_EQ(Column(entry, "SELECT x FROM t"), before);
    EXPECT_EQ(Column(entry, "SELECT COUNT(*) FROM t"), "10 ");
    EXPECT_EQ(entry->changeCount, changes);
    // As many values as names and no mark: the name takes its value.
    Outcome o = Execute(entry, "UPDATE t SET x = 33 WHERE n = wanted", {Long(3)});
    // One name and one value: wanted becomes 3, and the row whose x was null gets 33.
    EXPECT_EQ(o.affected, 1) << o.error;
    EXPECT_EQ(Column(entry, "SELECT x FROM t WHERE n = 3"), "33 ");
}

// The first INSERT also covers an expression as a value and a closing semicolon.
TEST_F(Statements, InsertWritesOneRowAndNamesUnknownFields) {
    OpenDatabaseEntry* entry = Build();
    ASSERT_NE(entry, nullptr);
    int32_t changes = entry->changeCount;
    Outcome o = Execute(entry, "INSERT INTO t (n, nom) VALUES (100, 'z' & 'y');");
    EXPECT_EQ(o.hresult, 0) << o.error;
    EXPECT_EQ(o.affected, 1);
    EXPECT_EQ(entry->changeCount, changes + 1);
    // Without a field list the values follow the column order n, x, nom.
    EXPECT_EQ(Execute(entry, "INSERT INTO t VALUES (101, 7, 'w')").affected, 1);
    struct Case {
        const char* sql;
        const char* error;
    } cases[] = {
        {"INSERT INTO t VALUES (1, 2, 'a', 4)", "The INSERT INTO statement contains the following unknown field name: "
                                                "'t'.  Make sure you have typed the name correctly, and try the operation again."},
        {"INSERT INTO t (n, absent) VALUES (1, 2)", "The INSERT INTO statement contains the following unknown field "
                                                    "name: 'absent'.  Make sure you have typed the name correctly, and try "
                                                    "the operation again."},
        {"INSERT INTO t (n) SELECT n FROM t", "INSERT INTO ... SELECT : pas fait"},
        {"INSERT INTO t (n) VALUES (1 / 0)", "Division by zero"},
        {"INSERT INTO t (n) VALUES (n)", "No value given for one or more required parameters. (n)"},
        {"INSERT INTO nosuch (n) VALUES (1)", "The database engine cannot find the input table or query "
                                              "'nosuch'.  Make sure it exists and that its name is spelled correctly."},
    };
    // In these cases a surplus value is reported under the table's name, and a column name inside
    // VALUES counts as a parameter without a value, since there is no row to read it from.
    for (const Case& c : cases) {
        int32_t before = entry->changeCount;
        EXPECT_EQ(Execute(entry, c.sql).error, c.error) << c.sql;
        EXPECT_EQ(entry->changeCount, before) << c.sql;
    }
    entry = Reopen();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Column(entry, "SELECT nom FROM t WHERE n >= 100 ORDER BY n"), "zy w ");
    // A column left out of the field list is stored as null.
    EXPECT_EQ(Column(entry, "SELECT x FROM t WHERE n = 100"), "NULL ");
    // Ten built rows plus the two accepted INSERTs; the refused ones added none.
    EXPECT_EQ(FindTable(entry->database, u"t")->rowCount, 12);
}

// Adding 1 to every n shows whether a rewritten row is met again by the same statement: 0 to 9
// must become exactly 1 to 10.
TEST_F(Statements, UpdateChangesEveryAcceptedRowOnce) {
    OpenDatabaseEntry* entry = Build();
    ASSERT_NE(entry, nullptr);
    Outcome o = Execute(entry, "UPDATE t SET n = n + 1");
    EXPECT_EQ(o.hresult, 0) << o.error;
    EXPECT_EQ(o.affected, 10);
    // The WHERE tests the x that this same statement sets to 0, so the old value has to decide.
    // "r0" grows to "r0-longer-text", 14 characters, which still fits in 20.
    Outcome grown = Execute(entry, "UPDATE t SET nom = nom & '-longer-text', x = 0 WHERE x IS NULL");
    EXPECT_EQ(grown.affected, 4) << grown.error;
    EXPECT_EQ(Execute(entry, "UPDATE t SET t.x = 1 WHERE n > 100").affected, 0);
    // 21 characters need 42 bytes, two more than the column's 40.
    Outcome tooLong = Execute(entry, "UPDATE t SET nom = SPACE(21) WHERE n = 2");
    EXPECT_EQ(tooLong.error, "The field is too small to accept the amount of data you attempted to add. (nom)");
    EXPECT_EQ(tooLong.affected, 0);
    EXPECT_EQ(Execute(entry, "UPDATE t SET absent = 1").error, "No value given for one or more required parameters. (absent)");
    entry = Reopen();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Column(entry, "SELECT n FROM t ORDER BY n"), "1 2 3 4 5 6 7 8 9 10 ");
    EXPECT_EQ(Column(entry, "SELECT COUNT(*) FROM t WHERE x = 0 AND nom LIKE '%-longer-text'"), "4 ");
}

// The cases run in order on one table: the first widens nom to 50 characters, so the TEXT(10)
// after it is a reduction.
TEST_F(Statements, AlterTableWidensATextColumnOnly) {
    OpenDatabaseEntry* entry = Build();
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* sql;
        const char* error;
    } cases[] = {
        {"ALTER TABLE t ALTER COLUMN nom TEXT(50)", ""},
        {"ALTER TABLE t ALTER COLUMN nom TEXT(10)", "Making a text field smaller is not done."},
        {"ALTER TABLE t ALTER COLUMN n TEXT(10)", "Invalid field data type."},
        {"ALTER TABLE t ALTER COLUMN nom VARCHAR(256)", "Invalid field data type."},
        {"ALTER TABLE t ALTER COLUMN absent TEXT(10)", "Syntax error in ALTER TABLE statement: unknown field."},
        {"ALTER TABLE nosuch ALTER COLUMN nom TEXT(10)",
         "The database engine cannot find the input table or query 'nosuch'.  Make sure it exists and "
         "that its name is spelled correctly."},
    };
    for (const Case& c : cases) {
        int32_t changes = entry->changeCount;
        Outcome o = Execute(entry, c.sql);
        EXPECT_EQ(o.error, c.error) << c.sql;
        EXPECT_EQ(o.affected, 0) << c.sql;
        // An accepted ALTER TABLE counts as one change although it reports no affected rows; a
        // refused one leaves the count alone.
        EXPECT_EQ(entry->changeCount, changes + (c.error[0] ? 0 : 1)) << c.sql;
    }
    entry = Reopen();
    ASSERT_NE(entry, nullptr);
    TableDefinition* table = FindTable(entry->database, u"t");
    ASSERT_NE(table, nullptr);
    // 50 characters are kept as 100 bytes.
    EXPECT_EQ(table->columns[2].length, 100);
    EXPECT_EQ(Execute(entry, "SELECT nom FROM t").rows, 10u);
}

// Both statements are accepted on a writable copy of this table, so the refusal comes from the
// read-only opening alone.
TEST_F(Statements, ReadOnlyDatabaseRefusesChanges) {
    OpenDatabaseEntry* entry = Build(1);
    ASSERT_NE(entry, nullptr);
    int32_t changes = entry->changeCount;
    for (const char* sql : {"DELETE FROM t", "ALTER TABLE t ALTER COLUMN nom TEXT(50)"}) {
        Outcome o = Execute(entry, sql);
        EXPECT_EQ(o.error, "Cannot update. Database or object is read-only.") << sql;
        EXPECT_EQ(o.hresult, (int32_t)0x80004005u) << sql;
    }
    EXPECT_EQ(entry->changeCount, changes);
}

// "ordre refuse : " does not contain "ordre : ", so the two searches tell a logged refusal from an
// ordinary trace line.
TEST_F(Statements, RefusedStatementsAreLoggedOnceWhileTheTraceIsOff) {
    OpenDatabaseEntry* entry = Build();
    ASSERT_NE(entry, nullptr);
    LogCapture log;
    Outcome o = Execute(entry, "DELETE FROM nosuch");
    EXPECT_EQ(o.hresult, (int32_t)0x80040E37u);
    EXPECT_TRUE(log.Contains("ordre refuse : DELETE FROM nosuch"));
    EXPECT_FALSE(log.Contains("ordre : "));
    Journal = 1;
    Execute(entry, "DELETE FROM t WHERE n = 9");
    EXPECT_TRUE(log.Contains("ordre : DELETE FROM t WHERE n = 9"));
    Journal = 0;
    // The WHERE fails while it is being evaluated, and the statement must then report no affected
    // rows.
    Outcome bad = Execute(entry, "DELETE FROM t WHERE 1 / 0");
    EXPECT_EQ(bad.error, "Division by zero");
    EXPECT_EQ(bad.affected, 0);
}

}  // namespace
