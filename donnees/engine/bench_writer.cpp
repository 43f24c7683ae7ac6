// Writer benchmark: an empty table with an autonumber Long key, a non-unique Text index over
// call-sign-like texts and a Memo, grown to 100,000 rows, then 10,000 index seeks, 10,000
// updates of a non-key column and of a key column, and 10,000 deletes. The growth is measured
// over the 1,000 inserts before 10,000, 50,000 and 100,000 rows: inserts per second, pages
// asked of the cache and read from the file per insert (inserts that rebuilt an index tree are
// counted apart), beside the same inserts into SQLite without sync, one statement per row in
// its own transaction and all in one transaction. Page writes are counted through the handle's
// write-page operation; the checker runs once at the end.
// SQLite is linked where the build has it (the Linux benchmark build); the Windows and 32-bit
// builds give the engine's own figures, which ./quilor bench prints beside the 64-bit ones
// (--tsv gives the tables to it).
#ifdef WRITER_SQLITE
#include <sqlite3.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "engine_errors.h"
#include "index_keys.h"
#include "index_pages.h"
#include "row_writer.h"
#include "rows.h"
#include "settings.h"
#include "typed_value.h"

namespace {

// Measures the row writer over the life of one table: inserts, index seeks, updates, deletes, then
// a check of its indexes. Hooks on the handle count page reads and writes, and each Phase takes
// the difference of those running totals around its work. ids and calls run in parallel, giving
// the row id and indexed text of each live row, and later phases pick their targets from them. The
// order of phases matters: updates rely on the positions left by the inserts, which the deletes
// then shuffle. The same texts and memos can also be fed to SQLite for comparison.
const int Inserts = 100000;
const int Seeks = 10000;
const int Updates = 10000;
const int Deletes = 10000;

// Must ascend, lie at least WindowInserts apart and end no later than Inserts, because a single
// index walks through them. The first window covers inserts 9,000 to 9,999, counted from 0.
const int Checkpoints[] = {10000, 50000, 100000};
const int WindowInserts = 1000;

// The handle's own operations, saved before the counting ones take their place; these forward to
// them after counting.
int (*fileWrite)(void*, uint32_t, const uint8_t*);
int (*fileRead)(void*, uint32_t, uint8_t*);
uint64_t pageWrites, pageReads;

int CountingWrite(void* file, uint32_t page, const uint8_t* bytes) {
    pageWrites++;
    return fileWrite(file, page, bytes);
}

int CountingRead(void* file, uint32_t page, uint8_t* bytes) {
    pageReads++;
    return fileRead(file, page, bytes);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Builds a prefix, a digit and two or three letters, such as F4AB. Texts can repeat, which the
// non-unique index has to bear. The sequence of std::mt19937 is fixed by the standard, so one seed
// gives the same calls in 32-bit and 64-bit builds.
std::u16string CallSign(std::mt19937& random) {
    static const char16_t* prefixes[] = {u"F", u"DL", u"G", u"EA", u"ON", u"HB9", u"I", u"OE", u"PA", u"K"};
    std::u16string s = prefixes[random() % 10];
    s += (char16_t)(u'0' + random() % 10);
    for (int i = 0, n = 2 + (int)(random() % 2); i < n; ++i) s += (char16_t)(u'A' + random() % 26);
    return s;
}

// The caller has to release the value with FreeValue.
TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

// The phases' rows, printed as one table at the end.
std::vector<std::vector<std::string>> phaseRows;

// Construction records the clock and the running totals, so a Phase must be created just before
// its work and reported just after it. Report appends its differences to phaseRows and divides by
// operations, which must not be zero.
struct Phase {
    const char* name;
    std::chrono::steady_clock::time_point start;
    uint64_t writes, images, rebuilds;
    DatabaseHandle* database;
    Phase(const char* n, DatabaseHandle* d) : name(n), database(d) {
        start = std::chrono::steady_clock::now();
        writes = pageWrites;
        images = d->beforeImageBytes;
        rebuilds = IndexTreeRebuilds;
    }
    void Report(int operations) {
        double s = Seconds(start);
        phaseRows.push_back({name, std::to_string(operations), BenchNumber(s, 2), BenchNumber(operations / s, 0),
                             BenchNumber((double)(pageWrites - writes) / operations, 2),
                             BenchNumber((double)(database->beforeImageBytes - images) / operations, 0),
                             std::to_string(IndexTreeRebuilds - rebuilds)});
    }
};

// One window of the growth: inserts without a tree rebuild, and those with one, apart.
struct GrowthWindow {
    // Time covers both kinds of insert; the page counts are split so that a few costly rebuilds do
    // not distort the average of ordinary inserts.
    double seconds = 0;
    uint64_t plain = 0, plainLookups = 0, plainReads = 0, plainWrites = 0;
    uint64_t rebuilt = 0, rebuiltLookups = 0, rebuiltReads = 0;
};

// Remarks of 23 to 102 characters, one in 50 of 300 out of the row: pages keep leftovers of
// various sizes, so the free-space maps grow with the table.
std::string Memo(int i) {
    // The fixed text has 23 characters and i * 37 % 80 adds 0 to 79 dots: row 1 gets 60 characters
    // in all, row 50 gets the 300 letters.
    return i % 50 ? "contact sur 14 MHz, 599" + std::string((size_t)(i * 37 % 80), '.') : std::string(300, 'r');
}

#ifdef WRITER_SQLITE
// Drops the upper byte of each unit, which loses nothing for call signs, made of ASCII letters and
// digits.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The same rows into SQLite, each insert its own transaction or all in one; seconds of the
// window before each checkpoint.
std::vector<double> SqliteGrowth(const std::vector<std::u16string>& calls, bool oneTransaction) {
    std::string path = MakeTempFolder("benchwriter-sqlite") + (oneTransaction ? "/une.db" : "/chaque.db");
    sqlite3* db = nullptr;
    std::vector<double> seconds;
    // An empty list tells the caller that there is nothing to compare; main then shows zeros.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return seconds;
    sqlite3_exec(db, "PRAGMA synchronous=OFF;"
                     "CREATE TABLE Journal (Numero INTEGER PRIMARY KEY AUTOINCREMENT, Indicatif TEXT, Remarque TEXT);"
                     "CREATE INDEX ParIndicatif ON Journal (Indicatif);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Journal (Indicatif, Remarque) VALUES (?, ?)", -1, &insert, nullptr);
    // Without this BEGIN, SQLite commits after each statement, which is the
    // one-transaction-per-row case.
    if (oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    size_t next = 0;
    std::chrono::steady_clock::time_point start;
    for (int i = 0; i < (int)calls.size(); ++i) {
        // For the checkpoint at 10,000 the clock starts at i = 9,000 and is read after i = 9,999.
        if (i == Checkpoints[next] - WindowInserts) start = std::chrono::steady_clock::now();
        std::string call = Narrow(calls[(size_t)i]), memo = Memo(i);
        sqlite3_bind_text(insert, 1, call.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, memo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i + 1 == Checkpoints[next]) {
            seconds.push_back(Seconds(start));
            // Going back to 0 keeps the index inside Checkpoints after the last one; i has by then
            // passed the first checkpoint, so it cannot match again.
            if (++next == sizeof Checkpoints / sizeof Checkpoints[0]) next = 0;
        }
    }
    // The commit comes after the last window has been timed, so its cost is not in the figures of
    // the single-transaction case.
    if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const bool tsv = BenchTsv(argc, argv);
    // Switches off the copy otherwise made before the first write, which would be timed as part of
    // the first insert.
    SetDonneesSettingOverride("Sauvegarde", "non");
    JetFileBuilder builder;
    AddJournalTable(builder);
    std::string path = MakeTempFolder("benchwriter") + "/journal.mdb";
    if (!builder.WriteTo(path)) return 1;
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
    if (!entry) {
        fprintf(stderr, "ouverture refusee : %s\n", error);
        return 1;
    }
    DatabaseHandle* database = entry->database;
    TableDefinition* journal = FindTable(database, u"Journal");
    fileWrite = database->writePage;
    database->writePage = CountingWrite;
    fileRead = database->readPage;
    database->readPage = CountingRead;
    std::mt19937 random(7);
    std::vector<uint32_t> ids;
    std::vector<std::u16string> calls;
    char text[RowErrorSize];

    Phase insert("insertions", database);
    std::vector<GrowthWindow> windows(sizeof Checkpoints / sizeof Checkpoints[0]);
    size_t next = 0;
    for (int i = 0; i < Inserts; ++i) {
        std::u16string call = CallSign(random);
        std::string memo = Memo(i);
        // The first value stays empty for the autonumber column. WriteRow is given NewRowId and
        // leaves the row's real id in its place, which is stored below.
        TypedValue values[3] = {TypedValue{}, Text(call), Text(std::u16string(memo.begin(), memo.end()))};
        uint32_t id = NewRowId;
        // The bound on next is tested first, as there is no checkpoint to read once the last
        // window is done.
        bool measured = next < windows.size() && i >= Checkpoints[next] - WindowInserts;
        // Totals are recorded before the clock starts, and the differences taken after the write
        // belong to this one insert.
        uint64_t lookups = database->pageLookups, reads = pageReads, writes = pageWrites, rebuilds = IndexTreeRebuilds;
        auto start = std::chrono::steady_clock::now();
        if (!WriteRow(database, journal, &id, values, 1, text, sizeof text)) {
            fprintf(stderr, "insertion %d refusee : %s\n", i, text);
            return 1;
        }
        if (measured) {
            GrowthWindow& w = windows[next];
            w.seconds += Seconds(start);
            // A change in the global rebuild counter shows that this insert rebuilt an index tree,
            // so its pages go to the separate sums.
            if (IndexTreeRebuilds != rebuilds) {
                w.rebuilt++;
                w.rebuiltLookups += database->pageLookups - lookups;
                w.rebuiltReads += pageReads - reads;
            } else {
                w.plain++;
                w.plainLookups += database->pageLookups - lookups;
                w.plainReads += pageReads - reads;
                w.plainWrites += pageWrites - writes;
            }
            if (i + 1 == Checkpoints[next]) ++next;
        }
        for (TypedValue& v : values) FreeValue(&v);
        ids.push_back(id);
        calls.push_back(call);
    }
    insert.Report(Inserts);
    // Eleven widths cover the table with the SQLite columns; without them the rows use the first
    // seven.
    const BenchTable growth{tsv, {7, 8, 9, 9, 8, 9, 14, 11, 7, 11, 7}};
    std::vector<std::string> titles = {"lignes", "ins./s", "demandes", "lues", "ecrites", "reconstr.", "dem./reconstr."};
#ifdef WRITER_SQLITE
    // SQLite runs after the engine's inserts are finished, on the same call signs in the same
    // order.
    std::vector<double> each = SqliteGrowth(calls, false), all = SqliteGrowth(calls, true);
    titles.insert(titles.end(), {"SQLite 1/1", "rapport", "SQLite tout", "rapport"});
#endif
    printf("croissance (les %d insertions avant chaque palier) :\n", WindowInserts);
    growth.Titles(titles);
    for (size_t k = 0; k < windows.size(); ++k) {
        const GrowthWindow& w = windows[k];
        // The rate counts the whole window, rebuilds included, while the page averages below leave
        // those inserts out.
        double rate = WindowInserts / w.seconds;
        // If each insert of a window rebuilt a tree, the plain sums are zero; dividing by 1 then
        // prints 0 instead of failing.
        double plain = w.plain ? (double)w.plain : 1;
        std::vector<std::string> row = {std::to_string(Checkpoints[k]), BenchNumber(rate, 0),
                                        BenchNumber(w.plainLookups / plain, 1), BenchNumber(w.plainReads / plain, 1),
                                        BenchNumber(w.plainWrites / plain, 2), std::to_string(w.rebuilt),
                                        BenchNumber(w.rebuilt ? (double)w.rebuiltLookups / w.rebuilt : 0.0, 0)};
#ifdef WRITER_SQLITE
        // These are inserts per second, so a ratio above 1 means that SQLite was faster.
        double sqliteEach = k < each.size() ? WindowInserts / each[k] : 0, sqliteAll = k < all.size() ? WindowInserts / all[k] : 0;
        row.insert(row.end(), {BenchNumber(sqliteEach, 0), BenchNumber(sqliteEach / rate, 1), BenchNumber(sqliteAll, 0),
                               BenchNumber(sqliteAll / rate, 1)});
#endif
        growth.Row(row);
    }
    printf("(demandes : pages demandees au cache par insertion sans reconstruction d'index ; lues : lues dans le fichier)\n");
#ifdef WRITER_SQLITE
    printf("(SQLite sans sync, chaque ligne sa transaction (1/1) puis toutes en une (tout) ; rapport : SQLite / moteur)\n");
#endif

    // Seeks: the pages a search visits are the tree's levels.
    IndexDefinition* byCallIndex = &journal->indexes[1];
    int depth = 0;
    // Goes down one page per level from the root. A page that is not a node leaves next at 0,
    // which ends the loop after counting that level. The limit of 16 stops the walk if page links
    // form a circle.
    for (uint32_t page = byCallIndex->firstIndexPage; page && depth < 16; ++depth) {
        IndexEntryList list;
        if (!ReadIndexPage(database, page, &list)) break;
        uint32_t next = 0;
        if (list.pageType == IndexNodePage) {
            // A node's tail page is followed when there is one. Otherwise the child number is the
            // last four bytes of the first entry, high byte first: 00 00 01 2C is page 300.
            next = list.tail;
            if (!next && list.count) {
                const uint8_t* e = list.entries[0] + list.lengths[0] - 4;
                next = (uint32_t)e[0] << 24 | (uint32_t)e[1] << 16 | (uint32_t)e[2] << 8 | e[3];
            }
        }
        // The entry bytes belong to the list, so the child number has to be taken before this
        // release.
        FreeIndexEntries(&list);
        page = next;
    }
    Phase seek("recherches dans l'index", database);
    Buffer key{};
    int found = 0;
    for (int i = 0; i < Seeks; ++i) {
        size_t k = random() % ids.size();
        TypedValue values[3] = {TypedValue{}, Text(calls[k]), TypedValue{}};
        // The key is made from the indexed text and the row id, so rows with equal texts are still
        // sought one by one. One buffer serves the whole loop and is freed after it.
        RowIndexKey(journal, byCallIndex, values, ids[k], &key);
        int tail;
        found += SearchIndex(database, byCallIndex->firstIndexPage, key.data, key.length, &tail) != 0;
        FreeValue(&values[1]);
    }
    BufferFree(&key);
    seek.Report(Seeks);

    // The first pass writes the same call sign back with a new remark, leaving the key as it was;
    // the second draws a new call sign, so the index entry has to change as well.
    for (int keyColumn = 0; keyColumn < 2; ++keyColumn) {
        Phase update(keyColumn ? "mises a jour d'une cle" : "mises a jour hors cle", database);
        for (int i = 0; i < Updates; ++i) {
            size_t k = random() % ids.size();
            uint32_t id = ids[k];
            // The list is changed along with the row, so that calls keeps matching ids.
            if (keyColumn) calls[k] = CallSign(random);
            TypedValue values[3] = {TypedValue{}, Text(calls[k]), Text(u"remarque changee " + std::u16string(i % 30, u'x'))};
            values[0].kind = ValueLong;
            // Insert k, counted from 0, is taken to have received number k + 1, so the row keeps
            // its key. This holds only while positions are those of the inserts, hence before the
            // deletes.
            values[0].integer = (int32_t)k + 1;
            if (!WriteRow(database, journal, &id, values, 0, text, sizeof text)) {
                fprintf(stderr, "mise a jour %d refusee : %s\n", i, text);
                return 1;
            }
            for (TypedValue& v : values) FreeValue(&v);
        }
        update.Report(Updates);
    }

    Phase erase("suppressions", database);
    for (int i = 0; i < Deletes; ++i) {
        size_t k = random() % ids.size();
        if (!DeleteRow(database, journal, ids[k], text, sizeof text)) {
            fprintf(stderr, "suppression %d refusee : %s\n", i, text);
            return 1;
        }
        // The last element fills the gap and the list shrinks, in both lists alike, so pairs stay
        // together and no deleted row is picked twice. If k is the last position, it is simply
        // removed.
        ids[k] = ids.back();
        ids.pop_back();
        calls[k] = calls.back();
        calls.pop_back();
    }
    erase.Report(Deletes);
    const BenchTable phases{tsv, {-24, 10, 7, 9, 10, 9, 9}};
    phases.Titles({"phase", "operations", "s", "/s", "ecrites/op", "images/op", "reconstr."});
    for (const auto& row : phaseRows) phases.Row(row);
    printf("(ecrites/op : pages ecrites par operation ; images/op : octets d'images avant par operation ;\n"
           " reconstr. : reconstructions d'index)\n");
    // Each key sought belonged to a live row, so found equals Seeks when the index answers
    // correctly.
    printf("%d recherches abouties, %d page(s) visitee(s) par recherche (profondeur de l'arbre)\n", found, depth);
    // An empty string means that no problem was found. The phase rows are already built, so pages
    // read by the check do not enter the figures.
    std::string problem = CheckTableIndexes(database, journal);
    printf("controle des index : %s\n", problem.empty() ? "conformes" : problem.c_str());
    database->writePage = fileWrite;
    ReleaseOpenDatabase(entry);
    // 2 tells an index problem apart from 1, which is returned when a step could not be carried
    // out.
    return problem.empty() ? 0 : 2;
}
