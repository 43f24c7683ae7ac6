// Writes the seeds of the engine's fuzz targets that the test builder makes: small databases
// for fuzz-open (corpus/open/) and page-and-row inputs for fuzz-rows (corpus/rows/). Run it
// after a change of the file layout and review the files it rewrites:
//   cmake --build build/native --target make-engine-seeds && build/native/bin/make-engine-seeds donnees/engine/corpus
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder.h"
#include "builder_rows.h"
#include "catalog.h"
#include "long_value.h"
#include "rows.h"
#include "table_definition.h"

namespace {

std::string folder;

void Write(const char* sub, const char* name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder + "/" + sub);
    std::string path = folder + "/" + sub + "/" + name;
    if (!WriteFileBytes(path, bytes)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

std::vector<uint8_t> Pattern(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(start + i * 7);
    return v;
}

std::vector<uint8_t> Fixed(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }

// The table of every column type that fuzz-rows decodes its rows against.
BuilderTable EveryType() {
    BuilderTable t;
    t.name = u"Tout";
    t.columns = {{u"Oui", JetBoolean, 0, 0},   {u"Octet", JetByte, 1, 1},     {u"Entier", JetInteger, 2, 2},
                 {u"Long", JetLong, 3, 4},     {u"Monnaie", JetCurrency, 4, 8}, {u"Simple", JetSingle, 5, 4},
                 {u"Double", JetDouble, 6, 8}, {u"Date", JetDateTime, 7, 8},  {u"Binaire", JetBinary, 8, 255},
                 {u"Texte", JetText, 9, 255},  {u"Objet", JetOle, 10, 0},     {u"Memo", JetMemo, 11, 0},
                 {u"Guid", JetGuid, 12, 16},   {u"Numerique", JetNumeric, 13, 17}};
    t.columns[9].compressed = 1;
    t.columns[13].precision = 18;
    t.columns[13].scale = 4;
    return t;
}

// One value per column, the two long values given.
std::vector<BuilderValue> EveryValue(const std::vector<uint8_t>& ole, const std::vector<uint8_t>& memo) {
    std::vector<uint8_t> compressed = {0xFF, 0xFE};
    for (char c : std::string("F4QLR JN18du")) compressed.push_back((uint8_t)c);
    return {BoolValue(true),
            Bytes({0x7F}),
            Int16Value(-12345),
            Int32Value(2000000000),
            Bytes(Fixed({0x10, 0x27, 0, 0, 0, 0, 0, 0})),
            Bytes(Fixed({0, 0, 0xC0, 0x3F})),
            DoubleValue(14.074),
            DoubleValue(46387.5),
            Bytes(Pattern(40)),
            Bytes(compressed),
            Bytes(ole),
            Bytes(memo),
            Bytes(Pattern(16, 0x30)),
            Bytes(Fixed({18, 4, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))};
}

std::vector<BuilderValue> Nulls(size_t n) { return std::vector<BuilderValue>(n, Null()); }

void AddMaps(JetFileBuilder& b, BuilderTable& t) {
    for (uint16_t c : {10, 11}) t.longValueMaps.push_back({c, b.AddUsageMap({}), b.AddUsageMap({})});
}

// A link naming itself: a loop the reader must stop.
uint32_t SelfLink(JetFileBuilder& b, size_t dataBytes) {
    uint32_t rowId = AddLongValueRow(b, Pattern(4 + dataBytes));
    uint8_t* page = b.Page(rowId >> 8);
    uint32_t offset = SlotEntry(b, rowId >> 8, 0) & 0x1FFF;
    for (int i = 0; i < 4; ++i) page[offset + i] = (uint8_t)(rowId >> (8 * i));
    return rowId;
}

void OpenSeeds() {
    {  // Every column type, with inline, one-row and chained long values, and an index.
        JetFileBuilder b;
        BuilderTable t = EveryType();
        AddMaps(b, t);
        BuilderIndex key;
        key.name = u"Cle";
        key.columnNumbers = {3};
        key.orders = {1};
        key.kind = 1;
        key.flags = 0x01;
        t.indexes.push_back(key);
        BuilderTable& table = b.AddTable(t);
        uint32_t memoRow = AddLongValueRow(b, Utf16Bytes(u"Une note de contact bien plus longue que les soixante-quatre octets d'une valeur en ligne."));
        uint32_t chain = AddLongValueChain(b, Pattern(700), 300);
        b.AddRowToTable(table, EveryValue(InlineLongValue(Pattern(10)), InlineLongValue(Utf16Bytes(u"court"))));
        b.AddRowToTable(table, EveryValue(LongValueReference(700, chain),
                                          LongValueReference(180 | LongValueOneRow, memoRow)));
        b.AddRowToTable(table, Nulls(t.columns.size()));
        b.Finish();
        Write("open", "every-column-type.mdb", b.Bytes());
    }
    {  // Long values that must be refused: loops, pages past the end, missing slots, short links.
        JetFileBuilder b;
        BuilderTable t = EveryType();
        AddMaps(b, t);
        BuilderTable& table = b.AddTable(t);
        uint32_t loop = SelfLink(b, 0);
        uint32_t dataLoop = SelfLink(b, 10);
        uint32_t tiny = AddLongValueRow(b, {1, 2});
        std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> refs = {
            {LongValueReference(100, loop), LongValueReference(LongValueMaxBytes, dataLoop)},
            {LongValueReference(100 | LongValueOneRow, 0xFFFFFF00u), LongValueReference(100, tiny)},
            {LongValueReference(100 | LongValueOneRow, tiny + 7), LongValueReference(LongValueMaxBytes + 1, loop)},
        };
        for (auto& r : refs) b.AddRowToTable(table, EveryValue(r.first, r.second));
        b.Finish();
        Write("open", "long-values-hostile.mdb", b.Bytes());
    }
    {  // A stored query, linked tables (one to a missing file), a moved row and a deleted one.
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"Contacts";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Indicatif", JetText, 1, 26}, {u"Note", JetMemo, 2, 0}};
        t.longValueMaps.push_back({2, b.AddUsageMap({}), b.AddUsageMap({})});
        BuilderTable& table = b.AddTable(t);
        b.AddRowToTable(table, {Int32Value(1), TextValue(u"F4QLR"), Null()});
        uint32_t page = AddTablePage(b, table);
        std::vector<uint8_t> moved = EncodeTableRow(table, {Int32Value(2), TextValue(u"DL1AB"), Null()});
        int target = b.AddRow(page, moved);
        b.AddRow(page, PointerRow(page << 8 | (uint32_t)target), RowPointer);
        b.AddRow(page, PointerRow(0xFFFFFF01u), RowPointer);
        b.AddRow(page, moved, RowDeleted);
        std::u16string missing = u"/fuzz/absente.mdb", self = u"/fuzz/base.mdb", name = u"Contacts";
        b.AddCatalogRow(u"Requete", CatalogStoredQuery, 0, 0);
        b.AddCatalogRow(u"Absente", CatalogLinkedTable, 0, 0, &missing, &name);
        b.AddCatalogRow(u"Soi", CatalogLinkedTable, 0, 0, &self, &name);
        b.Finish();
        Write("open", "query-links-moved-rows.mdb", b.Bytes());
    }
    {  // Page numbers past the end: usage maps (inline and by reference pages), definitions.
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"Loin";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Texte", JetText, 1, 40}};
        t.usageMap = b.AddUsageMap({7, 3000});
        b.AddTable(t);
        BuilderTable r = t;
        r.name = u"PlusLoin";
        r.usageMap = b.AddUsageMap({8, 40000, 70000});
        b.AddTable(r);
        b.AddCatalogRow(u"SansPage", CatalogTable, 0x00FFFFFF, 0);
        b.AddCatalogRow(u"SurLaCarte", CatalogTable, 1, 0);
        b.Finish();
        Write("open", "page-numbers-past-the-end.mdb", b.Bytes());
    }
    {  // A table of many columns: its definition runs over several pages; pages masked by a key.
        JetFileBuilder b(0x6B39DAC7u);
        BuilderTable t;
        t.name = u"Large";
        for (uint16_t i = 0; i < 120; i++) {
            std::u16string n = u"Colonne" + ToUtf16(std::to_string(i));
            t.columns.push_back({n, i % 3 == 0 ? (uint8_t)JetText : (uint8_t)JetLong, i, (uint16_t)(i % 3 == 0 ? 20 : 4)});
        }
        BuilderTable& table = b.AddTable(t);
        std::vector<BuilderValue> row;
        for (uint16_t i = 0; i < 120; i++) row.push_back(i % 3 == 0 ? TextValue(u"x") : Int32Value(i));
        b.AddRowToTable(table, row);
        b.Finish();
        Write("open", "long-definition-masked.mdb", b.Bytes());
    }
}

// fuzz-rows reads its first PageSize bytes as the spare page, the rest as one row.
void RowSeed(const char* name, const std::vector<uint8_t>& page, const std::vector<uint8_t>& row) {
    std::vector<uint8_t> seed = page;
    seed.resize(PageSize, 0);
    seed.insert(seed.end(), row.begin(), row.end());
    Write("rows", name, seed);
}

void RowsSeeds() {
    // The base file of fuzz-rows: the table, then the spare page as its last page.
    JetFileBuilder base;
    BuilderTable t = EveryType();
    base.AddTable(t);
    base.Finish();
    uint32_t spare = base.AddPage();
    BuilderTable& table = base.tables.back();

    {  // A data page of the table holding a row of each shape; the row inline values.
        JetFileBuilder scratch;
        uint32_t p = scratch.AddDataPage(table.firstPage);
        std::vector<uint8_t> full = EncodeTableRow(table, EveryValue(InlineLongValue(Pattern(8)), InlineLongValue(Utf16Bytes(u"note"))));
        scratch.AddRow(p, full);
        scratch.AddRow(p, EncodeTableRow(table, Nulls(t.columns.size())));
        scratch.AddRow(p, PointerRow(spare << 8), RowPointer);
        scratch.AddRow(p, full, RowDeleted);
        std::vector<uint8_t> page(scratch.Page(p), scratch.Page(p) + PageSize);
        RowSeed("data-page-every-type.bin", page, full);
    }
    {  // The spare page as long-value rows: a one-row memo, a two-link chain, a loop.
        JetFileBuilder scratch;
        uint32_t p = scratch.AddDataPage(LongValuePageOwner);
        std::vector<uint8_t> memo = Utf16Bytes(u"Une note de plus de soixante-quatre octets, rangee hors de la ligne.");
        int memoSlot = scratch.AddRow(p, memo);
        std::vector<uint8_t> second(4, 0);
        std::vector<uint8_t> tail = Pattern(50);
        second.insert(second.end(), tail.begin(), tail.end());
        int secondSlot = scratch.AddRow(p, second);
        std::vector<uint8_t> first = PointerRow(spare << 8 | (uint32_t)secondSlot);
        std::vector<uint8_t> head = Pattern(50, 9);
        first.insert(first.end(), head.begin(), head.end());
        int firstSlot = scratch.AddRow(p, first);
        int loopSlot = scratch.AddRow(p, PointerRow(spare << 8 | 3u));
        std::vector<uint8_t> page(scratch.Page(p), scratch.Page(p) + PageSize);
        RowSeed("long-values-on-the-spare-page.bin", page,
                EncodeTableRow(table, EveryValue(LongValueReference(100, spare << 8 | (uint32_t)firstSlot),
                                                 LongValueReference((uint32_t)memo.size() | LongValueOneRow,
                                                                    spare << 8 | (uint32_t)memoSlot))));
        RowSeed("long-value-loop.bin", page,
                EncodeTableRow(table, EveryValue(LongValueReference(1000, spare << 8 | (uint32_t)loopSlot),
                                                 LongValueReference(100 | LongValueOneRow, 0xFFFFFF00u))));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make-engine-seeds CORPUS_FOLDER\n");
        return 2;
    }
    folder = argv[1];
    OpenSeeds();
    RowsSeeds();
    return 0;
}
