// Fuzz target: arbitrary bytes decoded as a row of a table with every column type, whose
// long values may point at a page made of the input's first 4096 bytes. The database lives
// in memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "database.h"
#include "file_faults.h"
#include "rows.h"
#include "services.h"

static void Quiet(const char*) {}

// The base file: a table of every type and one spare page (the last) that the input fills.
static const std::vector<uint8_t>& BaseFile() {
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Tout";
        t.columns = {{u"Oui", JetBoolean, 0, 0},   {u"Octet", JetByte, 1, 1},     {u"Entier", JetInteger, 2, 2},
                     {u"Long", JetLong, 3, 4},     {u"Monnaie", JetCurrency, 4, 8}, {u"Simple", JetSingle, 5, 4},
                     {u"Double", JetDouble, 6, 8}, {u"Date", JetDateTime, 7, 8},  {u"Binaire", JetBinary, 8, 255},
                     {u"Texte", JetText, 9, 255},  {u"Objet", JetOle, 10, 0},     {u"Memo", JetMemo, 11, 0},
                     {u"Guid", JetGuid, 12, 16},   {u"Numerique", JetNumeric, 13, 17}};
        builder.AddTable(t);
        builder.Finish();
        builder.AddPage();
        bytes = builder.Bytes();
    }
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char16_t path[] = u"/fuzz/lignes.mdb";
    SetDebugLogSink(Quiet);
    InstallMemoryFileLayer();
    std::vector<uint8_t> file = BaseFile();
    size_t pageBytes = size < (size_t)PageSize ? size : (size_t)PageSize;
    memcpy(file.data() + file.size() - PageSize, data, pageBytes);
    SetMemoryFile(path, file);
    char error[FirstErrorBytes];
    OpenDatabaseEntry* entry = OpenDatabaseFile(path, 1, error);
    if (entry) {
        TableDefinition* table = FindTable(entry->database, u"Tout");
        if (table) {
            std::vector<TypedValue> values((size_t)table->columnCount);
            const uint8_t* row = data + pageBytes;
            uint32_t length = (uint32_t)(size - pageBytes);
            if (DecodeRow(entry->database, table, row, length, values.data(), nullptr))
                for (TypedValue& v : values) FreeValue(&v);
            // The spare page also read as a data page of the table.
            uint8_t page[PageSize] = {};
            memcpy(page, data, pageBytes);
            for (int slot = 0; slot < 300; ++slot) {
                uint32_t offset, rowLength;
                uint16_t flags;
                if (!GetRowSlot(page, slot, &offset, &rowLength, &flags)) continue;
                if (DecodeRow(entry->database, table, page + offset, rowLength, values.data(), nullptr))
                    for (TypedValue& v : values) FreeValue(&v);
            }
            DataPageFreeSpace(page);
        }
        ReleaseOpenDatabase(entry);
    }
    ClearMemoryFiles();
    return 0;
}
