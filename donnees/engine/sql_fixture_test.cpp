// Jet SQL on copies of real Jet 4 files: DateTestDatabase.mdb (dates, Memo, compressed text,
// catalogue joins) and TestData.mdb (14 stored queries made by the vendor's program). The
// expected rows come from the storage layer's own scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "builder.h"
#include "catalog.h"
#include "engine_errors.h"
#include "executor.h"
#include "index_pages.h"
#include "rows.h"
#include "services.h"
#include "statements.h"
#include "stored_queries.h"

namespace {

// Widens byte by byte, which is right for ASCII only: no UTF-8 decoding takes place. That suits
// the SQL literals here and the names taken from Text, which contain nothing above 0x7F.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Gives scanned values and result values one common text form, so the tests can compare strings. A
// null becomes the word NULL, which a column really holding that word would also give, and a value
// that ValueToText rejects becomes a question mark.
std::string Text(const TypedValue& v) {
    if (v.kind == ValueNull) return "NULL";
    TypedValue t;
    if (!ValueToText(&v, &t)) return "?";
    std::string s;
    // Characters outside ASCII collapse to a question mark. Two values that differ only in such
    // characters therefore compare equal.
    for (uint32_t i = 0; i < t.text.length; ++i) s += t.text.chars[i] < 0x80 ? (char)t.text.chars[i] : '?';
    // The converted text belongs to the local t, not to v, which the caller still has to free.
    FreeValue(&t);
    return s;
}

// Every row of the table as text, columns by name, through the storage layer.
std::vector<std::map<std::string, std::string>> ScanTable(DatabaseHandle* database, const char16_t* name) {
    std::vector<std::map<std::string, std::string>> rows;
    TableDefinition* table = FindTable(database, name);
    // An unknown table gives the same empty list as a table without rows, so a test has to check
    // the size before it trusts a comparison.
    if (!table) return rows;
    // One buffer with a slot for each column serves the whole scan. NextRow fills it again for
    // each row.
    std::vector<TypedValue> values(table->columnCount);
    TableScan* scan = new TableScan;
    StartTableScan(scan, table, nullptr);
    // Zero and negative returns both end the loop, so a scan that fails midway looks like a
    // shorter table.
    while (NextRow(database, scan, values.data()) > 0) {
        std::map<std::string, std::string> row;
        for (int32_t c = 0; c < table->columnCount; ++c) {
            std::string column;
            for (const char16_t* p = table->columns[c].name; *p; ++p) column += (char)*p;
            row[column] = Text(values[c]);
            // The slot is freed as soon as its text is taken, because the next NextRow writes over
            // it.
            FreeValue(&values[c]);
        }
        rows.push_back(row);
    }
    delete scan;
    return rows;
}

// Holds copies only, so it stays valid after the result set is freed. In rows, each string is one
// row with its columns joined by a bar, such as 12345|54321.
struct Outcome {
    int32_t hresult;
    std::string error;
    std::vector<std::string> rows;
};

// Runs one statement and flattens its result. The parameters are handed on by position and are not
// freed here: the caller keeps them, may pass them to several calls, and frees them after the
// last.
Outcome Execute(OpenDatabaseEntry* entry, const std::string& sql, std::vector<TypedValue> parameters = {}) {
    Outcome out;
    char error[StatementErrorSize];
    ResultSet* result = nullptr;
    std::u16string text = U(sql);
    int32_t affected = 0;
    out.hresult = RunStatement(entry, text.c_str(), 0, parameters.data(), (int32_t)parameters.size(), &result, &affected, error);
    // Copied on success as well as on failure, so this counts on RunStatement always leaving a
    // terminated string in the buffer.
    out.error = error;
    // A statement that yields no result set leaves the pointer null, and rows then stays empty.
    // Tests look at hresult or error to tell that from a query that found nothing.
    if (result) {
        for (uint32_t r = 0; r < result->rowCount; ++r) {
            std::string line;
            for (int32_t c = 0; c < result->columnCount; ++c) line += (c ? "|" : "") + Text(result->rows[r].values[c]);
            out.rows.push_back(line);
        }
        FreeResultSet(result);
    }
    return out;
}

// Each test works on its own copy of a fixture in a temporary folder, so statements that write
// never touch the original and tests don't depend on each other's changes.
class RealFixture : public ::testing::Test {
protected:
    OpenDatabaseEntry* Open(const char* name) {
        folder = MakeTempFolder("fixture");
        std::string path = folder + "/" + name;
        // EXPECT rather than ASSERT, since the fatal macros return without a value and can't be
        // used in a function that returns one. The caller must therefore test the pointer itself.
        EXPECT_TRUE(CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/" + name, path));
        char error[FirstErrorBytes];
        OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
        EXPECT_NE(entry, nullptr) << error;
        return entry;
    }
    // Drops every reference still held in the shared table, whatever the test did. This lets the
    // tests end without releasing their entry, and it also cleans up when an ASSERT leaves a test
    // early.
    void TearDown() override {
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
    }
    // Set by Open and kept so that a test can build the path again and reopen the same copy.
    std::string folder;
};

TEST_F(RealFixture, DateTestSelectsMatchTheStorageLayer) {
    OpenDatabaseEntry* entry = Open("DateTestDatabase.mdb");
    ASSERT_NE(entry, nullptr);
    auto stored = ScanTable(entry->database, u"DateTest");
    // Fixes the size first: an empty scan compared with an empty result would otherwise pass.
    ASSERT_EQ(stored.size(), 6u);
    Outcome o = Execute(entry, "SELECT IDCol, DateTimeCol, DateCol, TimeCol, LongTextCol, ShortTextCol FROM DateTest");
    ASSERT_EQ(o.hresult, 0) << o.error;
    ASSERT_EQ(o.rows.size(), stored.size());
    // Rows are compared position by position although the query has no ORDER BY, so the executor
    // is expected to return them in storage order.
    for (size_t i = 0; i < stored.size(); ++i) {
        auto& r = stored[i];
        EXPECT_EQ(o.rows[i], r["IDCol"] + "|" + r["DateTimeCol"] + "|" + r["DateCol"] + "|" + r["TimeCol"] + "|" +
                                 r["LongTextCol"] + "|" + r["ShortTextCol"]);
    }
    // ORDER BY a date: the storage rows sorted by their serials.
    Outcome sorted = Execute(entry, "SELECT IDCol, CDBL(DateTimeCol) FROM DateTest ORDER BY DateTimeCol DESC");
    ASSERT_EQ(sorted.hresult, 0) << sorted.error;
    std::vector<double> serials;
    for (const std::string& line : sorted.rows) serials.push_back(atof(line.substr(line.find('|') + 1).c_str()));
    // Reading backwards turns the descending check into an ascending one: 3, 2, 1 is seen as 1, 2,
    // 3. Equal dates are accepted in any order.
    EXPECT_TRUE(std::is_sorted(serials.rbegin(), serials.rend()));
    Outcome count = Execute(entry, "SELECT COUNT(*), COUNT(LongTextCol), MIN(IDCol), MAX(IDCol) FROM DateTest");
    // The starting bounds lie far outside the expected ids, so the first row replaces both.
    int withText = 0, low = 1 << 30, high = -(1 << 30);
    for (auto& r : stored) {
        // COUNT of a column skips nulls while COUNT(*) does not, hence the separate tally beside
        // the fixed 6.
        withText += r["LongTextCol"] != "NULL";
        low = std::min(low, atoi(r["IDCol"].c_str()));
        high = std::max(high, atoi(r["IDCol"].c_str()));
    }
    EXPECT_EQ(count.rows, (std::vector<std::string>{"6|" + std::to_string(withText) + "|" + std::to_string(low) + "|" +
                                                    std::to_string(high)}));
    // LIKE over the compressed short text picks the rows the scan holds.
    Outcome like = Execute(entry, "SELECT IDCol FROM DateTest WHERE ShortTextCol LIKE '%a%'");
    size_t expected = 0;
    for (auto& r : stored) {
        std::string s = r["ShortTextCol"];
        // Lowering the text before the search makes the expected count ignore case, as LIKE must:
        // both A and a satisfy '%a%'.
        std::transform(s.begin(), s.end(), s.begin(), ::tolower);
        expected += r["ShortTextCol"] != "NULL" && s.find('a') != std::string::npos;
    }
    EXPECT_EQ(like.rows.size(), expected);
}

// Writes through SQL, reopens the file and reads back, so values that were right only in memory
// would be caught.
TEST_F(RealFixture, DateTestChangesSurviveAReopen) {
    OpenDatabaseEntry* entry = Open("DateTestDatabase.mdb");
    ASSERT_NE(entry, nullptr);
    size_t before = ScanTable(entry->database, u"DateTest").size();
    // The cases run in order and build on each other: the update needs row 1000 and the delete
    // needs row 1001. Two inserts less one delete leave one extra row.
    struct Case {
        const char* sql;
        int32_t affected;
    } cases[] = {
        {"INSERT INTO DateTest (IDCol, DateTimeCol, DateCol, LongTextCol, ShortTextCol) VALUES "
         "(1000, #12/31/2024 13:45:00#, '1/2/2000', 'a memo ' & SPACE(3000), 'court')", 1},
        {"UPDATE DateTest SET ShortTextCol = 'modifie', DateCol = DateCol + 1 WHERE IDCol = 1000", 1},
        {"INSERT INTO DateTest (IDCol, ShortTextCol) VALUES (1001, 'deux')", 1},
        {"DELETE FROM DateTest WHERE IDCol = 1001", 1},
    };
    for (const Case& c : cases) {
        char error[StatementErrorSize];
        ResultSet* result = nullptr;
        // Starts at -1 so that a count the statement never set can't pass for a real one.
        int32_t affected = -1;
        std::u16string text = U(c.sql);
        EXPECT_EQ(RunStatement(entry, text.c_str(), 0, nullptr, 0, &result, &affected, error), 0) << c.sql << ": " << error;
        EXPECT_EQ(affected, c.affected) << c.sql;
    }
    std::string path = folder + "/DateTestDatabase.mdb";
    // The entry is given up before the same path is opened again, so that the checks below read
    // what reached the file.
    ReleaseOpenDatabase(entry);
    char error[FirstErrorBytes];
    entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
    ASSERT_NE(entry, nullptr) << error;
    auto rows = ScanTable(entry->database, u"DateTest");
    EXPECT_EQ(rows.size(), before + 1);
    // The values trace back to the statements: '1/2/2000' read month first is 2 January, and the
    // update's + 1 makes the day 3. A day-first reading would give 2. The memo has 7 characters
    // plus 3000 spaces, hence 3007.
    Outcome o = Execute(entry, "SELECT ShortTextCol, YEAR(DateTimeCol), HOUR(DateTimeCol), DAY(DateCol), LEN(LongTextCol) "
                               "FROM DateTest WHERE IDCol = 1000");
    EXPECT_EQ(o.rows, (std::vector<std::string>{"modifie|2024|13|3|3007"})) << o.error;
}

// Computes the join and the grouping by hand from two plain scans, then compares them with what
// the executor returns.
TEST_F(RealFixture, CatalogueJoinWithGroupByMatchesTheScan) {
    OpenDatabaseEntry* entry = Open("DateTestDatabase.mdb");
    ASSERT_NE(entry, nullptr);
    auto objects = ScanTable(entry->database, u"MSysObjects");
    auto aces = ScanTable(entry->database, u"MSysACEs");
    std::map<std::string, int> expected;  // name -> its MSysACEs rows
    std::map<std::string, std::string> nameOfId;
    for (auto& o : objects) nameOfId[o["Id"]] = o["Name"];
    // Entries whose object id has no match are left out, as an inner join does. Counting by name
    // rather than by id merges objects that share a name, just as GROUP BY o.Name does.
    for (auto& a : aces)
        if (nameOfId.count(a["ObjectId"])) expected[nameOfId[a["ObjectId"]]]++;
    Outcome o = Execute(entry, "SELECT o.Name, COUNT(*) AS n FROM MSysObjects AS o INNER JOIN MSysACEs AS a "
                               "ON o.Id = a.ObjectId GROUP BY o.Name ORDER BY o.Name");
    ASSERT_EQ(o.hresult, 0) << o.error;
    std::map<std::string, int> got;
    // Splits at the last bar, so an object name that contains one stays whole.
    for (const std::string& line : o.rows) got[line.substr(0, line.rfind('|'))] = atoi(line.substr(line.rfind('|') + 1).c_str());
    EXPECT_EQ(got, expected);
    // Two empty maps would be equal, so this makes sure the join produced something.
    EXPECT_FALSE(got.empty());
    Outcome tables = Execute(entry, "SELECT Name FROM MSysObjects WHERE Type = 1 AND Name = 'DateTest'");
    EXPECT_EQ(tables.rows, (std::vector<std::string>{"DateTest"}));
}

TEST_F(RealFixture, TestDataStoredQueriesRebuildAndRun) {
    OpenDatabaseEntry* entry = Open("TestData.mdb");
    ASSERT_NE(entry, nullptr);
    // Pairs each stored query with the kind and the SQL text expected from the rebuild. A null
    // text marks the queries whose rebuild must be refused.
    struct Case {
        const char16_t* name;
        int32_t kind;
        const char* text;  // none: refused
    } cases[] = {
        {u"LinqDataTypes Query", 1, "SELECT LinqDataTypes.[DateTimeValue] FROM [LinqDataTypes]"},
        {u"LinqDataTypes Query1", 1, "SELECT LinqDataTypes.[ID] FROM [LinqDataTypes]"},
        {u"LinqDataTypes Query2", 1, "SELECT LinqDataTypes.[ID] FROM [LinqDataTypes]"},
        {u"Person_SelectByKey", 1, "SELECT * FROM [Person] WHERE PersonID = [@id]"},
        {u"Person_SelectAll", 1, "SELECT * FROM [Person]"},
        {u"Person_SelectByName", 1, "SELECT * FROM [Person] WHERE FirstName = [@firstName] AND LastName = [@lastName]"},
        {u"Person_SelectListByName", 1,
         "SELECT * FROM [Person] WHERE FirstName like [@firstName] AND LastName like [@lastName]"},
        {u"Patient_SelectAll", 1,
         "SELECT Person.*, Patient.Diagnosis FROM [Patient], [Person] WHERE Patient.PersonID = Person.PersonID"},
        {u"Patient_SelectByName", 1,
         "SELECT Person.*, Patient.Diagnosis FROM [Patient], [Person] WHERE Patient.PersonID = Person.PersonID\n\tAND "
         "FirstName = [@firstName] AND LastName = [@lastName]"},
        {u"Scalar_DataReader", 1, "SELECT 12345 AS [intField], \"54321\" AS [stringField]"},
        {u"Person_Insert", 3, nullptr},
        {u"Person_Update", 4, nullptr},
        {u"Person_Delete", 5, nullptr},
        {u"AddIssue792Record", 3, nullptr},
    };
    // Counting the catalogue entries ensures that the table above covers all the stored queries,
    // with none left untested.
    int queries = 0;
    for (int32_t i = 0; i < entry->database->catalogCount; ++i) queries += entry->database->catalog[i].type == CatalogStoredQuery;
    EXPECT_EQ(queries, 14);
    for (const Case& c : cases) {
        WideText text{nullptr, 0, 0, 0};
        int32_t kind = 0;
        int built = RebuildStoredQueryText(entry->database, c.name, &text, &kind);
        // The kind is checked for refused queries too: RebuildStoredQueryText must report 3, 4 or
        // 5 even when it returns 0 and builds no text.
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(built, c.text ? 1 : 0);
        if (c.text && built) {
            EXPECT_EQ(std::u16string(text.chars), U(c.text));
        }
        // Runs for refused queries as well. The pointer starts null, and freeing null does
        // nothing.
        free(text.chars);
    }
    auto people = ScanTable(entry->database, u"Person");
    ASSERT_FALSE(people.empty());
    auto& first = people[0];
    TypedValue id{};
    id.kind = ValueLong;
    id.integer = atoi(first["PersonID"].c_str());
    // The outer statement has no parameter of its own. The value passed goes to [@id] inside the
    // stored query.
    Outcome byKey = Execute(entry, "SELECT PersonID, FirstName, LastName FROM Person_SelectByKey", {id});
    EXPECT_EQ(byKey.rows, (std::vector<std::string>{first["PersonID"] + "|" + first["FirstName"] + "|" + first["LastName"]}))
        << byKey.error;
    TypedValue names[2];
    std::u16string firstName = U(first["FirstName"]), lastName = U(first["LastName"]);
    MakeTextValue(&names[0], firstName.data(), (uint32_t)firstName.size());
    MakeTextValue(&names[1], lastName.data(), (uint32_t)lastName.size());
    // Values are matched by position: the first goes to [@firstName] and the second to
    // [@lastName], the order in which the stored text mentions them.
    Outcome byName = Execute(entry, "SELECT PersonID FROM Person_SelectByName", {names[0], names[1]});
    EXPECT_EQ(byName.rows, (std::vector<std::string>{first["PersonID"]})) << byName.error;
    Outcome all = Execute(entry, "SELECT * FROM Person_SelectAll");
    EXPECT_EQ(all.rows.size(), people.size());
    auto patients = ScanTable(entry->database, u"Patient");
    Outcome patientRows = Execute(entry, "SELECT * FROM Patient_SelectAll");
    // The join yields one row per patient only because each patient is expected to match exactly
    // one person.
    EXPECT_EQ(patientRows.rows.size(), patients.size()) << patientRows.error;
    // The brackets are needed because these names contain a space.
    for (const char* query : {"[LinqDataTypes Query]", "[LinqDataTypes Query1]", "[LinqDataTypes Query2]"}) {
        Outcome linq = Execute(entry, std::string("SELECT * FROM ") + query);
        EXPECT_EQ(linq.rows.size(), ScanTable(entry->database, u"LinqDataTypes").size()) << query << linq.error;
    }
    // LIKE patterns as parameters: the rows whose names match, as the scan finds them.
    TypedValue patterns[2];
    // The pattern keeps only the first letter, so a first name of Jean would give J%. The lone %
    // accepts any last name that isn't null.
    std::u16string firstPattern = U(first["FirstName"].substr(0, 1) + "%"), anyLast = u"%";
    MakeTextValue(&patterns[0], firstPattern.data(), (uint32_t)firstPattern.size());
    MakeTextValue(&patterns[1], anyLast.data(), (uint32_t)anyLast.size());
    Outcome list = Execute(entry, "SELECT PersonID FROM Person_SelectListByName", {patterns[0], patterns[1]});
    size_t matching = 0;
    for (auto& p : people)
        matching += p["FirstName"] != "NULL" && p["LastName"] != "NULL" && toupper(p["FirstName"][0]) == toupper(first["FirstName"][0]);
    EXPECT_EQ(list.rows.size(), matching) << list.error;
    // Only the patterns are released here; the two names are used once more below.
    FreeValue(&patterns[0]);
    FreeValue(&patterns[1]);
    Outcome patientByName = Execute(entry, "SELECT * FROM Patient_SelectByName", {names[0], names[1]});
    // Only success is checked, since the person chosen need not be a patient.
    EXPECT_EQ(patientByName.hresult, 0) << patientByName.error;
    // A stored query with no table behind it must still give exactly one row, made of its two
    // constants.
    Outcome scalar = Execute(entry, "SELECT * FROM Scalar_DataReader");
    EXPECT_EQ(scalar.rows, (std::vector<std::string>{"12345|54321"})) << scalar.error;
    Outcome starByKey = Execute(entry, "SELECT * FROM Person_SelectByKey", {id});
    ASSERT_EQ(starByKey.hresult, 0) << starByKey.error;
    ASSERT_EQ(starByKey.rows.size(), 1u);
    Outcome missing = Execute(entry, "SELECT * FROM Person_SelectByKey");
    // Without its value the stored query cannot run: the inner reason goes to the trace only.
    EXPECT_EQ(missing.hresult, (int32_t)0x80040E37u);
    // A stored insert can't serve as a row source, and it fails with the same code as the missing
    // parameter.
    Outcome action = Execute(entry, "SELECT * FROM Person_Insert");
    EXPECT_EQ(action.hresult, (int32_t)0x80040E37u);
    FreeValue(&names[0]);
    FreeValue(&names[1]);
}

// Changes rows through SQL, reopens the file, then walks each index of the table to check that its
// entries still agree with the rows.
TEST_F(RealFixture, TestDataPersonChangesKeepItsIndexesValid) {
    OpenDatabaseEntry* entry = Open("TestData.mdb");
    ASSERT_NE(entry, nullptr);
    size_t before = ScanTable(entry->database, u"Person").size();
    // Each statement must affect exactly one row, so the fixture must not already contain a Jean
    // or a Zoe. The update and the delete find the rows just inserted, and the net gain is one
    // row.
    const char* statements[] = {
        "INSERT INTO Person (FirstName, LastName, Gender) VALUES ('Jean', 'Dupont', 'M')",
        "INSERT INTO Person (FirstName, LastName, Gender) VALUES ('Zoe', 'Zeller', 'F')",
        "UPDATE Person SET LastName = 'Durand', MiddleName = 'Paul' WHERE FirstName = 'Jean'",
        "DELETE FROM Person WHERE FirstName = 'Zoe'",
    };
    for (const char* sql : statements) {
        char error[StatementErrorSize];
        ResultSet* result = nullptr;
        int32_t affected = 0;
        std::u16string text = U(sql);
        EXPECT_EQ(RunStatement(entry, text.c_str(), 0, nullptr, 0, &result, &affected, error), 0) << sql << ": " << error;
        EXPECT_EQ(affected, 1) << sql;
    }
    std::string path = folder + "/TestData.mdb";
    ReleaseOpenDatabase(entry);
    char error[FirstErrorBytes];
    entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
    ASSERT_NE(entry, nullptr) << error;
    auto people = ScanTable(entry->database, u"Person");
    EXPECT_EQ(people.size(), before + 1);
    TableDefinition* table = FindTable(entry->database, u"Person");
    ASSERT_NE(table, nullptr);
    // Without at least one index the loop below would check nothing and still pass.
    ASSERT_GT(table->logicalIndexCount, 0);
    for (int32_t i = 0; i < table->logicalIndexCount; ++i) {
        IndexCollection collection{};
        ASSERT_TRUE(CollectIndexEntries(entry->database, table->indexes[i].firstIndexPage, &collection, 0));
        // Each row must have one entry in each index. A delete that left its key behind would make
        // the count too high, and an insert that missed an index would make it too low.
        EXPECT_EQ(collection.leaves.count, table->rowCount) << "index " << i;
        // Starts at 1 because each key is compared with the one before it. Equal neighbours are
        // allowed, since rows may share a key.
        for (int32_t k = 1; k < collection.leaves.count; ++k)
            EXPECT_LE(CompareIndexKeys(collection.leaves.entries[k - 1], collection.leaves.lengths[k - 1],
                                       collection.leaves.entries[k], collection.leaves.lengths[k]), 0);
        FreeIndexCollection(&collection);
    }
    // Reads through a stored query with an outer WHERE on top, and checks both columns set by the
    // update, including MiddleName, which the insert had left out.
    Outcome o = Execute(entry, "SELECT LastName, MiddleName FROM Person_SelectAll WHERE FirstName = 'Jean'");
    EXPECT_EQ(o.rows, (std::vector<std::string>{"Durand|Paul"})) << o.error;
}

}  // namespace
