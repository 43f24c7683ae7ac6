// SELECT execution on built files through the statement runner: joins with and without the
// join index against a nested-loop model, grouping, ordering, DISTINCT, TOP, UNION,
// subqueries, stored queries, table-name commands and the trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#if !defined(_WIN32)
#include <pthread.h>
#endif
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builder_queries.h"
#include "builder_rows.h"
#include "catalog.h"
#include "database.h"
#include "engine_errors.h"
#include "executor.h"
#include "services.h"
#include "statements.h"
#include "stored_queries.h"

namespace {

// SQL text is run through RunStatement on database files built for each test, and the results are
// compared as plain text. The fixture's SetUp writes the tables and stored queries that its tests
// share; Execute copies a result into an Outcome, and Rows and Error wrap it with a check of the
// result code. The tests outside the fixture build and release files of their own. Journal is a
// global switch for the trace, so the fixture resets it before and after each test. This helper
// widens byte by byte and therefore suits ASCII text.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A null reads as NULL and a value that cannot be converted as a lone question mark. Characters
// beyond ASCII also become question marks, so the expected lines can stay plain ASCII.
std::string ValueText(const TypedValue& v) {
    if (v.kind == ValueNull) return "NULL";
    TypedValue t;
    if (!ValueToText(&v, &t)) return "?";
    std::string s;
    for (uint32_t i = 0; i < t.text.length; ++i) s += t.text.chars[i] < 0x80 ? (char)t.text.chars[i] : '?';
    // The converted text belongs to this function once ValueToText has succeeded.
    FreeValue(&t);
    return s;
}

// Holds copies of names and cells, so nothing in it points into the ResultSet once that is freed.
struct Outcome {
    int32_t hresult = 0;
    std::string error;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    int32_t affected = 0;
    bool updatable = false;
};

// Runs one statement and returns rows and error alike; the callers decide which of the two they
// expect. The parameters are taken by value because RunStatement is given their array directly.
Outcome Execute(OpenDatabaseEntry* entry, const std::string& sql, int32_t options = 0, std::vector<TypedValue> parameters = {}) {
    Outcome out;
    char error[StatementErrorSize];
    ResultSet* result = nullptr;
    std::u16string text = U(sql);
    out.hresult = RunStatement(entry, text.c_str(), options, parameters.data(), (int32_t)parameters.size(), &result,
                               &out.affected, error);
    // The buffer is not initialised here, so this relies on RunStatement leaving a terminated
    // string on success as well.
    out.error = error;
    if (result) {
        for (int32_t c = 0; c < result->columnCount; ++c) {
            std::string name;
            for (const char16_t* p = result->columns[c].name; p && *p; ++p) name += (char)*p;
            out.columns.push_back(name);
        }
        for (uint32_t r = 0; r < result->rowCount; ++r) {
            std::string line;
            // Cells are joined with a bar, so a row of 1 and ann reads "1|ann".
            for (int32_t c = 0; c < result->columnCount; ++c) line += (c ? "|" : "") + ValueText(result->rows[r].values[c]);
            out.rows.push_back(line);
        }
        // A result that still has a base table counts as updatable; the tests expect this for a
        // plain SELECT on one table, and not for DISTINCT, joins or stored queries.
        out.updatable = result->baseTable != nullptr;
        FreeResultSet(result);
    }
    return out;
}

// The braces zero the other fields, so no stray text pointer or length travels with the number.
TypedValue LongValue(int32_t n) {
    TypedValue v{};
    v.kind = ValueLong;
    v.integer = n;
    return v;
}

// -999 stands for NULL in the number arrays, here and in ModelJoin, so it cannot be used as a real
// key.
BuilderValue OptLong(int v) { return v == -999 ? Null() : Int32Value(v); }

// The framework makes a new fixture object for each test, so SetUp builds and opens the file again
// and no test sees another's changes.
class SqlExecutor : public ::testing::Test {
protected:
    static void Quiet(const char*) {}
    void SetUp() override {
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"t";
        t.columns = {{u"id", JetLong, 0, 4}, {u"g", JetLong, 1, 4}, {u"x", JetDouble, 2, 8}, {u"name", JetText, 3, 40}};
        BuilderTable& tt = b.AddTable(t);
        // With ids 1 to 6, g is 1, 2, 1, NULL, 2, 3 and x is 0, 1.5, NULL, 4.5, 6, 7.5. Most
        // expected rows below follow from these values, so changing one means working them out
        // again.
        const int g[] = {1, 2, 1, -999, 2, 3};
        const char16_t* names[] = {u"ann", u"bob", u"cid", nullptr, u"bob", u"eve"};
        for (int i = 0; i < 6; ++i)
            b.AddRowToTable(tt, {Int32Value(i + 1), OptLong(g[i]), i == 2 ? Null() : DoubleValue(i * 1.5),
                                 names[i] ? TextValue(names[i]) : Null()});
        // a: 8 rows, b: 9 rows (the join index is used at 9), keys with NULLs and repeats.
        BuilderTable a;
        a.name = u"a";
        a.columns = {{u"k", JetLong, 0, 4}, {u"v", JetText, 1, 20}};
        BuilderTable& at = b.AddTable(a);
        const int ak[] = {3, 1, -999, 2, 7, 1, 5, -999};
        for (int i = 0; i < 8; ++i) b.AddRowToTable(at, {OptLong(ak[i]), TextValue(U("a" + std::to_string(i)))});
        BuilderTable bb;
        bb.name = u"b";
        bb.columns = {{u"k", JetLong, 0, 4}, {u"w", JetText, 1, 20}};
        BuilderTable& bt = b.AddTable(bb);
        // Key 1 is at a1, a5 and b0, b6, key 2 at a3 and b1, b3, key 5 at a6 and b5. An inner join
        // thus has 7 rows; a left join adds a0, a2, a4 and a7, a right join b2, b4, b7 and b8.
        const int bk[] = {1, 2, -999, 2, 9, 5, 1, 8, -999};
        for (int i = 0; i < 9; ++i) b.AddRowToTable(bt, {OptLong(bk[i]), TextValue(U("b" + std::to_string(i)))});
        BuilderTable e;
        e.name = u"empty";
        e.columns = {{u"x", JetLong, 0, 4}};
        b.AddTable(e);
        BuilderTable big;
        big.name = u"big";
        big.columns = {{u"k", JetLong, 0, 4}};
        BuilderTable& bigt = b.AddTable(big);
        // Each k from 0 to 9 occurs 200 times, which gives the counts of 400 and 600 in the
        // subquery test.
        for (int i = 0; i < 2000; ++i) b.AddRowToTable(bigt, {Int32Value(i % 10)});
        // A piece is an attribute, a flag, an expression and two names. As the rebuilt texts show,
        // attribute 5 brings a source, 6 a column, 7 a join, 8 the WHERE, 9 a GROUP BY, 10 the
        // HAVING and 11 an ORDER BY item.
        AddStoredQuery(b, u"q", 100, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr},
                                      {6, 0, u"id", u"n", nullptr}, {6, 0, u"g", nullptr, nullptr},
                                      {8, 0, u"g > 1", nullptr, nullptr}});
        AddStoredQuery(b, u"ordered", 101, {{5, 0, nullptr, u"t", nullptr}, {6, 0, u"id", nullptr, nullptr},
                                            {6, 0, u"x", nullptr, nullptr}, {11, 0, u"id", u"D", nullptr}});
        // Its source is its own name, so a lookup that simply followed names would never end.
        AddStoredQuery(b, u"self", 102, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"self", nullptr}});
        // The parts are stored with 001 ahead of 000, and the rebuilt text puts 000 first: the
        // name sets their order, not the row.
        AddStoredQuery(b, u"u", 103, {{1, 9, nullptr, nullptr, nullptr}, {3, 2, nullptr, nullptr, nullptr},
                                      {5, 0, u"SELECT 2 AS n FROM t WHERE id = 1", nullptr, u"001"},
                                      {5, 0, u"SELECT 1 AS n FROM t WHERE id < 3", nullptr, u"000"}});
        AddStoredQuery(b, u"j", 104, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"a", u"x"},
                                      {5, 0, nullptr, u"b", nullptr}, {6, 0, u"x.v", nullptr, nullptr},
                                      {6, 0, u"b.w", nullptr, nullptr}, {7, 2, u"x.k = b.k", u"x", u"b"},
                                      {11, 0, u"x.v", nullptr, nullptr}, {11, 0, u"b.w", nullptr, nullptr}});
        // This one fills the clauses from DISTINCT and TOP to ORDER BY, so their order in the
        // rebuilt text is checked in one go.
        AddStoredQuery(b, u"grouped", 105, {{1, 1, nullptr, nullptr, nullptr}, {3, 0x12, nullptr, u"2", nullptr},
                                            {5, 0, nullptr, u"t", nullptr}, {6, 0, u"g", nullptr, nullptr},
                                            {6, 0, u"COUNT(*)", u"c", nullptr}, {9, 0, u"g", nullptr, nullptr},
                                            {10, 0, u"COUNT(*) > 0", nullptr, nullptr}, {11, 0, u"g", u"Desc", nullptr}});
        // Two WHERE pieces are a form the rebuild does not take, and the whole query is refused
        // rather than run with one of them.
        AddStoredQuery(b, u"twowhere", 106, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr},
                                             {8, 0, u"id > 1", nullptr, nullptr}, {8, 0, u"id < 5", nullptr, nullptr}});
        AddStoredQuery(b, u"action", 107, {{1, 48, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr}});
        AddStoredQuery(b, u"param", 108, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr},
                                          {6, 0, u"id", nullptr, nullptr}, {8, 0, u"id = [@id]", nullptr, nullptr}});
        // The second join names u, which no source piece brings, so that join can never be placed.
        AddStoredQuery(b, u"unplaced", 109, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"a", nullptr},
                                             {5, 0, nullptr, u"b", nullptr}, {5, 0, nullptr, u"t", nullptr},
                                             {7, 1, u"a.k = b.k", u"a", u"b"}, {7, 1, u"t.id = u.k", u"t", u"u"}});
        // The second join puts t on the left and b on the right, but b is already placed by the
        // first one. The rebuilt text adds t on the other side, so flag 2, LEFT elsewhere, comes
        // out as RIGHT JOIN [t].
        AddStoredQuery(b, u"j3", 111, {{5, 0, nullptr, u"a", nullptr}, {5, 0, nullptr, u"b", nullptr},
                                       {5, 0, nullptr, u"t", nullptr}, {5, 0, nullptr, u"empty", nullptr},
                                       {6, 0, u"a.v", nullptr, nullptr},
                                       {7, 2, u"a.k = b.k", u"a", u"b"}, {7, 2, u"t.id = b.k", u"t", u"b"},
                                       {7, 1, u"empty.x = b.k", u"empty", u"b"}});
        // The string is static and SetUp runs for each test, so it is lengthened only while it
        // still has its first two characters; afterwards it has 202.
        static std::u16string deep = u"id";
        if (deep.size() == 2)
            for (int i = 0; i < 100; ++i) deep += u"+0";
        AddStoredQuery(b, u"deepq", 112, {{5, 0, nullptr, u"t", nullptr}, {6, 0, deep.c_str(), u"v", nullptr}});
        // Built once in the same way as the string above, from a single character.
        static std::u16string huge = u"1";
        if (huge.size() == 1)
            for (int i = 0; i < 900; ++i) huge += u"+1";  // deeper than any tree may be
        AddStoredQuery(b, u"huge", 110, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr},
                                         {6, 0, huge.c_str(), u"h", nullptr}});
        char error[FirstErrorBytes];
        built = OpenBuilt(b, "sql", 0, error);
        ASSERT_NE(built.entry, nullptr) << error;
        Journal = 0;
    }
    // All references in the global table are dropped, not just this test's one, so a test that
    // stopped early leaves no open database for the next.
    void TearDown() override {
        Journal = 0;
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
    }
    // A failed statement is reported with its text, and the rows are still returned so that the
    // caller's comparison runs too.
    std::vector<std::string> Rows(const std::string& sql) {
        Outcome o = Execute(built.entry, sql);
        EXPECT_EQ(o.hresult, 0) << sql << ": " << o.error;
        return o.rows;
    }
    // Checks the failure by its code and hands back the message, since some tests compare that
    // alone.
    std::string Error(const std::string& sql) {
        Outcome o = Execute(built.entry, sql);
        EXPECT_NE(o.hresult, 0) << sql;
        return o.error;
    }
    BuiltDatabase built;
};

typedef std::vector<std::string> Lines;

TEST_F(SqlExecutor, PlainSelectsFilterAndProject) {
    EXPECT_EQ(Rows("SELECT id, name FROM t WHERE g = 1"), (Lines{"1|ann", "3|cid"}));
    EXPECT_EQ(Rows("SELECT 1 + 1 AS x"), (Lines{"2"}));
    EXPECT_EQ(Rows("SELECT * FROM t WHERE 1 = 0"), (Lines{}));
    // A NULL condition is not true, so it keeps no row.
    EXPECT_EQ(Rows("SELECT * FROM t WHERE NULL"), (Lines{}));
    // An aggregate without GROUP BY gives one row even when no row passes the filter.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM t WHERE 1 = 0"), (Lines{"0"}));
    EXPECT_EQ(Rows("SELECT id FROM t WHERE name LIKE 'b%' AND x > 1"), (Lines{"2", "5"}));
    EXPECT_EQ(Rows("SELECT id FROM t WHERE g IS NULL"), (Lines{"4"}));
    EXPECT_EQ(Rows("SELECT id FROM t WHERE id IN (2, 4) OR name = 'eve'"), (Lines{"2", "4", "6"}));
    Outcome o = Execute(built.entry, "SELECT id, id, t.g, x + 1, UCASE(name) FROM t WHERE id = 1");
    // The repeated id is qualified in both places while g, which occurs once, is not. A computed
    // column is named from 1000 plus its position counted from 0, so the fourth is Expr1003.
    EXPECT_EQ(o.columns, (Lines{"t.id", "t.id", "g", "Expr1003", "Expr1004"}));
    EXPECT_EQ(o.rows, (Lines{"1|1|1|1|ANN"}));
    EXPECT_TRUE(o.updatable);
    EXPECT_FALSE(Execute(built.entry, "SELECT DISTINCT g FROM t").updatable);
    EXPECT_FALSE(Execute(built.entry, "SELECT a.k FROM a, b WHERE a.k = b.k").updatable);
}

TEST_F(SqlExecutor, GroupingOrderingDistinctTop) {
    EXPECT_EQ(Rows("SELECT COUNT(*), SUM(x), MAX(x) FROM empty"), (Lines{"0|NULL|NULL"}));
    // With GROUP BY, no rows means no groups and so no result row, unlike the line before.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM empty GROUP BY x"), (Lines{}));
    EXPECT_EQ(Rows("SELECT g, COUNT(x), COUNT(*) FROM t GROUP BY g ORDER BY g"), (Lines{"NULL|1|1", "1|1|2", "2|2|2", "3|1|1"}));
    // Group 1 holds ids 1 and 3, sum 4 and average 2; group 2 holds ids 2 and 5, sum 7 and average
    // 3.5. The groups for NULL and 3 have one row each and are dropped.
    EXPECT_EQ(Rows("SELECT g, SUM(id), MIN(name), MAX(name), AVG(id) FROM t GROUP BY g HAVING COUNT(*) > 1"),
              (Lines{"1|4|ann|cid|2", "2|7|bob|bob|3.5"}));
    // A HAVING that is NULL drops its group as a false one does.
    EXPECT_EQ(Rows("SELECT g FROM t GROUP BY g HAVING g <> 2"), (Lines{"1", "3"}));
    EXPECT_EQ(Rows("SELECT g FROM t GROUP BY g HAVING NULL"), (Lines{}));
    // Of two values equal but spelled differently, MIN, MAX, DISTINCT and UNION keep the first.
    EXPECT_EQ(Rows("SELECT MIN(IIF(id = 1, 'Bob', 'BOB')), MAX(IIF(id = 1, 'Bob', 'BOB')) FROM t WHERE id < 3"),
              (Lines{"Bob|Bob"}));
    // The same rows with the spellings swapped, so that a choice made by spelling instead of by
    // order would show.
    EXPECT_EQ(Rows("SELECT MIN(IIF(id = 1, 'BOB', 'Bob')), MAX(IIF(id = 1, 'BOB', 'Bob')) FROM t WHERE id < 3"),
              (Lines{"BOB|BOB"}));
    EXPECT_EQ(Rows("SELECT DISTINCT IIF(id = 1, 'Bob', 'BOB') FROM t WHERE id < 4"), (Lines{"Bob"}));
    EXPECT_EQ(Rows("SELECT DISTINCT IIF(id = 1, 'BOB', 'Bob') FROM t WHERE id < 4"), (Lines{"BOB"}));
    EXPECT_EQ(Rows("SELECT 'Bob' UNION SELECT 'BOB'"), (Lines{"Bob"}));
    EXPECT_EQ(Rows("SELECT 'BOB' UNION SELECT 'Bob' UNION SELECT 'bob'"), (Lines{"BOB"}));
    // Text that is not a number adds 0 to the sum instead of failing the statement.
    EXPECT_EQ(Rows("SELECT SUM(name) FROM t"), (Lines{"0"}));
    // The aggregate makes the whole table one group, and the plain column beside it takes its
    // value from the first row.
    EXPECT_EQ(Rows("SELECT id, COUNT(*) FROM t"), (Lines{"1|6"}));
    // Without GROUP BY or an aggregate the HAVING filters nothing, so all six rows stay.
    EXPECT_EQ(Rows("SELECT id FROM t HAVING id > 100"), (Lines{"1", "2", "3", "4", "5", "6"}));
    // NULL sorts below any number, first when ascending and last when descending.
    EXPECT_EQ(Rows("SELECT g FROM t ORDER BY g, id"), (Lines{"NULL", "1", "1", "2", "2", "3"}));
    EXPECT_EQ(Rows("SELECT g FROM t ORDER BY g DESC"), (Lines{"3", "2", "2", "1", "1", "NULL"}));
    EXPECT_EQ(Rows("SELECT DISTINCT g FROM t ORDER BY g DESC"), (Lines{"3", "2", "1", "NULL"}));
    // TOP cuts after the sort and does not extend to ties: the second row with g = 1 is left out.
    EXPECT_EQ(Rows("SELECT TOP 2 g FROM t ORDER BY g"), (Lines{"NULL", "1"}));
    EXPECT_EQ(Rows("SELECT TOP 0 g FROM t"), (Lines{}));
    EXPECT_EQ(Rows("SELECT id AS n FROM t ORDER BY n DESC"), (Lines{"6", "5", "4", "3", "2", "1"}));
    // A whole number in ORDER BY picks a column by position, here id.
    EXPECT_EQ(Rows("SELECT name, id FROM t WHERE id < 4 ORDER BY 2 DESC"), (Lines{"cid|3", "bob|2", "ann|1"}));
    // Position 3 lies beyond the one selected column, and the rows keep their order.
    EXPECT_EQ(Rows("SELECT id FROM t WHERE id < 3 ORDER BY 3"), (Lines{"1", "2"}));
    EXPECT_EQ(Rows("SELECT 1 UNION SELECT 1"), (Lines{"1"}));
    EXPECT_EQ(Rows("SELECT 1 UNION ALL SELECT 1"), (Lines{"1", "1"}));
    // Removing duplicates also leaves the rows sorted, so 1 comes before 2.
    EXPECT_EQ(Rows("SELECT 2 UNION SELECT 1"), (Lines{"1", "2"}));
    // The parts give 1, 2 and 7, 5. The ORDER BY after the last part uses a column name of the
    // first one and sorts the four rows together.
    EXPECT_EQ(Rows("SELECT g FROM t WHERE id < 3 UNION ALL SELECT k FROM a WHERE k > 4 ORDER BY g DESC"),
              (Lines{"7", "5", "2", "1"}));
    EXPECT_EQ(Error("SELECT 1, 2 UNION SELECT 1"),
              "The number of columns in the two selected tables or queries of a union query do not match.");
}

// The join model: nested loops in row order, LEFT and RIGHT as the executor defines them.
Lines ModelJoin(const std::vector<int>& ak, const std::vector<int>& bk, int kind) {
    Lines out;
    // A RIGHT join must know which rows of b never matched, and that is settled only after all of
    // a has been read.
    std::vector<bool> matchedB(bk.size());
    for (size_t i = 0; i < ak.size(); ++i) {
        bool matched = false;
        for (size_t j = 0; j < bk.size(); ++j) {
            // A NULL key matches nothing, not even another NULL.
            if (ak[i] == -999 || bk[j] == -999 || ak[i] != bk[j]) continue;
            out.push_back("a" + std::to_string(i) + "|b" + std::to_string(j));
            matched = true;
            matchedB[j] = true;
        }
        // The padded row is added while its a row is current, so it stands among the matches;
        // those of a RIGHT join come at the very end.
        if (!matched && kind == 2) out.push_back("a" + std::to_string(i) + "|NULL");
    }
    if (kind == 3)
        for (size_t j = 0; j < bk.size(); ++j)
            if (!matchedB[j]) out.push_back("NULL|b" + std::to_string(j));
    return out;
}

TEST_F(SqlExecutor, JoinsGiveTheNestedLoopRowsWithAndWithoutTheIndex) {
    // These repeat the keys that SetUp writes into a and b, and the two places must stay equal.
    std::vector<int> ak = {3, 1, -999, 2, 7, 1, 5, -999}, bk = {1, 2, -999, 2, 9, 5, 1, 8, -999};
    struct Case {
        const char* sql;
        int kind;
        // Set when b is the left table, so that the model gets the key lists in the same order.
        bool swap;
    } cases[] = {
        {"SELECT a.v, b.w FROM a INNER JOIN b ON a.k = b.k", 1, false},   // index on b (9 rows)
        {"SELECT a.v, b.w FROM a LEFT JOIN b ON a.k = b.k", 2, false},
        {"SELECT a.v, b.w FROM a RIGHT JOIN b ON b.k = a.k", 3, false},
        {"SELECT a.v, b.w FROM a, b WHERE a.k = b.k", 1, false},
        {"SELECT a.v, b.w FROM a INNER JOIN b ON a.k = b.k + 0", 1, false},  // no key: nested loop
        {"SELECT b.w, a.v FROM b INNER JOIN a ON a.k = b.k", 1, true},    // a has 8 rows: nested loop
        {"SELECT b.w, a.v FROM b LEFT JOIN a ON a.k = b.k", 2, true},
        {"SELECT b.w, a.v FROM b RIGHT JOIN a ON a.k = b.k", 3, true},
    };
    for (const Case& c : cases) {
        Lines model = c.swap ? ModelJoin(bk, ak, c.kind) : ModelJoin(ak, bk, c.kind);
        if (c.swap)
            for (std::string& line : model) {
                // the model names the left table "a": rename to the real table names
                for (char& ch : line) ch = ch == 'a' ? 'B' : ch == 'b' ? 'a' : ch;
                // Two passes with a capital as a stopover exchange the letters: "a0|b3" becomes
                // "B0|a3" and then "b0|a3". A single direct replacement of a by b would merge the
                // two names.
                for (char& ch : line) ch = ch == 'B' ? 'b' : ch;
            }
        EXPECT_EQ(Rows(c.sql), model) << c.sql;
    }
}

TEST_F(SqlExecutor, ConstantFalseWhereReadsNoDataPage) {
    // Both are static because the replacement below must be a plain function pointer, and a lambda
    // that captures cannot become one.
    static std::vector<uint32_t> reads;
    static int (*original)(void*, uint32_t, uint8_t*) = nullptr;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"big");
    ASSERT_NE(table, nullptr);
    original = database->readPage;
    database->readPage = [](void* file, uint32_t page, uint8_t* buffer) {
        reads.push_back(page);
        return original(file, page, buffer);
    };
    // Emptying the cache forces each page the statement needs through the counting reader; a
    // cached data page would go unseen.
    for (PageCacheSlot& slot : database->cache->slots) slot.inUse = 0;  // nothing cached
    reads.clear();
    // One side of the AND is constant and false, so the whole condition is settled without a row,
    // though the other side names a column.
    EXPECT_EQ(Rows("SELECT * FROM big WHERE 1 = 0 AND k > 1"), (Lines{}));
    std::set<uint32_t> dataPages(table->dataPages, table->dataPages + table->dataPageCount);
    // Other pages may still be read; only the table's data pages are forbidden here.
    for (uint32_t page : reads) EXPECT_EQ(dataPages.count(page), 0u) << page;
    reads.clear();
    // The counter-check: with a true condition the same reader does see data pages, so the silence
    // above is not due to a hook that never ran.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM big WHERE 1 = 1").size(), 1u);
    size_t dataReads = 0;
    for (uint32_t page : reads) dataReads += dataPages.count(page);
    EXPECT_GT(dataReads, 0u);
    // The real reader is put back before TearDown closes the database.
    database->readPage = original;
}

TEST_F(SqlExecutor, SubqueriesRunOncePerStatement) {
    // The subquery gives ids 1 and 3, and each of them occurs 200 times in big.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM big WHERE k IN (SELECT id FROM t WHERE g = 1)"), (Lines{"400"}));
    EXPECT_EQ(Rows("SELECT (SELECT MAX(x) FROM t) AS m FROM t WHERE id < 3"), (Lines{"7.5", "7.5"}));
    EXPECT_EQ(Rows("SELECT (SELECT MAX(x) FROM empty) AS m FROM t WHERE id = 1"), (Lines{"NULL"}));
    // The list is empty, yet row 4 is missing: its g is NULL, and NULL NOT IN an empty list does
    // not count as true here.
    EXPECT_EQ(Rows("SELECT id FROM t WHERE g NOT IN (SELECT g FROM t WHERE id > 100)"), (Lines{"1", "2", "3", "5", "6"}));
    EXPECT_EQ(Error("SELECT id FROM t WHERE id IN (SELECT id, g FROM t)"),
              "You have written a subquery that can return more than one field without using the EXISTS reserved "
              "word in the main query's FROM clause.");
    // A subquery used as a value may give one row at most, and t has six.
    EXPECT_EQ(Error("SELECT id FROM t WHERE id = (SELECT id FROM t)"), "At most one record can be returned by this subquery.");
    EXPECT_EQ(Error("SELECT (SELECT 1) + (SELECT 2) + (SELECT 3) + (SELECT 4) + (SELECT 5)"), "Too many subqueries.");
    // The subquery reads a stored query: one trace line per run, whatever the size of big.
    Journal = 1;
    LogCapture log;
    // Query q gives the ids with g above 1, which are 2, 5 and 6, so 600 rows of big match.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM big WHERE k IN (SELECT n FROM q)"), (Lines{"600"}));
    int loads = 0;
    for (const std::string& line : log.lines) loads += line.find("requete enregistree \xC2\xAB") != std::string::npos;
    // A subquery evaluated again for each row of big would write this line up to 2000 times.
    EXPECT_EQ(loads, 1);
}

TEST_F(SqlExecutor, StoredQueriesRebuildMergeAndRun) {
    struct Case {
        const char16_t* name;
        const char* text;
    } cases[] = {
        {u"q", "SELECT id AS [n], g FROM [t] WHERE g > 1"},
        {u"ordered", "SELECT id, x FROM [t] ORDER BY id DESC"},
        {u"u", "SELECT 1 AS n FROM t WHERE id < 3 UNION SELECT 2 AS n FROM t WHERE id = 1"},
        {u"j", "SELECT x.v, b.w FROM [a] AS [x] LEFT JOIN [b] ON x.k = b.k ORDER BY x.v, b.w"},
        {u"j3", "SELECT a.v FROM [a] LEFT JOIN [b] ON a.k = b.k RIGHT JOIN [t] ON t.id = b.k INNER JOIN [empty] ON "
                "empty.x = b.k"},
        {u"grouped", "SELECT DISTINCT TOP 2 g, COUNT(*) AS [c] FROM [t] GROUP BY g HAVING COUNT(*) > 0 ORDER BY g DESC"},
    };
    for (const Case& c : cases) {
        WideText text{nullptr, 0, 0, 0};
        int32_t kind = 0;
        // The rebuilt text is compared before anything is run, so a mistake in clause order or
        // join side shows itself apart from execution.
        ASSERT_EQ(RebuildStoredQueryText(built.entry->database, c.name, &text, &kind), 1);
        EXPECT_EQ(std::u16string(text.chars), U(c.text));
        // The text buffer is heap memory handed over by the rebuild, and the caller has to free
        // it.
        free(text.chars);
    }
    Outcome o = Execute(built.entry, "SELECT n FROM q WHERE g < 3");
    // The stored condition g > 1 and the outer g < 3 both apply, which leaves ids 2 and 5.
    EXPECT_EQ(o.rows, (Lines{"2", "5"}));
    EXPECT_EQ(o.columns, (Lines{"n"}));
    EXPECT_FALSE(o.updatable);
    // The outer statement gives no order, so the stored one, id descending, holds.
    EXPECT_EQ(Rows("SELECT * FROM ordered"), (Lines{"6|7.5", "5|6", "4|4.5", "3|NULL", "2|1.5", "1|0"}));
    // An outer ORDER BY replaces the stored one: by x, row 3 comes first because its x is NULL.
    EXPECT_EQ(Rows("SELECT id FROM ordered ORDER BY x"), (Lines{"3", "1", "2", "4", "5", "6"}));
    EXPECT_EQ(Rows("SELECT * FROM u"), (Lines{"1", "2"}));
    // The WHERE applies after the LEFT JOIN, so it finds just the rows of a without a partner.
    EXPECT_EQ(Rows("SELECT * FROM j WHERE w IS NULL"), (Lines{"a0|NULL", "a2|NULL", "a4|NULL", "a7|NULL"}));
    // The groups in descending order are 3, 2, 1 and NULL, and the stored TOP 2 keeps the first
    // two.
    EXPECT_EQ(Rows("SELECT * FROM grouped"), (Lines{"3|1", "2|2"}));
    EXPECT_EQ(Rows("SELECT * FROM (SELECT id FROM t WHERE id < 3) AS d"), (Lines{"1", "2"}));
    EXPECT_EQ(Rows("SELECT d.id FROM [SELECT id FROM t WHERE id > 4]. AS d ORDER BY id DESC"), (Lines{"6", "5"}));
    // Merging these two trees would pass the depth bound: the stored query runs as a sub-result.
    std::string outer = "SELECT v FROM deepq WHERE v";
    // These 60 additions come on top of the 100 inside deepq.
    for (int i = 0; i < 60; ++i) outer += "+0";
    Outcome deep = Execute(built.entry, outer + " > 5");
    EXPECT_EQ(deep.rows, (Lines{"6"})) << deep.error;
    // A stored query's parameter takes the statement's first value.
    Outcome p = Execute(built.entry, "SELECT * FROM param", 0, {LongValue(4)});
    EXPECT_EQ(p.rows, (Lines{"4"}));
    const char* missing = "The database engine cannot find the input table or query '%s'.  Make sure it "
                          "exists and that its name is spelled correctly.";
    // Each is refused for a different reason, from reading itself to an expression that is too
    // deep, but the caller gets the same answer as for a name that does not exist.
    for (const char* name : {"self", "twowhere", "action", "nosuch", "unplaced", "huge"}) {
        char expected[400];
        snprintf(expected, sizeof expected, missing, name);
        Outcome f = Execute(built.entry, std::string("SELECT * FROM ") + name);
        EXPECT_EQ(f.error, expected);
        // The constant does not fit a signed 32-bit integer, hence the cast before comparing.
        EXPECT_EQ(f.hresult, (int32_t)0x80040E37u);
    }
}

TEST_F(SqlExecutor, TraceLinesOnlyWhileJournalIsOn) {
    {
        Journal = 1;
        LogCapture log;
        Execute(built.entry, "SELECT * FROM twowhere");
        // The statement is written to the trace although it fails afterwards.
        EXPECT_TRUE(log.Contains("ordre : SELECT * FROM twowhere"));
        EXPECT_TRUE(log.Contains("forme pas prise (4 morceaux)"));
        // Pieces are numbered from 0, so number 2 is the first of the two WHERE pieces, after the
        // opening piece and the source.
        EXPECT_TRUE(log.Contains("  morceau 2 : attribut 8 drapeau 0 expr"));
        Execute(built.entry, "SELECT * FROM q");
        EXPECT_TRUE(log.Contains("requete enregistree \xC2\xAB q \xC2\xBB : SELECT id AS [n], g FROM [t] WHERE g > 1"));
        // The refused statement above is in this capture too: with the journal on, it is not
        // reported in this form.
        EXPECT_FALSE(log.Contains("ordre refuse"));
        Execute(built.entry, "SELECT * FROM action");
        EXPECT_TRUE(log.Contains("est un objet de genre 5 de la base"));
    }
    {
        Journal = 0;
        LogCapture log;
        Execute(built.entry, "SELECT * FROM twowhere");
        Execute(built.entry, "SELECT * FROM t");
        EXPECT_FALSE(log.Contains("requete enregistree \xC2\xAB"));
        EXPECT_FALSE(log.Contains("ordre : "));
        // With the journal off a refusal still leaves its statement in the log, so a failure can
        // be traced afterwards.
        EXPECT_TRUE(log.Contains("ordre refuse : SELECT * FROM twowhere"));
        // Both lines come from the first statement; the successful one adds nothing.
        EXPECT_EQ(log.lines.size(), 2u);  // the refusal and the object-kind line
    }
}

TEST_F(SqlExecutor, TableNameCommandsAreNeverLexed) {
    // The options decide how the text is read. As a table name it may be bare or wrapped in
    // brackets or backquotes; anything that is not one such name is looked up whole, so SQL words
    // inside it never take effect and appear only in the message.
    struct Case {
        const char* text;
        int32_t options;
        size_t rows;
        const char* error;
    } cases[] = {
        {"t", CommandTable, 6, ""},
        {"[t]", CommandTable, 6, ""},
        {"`t`", CommandTableDirect, 6, ""},
        {"  t", CommandUnknown, 6, ""},
        {"t] WHERE 1=0 UNION SELECT * FROM [u", CommandTable,
         0, "The database engine cannot find the input table or query 't] WHERE 1=0 UNION SELECT * FROM "
            "[u'.  Make sure it exists and that its name is spelled correctly."},
        {"[t] WHERE [1]", CommandTable, 0, "The database engine cannot find the input table or query '[t] "
                                           "WHERE [1]'.  Make sure it exists and that its name is spelled correctly."},
        {"SELECT id FROM t", CommandUnknown, 6, ""},
        {"nosuch", CommandUnknown, 0, "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    };
    for (const Case& c : cases) {
        Journal = 1;
        LogCapture log;
        Outcome o = Execute(built.entry, c.text, c.options);
        EXPECT_EQ(o.error, c.error) << c.text;
        EXPECT_EQ(o.rows.size(), c.rows) << c.text;
        // A table name ends up as the same SELECT whichever way it was quoted, and the trace shows
        // that text.
        if (c.options == CommandTable && !c.error[0]) {
            EXPECT_TRUE(log.Contains("ordre : SELECT * FROM [t]")) << c.text;
        }
    }
}

TEST_F(SqlExecutor, BindingMessages) {
    // An unknown bare name is taken for a parameter without a value, hence 0x80040E10, while an
    // unknown qualifier is an error in the statement itself, 0x80040E14. Message and code are
    // checked together because callers see both.
    struct Case {
        const char* sql;
        const char* error;
        int32_t hresult;
    } cases[] = {
        {"SELECT nosuch FROM t", "No value given for one or more required parameters. (nosuch)", (int32_t)0x80040E10u},
        {"SELECT k FROM a, b", "The specified field 'k' could refer to more than one table listed in the FROM clause of "
                               "your SQL statement.", (int32_t)0x80040E14u},
        {"SELECT x.* FROM t", "Syntax error in query (unknown table before .*)", (int32_t)0x80040E14u},
        {"SELECT z.id FROM t", "The specified field 'z' could refer to no table listed in the FROM clause.", (int32_t)0x80040E14u},
        {"SELECT id FROM t WHERE SUM(id) > 1", "Cannot have aggregate function in WHERE clause.", (int32_t)0x80040E14u},
        {"SELECT ? FROM t", "No value given for one or more required parameters.", (int32_t)0x80040E10u},
        {"SELECT 1 / 0 FROM t", "Division by zero", (int32_t)0x80040E14u},
        {"SELECT * FROM t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t",
         "Query is too complex.", (int32_t)0x80040E14u},
    };
    for (const Case& c : cases) {
        Outcome o = Execute(built.entry, c.sql);
        EXPECT_EQ(o.error, c.error) << c.sql;
        EXPECT_EQ(o.hresult, c.hresult) << c.sql;
    }
}

TEST_F(SqlExecutor, UnknownNamesTakeValuesOnlyInStoredQueriesOrStatementsWithoutMarks) {
    // One row gives a statement, the values passed with it, and the rows or the message expected.
    struct Case {
        const char* sql;
        std::vector<int32_t> values;
        Lines rows;
        const char* error;
    } cases[] = {
        // A misspelled column never takes a value meant for a mark, nor one left over.
        {"SELECT COUNT(*) FROM t WHERE idd > ?", {5, 2}, {}, "No value given for one or more required parameters. (idd)"},
        {"SELECT COUNT(*) FROM t WHERE idd > 2", {5, 2}, {}, "No value given for one or more required parameters. (idd)"},
        {"SELECT id FROM t WHERE id = ? OR id = wanted", {4, 2}, {}, "No value given for one or more required parameters. (wanted)"},
        {"SELECT id FROM t WHERE id = wanted AND g = [other]", {4}, {}, "No value given for one or more required parameters. (other)"},
        {"SELECT COUNT(*) FROM t WHERE id > ?", {2, 5}, {"4"}, ""},
        // As many values as names, and no mark: each name its value, in the order first met.
        {"SELECT id FROM t WHERE id = wanted", {4}, {"4"}, ""},
        {"SELECT id FROM t WHERE g = [other] OR id = wanted OR id = [OTHER] + 4", {1, 6}, {"1", "3", "5", "6"}, ""},
        {"SELECT id FROM t WHERE id IN (SELECT id FROM t WHERE id = wanted)", {5}, {"5"}, ""},
        {"SELECT id FROM t WHERE id = wanted UNION SELECT id FROM t WHERE id = wanted + 1", {2}, {"2", "3"}, ""},
        // A stored query's names come after the statement's own marks.
        {"SELECT * FROM param", {4}, {"4"}, ""},
        {"SELECT * FROM param", {4, 9}, {"4"}, ""},
        {"SELECT * FROM param WHERE id > ?", {3, 4}, {"4"}, ""},
        {"SELECT * FROM param WHERE id > ?", {5, 4}, {}, ""},
    };
    // In the case with values 1 and 6, other is met first and takes 1, then wanted takes 6;
    // [OTHER] is the same name in another case. So g = 1 gives rows 1 and 3, wanted gives 6, and 1
    // + 4 gives 5. For param with the mark, 3 goes to the mark and 4 to the stored parameter; with
    // 5 and 4 no id can be both above 5 and equal to 4.
    for (const Case& c : cases) {
        std::vector<TypedValue> values;
        for (int32_t v : c.values) values.push_back(LongValue(v));
        Outcome o = Execute(built.entry, c.sql, 0, values);
        EXPECT_EQ(o.error, c.error) << c.sql;
        EXPECT_EQ(o.rows, c.rows) << c.sql;
        // The errors in this table are all about missing values, so one code fits them.
        EXPECT_EQ(o.hresult, c.error[0] ? (int32_t)0x80040E10u : 0) << c.sql;
    }
}

#if !defined(_WIN32)
// Carries the arguments into the thread and the result out again, as a thread function takes and
// returns a single pointer.
struct StackRun {
    OpenDatabaseEntry* entry;
    std::string sql;
    Outcome out;
};

void* RunOnStack(void* argument) {
    StackRun* run = static_cast<StackRun*>(argument);
    run->out = Execute(run->entry, run->sql);
    return nullptr;
}

// Runs a statement on a thread with a 256 KB stack, so that recursion which would pass on a
// default stack shows its real cost.
Outcome ExecuteOnSmallStack(OpenDatabaseEntry* entry, const std::string& sql) {
    StackRun run{entry, sql, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, RunOnStack, &run), 0);
    // The thread writes into run, a local of this function, so it must have ended before run is
    // read or goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run.out;
}

TEST_F(SqlExecutor, DeepestAcceptedStatementsRunOnA256KStack) {
    // The brackets approach the nesting limit and the additions the tree limit, so both kinds of
    // recursion are near their deepest in one statement.
    std::string deepTree = "SELECT id FROM t WHERE " + std::string(MaxNestingDepth - 2, '(') + "id";
    for (int i = 0; i < MaxTreeDepth - 8; ++i) deepTree += "+0";
    deepTree += std::string(MaxNestingDepth - 2, ')') + " > 5";
    std::string subqueries = "SELECT MAX(id) FROM t";
    // Each turn adds a bracket and a SELECT around the previous text, hence half as many turns as
    // the limit has levels.
    for (int i = 0; i < (MaxNestingDepth - 2) / 2; ++i) subqueries = "SELECT (" + subqueries + ") FROM t WHERE id = 1";
    std::string nots = "SELECT id FROM t WHERE ";
    for (int i = 0; i < MaxNestingDepth - 2; ++i) nots += "NOT ";
    nots += "id > 5";
    std::string derived = "SELECT * FROM (SELECT * FROM (SELECT * FROM (SELECT * FROM (SELECT * FROM "
                          "(SELECT * FROM (SELECT id FROM t WHERE id = 6) AS a) AS b) AS c) AS d) AS e) AS f";
    // Each nested subquery at the bottom of a long chain: the deepest evaluation stack.
    std::string chained = "SELECT MAX(id) FROM t";
    for (int i = 0; i < (MaxNestingDepth - 2) / 2; ++i) {
        std::string zeros;
        for (int k = 0; k < MaxTreeDepth - 10; ++k) zeros += "+0";
        chained = "SELECT (" + chained + ")" + zeros + " FROM t WHERE id = 1";
    }
    struct Case {
        std::string sql;
        const char* rows;
    } cases[] = {{deepTree, "6"}, {subqueries, "6"}, {nots, "6"}, {derived, "6"}};
    // Past the engine's stack budget it is refused, never an overflow.
    Outcome refused = ExecuteOnSmallStack(built.entry, chained);
    // How much stack a frame takes differs between builds, so either outcome is accepted: the
    // refusal or the right row.
    EXPECT_TRUE(refused.error == "Query is too complex." || refused.rows == Lines{"6"}) << refused.error;
    for (const Case& c : cases) {
        Outcome o = ExecuteOnSmallStack(built.entry, c.sql);
        // Only the start of the statement is printed, as these texts run to hundreds of
        // characters.
        EXPECT_EQ(o.hresult, 0) << c.sql.substr(0, 60) << ": " << o.error;
        EXPECT_EQ(o.rows, (Lines{c.rows})) << c.sql.substr(0, 60);
    }
    // The parser itself must stop at the nesting limit here; one recursion for each of the 100000
    // brackets would overrun this stack.
    Outcome o = ExecuteOnSmallStack(built.entry, "SELECT " + std::string(100000, '('));
    EXPECT_EQ(o.error, "Query is too complex.");
}
#endif

// Two engine handles on two threads at once, each binding its own names: every statement gets
// its own values, whatever the other thread binds meanwhile.
TEST(NamedParameters, TwoDatabasesOnTwoThreadsBindTheirOwnNames) {
    Journal = 0;
    BuiltDatabase databases[2];
    for (int d = 0; d < 2; ++d) {
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"t";
        t.columns = {{u"id", JetLong, 0, 4}, {u"twice", JetLong, 1, 4}};
        BuilderTable& tt = b.AddTable(t);
        // Adding d makes the second column even in one database and odd in the other, so a row
        // from the wrong one would be noticed.
        for (int i = 0; i < 50; ++i) b.AddRowToTable(tt, {Int32Value(i), Int32Value(2 * i + d)});
        char error[FirstErrorBytes];
        databases[d] = OpenBuilt(b, d ? "threads1" : "threads0", 1, error);
        ASSERT_NE(databases[d].entry, nullptr) << error;
    }
    struct Run {
        OpenDatabaseEntry* entry;
        const char* sql;
        int failures;
        std::string first;
    } runs[2] = {{databases[0].entry, "SELECT twice FROM t WHERE id = wanted", 0, ""},
                 {databases[1].entry, "SELECT twice FROM t WHERE id >= lowest AND id < [lowest] + span", 0, ""}};
    // Each thread counts itself in and then waits for zero, so neither starts its loop before the
    // other is running.
    std::atomic<int> waiting{2};
    auto work = [&waiting](Run* run, int d) {
        // Both start together, so that their statements overlap.
        waiting--;
        while (waiting.load() > 0) std::this_thread::yield();
        for (int i = 0; i < 1000; ++i) {
            // The largest n is 39, so even the second row asked for, id 40, lies within the 50
            // rows.
            int32_t n = i % 40;
            std::vector<TypedValue> values{LongValue(n)};
            // The second statement has two names: lowest, used twice but given one value, and
            // span. With n = 5 it selects ids 5 and 6, whose values are 11 and 13.
            if (d) values.push_back(LongValue(2));
            Outcome o = Execute(run->entry, run->sql, 0, values);
            Lines expected{std::to_string(2 * n + d)};
            if (d) expected.push_back(std::to_string(2 * (n + 1) + d));
            if (o.rows != expected) {
                // Failures are counted in the thread's own Run and checked after the join; the
                // first message is kept because later ones would probably repeat it.
                if (!run->failures) run->first = o.error;
                run->failures++;
            }
        }
    };
    std::thread first(work, &runs[0], 0), second(work, &runs[1], 1);
    first.join();
    second.join();
    for (const Run& run : runs) EXPECT_EQ(run.failures, 0) << run.sql << ": " << run.first;
    // There is no fixture here to release the handles.
    for (BuiltDatabase& d : databases) ReleaseOpenDatabase(d.entry);
}

TEST(StoredQueryFile, MSysQueriesWithoutAllSixColumnsLoadsNothing) {
    JetFileBuilder b;
    BuilderTable t;
    t.name = u"t";
    t.columns = {{u"id", JetLong, 0, 4}};
    b.AddRowToTable(b.AddTable(t), {Int32Value(1)});
    BuilderTable q;
    q.name = u"MSysQueries";
    // The table lacks one of the columns a stored query is read from, so its pieces cannot be
    // loaded even though the rows exist.
    q.columns = {{u"Attribute", JetByte, 0, 1}, {u"Expression", JetText, 1, 510}, {u"Flag", JetInteger, 2, 2},
                 {u"Name1", JetText, 3, 510}, {u"ObjectId", JetLong, 4, 4}};  // no Name2
    BuilderTable& qt = b.AddTable(q, (int32_t)0x80000002u);
    // The object id 7 links this catalog entry to the piece written next, so the query is found by
    // name and fails only when its pieces are read.
    b.AddCatalogRow(u"q", 5, 7, 0);
    b.AddRowToTable(qt, {Bytes({5}), Null(), Int16Value(0), TextValue(u"t"), Int32Value(7)});
    char error[FirstErrorBytes];
    BuiltDatabase built = OpenBuilt(b, "columns", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    Outcome o = Execute(built.entry, "SELECT * FROM q");
    EXPECT_EQ(o.hresult, (int32_t)0x80040E37u);
    // The unusable query table must not spoil the rest of the database: the ordinary table can
    // still be read.
    EXPECT_EQ(Execute(built.entry, "SELECT * FROM t").rows, (Lines{"1"}));
    ReleaseOpenDatabase(built.entry);
}

TEST(EngineMessageToHresult, TableOfTexts) {
    // The code is derived from the message text. Two different sentences with "read-only" give
    // 0x80004005, so the wording around the phrase does not matter, and a text that fits no rule,
    // even an empty one, falls back to 0x80040E14.
    struct Case {
        const char* text;
        uint32_t hresult;
    } cases[] = {
        {"The database engine cannot find the input table or query 'x'.", 0x80040E37u},
        {"No value given for one or more required parameters.", 0x80040E10u},
        {"Cannot update. Database or object is read-only.", 0x80004005u},
        {"the file is read-only", 0x80004005u},
        {"Syntax error in query (expression, near '')", 0x80040E14u},
        {"", 0x80040E14u},
    };
    for (const Case& c : cases) EXPECT_EQ((uint32_t)EngineMessageToHresult(c.text), c.hresult) << c.text;
}

}  // namespace
