// Every row change is all or nothing: a write that fails at any point of an insert, an
// update or a delete leaves the file byte for byte as it was, and the same handle then
// makes the change cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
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
#include "settings.h"
#include "typed_value.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Under an emulator (32-bit and Windows builds run through qemu or Wine) the long insert is
// failed at every 8th write and at the first and last ten; natively at every write.
#if defined(_WIN32) || defined(__i386__)
const int WriteStride = 8;
#else
const int WriteStride = 1;
#endif

const int JournalRows = 1400;

std::u16string LongCall(std::mt19937& random) {
    std::u16string s;
    for (int i = 0; i < 250; ++i) s += (char16_t)(u'A' + random() % 26);
    return s;
}

// Journal: Id (Long autonumber, primary key), Appel (Text(255), index over long texts),
// Commentaire (Text(255)), Note (Memo). Leaves of the Appel index are nearly full, so that
// an insert rebuilds a tree of over 128 pages.
struct JournalFile {
    Bytes bytes;
    std::vector<uint32_t> rowIds;
    JournalFile() {
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Journal";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Appel", JetText, 1, 510}, {u"Commentaire", JetText, 2, 510},
                     {u"Note", JetMemo, 3, 0}};
        t.columns[0].flags = 0x04;
        BuilderIndex pk;
        pk.name = u"PrimaryKey";
        pk.columnNumbers = {0};
        pk.kind = 1;
        pk.flags = 0x01;
        BuilderIndex byCall;
        byCall.name = u"ParAppel";
        byCall.columnNumbers = {1};
        t.indexes = {pk, byCall};
        t.lastAutonumber = JournalRows;
        BuilderTable& table = builder.AddTable(t);
        uint32_t usage = builder.AddUsageMap({}, 0, 512), free = builder.AddUsageMap({}, 0, 512);
        table.longValueMaps.push_back({3, usage, free});
        std::mt19937 random(5);
        std::vector<Bytes> ids, calls;
        uint32_t page = 0;
        for (int i = 1; i <= JournalRows; ++i) {
            std::u16string call = LongCall(random);
            Bytes row = EncodeTableRow(table, {Int32Value(i), TextValue(call)});
            int slot = page ? builder.AddRow(page, row) : -1;
            if (slot < 0) {
                page = AddTablePage(builder, table);
                slot = builder.AddRow(page, row);
            }
            uint32_t rowId = page << 8 | (uint32_t)slot;
            rowIds.push_back(rowId);
            ids.push_back(LongKeyBytes(i, rowId));
            calls.push_back(TextKeyBytes(call, rowId));
        }
        table.rowCount = JournalRows;
        AddIndexTree(builder, table, 0, ids);
        IndexTreeOptions full;
        full.pageBytes = 3600;
        AddIndexTree(builder, table, 1, calls, full);
        // Large: a Memo stored before eight long texts that together overflow a page.
        BuilderTable large;
        large.name = u"Large";
        large.columns = {{u"Note", JetMemo, 0, 0}};
        for (uint16_t c = 1; c <= 8; ++c) large.columns.push_back({u"T" + std::u16string(1, (char16_t)(u'0' + c)), JetText, c, 510});
        BuilderTable& big = builder.AddTable(large);
        uint32_t bigUsage = builder.AddUsageMap({}, 0, 512), bigFree = builder.AddUsageMap({}, 0, 512);
        big.longValueMaps.push_back({0, bigUsage, bigFree});
        bytes = builder.Bytes();
    }
};

struct Opened {
    std::string path;
    OpenDatabaseEntry* entry = nullptr;
    TableDefinition* table = nullptr;
    Opened(const std::string& folder, const Bytes& bytes, const char* name) {
        path = folder + "/" + name;
        WriteFileBytes(path, bytes);
        char error[160];
        entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
        EXPECT_NE(entry, nullptr) << error;
        if (!entry) return;
        table = FindTable(entry->database, u"Journal");
        EXPECT_NE(table, nullptr);
        CheckWritable(entry->database);  // the backup copy is made before any fault
    }
    ~Opened() {
        if (entry) ReleaseOpenDatabase(entry);
    }
};

using Operation = std::function<int(DatabaseHandle*, TableDefinition*, std::string*)>;

int Write(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, int insert,
          std::vector<TypedValue> values, std::string* error) {
    values.resize((size_t)table->columnCount);
    char text[RowErrorSize];
    int ok = WriteRow(database, table, &rowId, values.data(), insert, text, sizeof text);
    for (TypedValue& v : values) FreeValue(&v);
    *error = text;
    return ok;
}

TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

TypedValue Long(int32_t x) {
    TypedValue v{};
    v.kind = ValueLong;
    v.integer = x;
    return v;
}

// Runs the operation once without faults (its result is the expected file), then for every
// N fails the Nth write, whole or torn, on a fresh copy.
void ExpectAllOrNothing(const char* what, const std::string& folder, const Bytes& start, const Operation& operation,
                        Bytes* expectedOut) {
    Bytes expected;
    int totalWrites = 0;
    {
        Opened clean(folder, start, "clean.mdb");
        ASSERT_NE(clean.table, nullptr);
        FileFaults& faults = InstallFaultyFileLayer();
        std::string error;
        ASSERT_TRUE(operation(clean.entry->database, clean.table, &error)) << what << ": " << error;
        totalWrites = faults.writes;
        RemoveFaultyFileLayer();
        EXPECT_EQ(CheckTableIndexes(clean.entry->database, clean.table), "") << what;
        expected = ReadFileBytes(clean.path);
    }
    printf("%s: %d page writes, each failed in turn\n", what, totalWrites);
    ASSERT_NE(expected, start) << what;
    for (int n = 1; n <= totalWrites + 1; ++n) {
        if (n > 10 && n < totalWrites - 9 && n % WriteStride != 0) continue;
        for (uint32_t torn : {0u, 1000u}) {
            Opened copy(folder, start, "copy.mdb");
            ASSERT_NE(copy.table, nullptr);
            FileFaults& faults = InstallFaultyFileLayer();
            faults.failWriteAt = n;
            faults.writtenBeforeFailure = torn;
            std::string error;
            int ok = operation(copy.entry->database, copy.table, &error);
            Bytes now = ReadFileBytes(copy.path);
            if (ok) {
                ASSERT_EQ(now == expected, true) << what << " write " << n << " torn " << torn;
            } else {
                ASSERT_EQ(now.size(), start.size()) << what << " write " << n << " torn " << torn << ": " << error;
                ASSERT_EQ(now == start, true) << what << " write " << n << " torn " << torn << ": " << error;
                ASSERT_TRUE(operation(copy.entry->database, copy.table, &error)) << what << " again after " << n << ": " << error;
                ASSERT_EQ(ReadFileBytes(copy.path) == expected, true) << what << " again after " << n;
            }
            RemoveFaultyFileLayer();
        }
    }
    *expectedOut = expected;
}

TEST(AllOrNothing, EveryFailedWriteOfAnInsertUpdateAndDeleteLeavesTheFileAsItWas) {
    SetDonneesSettingOverride("Sauvegarde", "non");  // hundreds of opens: no backup copies
    JournalFile journal;
    std::string folder = MakeTempFolder("atomic");
    std::mt19937 random(99);
    std::u16string newCall = LongCall(random), changedCall = LongCall(random);
    uint32_t movedRow = journal.rowIds[700];
    Bytes afterInsert, afterUpdate, afterDelete;
    ExpectAllOrNothing("insert", folder, journal.bytes,
                       [&](DatabaseHandle* d, TableDefinition* t, std::string* e) {
                           return Write(d, t, NewRowId, 1, {TypedValue{}, Text(newCall), TypedValue{},
                                                              Text(std::u16string(5000, u'n'))}, e);
                       },
                       &afterInsert);
    ExpectAllOrNothing("update", folder, afterInsert,
                       [&](DatabaseHandle* d, TableDefinition* t, std::string* e) {
                           return Write(d, t, movedRow, 0, {Long(701), Text(changedCall),
                                                            Text(std::u16string(255, u'c'))}, e);
                       },
                       &afterUpdate);
    ExpectAllOrNothing("delete", folder, afterUpdate,
                       [&](DatabaseHandle* d, TableDefinition* t, std::string* e) {
                           char text[RowErrorSize];
                           int ok = DeleteRow(d, t, movedRow, text, sizeof text);
                           *e = text;
                           return ok;
                       },
                       &afterDelete);
    // The update really moved the row and the insert really grew the file.
    EXPECT_GT(afterInsert.size(), journal.bytes.size());
    Opened last(folder, afterUpdate, "last.mdb");
    int page = GetPage(last.entry->database, movedRow >> 8);
    ASSERT_GE(page, 0);
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(PageBytes(last.entry->database, page), (int)(movedRow & 0xFF), &offset, &length, &flags));
    EXPECT_EQ(flags, RowPointer);
    ClearDonneesSettingOverrides();
}

TEST(AllOrNothing, RefusedChangesLeaveTheFileAsItWasWithoutAnyFault) {
    JournalFile journal;
    std::string folder = MakeTempFolder("refused");
    Opened file(folder, journal.bytes, "refused.mdb");
    ASSERT_NE(file.table, nullptr);
    std::string error;
    // The update removes the row's old entries, then its comment is too long.
    EXPECT_FALSE(Write(file.entry->database, file.table, journal.rowIds[10], 0,
                       {Long(11), Text(u"NOUVEL APPEL"), Text(std::u16string(256, u'x'))}, &error));
    EXPECT_EQ(error, "The field is too small to accept the amount of data you attempted to add. (Commentaire)");
    // The insert stores its Memo, then its row does not fit on a page.
    TableDefinition* large = FindTable(file.entry->database, u"Large");
    ASSERT_NE(large, nullptr);
    std::vector<TypedValue> wide = {Text(std::u16string(5000, u'm'))};
    for (int c = 0; c < 8; ++c) wide.push_back(Text(std::u16string(255, (char16_t)(u'a' + c))));
    EXPECT_FALSE(Write(file.entry->database, large, NewRowId, 1, wide, &error));
    EXPECT_EQ(error, "ligne trop longue pour une page");
    EXPECT_EQ(ReadFileBytes(file.path) == journal.bytes, true);
    EXPECT_EQ(file.table->rowCount, JournalRows);
    EXPECT_EQ(CheckTableIndexes(file.entry->database, file.table), "");
}

}  // namespace
