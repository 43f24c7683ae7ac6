// Engine benchmark: a built database of 100,000 rows (Long, Double, short Text, Memo), timed
// while opening it, reading the whole table and reading 10,000 rows by row id at random.
// Two shapes of the same rows: memos of 20 characters inside the row, and memos of 100 to 300
// characters stored as long values out of the row, as real logs and forms hold them.
// File reads are counted through the handle's read-page operation.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "evaluator.h"
#include "executor.h"
#include "long_value.h"
#include "rows.h"
#include "syntax_tree.h"

namespace {

const int Rows = 100000;
const int RandomReads = 10000;

int (*platformRead)(void* file, uint32_t page, uint8_t* buffer);
uint64_t fileReads;
std::map<uint32_t, int> readsPerPage;

int CountingRead(void* file, uint32_t page, uint8_t* buffer) {
    fileReads++;
    readsPerPage[page]++;
    return platformRead(file, page, buffer);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<uint8_t> CompressedText(const std::string& text) {
    std::vector<uint8_t> bytes(2 + text.size());
    bytes[0] = 0xFF;
    bytes[1] = 0xFE;
    memcpy(bytes.data() + 2, text.data(), text.size());
    return bytes;
}

// outOfRow: memos of 100 to 300 characters, each a one-row long value packed on "LVAL" pages.
std::string BuildDatabase(bool outOfRow) {
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"Mesures";
    t.columns = {{u"Numero", JetLong, 0, 4}, {u"Valeur", JetDouble, 1, 8}, {u"Indicatif", JetText, 2, 40},
                 {u"Remarque", JetMemo, 3, 0}};
    BuilderTable& table = builder.AddTable(t);
    for (int i = 0; i < Rows; ++i) {
        std::string call = "F" + std::to_string(i % 10) + "QLR" + std::to_string(i);
        std::string note = "contact " + std::to_string(i) + " sur 14 MHz";
        std::vector<uint8_t> memo;
        if (outOfRow) {
            size_t length = 100 + (size_t)(i * 37 % 201);
            while (note.size() < length) note += ", report 59 recu 57, QTH Paris, locator JN18du";
            note.resize(length);
            std::vector<uint8_t> stored = CompressedText(note);
            uint32_t rowId = builder.PlaceRow(LongValuePageOwner, stored);
            memo = LongValueReference((uint32_t)stored.size() | LongValueOneRow, rowId);
        } else {
            memo = InlineLongValue(CompressedText(note));
        }
        builder.AddRowToTable(table, {Int32Value(i), DoubleValue(i * 0.25), TextValue(ToUtf16(call)), Bytes(memo)});
    }
    std::string path = MakeTempFolder("bench") + "/bench.mdb";
    if (!builder.WriteTo(path)) return std::string();
    return path;
}

// Builds, opens and reads one shape; 0, 1 on a failure, 2 when a page was read twice by the scan.
int Measure(bool outOfRow) {
    printf("-- %s\n", outOfRow ? "memos de 100 a 300 caracteres, hors de la ligne"
                                : "memos de 20 caracteres, dans la ligne");
    auto start = std::chrono::steady_clock::now();
    std::string path = BuildDatabase(outOfRow);
    if (path.empty()) {
        fprintf(stderr, "la base de mesure n'a pas pu etre ecrite\n");
        return 1;
    }
    printf("base construite : %d lignes en %.2f s\n", Rows, Seconds(start));

    char error[160];
    start = std::chrono::steady_clock::now();
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    double openTime = Seconds(start);
    if (!entry) {
        fprintf(stderr, "ouverture refusee : %s\n", error);
        return 1;
    }
    DatabaseHandle* database = entry->database;
    // Nothing is evicted while opening: the cache slots in use are the pages it read, page 0
    // (read straight from the file) aside.
    int openReads = 1;
    for (const PageCacheSlot& slot : database->cache->slots) openReads += slot.inUse;
    printf("ouverture : %.3f ms (%u pages, %d lues)\n", openTime * 1000, database->pages, openReads);

    platformRead = database->readPage;
    database->readPage = CountingRead;
    TableDefinition* table = FindTable(database, u"Mesures");
    if (!table) {
        fprintf(stderr, "table introuvable : %s\n", database->firstError);
        return 1;
    }
    fileReads = 0;
    readsPerPage.clear();
    FromItem item{};
    item.table = table;
    memset(item.referencedColumns, 0xFF, sizeof item.referencedColumns);
    char text[320] = "";
    EvalContext context{};
    context.database = database;
    context.error = text;
    context.errorSize = sizeof text;
    start = std::chrono::steady_clock::now();
    int ok = MaterialiseTable(&context, &item);
    double scanTime = Seconds(start);
    if (!ok || item.rowCount != Rows) {
        fprintf(stderr, "lecture de la table : %d lignes, %s\n", item.rowCount, text);
        return 1;
    }
    int mostReads = 0;
    for (const auto& p : readsPerPage) mostReads = p.second > mostReads ? p.second : mostReads;
    printf("table entiere : %d lignes en %.3f s, %.0f lignes/s, %.4f lecture(s) de page par ligne, "
           "%llu lectures pour %zu pages (au plus %d par page)\n",
           item.rowCount, scanTime, item.rowCount / scanTime, (double)fileReads / item.rowCount,
           (unsigned long long)fileReads, readsPerPage.size(), mostReads);

    std::vector<uint32_t> ids(item.rowIds, item.rowIds + item.rowCount);
    FreeTableRows(&item);
    srand(12345);
    fileReads = 0;
    std::vector<TypedValue> values((size_t)table->columnCount);
    char rowError[200];
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < RandomReads; ++i) {
        uint32_t rowId = ids[(size_t)((unsigned)rand() * 7919u + (unsigned)rand()) % ids.size()];
        if (!ReadRowById(database, table, rowId, values.data(), rowError, sizeof rowError)) {
            fprintf(stderr, "ligne %08X illisible : %s\n", rowId, rowError);
            return 1;
        }
        for (TypedValue& v : values) FreeValue(&v);
    }
    double randomTime = Seconds(start);
    printf("lecture par numero : %d lignes au hasard en %.3f s, %.0f lignes/s, %.4f lecture(s) de page par ligne\n",
           RandomReads, randomTime, RandomReads / randomTime, (double)fileReads / RandomReads);
    ReleaseOpenDatabase(entry);
    return mostReads <= 1 ? 0 : 2;
}

}  // namespace

int main() {
    int inRow = Measure(false);
    int outOfRow = Measure(true);
    return inRow ? inRow : outOfRow;
}
