// A recorded sequence of row inserts, updates and deletes must leave the same file bytes, page
// for page, as the engine wrote when the sequence was recorded: how a row finds its page may
// change, where it lands may not. Each case keeps the digest of its file, not the file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "collation.h"
#include "database.h"
#include "engine_errors.h"
#include "row_writer.h"
#include "rows.h"
#include "settings.h"
#include "typed_value.h"

namespace {

using Row = std::vector<TypedValue>;

// FNV-1a of every page's own FNV-1a, so that two files agree only page by page.
uint64_t PageDigest(const std::vector<uint8_t>& file) {
    uint64_t digest = 0xCBF29CE484222325ull;
    for (size_t start = 0; start + PageSize <= file.size(); start += PageSize) {
        uint64_t page = 0xCBF29CE484222325ull;
        for (size_t i = start; i < start + PageSize; ++i) page = (page ^ file[i]) * 0x100000001B3ull;
        for (int b = 0; b < 8; ++b) digest = (digest ^ (uint8_t)(page >> (8 * b))) * 0x100000001B3ull;
    }
    return digest;
}

std::string Hex(uint64_t value) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

std::u16string Word(std::mt19937& random, size_t length) {
    std::u16string s;
    for (size_t i = 0; i < length; ++i) s += (char16_t)(u'A' + random() % 26);
    return s;
}

void FreeRow(Row& row) {
    for (TypedValue& v : row) FreeValue(&v);
}

Row CopyRow(const Row& row) {
    Row out(row.size());
    for (size_t i = 0; i < row.size(); ++i) CopyValue(&out[i], &row[i]);
    return out;
}

// A table of the file under change, and the row ids it holds now.
struct Target {
    TableDefinition* table;
    std::vector<uint32_t> live;
};

// Runs one operation (insert 60 %, update 25 %, delete 15 %) of the sequence on the target;
// makeRow gives a fresh row, change alters a stored one. Stops the test on the first refusal.
template <typename MakeRow, typename Change>
void Step(DatabaseHandle* database, Target& target, std::mt19937& random, int i, MakeRow makeRow, Change change) {
    char text[RowErrorSize];
    unsigned pick = random() % 100;
    if (pick < 60 || target.live.size() < 10) {
        Row row = makeRow();
        uint32_t id = NewRowId;
        ASSERT_TRUE(WriteRow(database, target.table, &id, row.data(), 1, text, sizeof text)) << "insert " << i << ": " << text;
        FreeRow(row);
        target.live.push_back(id);
    } else if (pick < 85) {
        uint32_t id = target.live[random() % target.live.size()];
        Row row((size_t)target.table->columnCount);
        ASSERT_TRUE(ReadRowById(database, target.table, id, row.data(), text, sizeof text)) << "read " << i << ": " << text;
        change(row);
        ASSERT_TRUE(WriteRow(database, target.table, &id, row.data(), 0, text, sizeof text)) << "update " << i << ": " << text;
        FreeRow(row);
    } else {
        size_t k = random() % target.live.size();
        ASSERT_TRUE(DeleteRow(database, target.table, target.live[k], text, sizeof text)) << "delete " << i << ": " << text;
        target.live[k] = target.live.back();
        target.live.pop_back();
    }
}

std::vector<uint32_t> RowIds(DatabaseHandle* database, TableDefinition* table) {
    std::vector<uint32_t> ids;
    TableScan* scan = new TableScan;
    StartTableScan(scan, table, nullptr);
    Row values((size_t)table->columnCount);
    while (NextRow(database, scan, values.data()) > 0) {
        ids.push_back(ScanRowId(scan));
        FreeRow(values);
    }
    delete scan;
    return ids;
}

OpenDatabaseEntry* Open(const std::string& path) {
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
    EXPECT_NE(entry, nullptr) << error;
    return entry;
}

// The real file: a table of 46 columns and several indexes, and a code table without index.
TEST(WriteIdentity, RecordedChangesToARealFileGiveTheRecordedPages) {
    SetDonneesSettingOverride("Sauvegarde", "non");
    std::string path = MakeTempFolder("identity") + "/H1N1ClinicalLongForm.mdb";
    ASSERT_TRUE(CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/H1N1ClinicalLongForm.mdb", path));
    OpenDatabaseEntry* entry = Open(path);
    ASSERT_NE(entry, nullptr);
    DatabaseHandle* database = entry->database;
    TableDefinition* fields = FindTable(database, u"metaFields");
    TableDefinition* codes = FindTable(database, u"codecounty_fips");
    ASSERT_TRUE(fields && codes);
    std::vector<uint32_t> original = RowIds(database, fields);
    ASSERT_EQ(original.size(), 1640u);
    // Some leaves of the file's own indexes hold more than a page once their shared prefix
    // is put back, so only the rows added here change or go.
    Target fieldRows{fields, {}}, codeRows{codes, RowIds(database, codes)};
    int32_t fieldId = -1, uniqueId = -1;
    for (int32_t c = 0; c < fields->columnCount; ++c) {
        if (NamesEqual(fields->columns[c].name, u"FieldId")) fieldId = c;
        if (NamesEqual(fields->columns[c].name, u"UniqueId")) uniqueId = c;
    }
    ASSERT_TRUE(fieldId >= 0 && uniqueId >= 0);
    std::vector<int> longKeys;
    for (int32_t k = 0; k < fields->logicalIndexCount; ++k) {
        int c = fields->indexes[k].keyColumns[0];
        if (!fields->indexes[k].unique && fields->columns[c].type == JetLong) longKeys.push_back(c);
    }
    // New rows and changed keys take their values from the rows the file came with.
    std::vector<Row> models;
    char text[RowErrorSize];
    for (uint32_t id : original) {
        models.emplace_back((size_t)fields->columnCount);
        ASSERT_TRUE(ReadRowById(database, fields, id, models.back().data(), text, sizeof text)) << text;
    }

    std::mt19937 random(28);
    const int Operations = 10000;
    for (int i = 0; i < Operations && !HasFatalFailure(); ++i) {
        if (i % 5 == 0) {
            Step(
                database, fieldRows, random, i,
                [&] {
                    Row row = CopyRow(models[random() % models.size()]);
                    FreeValue(&row[(size_t)fieldId]);  // autonumber
                    for (int b = 0; b < 16; ++b) row[(size_t)uniqueId].guid[b] = (uint8_t)random();
                    return row;
                },
                [&](Row& row) {
                    for (int c : longKeys) {
                        FreeValue(&row[(size_t)c]);
                        CopyValue(&row[(size_t)c], &models[random() % models.size()][(size_t)c]);
                    }
                });
        } else {
            Step(
                database, codeRows, random, i, [&] { return Row{Text(Word(random, 1 + random() % 12))}; },
                [&](Row& row) {
                    FreeValue(&row[0]);
                    row[0] = Text(Word(random, 1 + random() % 90));
                });
        }
    }
    for (Row& row : models) FreeRow(row);
    ReleaseOpenDatabase(entry);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size() / PageSize, 857u);
    EXPECT_EQ(Hex(PageDigest(bytes)), "3c2f627a387d34be");
}

// A table made by the test builder, grown from empty: an autonumber key, a text index and a
// memo that is inline, one row or a chain of rows.
TEST(WriteIdentity, RecordedChangesToABuiltTableGiveTheRecordedPages) {
    SetDonneesSettingOverride("Sauvegarde", "non");
    JetFileBuilder builder;
    AddJournalTable(builder);
    std::string path = MakeTempFolder("identity") + "/journal.mdb";
    ASSERT_TRUE(builder.WriteTo(path));
    OpenDatabaseEntry* entry = Open(path);
    ASSERT_NE(entry, nullptr);
    DatabaseHandle* database = entry->database;
    Target journal{FindTable(database, u"Journal"), {}};
    ASSERT_NE(journal.table, nullptr);

    std::mt19937 random(27);
    auto memo = [&]() {
        unsigned pick = random() % 100;
        size_t length = pick < 80 ? random() % 60 : pick < 98 ? 100 + random() % 900 : 4100 + random() % 5000;
        return Text(Word(random, length));
    };
    const int Operations = 10000;
    for (int i = 0; i < Operations && !HasFatalFailure(); ++i) {
        Step(
            database, journal, random, i,
            [&] { return Row{TypedValue{}, Text(Word(random, 3 + random() % 5)), memo()}; },
            [&](Row& row) {
                int which = random() % 3;
                if (which != 1) {
                    FreeValue(&row[2]);
                    row[2] = memo();
                }
                if (which != 0) {
                    FreeValue(&row[1]);
                    row[1] = Text(Word(random, 3 + random() % 17));
                }
            });
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CheckTableIndexes(database, journal.table), "");
    ReleaseOpenDatabase(entry);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size() / PageSize, 1161u);
    EXPECT_EQ(Hex(PageDigest(bytes)), "30da18b1654ea42d");
}

}  // namespace
