/*
 * Exercises page allocation and row placement on small databases built for each test and then
 * opened for writing. The fixture builds one table with empty usage and free-space maps, and a
 * test can patch the built pages before they are opened. Tests then call PlaceRow, UpdateUsageMap
 * or AllocatePage and check the result both from the return value and by walking the maps again.
 * The row sizes sit on either side of each limit, so an error of one byte in the free-space
 * arithmetic fails a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "page_allocation.h"
#include "rows.h"
#include "settings.h"
#include "usage_map.h"

namespace {

// Returning 1 lets the walk go on to the next listed page; returning 0 would end it after the
// first.
int Collect(void* user, uint32_t page) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(page);
    return 1;
}

std::vector<uint32_t> MapPages(DatabaseHandle* database, uint32_t mapRowId) {
    std::vector<uint32_t> pages;
    EXPECT_TRUE(WalkUsageMap(database, mapRowId, Collect, &pages));
    return pages;
}

// SetUp must run before Open, as the setting override has to be in place when the database is
// opened. TearDown releases the database only if opening succeeded.
class PageAllocationTest : public ::testing::Test {
protected:
    void SetUp() override { SetDonneesSettingOverride("Sauvegarde", "non"); }
    void TearDown() override {
        if (built.entry) ReleaseOpenDatabase(built.entry);
        ClearDonneesSettingOverrides();
    }
    // A table Journal with empty maps, opened for writing.
    TableDefinition* Open(JetFileBuilder& builder, std::function<void(JetFileBuilder&)> patch = nullptr) {
        BuilderTable t;
        t.name = u"Journal";
        t.columns = {{u"Id", JetLong, 0, 4}};
        BuilderTable& table = builder.AddTable(t);
        table.usageMap = builder.AddUsageMap({});
        table.freeMap = builder.AddUsageMap({});
        builder.Finish();
        if (patch) patch(builder);
        char error[160];
        built = OpenBuilt(builder, "allocation", 0, error);
        EXPECT_NE(built.entry, nullptr) << error;
        if (!built.entry) return nullptr;
        database = built.entry->database;
        return FindTable(database, u"Journal");
    }
    BuiltDatabase built;
    DatabaseHandle* database = nullptr;
};

}  // namespace

TEST_F(PageAllocationTest, RowsUpTo4080BytesArePlacedAndLongerOnesRefused) {
    JetFileBuilder builder;
    TableDefinition* table = Open(builder);
    ASSERT_NE(table, nullptr);
    // A row costs its length plus a 2-byte slot entry, and an empty page offers 4082 bytes: 4080 +
    // 2 just fits, 4081 + 2 does not.
    std::vector<uint8_t> row(4081, 7);
    EXPECT_EQ(PlaceRow(database, table, row.data(), 4081, 0, nullptr, -1, 0), -1);
    EXPECT_STREQ(database->firstError, "ligne trop longue pour une page");
    ClearError(database);
    uint32_t pagesBefore = database->pages;
    int64_t rowId = PlaceRow(database, table, row.data(), 4080, 0, nullptr, -1, 0);
    ASSERT_GE(rowId, 0) << database->firstError;
    // A row id is the page number shifted left by 8, with the slot in the low byte.
    EXPECT_EQ(rowId, (int64_t)pagesBefore << 8);  // a new page at the end, slot 0
    int slot = GetPage(database, (uint32_t)(rowId >> 8));
    ASSERT_GE(slot, 0);
    const uint8_t* page = PageBytes(database, slot);
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(page, 0, &offset, &length, &flags));
    // The row ends at the page end: 4096 - 4080 = 16, right after the 14-byte header and the
    // single 2-byte slot entry.
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(length, 4080u);
    // Compares only the low two bytes of the owner field, which is enough for the small page
    // numbers of a built file.
    EXPECT_EQ(page[4] | page[5] << 8, (int)table->firstPage);
    EXPECT_EQ(MapPages(database, table->usageMap), std::vector<uint32_t>{pagesBefore});
    EXPECT_TRUE(MapPages(database, table->freeMap).empty());  // no room left
}

TEST_F(PageAllocationTest, PageLeavesTheFreeSpaceMapBelow40Bytes) {
    JetFileBuilder builder;
    TableDefinition* table = Open(builder);
    ASSERT_NE(table, nullptr);
    // Free space left is 4082 - 4040 - 2 = 40 and 4082 - 4041 - 2 = 39. The last argument forces a
    // new page for each row, so neither result affects the other.
    for (uint32_t length : {4040u, 4041u}) {
        std::vector<uint8_t> row(length, 1);
        int64_t rowId = PlaceRow(database, table, row.data(), length, 0, nullptr, -1, 1);
        ASSERT_GE(rowId, 0) << database->firstError;
        std::vector<uint32_t> free = MapPages(database, table->freeMap);
        bool listed = std::find(free.begin(), free.end(), (uint32_t)(rowId >> 8)) != free.end();
        EXPECT_EQ(listed, length == 4040u) << length;  // 40 bytes left stays, 39 leaves
    }
    // The page with 40 bytes left takes a 38-byte row (40 with its entry).
    std::vector<uint8_t> small(38, 2);
    // Only the page with 40 bytes left is still listed, so the search must pick it, and the row
    // becomes its second slot, number 1.
    int64_t rowId = PlaceRow(database, table, small.data(), 38, 0, nullptr, -1, 0);
    ASSERT_GE(rowId, 0);
    EXPECT_EQ(rowId & 0xFF, 1);
}

TEST_F(PageAllocationTest, InlineMapTurnsIntoAReferenceMapKeepingItsPages) {
    JetFileBuilder builder;
    uint32_t map = builder.AddUsageMap({3, 5}, 0, 1);  // covers pages 0..7
    TableDefinition* table = Open(builder);
    ASSERT_NE(table, nullptr);
    // Page 7 is the last one the inline bitmap covers, so this only sets a bit and the map keeps
    // its kind.
    ASSERT_TRUE(UpdateUsageMap(database, map, 7, 1));
    EXPECT_EQ(MapPages(database, map), (std::vector<uint32_t>{3, 5, 7}));
    // Page 8 is the first outside the bitmap. The row is rewritten as a reference map, and pages
    // 3, 5 and 7 are set again one by one before 8 is added.
    ASSERT_TRUE(UpdateUsageMap(database, map, 8, 1)) << database->firstError;
    EXPECT_EQ(MapPages(database, map), (std::vector<uint32_t>{3, 5, 7, 8}));
    ASSERT_TRUE(UpdateUsageMap(database, map, 5, 0));
    EXPECT_EQ(MapPages(database, map), (std::vector<uint32_t>{3, 7, 8}));
    // Page 40000 needs the second reference, so the row would have to be at least 5 + 4 = 9 bytes
    // long; this one was built with a single bitmap byte.
    EXPECT_FALSE(UpdateUsageMap(database, map, 40000, 1));  // the row has no second entry
    EXPECT_STREQ(database->firstError, "base trop grande pour la carte des pages");
}

TEST_F(PageAllocationTest, FreePagesAreReusedFromPage3AndAppendedOtherwise) {
    JetFileBuilder builder;
    uint32_t spare = builder.AddPage();
    // The free-page map is the row at row id 256: page 2 marked free.
    TableDefinition* table = Open(builder, [](JetFileBuilder& b) {
        // Row id 256 means page 1, slot 0. The mask strips the flag bits from the slot entry, and
        // the bitmap starts 5 bytes into the row, after the kind byte and the first page number.
        uint32_t offset = SlotEntry(b, 1, 0) & 0x1FFF;
        b.Page(1)[offset + 5] |= 1 << 2;
    });
    ASSERT_NE(table, nullptr);
    (void)table;
    uint32_t pagesBefore = database->pages;
    uint32_t number;
    ASSERT_NE(AllocatePage(database, &number), nullptr);
    EXPECT_EQ(number, pagesBefore);  // page 2 is never reused
    EXPECT_EQ(database->pages, pagesBefore + 1);
    // AllocatePage looks only at the first page the map lists. While page 2 stays listed it hides
    // the spare page, and each call would append instead.
    ASSERT_TRUE(UpdateUsageMap(database, FreePageMapRowId, 2, 0));
    ASSERT_TRUE(UpdateUsageMap(database, FreePageMapRowId, spare, 1));
    ASSERT_NE(AllocatePage(database, &number), nullptr);
    EXPECT_EQ(number, spare);
    std::vector<uint32_t> free = MapPages(database, FreePageMapRowId);
    // Taking a page must also clear its bit, or the next call would return the same page.
    EXPECT_EQ(std::find(free.begin(), free.end(), spare), free.end());
}

TEST_F(PageAllocationTest, APageAppendedWhileTheMapListsItPastTheEndIsNotHandedOutAgain) {
    JetFileBuilder builder;
    uint32_t end = 0;
    // The free-page map lists the two pages just past the end of the file, as some files do.
    TableDefinition* table = Open(builder, [&](JetFileBuilder& b) {
        end = b.PageCount();
        uint32_t offset = SlotEntry(b, 1, 0) & 0x1FFF;
        // Bit p % 8 of byte p / 8 marks page p, as the map starts at page 0.
        for (uint32_t p : {end, end + 1}) b.Page(1)[offset + 5 + p / 8] |= (uint8_t)(1 << (p % 8));
    });
    ASSERT_NE(table, nullptr);
    std::vector<uint32_t> given;
    for (int i = 0; i < 4; ++i) {
        uint32_t number;
        ASSERT_NE(AllocatePage(database, &number), nullptr);
        given.push_back(number);
    }
    // The first two calls append exactly the page the map lists first and clear its bit; the last
    // two find the map empty and append. If the bit stayed set, the second call would find end
    // inside the grown file and return it again.
    EXPECT_EQ(given, (std::vector<uint32_t>{end, end + 1, end + 2, end + 3}));
    EXPECT_TRUE(MapPages(database, FreePageMapRowId).empty());
}
