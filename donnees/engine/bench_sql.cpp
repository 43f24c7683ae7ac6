// Jet SQL benchmark: a built file with t (100,000 rows: Long id, Long grp 0..999, Double x,
// Text(20) s) and u (1,000 rows), four statements timed through the statement runner, and the
// same statements over the same rows in SQLite (its C library, no index). Pages read by the
// engine are counted through the handle's read-page operation.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "database.h"
#include "engine_errors.h"
#include "services.h"
#include "statements.h"
#include "table_definition.h"

namespace {

// Times four SELECT statements in this engine and in SQLite over identical rows and prints a
// Markdown table of medians. Both sides are filled from the same formulas, X and S, and receive
// the same SQL text, so their row counts can be checked against each other. The engine reads a
// built file through a counting hook and starts each run with an empty page cache, while SQLite
// keeps its rows in memory. The ratio therefore includes the engine's file reads.
const int Rows = 100000, Groups = 1000, URows = 1000, Runs = 5;

int (*platformRead)(void* file, uint32_t page, uint8_t* buffer);
uint64_t fileReads;
int CountingRead(void* file, uint32_t page, uint8_t* buffer) {
    fileReads++;
    return platformRead(file, page, buffer);
}

// 7919 and 100003 share no factor, so x is different in each row and ORDER BY x has no ties. X(1)
// is 7919.5 and X(13) is 2944.5, since 102947 wraps past 100003. The largest product, about 792
// million, fits an int.
double X(int i) { return (i * 7919) % 100003 + 0.5; }
// The values repeat after 99,991 rows, so the last nine rows of t carry the same texts as the
// first nine: S(99991) is "r0" again.
std::string S(int i) { return "r" + std::to_string((i * 31) % 99991); }
// Widens byte by byte, which is right for ASCII alone; the generated texts and the statements stay
// within it.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void Quiet(const char*) {}

struct Statement {
    const char* name;
    const char* sql;
};
// The texts must be valid in both dialects. Grouping gives 1,000 groups of 100 rows, and the join
// gives 100,000 rows because each grp from 0 to 999 meets exactly one u.id.
const Statement Statements[] = {
    {"scan + WHERE", "SELECT id, x FROM t WHERE x > 50000.5 AND grp < 500"},
    {"GROUP BY COUNT SUM", "SELECT grp, COUNT(*), SUM(x) FROM t GROUP BY grp"},
    {"ORDER BY all rows", "SELECT id, s FROM t ORDER BY x DESC"},
    {"equality join", "SELECT t.id, u.name FROM t, u WHERE t.grp = u.id"},
};

// Sorts its own copy and takes the middle element, the third smallest of five runs. The list must
// not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    SetDebugLogSink(Quiet);
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"t";
    t.columns = {{u"id", JetLong, 0, 4}, {u"grp", JetLong, 1, 4}, {u"x", JetDouble, 2, 8}, {u"s", JetText, 3, 40}};
    BuilderTable& tt = builder.AddTable(t);
    for (int i = 0; i < Rows; ++i)
        builder.AddRowToTable(tt, {Int32Value(i), Int32Value(i % Groups), DoubleValue(X(i)), TextValue(Wide(S(i)))});
    BuilderTable u;
    u.name = u"u";
    u.columns = {{u"id", JetLong, 0, 4}, {u"name", JetText, 1, 40}};
    BuilderTable& ut = builder.AddTable(u);
    for (int i = 0; i < URows; ++i) builder.AddRowToTable(ut, {Int32Value(i), TextValue(Wide("n" + std::to_string(i)))});
    char error[FirstErrorBytes];
    BuiltDatabase built = OpenBuilt(builder, "bench-sql", 1, error);
    if (!built.entry) {
        fprintf(stderr, "open failed: %s\n", error);
        return 1;
    }
    DatabaseHandle* database = built.entry->database;
    // The original operation has to be saved before it is replaced, as CountingRead calls through
    // it.
    platformRead = database->readPage;
    database->readPage = CountingRead;

    sqlite3* lite = nullptr;
    sqlite3_open(":memory:", &lite);
    // The closing BEGIN puts the inserts into one transaction, ended by the COMMIT below, instead
    // of one transaction per row.
    sqlite3_exec(lite, "CREATE TABLE t (id INTEGER, grp INTEGER, x REAL, s TEXT); CREATE TABLE u (id INTEGER, name TEXT);"
                       "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(lite, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < Rows; ++i) {
        std::string s = S(i);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, i % Groups);
        sqlite3_bind_double(insert, 3, X(i));
        // SQLITE_TRANSIENT makes SQLite take its own copy, since s is gone at the end of the
        // iteration.
        sqlite3_bind_text(insert, 4, s.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(lite, "INSERT INTO u VALUES (?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < URows; ++i) {
        std::string s = "n" + std::to_string(i);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, s.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);

    printf("| Statement | Rows | Engine (ms) | SQLite (ms) | Ratio | Pages read |\n|---|---|---|---|---|---|\n");
    for (const Statement& s : Statements) {
        std::vector<double> engine, sqlite;
        uint32_t rows = 0;
        uint64_t pages = 0;
        for (int run = 0; run < Runs; ++run) {
            // Marking the slots free drops the cached pages; the statements are reads, so no
            // changed page is lost.
            for (PageCacheSlot& slot : database->cache->slots) slot.inUse = 0;  // every run reads the file
            fileReads = 0;
            std::u16string text = Wide(s.sql);
            ResultSet* result = nullptr;
            int32_t affected = 0;
            char message[StatementErrorSize];
            auto start = std::chrono::steady_clock::now();
            int32_t hr = RunStatement(built.entry, text.c_str(), 0, nullptr, 0, &result, &affected, message);
            // The clock stops before the result is freed; on the SQLite side it covers preparing,
            // stepping and finalizing.
            engine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (hr) {
                fprintf(stderr, "%s: %s\n", s.sql, message);
                return 1;
            }
            rows = result->rowCount;
            pages = fileReads;
            FreeResultSet(result);
            sqlite3_stmt* query = nullptr;
            start = std::chrono::steady_clock::now();
            sqlite3_prepare_v2(lite, s.sql, -1, &query, nullptr);
            uint32_t liteRows = 0;
            // sqlite3_step hands out one row at a time, so the whole result is walked, and each
            // column is fetched as text to make SQLite produce the values too.
            while (sqlite3_step(query) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(query); ++c) sqlite3_column_text(query, c);
                ++liteRows;
            }
            sqlite3_finalize(query);
            sqlite.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            // A difference in row counts is reported but does not stop the benchmark.
            if (liteRows != rows) fprintf(stderr, "%s: %u rows here, %u in SQLite\n", s.name, rows, liteRows);
        }
        // A ratio above 1 means that the engine took longer than SQLite.
        double e = Median(engine), l = Median(sqlite);
        printf("| %s | %u | %.1f | %.1f | %.1f | %llu |\n", s.name, rows, e, l, e / l, (unsigned long long)pages);
    }
    sqlite3_close(lite);
    database->readPage = platformRead;
    ReleaseOpenDatabase(built.entry);
    return 0;
}
