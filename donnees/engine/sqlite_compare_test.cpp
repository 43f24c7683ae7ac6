// Jet SQL against SQLite (through Python's sqlite3 module) on random tables made from fixed
// seeds: the same rows on both sides (written here by INSERT statements), hand-written and random statements, results compared as
// multisets (in order where ORDER BY fixes it), numbers within a tolerance. Only where the two
// agree by design: no "/", no text read as a number, no mixed types, no dates, no Booleans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "database.h"
#include "engine_errors.h"
#include "services.h"
#include "statements.h"
#include "table_definition.h"

namespace {

// Runs the same statements through the engine and through SQLite and compares the rows as text.
// For each seed the test draws two tables, inserts them into a freshly built database, and writes
// a Python script that loads the same rows and prints the results to a file. Both sides format
// their cells by the same rules, so a row is one string and a result is a list of strings. One
// generator supplies the tables and then the random conditions, so changing the order of its calls
// changes all later data.
class SqliteComparison : public ::testing::Test {
protected:
    // Swallows the engine's log lines while the test runs.
    static void Quiet(const char*) {}
    void TearDown() override {
        // A failed ASSERT leaves the test before its own release, so every entry still open is
        // released here until its count is 0.
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
        SetDebugLogSink(nullptr);
    }
};

#if !defined(_WIN32)
// A default cell is NULL, so RandomTable only has to fill the others.
struct Cell {
    bool null = true;
    bool text = false;
    double number = 0;
    std::string chars;
};
struct Row {
    Cell k, x, s;  // Long, Double, Text
};
typedef std::vector<Row> Table;

// Gives 0 to 40 rows, so empty tables occur too. Each cell stays NULL one time in six. The ranges
// are narrow on purpose of the joins: k runs from -4 to 8, which makes matches and repeated groups
// common.
Table RandomTable(std::mt19937& random) {
    Table table(random() % 41);
    for (Row& r : table) {
        // The cast to int comes before the subtraction because random() is unsigned; 0 - 4 would
        // otherwise wrap to a huge number.
        if (random() % 6) r.k = Cell{false, false, (double)((int)(random() % 13) - 4), ""};
        // Quarters from -10 to 10 are exact in binary, so sums and comparisons do not depend on
        // rounding.
        if (random() % 6) r.x = Cell{false, false, ((int)(random() % 81) - 40) / 4.0, ""};
        if (random() % 6) {
            std::string s;
            // Runs n + 1 times, giving 1 to 4 letters from a to d and never an empty string.
            for (int n = random() % 4; n >= 0; --n) s += (char)('a' + random() % 4);
            r.s = Cell{false, true, 0, s};
        }
    }
    return table;
}

// Nine significant digits hide the last-bit differences between two ways of adding, and whole
// numbers look alike as Long or Double: 3 and 3.0 both give "3". Tiny values become 0, which also
// turns "-0" into "0". The script's cell function must follow the same rules.
std::string Normalise(double v) {
    if (std::fabs(v) < 1e-12) v = 0;
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// Text is quoted so that 'NULL' or '1' as text cannot pass for a NULL or a number. The length is
// used, not a terminator, and the cast to char is enough for the ASCII letters of these tables.
std::string EngineCell(const TypedValue& v) {
    if (v.kind == ValueNull) return "NULL";
    if (v.kind == ValueText) {
        std::string s;
        for (uint32_t i = 0; i < v.text.length; ++i) s += (char)v.text.chars[i];
        return "'" + s + "'";
    }
    return Normalise(ValueToDouble(&v));
}

// An empty lite means that SQLite runs the jet text unchanged. Set ordered only when ORDER BY
// covers every selected column; otherwise ties may come in either order.
struct Pair {
    std::string jet;
    std::string lite;
    bool ordered;
};

// Needs no escaping, as the texts hold only the letters a to d. Nine digits also write every
// generated number exactly, for example -9.75.
std::string Literal(const Cell& c) {
    if (c.null) return "NULL";
    if (c.text) return "'" + c.chars + "'";
    return Normalise(c.number);
}


// Returns 26 fixed statements and 40 random ones. Where the dialects differ, the second text says
// the same in SQLite's terms: "\" becomes "/" between integers, MOD becomes "%", "&" becomes "||"
// and TOP becomes LIMIT.
std::vector<Pair> Statements(std::mt19937& random) {
    std::vector<Pair> p = {
        {"SELECT a.k, b.k FROM a INNER JOIN b ON a.k = b.k", "", false},
        {"SELECT a.k, b.x FROM a, b WHERE a.k = b.k AND a.x < b.x", "", false},
        {"SELECT a.s, b.s FROM a LEFT JOIN b ON a.k = b.k", "", false},
        {"SELECT a.s, b.s FROM a RIGHT JOIN b ON a.k = b.k", "", false},
        {"SELECT a.k, b.s FROM a LEFT JOIN b ON a.s = b.s WHERE b.k IS NULL", "", false},
        {"SELECT k, COUNT(*), COUNT(x), SUM(x), MIN(s), MAX(s), AVG(x) FROM a GROUP BY k", "", false},
        {"SELECT s, SUM(k) FROM a GROUP BY s HAVING COUNT(*) > 1", "", false},
        {"SELECT COUNT(*), SUM(k), MIN(x), MAX(x) FROM a", "", false},
        {"SELECT k, x, s FROM a ORDER BY x, k, s", "", true},
        {"SELECT k, x, s FROM a ORDER BY s DESC, k DESC, x", "", true},
        {"SELECT DISTINCT k FROM a", "", false},
        {"SELECT DISTINCT s, k FROM a", "", false},
        {"SELECT k FROM a UNION SELECT k FROM b", "", false},
        {"SELECT k, s FROM a UNION ALL SELECT k, s FROM b", "", false},
        {"SELECT k FROM a WHERE k IN (SELECT k FROM b)", "", false},
        {"SELECT k FROM a WHERE k NOT IN (SELECT k FROM b)", "", false},
        {"SELECT k FROM a WHERE k NOT IN (SELECT k FROM b WHERE k IS NOT NULL)", "", false},
        {"SELECT k, x FROM a WHERE k = (SELECT MAX(k) FROM b) OR x < (SELECT MIN(x) FROM b WHERE k > 2)", "", false},
        {"SELECT k + 1, k - x, k * 3, x * x FROM a", "", false},
        {"SELECT k \\ 3, k MOD 3, k \\ -4, k MOD -4 FROM a", "SELECT k / 3, k % 3, k / -4, k % -4 FROM a", false},
        {"SELECT s FROM a WHERE s LIKE 'a%' OR s LIKE '_b%'", "", false},
        {"SELECT s & 'z' & s FROM a WHERE s IS NOT NULL", "SELECT s || 'z' || s FROM a WHERE s IS NOT NULL", false},
        {"SELECT TOP 5 k, x, s FROM a ORDER BY k DESC, x, s", "SELECT k, x, s FROM a ORDER BY k DESC, x, s LIMIT 5", true},
        {"SELECT k FROM a WHERE x BETWEEN -2 AND 3.5", "", false},
        {"SELECT k FROM a WHERE k IN (1, NULL, 3) OR NOT (k IN (2, NULL))", "", false},
        {"SELECT k FROM a WHERE NOT (x > 0 AND s = 'a') OR k IS NULL", "", false},
    };
    // Random conditions over a: comparisons, AND, OR, NOT, IS NULL, IN, BETWEEN, LIKE.
    const char* columns[] = {"k", "x"};
    // Joins one to three terms without parentheses, so the precedence of NOT, AND and OR is
    // compared as well.
    for (int n = 0; n < 40; ++n) {
        std::string condition;
        int terms = 1 + random() % 3;
        for (int t = 0; t < terms; ++t) {
            if (t) condition += random() % 2 ? " AND " : " OR ";
            if (random() % 4 == 0) condition += "NOT ";
            std::string c = columns[random() % 2];
            int v = (int)(random() % 9) - 4;
            switch (random() % 6) {
                case 0: condition += c + " = " + std::to_string(v); break;
                case 1: condition += c + (random() % 2 ? " < " : " >= ") + std::to_string(v); break;
                case 2: condition += c + (random() % 2 ? " IS NULL" : " IS NOT NULL"); break;
                // The NULL makes a missing match unknown instead of false. With v = 1, k = 2 is in
                // neither state for IN (1, NULL, 3), so the row is left out with NOT in front as
                // well as without.
                case 3: condition += c + " IN (" + std::to_string(v) + ", NULL, " + std::to_string(v + 2) + ")"; break;
                case 4: condition += c + " BETWEEN " + std::to_string(v) + " AND " + std::to_string(v + 3); break;
                default: condition += std::string("s LIKE '") + (char)('a' + random() % 4) + "%'"; break;
            }
        }
        p.push_back({"SELECT k, x, s FROM a WHERE " + condition, "", false});
    }
    // Runs last, so that it also covers the random statements.
    for (Pair& pair : p)
        if (pair.lite.empty()) pair.lite = pair.jet;
    return p;
}

// Writes the rows with the same Literal that InsertRows uses, so both databases start from
// identical text. The queries go into ordinary triple-quoted strings, where a backslash would
// start an escape; the one statement with "\" has a lite text without it.
std::string PythonScript(const Table& a, const Table& b, const std::vector<Pair>& statements, const std::string& out) {
    std::ostringstream py;
    py << "import sqlite3\nc = sqlite3.connect(':memory:')\n"
       << "c.execute('CREATE TABLE a (k INTEGER, x REAL, s TEXT)')\nc.execute('CREATE TABLE b (k INTEGER, x REAL, s TEXT)')\n";
    for (int t = 0; t < 2; ++t)
        for (const Row& r : t ? b : a)
            py << "c.execute(\"INSERT INTO " << (t ? 'b' : 'a') << " VALUES (" << Literal(r.k) << ", " << Literal(r.x)
               << ", " << Literal(r.s) << ")\")\n";
    // The counterpart of EngineCell and Normalise; a change to the format on one side must be made
    // on the other.
    py << "def cell(v):\n    if v is None: return 'NULL'\n    if isinstance(v, str): return \"'\" + v + \"'\"\n"
       << "    v = float(v)\n    if abs(v) < 1e-12: v = 0.0\n    return format(v, '.9g')\n"
       << "f = open(" << "'" << out << "', 'w')\nqueries = [\n";
    for (const Pair& s : statements) py << "  \"\"\"" << s.lite << "\"\"\",\n";
    // The "@@" line closes each query, so one without rows still takes its place in the file. No
    // cell can look like it, as cells are numbers, NULL or quoted text.
    py << "]\nfor q in queries:\n    for row in c.execute(q):\n        f.write('|'.join(cell(v) for v in row) + '\\n')\n"
       << "    f.write('@@\\n')\nf.close()\n";
    return py.str();
}

// Each "@@" opens the next list, so n queries leave n + 1 lists, and the last, empty one is
// removed. A missing file gives no lists at all, which the size check in the test catches.
std::vector<std::vector<std::string>> ReadResults(const std::string& path) {
    std::vector<std::vector<std::string>> results(1);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "@@") results.emplace_back();
        else results.back().push_back(line);
    }
    results.pop_back();
    return results;
}

// Returns void because the ASSERT macros need it. The rows go in through RunStatement, so the
// INSERT path is exercised along with the queries.
void InsertRows(OpenDatabaseEntry* entry, const char* table, const Table& rows) {
    for (const Row& r : rows) {
        std::string sql = std::string("INSERT INTO ") + table + " (k, x, s) VALUES (" + Literal(r.k) + ", " + Literal(r.x) +
                          ", " + Literal(r.s) + ")";
        std::u16string text(sql.begin(), sql.end());
        char error[StatementErrorSize];
        int32_t affected = 0;
        ResultSet* result = nullptr;
        ASSERT_EQ(RunStatement(entry, text.c_str(), 0, nullptr, 0, &result, &affected, error), 0) << sql << ": " << error;
        ASSERT_EQ(affected, 1);
    }
}

#endif

TEST_F(SqliteComparison, RandomTablesAgreeWithSqlite) {
#if defined(_WIN32)
    GTEST_SKIP() << "native only";
#else
    if (sizeof(void*) == 4) GTEST_SKIP() << "native 64-bit only";
    // Importing sqlite3 is tried first, so a machine without it skips the test instead of failing.
    if (system("python3 -c 'import sqlite3' 2>/dev/null") != 0) GTEST_SKIP() << "python3 with sqlite3 missing";
    SetDebugLogSink(Quiet);
    int compared = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        // The standard fixes the output of mt19937, and the values are taken with "%" rather than
        // a library distribution, so a seed gives the same tables on every platform.
        std::mt19937 random(seed);
        Table a = RandomTable(random), b = RandomTable(random);
        JetFileBuilder builder;
        for (int n = 0; n < 2; ++n) {
            BuilderTable t;
            t.name = n ? u"b" : u"a";
            // Same names and order as in the script's CREATE TABLE. The builder only makes the
            // empty tables.
            t.columns = {{u"k", JetLong, 0, 4}, {u"x", JetDouble, 1, 8}, {u"s", JetText, 2, 40}};
            builder.AddTable(t);
        }
        char error[FirstErrorBytes];
        BuiltDatabase built = OpenBuilt(builder, "compare", 0, error);
        ASSERT_NE(built.entry, nullptr) << error;
        InsertRows(built.entry, "a", a);
        InsertRows(built.entry, "b", b);
        std::vector<Pair> statements = Statements(random);
        std::string script = built.folder + "/compare.py", out = built.folder + "/compare.txt";
        // The temporary stream is destroyed at the end of this line, which flushes and closes the
        // script before Python reads it.
        std::ofstream(script) << PythonScript(a, b, statements, out);
        ASSERT_EQ(system(("python3 " + script).c_str()), 0);
        std::vector<std::vector<std::string>> expected = ReadResults(out);
        // Must hold before the loop, which pairs expected[i] with statements[i].
        ASSERT_EQ(expected.size(), statements.size());
        for (size_t i = 0; i < statements.size(); ++i) {
            std::u16string text(statements[i].jet.begin(), statements[i].jet.end());
            char message[StatementErrorSize];
            ResultSet* result = nullptr;
            int32_t affected = 0;
            ASSERT_EQ(RunStatement(built.entry, text.c_str(), 0, nullptr, 0, &result, &affected, message), 0)
                << statements[i].jet << ": " << message;
            std::vector<std::string> got;
            for (uint32_t r = 0; r < result->rowCount; ++r) {
                std::string line;
                for (int32_t c = 0; c < result->columnCount; ++c) line += (c ? "|" : "") + EngineCell(result->rows[r].values[c]);
                got.push_back(line);
            }
            // The lines in got are copies, so the result can go before they are compared.
            FreeResultSet(result);
            std::vector<std::string> want = expected[i];
            // Without a fixed order both sides are sorted, which compares them as multisets: a
            // duplicate row missing on one side still shows.
            if (!statements[i].ordered) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got, want) << "seed " << seed << ": " << statements[i].jet;
            ++compared;
        }
        ReleaseOpenDatabase(built.entry);
    }
    // 8 seeds by 26 + 40 statements. The number has to be changed with the list in Statements or
    // its random loop.
    EXPECT_EQ(compared, 8 * 66);
#endif
}

}  // namespace
