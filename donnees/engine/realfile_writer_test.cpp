// Writes into copies of real Jet 4 files written by another program: rows go in, change and
// go out, and after reopening every table reads back and every index agrees with its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "collation.h"
#include "database.h"
#include "engine_errors.h"
#include "index_keys.h"
#include "little_endian.h"
#include "row_writer.h"
#include "rows.h"
#include "typed_value.h"

namespace {

using Row = std::vector<TypedValue>;

// Serves failure messages and the prefix test in SystemTable. Characters from 128 up become '?',
// so two different names can come out the same; a null pointer gives an empty string.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? (char)*text : '?';
    return out;
}

// Owns one open entry over a private copy of a fixture, so writes never touch the fixture itself.
// Database() and Table() hand out pointers that belong to the current entry: after Reopen they
// must be fetched again, as the tests do.
struct Copy {
    std::string path;
    OpenDatabaseEntry* entry = nullptr;
    explicit Copy(const char* fixture) { Make(fixture); }
    // A void function apart from the constructor because gtest's ASSERT macros return from the
    // function they stand in, which a constructor does not allow. A failed ASSERT leaves only this
    // function; the test goes on with a null entry.
    void Make(const char* fixture) {
        std::string folder = MakeTempFolder("realwrite");
        path = folder + "/" + fixture;
        ASSERT_TRUE(CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/" + fixture, path)) << fixture;
        Open();
    }
    // entry takes the result even when it is null. After a failed Reopen the destructor therefore
    // finds null and does not release the old entry a second time.
    void Open() {
        char error[160];
        entry = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
        ASSERT_NE(entry, nullptr) << error;
    }
    void Reopen() {
        ReleaseOpenDatabase(entry);
        Open();
    }
    ~Copy() {
        if (entry) ReleaseOpenDatabase(entry);
    }
    // Null when the copy or the open failed: each test ASSERTs on it before going on.
    DatabaseHandle* Database() { return entry ? entry->database : nullptr; }
    // Needs an open entry, since it reads entry->database unchecked. It uses EXPECT because ASSERT
    // cannot stand in a function returning a value, so a missing table is reported and null still
    // reaches the caller.
    TableDefinition* Table(const char16_t* name) {
        TableDefinition* t = FindTable(entry->database, name);
        EXPECT_NE(t, nullptr) << Narrow(name);
        return t;
    }
};

// Reads the whole table into pairs of row id and values. The caller owns the values and gives them
// back with Free.
std::vector<std::pair<uint32_t, Row>> Scan(DatabaseHandle* database, TableDefinition* table) {
    std::vector<std::pair<uint32_t, Row>> rows;
    TableScan* scan = new TableScan;
    StartTableScan(scan, table, nullptr);
    Row values((size_t)table->columnCount);
    int next;
    // A positive result means a row was read, 0 the end of the table; anything else fails the
    // EXPECT after the loop, with the rows read so far still returned.
    while ((next = NextRow(database, scan, values.data())) > 0) {
        rows.push_back({ScanRowId(scan), values});
        // Blanked without FreeValue on purpose: the row just pushed now holds these values, and
        // freeing them here would leave it with dead ones.
        values.assign((size_t)table->columnCount, TypedValue{});
    }
    delete scan;
    EXPECT_EQ(next, 0) << Narrow(table->name) << ": " << database->firstError;
    return rows;
}

// Releases what Scan handed over, then empties the vector so that no freed value can be reached
// through it.
void Free(std::vector<std::pair<uint32_t, Row>>& rows) {
    for (auto& r : rows)
        for (TypedValue& v : r.second) FreeValue(&v);
    rows.clear();
}

// Goes through CopyValue for each value, so the copy can be changed and freed by Write while the
// scanned row stays whole for later use and for Free.
Row CopyRow(const Row& row) {
    Row out(row.size());
    for (size_t i = 0; i < row.size(); ++i) CopyValue(&out[i], &row[i]);
    return out;
}

// A missing column is recorded as a failure and column 0 comes back, so the test runs on with an
// index that is valid in any table with columns.
int Position(const TableDefinition* table, const char16_t* name) {
    for (int32_t i = 0; i < table->columnCount; ++i)
        if (NamesEqual(table->columns[i].name, name)) return i;
    ADD_FAILURE() << Narrow(name);
    return 0;
}

// Writes and frees the row; the text is empty on success.
std::string Write(DatabaseHandle* database, TableDefinition* table, uint32_t* rowId, Row row, int insert) {
    char text[RowErrorSize];
    // rowId goes in as NewRowId for an insert and comes back as the id of the new row; for an
    // update it names the row to change.
    int ok = WriteRow(database, table, rowId, row.data(), insert, text, sizeof text);
    // Freed on failure as well as success. A caller that passes a row gives its values away: it
    // must neither free nor read them afterwards.
    for (TypedValue& v : row) FreeValue(&v);
    // A refusal without a text becomes "failed", because an empty string would count as success in
    // the tests.
    return ok ? std::string() : std::string(text[0] ? text : "failed");
}

std::string Delete(DatabaseHandle* database, TableDefinition* table, uint32_t rowId) {
    char text[RowErrorSize];
    return DeleteRow(database, table, rowId, text, sizeof text) ? std::string() : std::string(text);
}

TypedValue Long(int32_t x) {
    TypedValue v{};
    v.kind = ValueLong;
    v.integer = x;
    return v;
}

TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

// Reads the count straight from the table's first page: entries lie 12 bytes apart from 0x43, so
// real index 1 is read at 0x43 + 12 = 0x4F. The index is a real one, not a position among the
// logical indexes. An unreadable page gives 0.
uint32_t RealIndexCount(DatabaseHandle* database, TableDefinition* table, int realIndex) {
    int slot = GetPage(database, table->firstPage);
    return slot < 0 ? 0 : Load32(PageBytes(database, slot) + 0x43 + 12 * realIndex);
}

// Distinct values of a one-column index over its rows.
size_t DistinctKeys(DatabaseHandle* database, TableDefinition* table, int column) {
    auto rows = Scan(database, table);
    // Only the integer field is compared, so the column has to hold Longs. Rows with 5, 5 and 9
    // give 2.
    std::set<int32_t> values;
    for (auto& r : rows) values.insert(r.second[(size_t)column].integer);
    Free(rows);
    return values.size();
}

// Each table gets inserts, an update and a delete while counts taken beforehand are kept. After
// the reopening the stored row counts, the index entries and the real-index counts are compared
// with them.
TEST(RealFileWrites, DateTestDatabaseTakesInsertsUpdatesAndDeletesInThreeTables) {
    Copy copy("DateTestDatabase.mdb");
    DatabaseHandle* database = copy.Database();
    ASSERT_NE(database, nullptr);
    std::string error;

    // DateTest: dates, a Memo through the long-value maps, compressed text. Rows fill its
    // page until an original row no longer fits there after growing: it moves.
    TableDefinition* dates = copy.Table(u"DateTest");
    ASSERT_NE(dates, nullptr);
    auto original = Scan(database, dates);
    ASSERT_GE(original.size(), 2u);
    // A row id holds the page number above its low 8 bits and the slot number in them: 0x1203 is
    // slot 3 of page 0x12. The shifts and masks below rely on this.
    uint32_t movedRow = original[1].first;
    int32_t rowCount = dates->rowCount;
    std::vector<uint32_t> inserted;
    // Fills the page of the chosen row until fewer than 400 bytes are free. The limit of 200
    // rounds ends the loop even if the inserts land on other pages.
    for (int i = 0; i < 200; ++i) {
        int slot = GetPage(database, movedRow >> 8);
        if (DataPageFreeSpace(PageBytes(database, slot)) < 400) break;
        Row row = {Long(1000 + i), TypedValue{}, TypedValue{}, TypedValue{}, Text(std::u16string(3000, u'm')),
                   Text(u"Bonjour " + std::u16string(150, u'b'))};
        row[1].kind = ValueDate;
        row[1].number = 46015.5;
        uint32_t id = NewRowId;
        ASSERT_EQ(Write(database, dates, &id, row, 1), "");
        inserted.push_back(id);
    }
    // A deep copy, since Write frees what it is given and the scanned rows are freed separately
    // further down.
    Row grown = CopyRow(original[1].second);
    FreeValue(&grown[5]);
    // U+0101 lies outside the characters that compressed text stores in one byte, so 255 of them
    // need 510 bytes, more than the under 400 left on the page. With plain letters the row might
    // still fit and would not move.
    grown[5] = Text(std::u16string(255, u'\u0101'));
    ASSERT_EQ(Write(database, dates, &movedRow, grown, 0), "");
    // The page is looked up again because the write may have loaded other pages and reused the
    // cache slot found earlier.
    int slot = GetPage(database, movedRow >> 8);
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(PageBytes(database, slot), (int)(movedRow & 0xFF), &offset, &length, &flags));
    // The old slot must remain as a pointer to the row's new place, which is what keeps the row id
    // usable after the move.
    EXPECT_EQ(flags, RowPointer);
    ASSERT_EQ(Delete(database, dates, inserted[0]), "");
    // The update leaves the count alone; with 50 inserts and the one delete the table ends 49 rows
    // larger.
    int32_t expectedDates = rowCount + (int32_t)inserted.size() - 1;
    Free(original);

    // MSysNavPaneGroups: an autonumber key; each real index serves two logical ones.
    TableDefinition* groups = copy.Table(u"MSysNavPaneGroups");
    ASSERT_NE(groups, nullptr);
    auto groupRows = Scan(database, groups);
    int category = Position(groups, u"GroupCategoryID");
    // One insert and one delete cancel out, so this same number is expected after the reopening.
    // The MSysACEs count below works the same way.
    int32_t groupCount = groups->rowCount;
    // Both numbers are taken before any change. The end of the test compares how far each one
    // moved, not their absolute values, so the stored count need not equal the distinct values to
    // begin with.
    uint32_t groupsCategories = RealIndexCount(database, groups, 1);
    size_t distinctBefore = DistinctKeys(database, groups, category);
    Row newGroup = CopyRow(groupRows[0].second);
    // Column 0 is the autonumber: the copied value is dropped so that the insert does not repeat
    // an existing key.
    FreeValue(&newGroup[0]);
    FreeValue(&newGroup[(size_t)category]);
    newGroup[(size_t)category] = Long(777);
    uint32_t groupId = NewRowId;
    ASSERT_EQ(Write(database, groups, &groupId, newGroup, 1), "");
    Row changed = CopyRow(groupRows[2].second);
    FreeValue(&changed[(size_t)category]);
    changed[(size_t)category] = Long(778);
    uint32_t changedId = groupRows[2].first;
    ASSERT_EQ(Write(database, groups, &changedId, changed, 0), "");
    ASSERT_EQ(Delete(database, groups, groupRows[5].first), "");
    Free(groupRows);

    // MSysACEs: a non-unique index of 76 entries.
    TableDefinition* aces = copy.Table(u"MSysACEs");
    ASSERT_NE(aces, nullptr);
    auto aceRows = Scan(database, aces);
    int32_t aceCount = aces->rowCount;
    uint32_t aceKeys = RealIndexCount(database, aces, 0);
    size_t aceDistinct = DistinctKeys(database, aces, 0);
    Row ace = CopyRow(aceRows[0].second);
    FreeValue(&ace[0]);
    ace[0] = Long(0x7777);
    uint32_t aceId = NewRowId;
    ASSERT_EQ(Write(database, aces, &aceId, ace, 1), "");
    Row aceChanged = CopyRow(aceRows[10].second);
    FreeValue(&aceChanged[0]);
    aceChanged[0] = Long(0x7778);
    uint32_t aceChangedId = aceRows[10].first;
    ASSERT_EQ(Write(database, aces, &aceChangedId, aceChanged, 0), "");
    ASSERT_EQ(Delete(database, aces, aceRows[20].first), "");
    Free(aceRows);

    // From here on the old database and table pointers are dead, and the checks work on a freshly
    // opened copy.
    copy.Reopen();
    database = copy.Database();
    ASSERT_NE(database, nullptr);
    // Every table reads back and agrees with its indexes.
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        if (database->catalog[i].type != CatalogTable) continue;
        TableDefinition* table = FindTable(database, database->catalog[i].name);
        ASSERT_NE(table, nullptr) << Narrow(database->catalog[i].name);
        auto rows = Scan(database, table);
        EXPECT_EQ((int32_t)rows.size(), table->rowCount) << Narrow(table->name);
        Free(rows);
        // CanMaintainIndex stands before the && so that it runs for every index, even after one
        // was refused. A table without indexes stays true and is checked too.
        bool allCan = true;
        for (int32_t k = 0; k < table->logicalIndexCount; ++k)
            allCan = CanMaintainIndex(database, table, &table->indexes[k]) && allCan;
        if (allCan) {
            EXPECT_EQ(CheckTableIndexes(database, table), "") << Narrow(table->name);
        }
    }
    dates = copy.Table(u"DateTest");
    groups = copy.Table(u"MSysNavPaneGroups");
    aces = copy.Table(u"MSysACEs");
    EXPECT_EQ(dates->rowCount, expectedDates);
    EXPECT_EQ(groups->rowCount, groupCount);
    EXPECT_EQ(aces->rowCount, aceCount);
    // The loop above passes over tables with an index that cannot be maintained. This makes sure
    // that the two changed tables were not among those passed over.
    for (TableDefinition* t : {groups, aces})
        for (int32_t k = 0; k < t->logicalIndexCount; ++k)
            EXPECT_TRUE(CanMaintainIndex(database, t, &t->indexes[k])) << Narrow(t->name) << "." << Narrow(t->indexes[k].name);
    // The real-index counts moved by the key values that came and went.
    EXPECT_EQ((int64_t)RealIndexCount(database, groups, 1) - groupsCategories,
              (int64_t)DistinctKeys(database, groups, category) - (int64_t)distinctBefore);
    // Widened to 64 bits before subtracting: a count that falls by one gives -1 and not
    // 4294967295.
    EXPECT_EQ((int64_t)RealIndexCount(database, aces, 0) - aceKeys,
              (int64_t)DistinctKeys(database, aces, 0) - (int64_t)aceDistinct);
    // The moved row reads back once, grown.
    auto rows = Scan(database, dates);
    // Counts the visits, because a moved row has both a pointer and a body: a scan that followed
    // both would report it twice, one that followed neither would lose it.
    int seen = 0;
    for (auto& r : rows)
        if (r.first == movedRow) {
            ++seen;
            EXPECT_EQ(r.second[5].text.length, 255u);
        }
    EXPECT_EQ(seen, 1);
    Free(rows);
}

// rfind with position 0 can match only at the start, so this is a prefix test, and a
// case-sensitive one: "MSysACEs" is a system table, "msysaces" is not.
bool SystemTable(const char16_t* name) {
    std::string n = Narrow(name);
    return n.rfind("MSys", 0) == 0 || n.rfind("f_", 0) == 0;
}

// Checks the indexes as they come in the file, then makes 1000 inserts, 500 updates and 500
// deletes in an indexed table and in one without indexes, and checks both after reopening.
TEST(RealFileWrites, H1N1IndexesAgreeBeforeAndAfterThousandsOfChanges) {
    Copy copy("H1N1ClinicalLongForm.mdb");
    DatabaseHandle* database = copy.Database();
    ASSERT_NE(database, nullptr);
    int indexes = 0, can = 0, uniqueOrKey = 0;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        if (database->catalog[i].type != CatalogTable || SystemTable(database->catalog[i].name)) continue;
        TableDefinition* table = FindTable(database, database->catalog[i].name);
        ASSERT_NE(table, nullptr);
        for (int32_t k = 0; k < table->logicalIndexCount; ++k) {
            IndexDefinition* index = &table->indexes[k];
            ++indexes;
            // An index that is both unique and a primary key counts once, because the || gives a
            // single 1.
            uniqueOrKey += index->unique || index->primaryKey;
            can += CanMaintainIndex(database, table, index);
        }
        bool allCan = true;
        // Reads the verdicts kept in the index definitions, so it has to come after the loop
        // above, which asked CanMaintainIndex about each of them.
        for (int32_t k = 0; k < table->logicalIndexCount; ++k) allCan = table->indexes[k].canMaintain == IndexCanMaintain && allCan;
        if (allCan) {
            EXPECT_EQ(CheckTableIndexes(database, table), "") << Narrow(table->name);
        }
    }
    printf("H1N1ClinicalLongForm: %d indexes (%d unique or primary key), %d judged can\n", indexes, uniqueOrKey, can);
    // Without one maintainable index the checks above could pass without having tested anything.
    EXPECT_GT(can, 0);

    TableDefinition* fields = copy.Table(u"metaFields");
    ASSERT_NE(fields, nullptr);
    auto rows = Scan(database, fields);
    ASSERT_EQ(rows.size(), 1640u);
    int fieldId = Position(fields, u"FieldId"), uniqueId = Position(fields, u"UniqueId");
    // Long key columns of the foreign-key indexes.
    std::vector<int> keyColumns;
    for (int32_t k = 0; k < fields->logicalIndexCount; ++k) {
        const IndexDefinition& index = fields->indexes[k];
        int c = index.keyColumns[0];
        // Non-unique indexes only, so the updates can give a column any value another row has. A
        // column that leads two such indexes is listed twice and simply replaced twice.
        if (!index.unique && fields->columns[c].type == JetLong) keyColumns.push_back(c);
    }
    ASSERT_FALSE(keyColumns.empty());
    // A fixed seed repeats the same choice of rows on every run, so the number in a failure
    // message points to the same step again.
    std::mt19937 random(1);
    // Ids of the rows now in the table: inserts append to it and deletes erase from it, so no
    // later step names a row that is gone.
    std::vector<uint32_t> live;
    for (auto& r : rows) live.push_back(r.first);
    for (int i = 0; i < 1000; ++i) {
        // Starting from an existing row gives the foreign-key columns values that already occur in
        // the file.
        Row row = CopyRow(rows[random() % rows.size()].second);
        FreeValue(&row[(size_t)fieldId]);  // autonumber
        // New bytes are written over the copied GUID, which would otherwise repeat the UniqueId of
        // the source row.
        for (int b = 0; b < 16; ++b) row[(size_t)uniqueId].guid[b] = (uint8_t)random();
        uint32_t id = NewRowId;
        ASSERT_EQ(Write(database, fields, &id, row, 1), "") << "insert " << i;
        live.push_back(id);
    }
    for (int i = 0; i < 500; ++i) {
        uint32_t id = live[random() % live.size()];
        Row row((size_t)fields->columnCount);
        char text[RowErrorSize];
        ASSERT_TRUE(ReadRowById(database, fields, id, row.data(), text, sizeof text)) << text;
        for (int c : keyColumns) {
            // Values come from the scan made before the changes, so a source row may since have
            // been deleted; its copy in memory is still good until Free.
            const Row& other = rows[random() % rows.size()].second;
            FreeValue(&row[(size_t)c]);
            CopyValue(&row[(size_t)c], &other[(size_t)c]);
        }
        ASSERT_EQ(Write(database, fields, &id, row, 0), "") << "update " << i;
    }
    for (int i = 0; i < 500; ++i) {
        size_t k = random() % live.size();
        ASSERT_EQ(Delete(database, fields, live[k]), "") << "delete " << i;
        live.erase(live.begin() + (long)k);
    }
    // A duplicate on the primary key is refused.
    Row duplicate = CopyRow(rows[0].second);
    // With a new UniqueId, the FieldId left in the copy is what collides. The source row must
    // still be in the table: another seed or other numbers of draws above could delete it first,
    // and nothing would be refused.
    for (int b = 0; b < 16; ++b) duplicate[(size_t)uniqueId].guid[b] = (uint8_t)random();
    uint32_t id = NewRowId;
    EXPECT_NE(Write(database, fields, &id, duplicate, 1).find("duplicate values"), std::string::npos);
    Free(rows);

    // The code table without indexes takes the same numbers of changes.
    TableDefinition* codes = copy.Table(u"codecounty_fips");
    ASSERT_NE(codes, nullptr);
    auto codeRows = Scan(database, codes);
    size_t codeCount = codeRows.size();
    std::vector<uint32_t> codeIds;
    for (auto& r : codeRows) codeIds.push_back(r.first);
    Free(codeRows);
    for (int i = 0; i < 1000; ++i) {
        uint32_t codeId = NewRowId;
        // The letter runs through the alphabet again and again, so values repeat: i = 1 and i = 27
        // both store "CB". No index is there to refuse them.
        ASSERT_EQ(Write(database, codes, &codeId, {Text(u"C" + std::u16string(1, (char16_t)(u'A' + i % 26)))}, 1), "");
        codeIds.push_back(codeId);
    }
    for (int i = 0; i < 500; ++i) {
        uint32_t codeId = codeIds[random() % codeIds.size()];
        // The tail is 0 to 39 characters long and starts over at i = 40, so the updates change
        // rows to many different lengths.
        ASSERT_EQ(Write(database, codes, &codeId, {Text(u"code change " + std::u16string(i % 40, u'x'))}, 0), "");
    }
    for (int i = 0; i < 500; ++i) {
        size_t k = random() % codeIds.size();
        ASSERT_EQ(Delete(database, codes, codeIds[k]), "");
        codeIds.erase(codeIds.begin() + (long)k);
    }

    copy.Reopen();
    database = copy.Database();
    ASSERT_NE(database, nullptr);
    fields = copy.Table(u"metaFields");
    codes = copy.Table(u"codecounty_fips");
    // 1640 + 1000 - 500 = 2140; the refused duplicate must not have been counted.
    EXPECT_EQ(fields->rowCount, 1640 + 1000 - 500);
    EXPECT_EQ(codes->rowCount, (int32_t)codeCount + 500);
    auto after = Scan(database, fields);
    EXPECT_EQ(after.size(), 2140u);
    Free(after);
    for (int32_t k = 0; k < fields->logicalIndexCount; ++k)
        EXPECT_TRUE(CanMaintainIndex(database, fields, &fields->indexes[k])) << Narrow(fields->indexes[k].name);
    EXPECT_EQ(CheckTableIndexes(database, fields), "");
    auto codesAfter = Scan(database, codes);
    EXPECT_EQ(codesAfter.size(), codeCount + 500);
    Free(codesAfter);
}

}  // namespace

namespace {

// Every primary key of the file refuses an update making its first key column null, also where a
// plain index over the same column comes first and shares its real index; the table keeps its rows.
// The other program stores index leaves with a shared prefix, fuller than a page once whole:
// every original row of every table whose indexes are kept can still change and go.
TEST(RealFileWrites, H1N1EveryOriginalRowCanBeUpdatedThenDeleted) {
    // For each table with maintainable indexes, updates every row, then deletes every row, and
    // checks the indexes of the emptied table.
    Copy copy("H1N1ClinicalLongForm.mdb");
    DatabaseHandle* database = copy.Database();
    ASSERT_NE(database, nullptr);
    std::mt19937 random(5);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < database->catalogCount; ++i)
        if (database->catalog[i].type == CatalogTable && !SystemTable(database->catalog[i].name))
            names.push_back(database->catalog[i].name);
    size_t changed = 0;
    for (const std::u16string& name : names) {
        TableDefinition* table = copy.Table(name.c_str());
        ASSERT_NE(table, nullptr);
        // Unlike the other tests, a table without indexes starts as false and is skipped, since
        // only index upkeep matters here.
        bool allCan = table->logicalIndexCount > 0;
        for (int32_t k = 0; k < table->logicalIndexCount; ++k)
            allCan = allCan && CanMaintainIndex(database, table, &table->indexes[k]);
        if (!allCan) continue;
        // Key columns of indexes that take equal values: an update moves their entries.
        std::set<int> keyColumns;
        for (int32_t k = 0; k < table->logicalIndexCount; ++k)
            if (!table->indexes[k].unique && !table->indexes[k].primaryKey)
                keyColumns.insert(table->indexes[k].keyColumns[0]);
        auto rows = Scan(database, table);
        // Shuffled so that index entries are changed and removed in an order unrelated to the one
        // the scan returned.
        std::shuffle(rows.begin(), rows.end(), random);
        for (size_t r = 0; r < rows.size(); ++r) {
            uint32_t id = rows[r].first;
            Row row = CopyRow(rows[r].second);
            const Row& other = rows[random() % rows.size()].second;
            for (int c : keyColumns) {
                FreeValue(&row[(size_t)c]);
                CopyValue(&row[(size_t)c], &other[(size_t)c]);
            }
            // The id is a local copy, and the deletes below use the ids from the scan: a row has
            // to stay reachable under its old id even if the update moved it.
            ASSERT_EQ(Write(database, table, &id, std::move(row), 0), "") << Narrow(name.c_str()) << " update " << r;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(Delete(database, table, rows[r].first), "") << Narrow(name.c_str()) << " delete " << r;
        changed += rows.size();
        Free(rows);
        EXPECT_EQ(CheckTableIndexes(database, table), "") << Narrow(name.c_str());
    }
    // metaFields alone has 1640 rows, so a larger sum proves that at least one more table was
    // worked through.
    EXPECT_GT(changed, 1640u);
    copy.Reopen();
    database = copy.Database();
    ASSERT_NE(database, nullptr);
    // Also shows that metaFields was not skipped for an index that cannot be maintained.
    EXPECT_EQ(copy.Table(u"metaFields")->rowCount, 0);
}

TEST(RealFileWrites, H1N1PrimaryKeysRefuseANullFirstColumn) {
    Copy copy("H1N1ClinicalLongForm.mdb");
    DatabaseHandle* database = copy.Database();
    ASSERT_NE(database, nullptr);
    int checked = 0;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        if (database->catalog[i].type != CatalogTable || SystemTable(database->catalog[i].name)) continue;
        TableDefinition* table = FindTable(database, database->catalog[i].name);
        ASSERT_NE(table, nullptr);
        for (int32_t k = 0; k < table->logicalIndexCount; ++k) {
            IndexDefinition* index = &table->indexes[k];
            if (!index->primaryKey || !CanMaintainIndex(database, table, index)) continue;
            auto rows = Scan(database, table);
            // With no row to update the table proves nothing; it is left without being counted in
            // checked.
            if (rows.empty()) break;
            int key = index->keyColumns[0];
            Row changed = CopyRow(rows[0].second);
            // FreeValue leaves the value Null, which is what the update is meant to be refused
            // for.
            FreeValue(&changed[(size_t)key]);
            uint32_t id = rows[0].first;
            EXPECT_EQ(Write(database, table, &id, changed, 0), "Index or primary key cannot contain a Null value.")
                << Narrow(table->name) << "." << Narrow(table->columns[key].name);
            // The refused update must not have removed the row on its way: the scan has to find as
            // many rows as before.
            auto after = Scan(database, table);
            EXPECT_EQ(after.size(), rows.size());
            Free(after);
            Free(rows);
            ++checked;
            // One primary key is enough for a table, so the search ends here and moves on to the
            // next table.
            break;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
