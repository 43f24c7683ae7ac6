// Recordset benchmark over the portable code: a built table of 100,000 rows (Long primary
// key, Double, short Text, Memo); opening a Recordset on it (the table read into a result and
// its view), walking it to the end reading every value, and 10,000 Seeks of random keys on
// the primary key. Ratios are to the engine's own read of the table into a result.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "database.h"
#include "recordset_view.h"
#include "table_definition.h"
#include "table_result.h"
#include "typed_value.h"

namespace {

// Measures the use of one Recordset on a database it builds itself: BuildDatabase writes the file,
// then main times a plain read, an open with its view, a full walk and the Seeks, one after
// another on the same handle. The plain read gives the divisor of the three ratios. The result and
// view of the second read stay alive for the walk and the Seeks and are freed at the end.
const int Rows = 100000;
const int Seeks = 10000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string BuildDatabase() {
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"Mesures";
    t.columns = {{u"Numero", JetLong, 0, 4}, {u"Valeur", JetDouble, 1, 8}, {u"Indicatif", JetText, 2, 40},
                 {u"Remarque", JetMemo, 3, 0}};
    BuilderIndex primary;
    primary.name = u"PrimaryKey";
    primary.columnNumbers = {0};
    primary.orders = {1};
    primary.kind = 1;
    primary.flags = 0x01;
    t.indexes = {primary};
    BuilderTable& table = builder.AddTable(t);
    // 7919 shares no factor with 100,000, so the keys are the numbers 0 to 99,999, each exactly
    // once: row 1 gets 7919, row 13 gets 102,947 % 100,000 = 2947. The largest product, about 792
    // million, still fits an int.
    for (int i = 0; i < Rows; ++i) {
        // Rows stored out of key order, so the index order is work for the view.
        int key = (i * 7919) % Rows;
        std::string call = "F" + std::to_string(key % 10) + "QLR" + std::to_string(key);
        std::string note = "contact " + std::to_string(key) + " sur 14 MHz";
        // Two lead bytes come before the note, which is stored one byte per character.
        std::vector<uint8_t> memo(2 + note.size());
        memo[0] = 0xFF;
        memo[1] = 0xFE;
        memcpy(memo.data() + 2, note.data(), note.size());
        builder.AddRowToTable(table, {Int32Value(key), DoubleValue(key * 0.25), TextValue(ToUtf16(call)),
                                      Bytes(InlineLongValue(memo))});
    }
    std::string path = MakeTempFolder("bench-recordset") + "/bench.mdb";
    // An empty path tells main that writing failed.
    if (!builder.WriteTo(path)) return std::string();
    return path;
}

}  // namespace

int main() {
    std::string path = BuildDatabase();
    if (path.empty()) return 1;
    char error[320];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    if (!entry) return 1;
    DatabaseHandle* database = entry->database;

    auto start = std::chrono::steady_clock::now();
    ResultSet* plain = ReadTableResult(database, u"Mesures", error, sizeof error);
    double engineRead = Seconds(start);
    if (!plain) return 1;
    FreeResultSet(plain);

    start = std::chrono::steady_clock::now();
    ResultSet* result = ReadTableResult(database, u"Mesures", error, sizeof error);
    RecordsetView view = {};
    // SeekColumns fills the keys from the index; the view is sorted by them, and SeekView must
    // search with the same ones.
    SortKey keys[MaxSortKeys];
    const IndexDefinition* index = &result->baseTable->indexes[0];
    int keyCount = SeekColumns(result, index, keys);
    if (!result || !keyCount || !RebuildView(&view, result, nullptr, nullptr, keys, keyCount)) return 1;
    double open = Seconds(start);

    start = std::chrono::steady_clock::now();
    uint64_t characters = 0;
    ViewMoveFirst(&view);
    while (!ViewEof(&view, 0)) {
        // view.rows turns a position in index order into a row number of the result.
        const TypedValue* row = result->rows[view.rows[view.position]].values;
        for (int32_t c = 0; c < result->columnCount; c++) {
            TypedValue copy;
            // The copy and its release are part of the measured cost, as for a caller taking each
            // value.
            CopyValue(&copy, &row[c]);
            if (copy.kind == ValueText) characters += copy.text.length;
            FreeValue(&copy);
        }
        ViewMoveNext(&view);
    }
    double walk = Seconds(start);

    // A fixed seed gives the same keys on each run, and all of them lie below Rows, so each one
    // exists in the table.
    std::mt19937 random(17);
    start = std::chrono::steady_clock::now();
    int found = 0;
    for (int s = 0; s < Seeks; s++) {
        TypedValue key = {};
        key.kind = ValueLong;
        key.integer = int32_t(random() % Rows);
        int32_t position = SeekView(&view, result, keys, &key, 1, 1);
        // The position is tested before it is used: one equal to view.count has no row behind it.
        found += position < view.count && result->rows[view.rows[position]].values[0].integer == key.integer;
    }
    double seek = Seconds(start);

    printf("rows %d, engine read of the table into a result %.3f s\n", Rows, engineRead);
    printf("open (read + view in index order)  %.3f s  ratio %.2f\n", open, open / engineRead);
    printf("walk reading every value           %.3f s  ratio %.2f (%llu text characters)\n", walk,
           walk / engineRead, (unsigned long long)characters);
    printf("%d Seeks of random keys          %.3f s  ratio %.2f (%d found)\n", Seeks, seek, seek / engineRead, found);
    FreeView(&view);
    FreeResultSet(result);
    ReleaseOpenDatabase(entry);
    // A single missed key makes the run fail.
    return found == Seeks ? 0 : 1;
}
