// Fuzz target: the input's bytes drive inserts, updates and deletes with extreme values on
// an in-memory database (a Long primary key, a non-unique Text index, a descending Integer
// index and a two-column index), one of them with a failing page write. After every change
// each index agrees with the rows, and a refused or failed change leaves the file unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "database.h"
#include "engine_errors.h"
#include "file_faults.h"
#include "row_writer.h"
#include "rows.h"
#include "services.h"
#include "typed_value.h"

namespace {

const char16_t Path[] = u"/fuzz/ecriture.mdb";

void Quiet(const char*) {}

// Builds the starting file on the first call and keeps it, so every later run starts from the same
// bytes: one empty table with its four indexes.
const std::vector<uint8_t>& BaseFile() {
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Contacts";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Appel", JetText, 1, 60}, {u"Niveau", JetInteger, 2, 2},
                     {u"Note", JetMemo, 3, 0}, {u"Montant", JetCurrency, 4, 8}};
        BuilderIndex pk;
        pk.name = u"PrimaryKey";
        pk.columnNumbers = {0};
        pk.kind = 1;
        pk.flags = 0x01;
        BuilderIndex byCall;
        byCall.name = u"ParAppel";
        byCall.columnNumbers = {1};
        BuilderIndex byLevel;
        byLevel.name = u"ParNiveau";
        byLevel.columnNumbers = {2};
        byLevel.orders = {0};
        BuilderIndex both;
        both.name = u"AppelNiveau";
        both.columnNumbers = {1, 2};
        t.indexes = {pk, byCall, byLevel, both};
        BuilderTable& table = builder.AddTable(t);
        uint32_t usage = builder.AddUsageMap({}, 0, 512), free = builder.AddUsageMap({}, 0, 512);
        table.longValueMaps.push_back({3, usage, free});
        // An empty tree for each of the four indexes, in the order of t.indexes, matches a table
        // without rows.
        for (size_t k = 0; k < 4; ++k) AddIndexTree(builder, table, k, {});
        bytes = builder.Bytes();
    }
    return bytes;
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end it gives 0 without moving on, so an operation begun on the last byte still gets
    // all its values.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
};

// Extreme and ordinary values, chosen by the input.
TypedValue Number(Input& in) {
    static const double extremes[] = {0, -1, 1, 2147483647.0, -2147483648.0, 2147483648.0, 32767, -32768, 32768,
                                      1e15, -1e300, 0.5, -0.5};
    TypedValue v{};
    // The first byte picks the kind: 16 to 95 a full-range Long, 96 to 159 a listed extreme, 160
    // to 175 raw double bits, and from 176 a Long of 0 to 7, which repeats often enough to meet
    // duplicate keys.
    uint8_t pick = in.Byte();
    if (pick < 16) return v;  // null
    if (pick < 96) {
        v.kind = ValueLong;
        v.integer = (int32_t)in.Word();
    } else if (pick < 160) {
        v.kind = ValueDouble;
        v.number = extremes[in.Byte() % (sizeof extremes / sizeof extremes[0])];
    } else if (pick < 176) {
        v.kind = ValueDouble;
        uint64_t bits = (uint64_t)in.Word() << 32 | in.Word();
        memcpy(&v.number, &bits, 8);  // NaN and infinities included
    } else {
        v.kind = ValueLong;
        v.integer = in.Byte() % 8;
    }
    return v;
}

TypedValue Text(Input& in) {
    static const char16_t alphabet[] = u"AB F5-'\u00e9\u00c6\u00e7/\u0080\u0250z9";
    TypedValue v{};
    uint8_t length = in.Byte();
    if (length == 0) return v;
    std::u16string s;
    // Appel holds 30 characters (60 bytes), so lengths fall on both sides of its limit: 75 gives
    // 35 characters, 80 gives an empty text rather than the null of a 0 byte, and 201 or more
    // gives 2000.
    size_t n = length > 200 ? 2000 : length % 40;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = in.Byte();
        // Bytes below 200 give only A to F, so texts collide; the rest pick from the 15 special
        // characters, the terminator left out: 205 % 15 = 10 gives '/'.
        s += c < 200 ? (char16_t)(u'A' + c % 6) : alphabet[c % (sizeof alphabet / 2 - 1)];
    }
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

int writesLeft = -1;  // the failing write, counted down; -1 none
int (*fileWrite)(void*, uint32_t, const uint8_t*);

// With writesLeft at 2, two writes pass and the third returns 0 without storing anything. The
// count is then back at -1, so the writes that follow the failure, such as those undoing the
// change, go through.
int FailingWrite(void* file, uint32_t page, const uint8_t* bytes) {
    if (writesLeft == 0) {
        writesLeft = -1;
        return 0;
    }
    if (writesLeft > 0) writesLeft--;
    return fileWrite(file, page, bytes);
}

// Traps instead of using assert, so the check also holds in builds with NDEBUG.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetDebugLogSink(Quiet);
    InstallMemoryFileLayer();
    SetMemoryFile(Path, BaseFile());
    char error[FirstErrorBytes];
    OpenDatabaseEntry* entry = OpenDatabaseFile(Path, 0, error);
    Check(entry != nullptr);
    DatabaseHandle* database = entry->database;
    TableDefinition* table = FindTable(database, u"Contacts");
    Check(table != nullptr);
    // The real write is kept before the hook replaces it, since FailingWrite forwards to it.
    fileWrite = database->writePage;
    database->writePage = FailingWrite;
    Input in{data, size};
    std::vector<uint32_t> rows;
    bool failedOnce = false;
    for (int step = 0; step < 64 && in.at < in.size; ++step) {
        uint8_t op = in.Byte();
        // Arms at most one failure per run, after 0 to 15 good writes. The same byte still chooses
        // the operation: 243 arms it and, as 243 % 4 is 3, deletes.
        if (!failedOnce && op >= 240) {
            writesLeft = in.Byte() % 16;
            failedOnce = true;
        }
        std::vector<uint8_t> before = MemoryFileBytes(Path);
        char text[RowErrorSize];
        int ok;
        if (op % 4 == 3 && !rows.empty()) {
            size_t k = in.Byte() % rows.size();
            ok = DeleteRow(database, table, rows[k], text, sizeof text);
            if (ok) rows.erase(rows.begin() + (long)k);
        } else {
            // A braced list is evaluated left to right, so the input bytes are used in column
            // order, before the byte that picks the row to update.
            TypedValue values[5] = {Number(in), Text(in), Number(in), Text(in), Number(in)};
            bool update = op % 4 == 2 && !rows.empty();
            uint32_t rowId = update ? rows[in.Byte() % rows.size()] : NewRowId;
            ok = WriteRow(database, table, &rowId, values, update ? 0 : 1, text, sizeof text);
            if (ok && !update) rows.push_back(rowId);
            for (TypedValue& v : values) FreeValue(&v);
        }
        // A change with fewer writes than the countdown leaves it armed; clearing it keeps the
        // failure from hitting a later step.
        writesLeft = -1;
        if (!ok) Check(MemoryFileBytes(Path) == before && text[0] != 0);
        if (database->readOnly) break;
        Check(CheckTableIndexes(database, table).empty());
    }
    database->writePage = fileWrite;
    ReleaseOpenDatabase(entry);
    ClearMemoryFiles();
    RemoveMemoryFileLayer();
    return 0;
}
