// Writer benchmark: an empty table with an autonumber Long key, a non-unique Text index over
// call-sign-like texts and a Memo, timed through 100,000 inserts, 10,000 index seeks, 10,000
// updates of a non-key column and of a key column, and 10,000 deletes. Page writes are
// counted through the handle's write-page operation; the checker runs once at the end.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

const int Inserts = 100000;
const int Seeks = 10000;
const int Updates = 10000;
const int Deletes = 10000;

int (*fileWrite)(void*, uint32_t, const uint8_t*);
uint64_t pageWrites;

int CountingWrite(void* file, uint32_t page, const uint8_t* bytes) {
    pageWrites++;
    return fileWrite(file, page, bytes);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::u16string CallSign(std::mt19937& random) {
    static const char16_t* prefixes[] = {u"F", u"DL", u"G", u"EA", u"ON", u"HB9", u"I", u"OE", u"PA", u"K"};
    std::u16string s = prefixes[random() % 10];
    s += (char16_t)(u'0' + random() % 10);
    for (int i = 0, n = 2 + (int)(random() % 2); i < n; ++i) s += (char16_t)(u'A' + random() % 26);
    return s;
}

TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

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
        printf("%-28s %7d en %7.2f s : %9.0f /s, %6.2f pages ecrites et %8.0f octets d'images avant par operation, "
               "%llu reconstruction(s) d'index\n",
               name, operations, s, operations / s, (double)(pageWrites - writes) / operations,
               (double)(database->beforeImageBytes - images) / operations,
               (unsigned long long)(IndexTreeRebuilds - rebuilds));
    }
};

}  // namespace

int main() {
    SetDonneesSettingOverride("Sauvegarde", "non");
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"Journal";
    t.columns = {{u"Numero", JetLong, 0, 4}, {u"Indicatif", JetText, 1, 40}, {u"Remarque", JetMemo, 2, 0}};
    t.columns[0].flags = 0x04;
    t.columns[1].compressed = 1;
    BuilderIndex pk;
    pk.name = u"PrimaryKey";
    pk.columnNumbers = {0};
    pk.kind = 1;
    pk.flags = 0x01;
    BuilderIndex byCall;
    byCall.name = u"ParIndicatif";
    byCall.columnNumbers = {1};
    t.indexes = {pk, byCall};
    BuilderTable& table = builder.AddTable(t);
    uint32_t usage = builder.AddUsageMap({}, 0, 512), free = builder.AddUsageMap({}, 0, 512);
    table.longValueMaps.push_back({2, usage, free});
    AddIndexTree(builder, table, 0, {});
    AddIndexTree(builder, table, 1, {});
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
    std::mt19937 random(7);
    std::vector<uint32_t> ids;
    std::vector<std::u16string> calls;
    char text[RowErrorSize];

    Phase insert("insertions", database);
    for (int i = 0; i < Inserts; ++i) {
        std::u16string call = CallSign(random);
        TypedValue values[3] = {TypedValue{}, Text(call), Text(u"contact sur 14 MHz, 599")};
        uint32_t id = NewRowId;
        if (!WriteRow(database, journal, &id, values, 1, text, sizeof text)) {
            fprintf(stderr, "insertion %d refusee : %s\n", i, text);
            return 1;
        }
        for (TypedValue& v : values) FreeValue(&v);
        ids.push_back(id);
        calls.push_back(call);
    }
    insert.Report(Inserts);

    // Seeks: the pages a search visits are the tree's levels.
    IndexDefinition* byCallIndex = &journal->indexes[1];
    int depth = 0;
    for (uint32_t page = byCallIndex->firstIndexPage; page && depth < 16; ++depth) {
        IndexEntryList list;
        if (!ReadIndexPage(database, page, &list)) break;
        uint32_t next = 0;
        if (list.pageType == IndexNodePage) {
            next = list.tail;
            if (!next && list.count) {
                const uint8_t* e = list.entries[0] + list.lengths[0] - 4;
                next = (uint32_t)e[0] << 24 | (uint32_t)e[1] << 16 | (uint32_t)e[2] << 8 | e[3];
            }
        }
        FreeIndexEntries(&list);
        page = next;
    }
    Phase seek("recherches dans l'index", database);
    Buffer key{};
    int found = 0;
    for (int i = 0; i < Seeks; ++i) {
        size_t k = random() % ids.size();
        TypedValue values[3] = {TypedValue{}, Text(calls[k]), TypedValue{}};
        RowIndexKey(journal, byCallIndex, values, ids[k], &key);
        int tail;
        found += SearchIndex(database, byCallIndex->firstIndexPage, key.data, key.length, &tail) != 0;
        FreeValue(&values[1]);
    }
    BufferFree(&key);
    seek.Report(Seeks);
    printf("  %d recherches abouties, %d page(s) visitee(s) par recherche (profondeur de l'arbre)\n", found, depth);

    for (int keyColumn = 0; keyColumn < 2; ++keyColumn) {
        Phase update(keyColumn ? "mises a jour d'une cle" : "mises a jour hors cle", database);
        for (int i = 0; i < Updates; ++i) {
            size_t k = random() % ids.size();
            uint32_t id = ids[k];
            if (keyColumn) calls[k] = CallSign(random);
            TypedValue values[3] = {TypedValue{}, Text(calls[k]), Text(u"remarque changee " + std::u16string(i % 30, u'x'))};
            values[0].kind = ValueLong;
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
        ids[k] = ids.back();
        ids.pop_back();
        calls[k] = calls.back();
        calls.pop_back();
    }
    erase.Report(Deletes);
    std::string problem = CheckTableIndexes(database, journal);
    printf("controle des index : %s\n", problem.empty() ? "conformes" : problem.c_str());
    database->writePage = fileWrite;
    ReleaseOpenDatabase(entry);
    return problem.empty() ? 0 : 2;
}
