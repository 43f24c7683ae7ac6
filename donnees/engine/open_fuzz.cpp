// Fuzz target: arbitrary bytes opened as a database, every table of its catalogue read.
// The file lives in memory, so nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog.h"
#include "database.h"
#include "file_faults.h"
#include "rows.h"
#include "services.h"
#include "typed_value.h"

static void Quiet(const char*) {}

// Tables that cannot be found are skipped, so one damaged entry does not end the run. Rows are
// read through owner, which the lookup can point at a database other than the one holding the
// catalogue.
static void ReadEveryTable(DatabaseHandle* database) {
    for (int32_t i = 0; i < database->catalogCount; i++) {
        const CatalogEntry& entry = database->catalog[i];
        if ((entry.type != CatalogTable && entry.type != CatalogLinkedTable) || !entry.name) continue;
        DatabaseHandle* owner = database;
        TableDefinition* table = FindTableOrLink(database, entry.name, &owner);
        if (!table) continue;
        // At least one element, so values.data() is usable even when a damaged definition reports
        // no columns.
        std::vector<TypedValue> values((size_t)(table->columnCount > 0 ? table->columnCount : 1));
        TableScan scan;
        StartTableScan(&scan, table, nullptr);
        while (NextRow(owner, &scan, values.data()) > 0)
            for (TypedValue& v : values) FreeValue(&v);
        // The loop frees values only after a row was returned; this covers what the last,
        // unsuccessful call may have left in them.
        for (TypedValue& v : values) FreeValue(&v);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char16_t path[] = u"/fuzz/base.mdb";
    SetDebugLogSink(Quiet);
    InstallMemoryFileLayer();
    // Inputs run one after another in the same process, so files of an earlier input must not
    // remain visible.
    ClearMemoryFiles();
    SetMemoryFile(path, std::vector<uint8_t>(data, data + size));
    char error[FirstErrorBytes];
    OpenDatabaseEntry* entry = OpenDatabaseFile(path, 1, error);
    // Most arbitrary inputs are no database, so a failed open is an ordinary result and not a
    // finding.
    if (entry) {
        ReadEveryTable(entry->database);
        ReleaseOpenDatabase(entry);
    }
    ClearMemoryFiles();
    return 0;
}
