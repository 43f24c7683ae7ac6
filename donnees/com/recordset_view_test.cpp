// Views over a small result: sort keys, moves, BOF/EOF, positions and bookmarks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recordset_view.h"
#include "typed_value.h"

namespace {

// Two columns: Id (Long, nullable) and Name (Text).
ResultSet* MakeResult(const std::vector<int>& ids, const std::vector<std::u16string>& names) {
    // Built on calloc, so that fields not set here are zero, including each column's baseColumn.
    // The caller releases the result with FreeResultSet.
    ResultSet* result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    result->columnCount = 2;
    result->columns = static_cast<ResultColumn*>(calloc(2, sizeof(ResultColumn)));
    result->columns[0].name = DuplicateWide(u"Id", 2);
    result->columns[0].valueKind = ValueLong;
    result->columns[0].baseColumnType = 4;
    result->columns[1].name = DuplicateWide(u"Full Name", 9);
    result->columns[1].valueKind = ValueText;
    result->columns[1].baseColumnType = 10;
    result->columns[1].size = 255;
    result->rowCount = uint32_t(ids.size());
    result->rowCapacity = int32_t(ids.size());
    // One spare row is allocated, so the size is not zero for an empty result; rowCapacity does
    // not count it.
    result->rows = static_cast<ResultRow*>(calloc(ids.size() + 1, sizeof(ResultRow)));
    for (size_t r = 0; r < ids.size(); r++) {
        result->rows[r].values = static_cast<TypedValue*>(calloc(2, sizeof(TypedValue)));
        // A negative id leaves the value zeroed, which reads as null.
        if (ids[r] >= 0) {
            result->rows[r].values[0].kind = ValueLong;
            result->rows[r].values[0].integer = ids[r];
        }
        MakeTextValue(&result->rows[r].values[1], names[r].c_str(), uint32_t(names[r].size()));
    }
    return result;
}

// Lists the ids in view order, with null shown as -1 to mirror how MakeResult takes them.
std::vector<int> Order(const RecordsetView& view, const ResultSet* result) {
    std::vector<int> ids;
    for (int32_t p = 0; p < view.count; p++) {
        const TypedValue& v = result->rows[view.rows[p]].values[0];
        ids.push_back(v.kind == ValueNull ? -1 : v.integer);
    }
    return ids;
}

// Row numbers tell apart rows with the same id, which Order cannot do.
std::vector<int32_t> ResultRows(const RecordsetView& view) { return std::vector<int32_t>(view.rows, view.rows + view.count); }

TEST(RecordsetViewSort, KeysSortWithNullsFirstAscendingAndStableTies) {
    // Row 1 has a null id, rows 2 and 4 share id 1, and rows 3 and 4 share the name "a", so both
    // nulls and ties are exercised.
    ResultSet* result = MakeResult({3, -1, 1, 2, 1}, {u"c", u"n", u"b", u"a", u"a"});
    struct Case {
        std::u16string sort;
        std::vector<int> ids;
        std::vector<int32_t> rows;  // result rows in view order: ties keep the result's order
    } cases[] = {
        {u"Id", {-1, 1, 1, 2, 3}, {1, 2, 4, 3, 0}},
        {u"id DESC", {3, 2, 1, 1, -1}, {0, 3, 2, 4, 1}},
        {u"Id desc, [Full Name]", {3, 2, 1, 1, -1}, {0, 3, 4, 2, 1}},
        {u"[Full Name] ASC, Id", {1, 2, 1, 3, -1}, {4, 3, 2, 0, 1}},
        {u"[Full Name]", {2, 1, 1, 3, -1}, {3, 4, 2, 0, 1}},
        {u"Unknown, Id", {-1, 1, 1, 2, 3}, {1, 2, 4, 3, 0}},
        {u"Unknown", {3, -1, 1, 2, 1}, {0, 1, 2, 3, 4}},
        {u"[] Id", {3, -1, 1, 2, 1}, {0, 1, 2, 3, 4}},
        // A name is a column's only when whole: the start of one names none.
        {u"[Full]", {3, -1, 1, 2, 1}, {0, 1, 2, 3, 4}},
        {u"I", {3, -1, 1, 2, 1}, {0, 1, 2, 3, 4}},
        {u"[Full Name2], Id", {-1, 1, 1, 2, 3}, {1, 2, 4, 3, 0}},
    };
    for (const Case& c : cases) {
        SortKey keys[MaxSortKeys];
        // n is 0 for texts such as "Unknown" or "[] Id", and the view then keeps the result's
        // order.
        int n = ParseSortText(c.sort.c_str(), uint32_t(c.sort.size()), result, keys);
        RecordsetView view = {};
        ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, keys, n));
        EXPECT_EQ(c.ids, Order(view, result));
        EXPECT_EQ(c.rows, ResultRows(view)) << std::string(c.sort.begin(), c.sort.end());
        // Bookmarks name result rows whatever the order.
        EXPECT_EQ(view.rowToView[0], BookmarkPosition(&view, 1.0));
        FreeView(&view);
    }
    FreeResultSet(result);
}

// The same steps run on each size. With no rows the moves must all return 1, so expectations are
// written as n == 0 ? 1 : 0.
TEST(RecordsetViewMoves, BofEofAndPositionsOnEmptyOneAndThreeRows) {
    for (size_t rows : {size_t(0), size_t(1), size_t(3)}) {
        std::vector<int> ids;
        std::vector<std::u16string> names;
        for (size_t r = 0; r < rows; r++) ids.push_back(int(r)), names.push_back(u"x");
        ResultSet* result = MakeResult(ids, names);
        RecordsetView view = {};
        ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
        int32_t n = int32_t(rows);
        EXPECT_EQ(n == 0, ViewBof(&view, 0)) << rows;
        EXPECT_EQ(n == 0, ViewEof(&view, 0));
        EXPECT_EQ(n == 0 ? -3 : 1, ViewAbsolutePosition(&view, 0));
        // n - 1 moves reach the last row; the one below goes past it to EOF.
        for (int32_t step = 1; step < n; step++) EXPECT_EQ(0, ViewMoveNext(&view));
        if (n) {
            EXPECT_EQ(0, ViewMoveNext(&view));
            EXPECT_TRUE(ViewEof(&view, 0));
            EXPECT_EQ(-3, ViewAbsolutePosition(&view, 0));
        }
        // Already past the end, or on an empty view, so the move is refused.
        EXPECT_EQ(1, ViewMoveNext(&view));
        ViewMoveFirst(&view);
        if (n) {
            // From the first row a step back succeeds and stands before it; the next step back is
            // the one refused.
            EXPECT_EQ(0, ViewMovePrevious(&view));
            EXPECT_TRUE(ViewBof(&view, 0));
            EXPECT_EQ(-2, ViewAbsolutePosition(&view, 0));
        }
        EXPECT_EQ(1, ViewMovePrevious(&view));
        // The target 5 is beyond either size, so it is held at n, the EOF position.
        EXPECT_EQ(n == 0 ? 1 : 0, ViewMove(&view, 0, 5));
        if (n) {
            EXPECT_EQ(n, view.position);
        }
        // The start is given explicitly, so it does not matter that the view now stands at EOF.
        // For 3 rows, 2 - 10 = -8 is held at -1.
        EXPECT_EQ(n == 0 ? 1 : 0, ViewMove(&view, n - 1, -10));
        if (n) {
            EXPECT_EQ(-1, view.position);
        }
        // Counts at the integer limits cannot wrap.
        ViewMoveFirst(&view);
        EXPECT_EQ(n == 0 ? 1 : 0, ViewMove(&view, 0, INT64_MAX));
        ViewMoveLast(&view);
        EXPECT_EQ(n == 0 ? 1 : 0, ViewMove(&view, view.position, INT64_MIN + 1));
        if (n) {
            EXPECT_EQ(-1, view.position);
        }
        // With 3 rows the start is 2, and 2 + INT64_MAX would overflow: SaturatingAdd holds the
        // sum at INT64_MAX and ViewMove then brings it down to n. The conditional keeps the start
        // at 0 for an empty view.
        EXPECT_EQ(n == 0 ? 1 : 0, ViewMove(&view, n - 1 > 0 ? n - 1 : 0, INT64_MAX));
        if (n) {
            EXPECT_EQ(n, view.position);
        }
        FreeView(&view);
        FreeResultSet(result);
    }
}

// Gives -1 at BOF and EOF alike, so the test also asks ViewBof and ViewEof which end it is.
int IdAt(const RecordsetView& view, const ResultSet* result) {
    if (view.position < 0 || view.position >= view.count) return -1;
    return result->rows[view.rows[view.position]].values[0].integer;
}

TEST(RecordsetViewMoves, DeleteThenMoveNextLandsOnTheFollowingRow) {
    ResultSet* result = MakeResult({1, 2, 3}, {u"a", u"b", u"c"});
    RecordsetView view = {};
    ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
    SetViewPosition(&view, 1);
    // First a rebuild after a delete: the row marked deleted is left out, leaving ids 1 and 3.
    result->rows[1].deleted = 1;
    view.currentDeleted = 1;
    ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ((std::vector<int>{1, 3}), Order(view, result));
    FreeView(&view);
    FreeResultSet(result);
    // Delete as a Recordset does it: the row leaves the view and the position stays, so
    // MoveNext lands on the row that followed and MovePrevious on the one before.
    struct Case {
        int32_t deleted;
        int next;      // id after MoveNext, -1 EOF
        // Deleting id 2 at position 1 leaves 1 and 3: next stays at 1 and finds 3, previous goes
        // to 0 and finds 1. Deleting the first or the last row sends one of the two moves off the
        // end.
        int previous;  // id after MovePrevious, -1 BOF
    } cases[] = {{0, 2, -1}, {1, 3, 1}, {2, -1, 2}};
    for (const Case& c : cases) {
        // Each direction gets a fresh result and view, because the first move already clears the
        // deleted mark.
        for (int forward : {1, 0}) {
            result = MakeResult({1, 2, 3}, {u"a", u"b", u"c"});
            ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
            SetViewPosition(&view, c.deleted);
            // ViewDropCurrent changes the view alone, so the row is marked in the result
            // separately.
            result->rows[c.deleted].deleted = 1;
            ViewDropCurrent(&view);
            EXPECT_EQ(2, view.count);
            EXPECT_EQ(-1, view.rowToView[c.deleted]);
            // Holds even when the last row was deleted and the position equals the count, because
            // the deleted mark is still set.
            EXPECT_FALSE(ViewEof(&view, 0));
            EXPECT_EQ(0, forward ? ViewMoveNext(&view) : ViewMovePrevious(&view));
            EXPECT_EQ(forward ? c.next : c.previous, IdAt(view, result)) << c.deleted << " " << forward;
            EXPECT_EQ(forward && c.next < 0, ViewEof(&view, 0));
            EXPECT_EQ(!forward && c.previous < 0, ViewBof(&view, 0));
            FreeView(&view);
            FreeResultSet(result);
        }
    }
}

TEST(RecordsetViewBookmarks, OutOfRangeAndNanBookmarksAreRefused) {
    ResultSet* result = MakeResult({1, 2}, {u"a", u"b"});
    RecordsetView view = {};
    ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
    // 0.99 is under the lowest bookmark and 3.0 over the bound of 2; NaN fails every comparison;
    // 1e300 has to be refused before it is cast to an integer.
    for (double bad : {0.0, 0.99, 3.0, -1.0, std::nan(""), 1e300}) EXPECT_EQ(-1, BookmarkPosition(&view, bad));
    // The fraction is dropped: 1.5 becomes bookmark 1, which is row 0.
    EXPECT_EQ(0, BookmarkPosition(&view, 1.5));
    EXPECT_EQ(1, BookmarkPosition(&view, 2.0));
    double bookmark = 0;
    ASSERT_TRUE(ViewBookmark(&view, &bookmark));
    EXPECT_EQ(1.0, bookmark);
    FreeView(&view);
    FreeResultSet(result);
}

// Two clones over one shared result each add a row: each stands on its own new row, sees the
// other's only once rebuilt, and both keep moving and using bookmarks.
TEST(RecordsetViewWrites, TwoClonesEachAddARowThenMoveAndUseBookmarks) {
    ResultSet* result = MakeResult({1, 2, 3, 4, 5, 6}, {u"a", u"b", u"c", u"d", u"e", u"f"});
    // TakeWrittenRow copies by base column, so each result column must name its own; left at zero,
    // both would take the id.
    result->columns[0].baseColumn = 0;
    result->columns[1].baseColumn = 1;
    RecordsetView first = {}, second = {};
    ASSERT_TRUE(RebuildView(&first, result, nullptr, nullptr, nullptr, 0));
    ASSERT_TRUE(RebuildView(&second, result, nullptr, nullptr, nullptr, 0));
    // The first clone's row becomes result row 6 and the second's row 7, so the second clone has
    // to step over a row it has not seen.
    for (int id : {8, 9}) {
        RecordsetView* clone = id == 8 ? &first : &second;
        TypedValue row[2] = {};
        row[0].kind = ValueLong;
        row[0].integer = id;
        std::u16string name = u"new " + std::u16string(1, char16_t('0' + id));
        MakeTextValue(&row[1], name.c_str(), uint32_t(name.size()));
        ASSERT_TRUE(TakeWrittenRow(clone, result, uint32_t(1000 + id), row, 2, 1));
        // The values were copied into the result, so the test frees its own text.
        FreeValue(&row[1]);
    }
    EXPECT_EQ(8u, result->rowCount);
    double firstMark = 0, secondMark = 0;
    ASSERT_TRUE(ViewBookmark(&first, &firstMark));
    ASSERT_TRUE(ViewBookmark(&second, &secondMark));
    // Bookmarks are the result row plus 1, so although both clones stand at position 6, their
    // marks are 7 and 8.
    EXPECT_EQ(7.0, firstMark);
    EXPECT_EQ(8.0, secondMark);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 8}), Order(first, result));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 9}), Order(second, result));
    // The first clone's bound is still 7, so mark 8 is out of its range.
    EXPECT_EQ(-1, BookmarkPosition(&first, secondMark));
    EXPECT_EQ(6, BookmarkPosition(&second, secondMark));
    // Mark 7 is within the second clone's bound of 8, but row 6 was filled in as -1 when its map
    // grew over the gap.
    EXPECT_EQ(-1, BookmarkPosition(&second, firstMark));
    EXPECT_EQ(1009u, result->rows[7].rowId);
    // Back from position 6 to 5, the last of the original rows. The two moves after it go to the
    // clone's own row and then to EOF.
    EXPECT_EQ(0, ViewMovePrevious(&second));
    EXPECT_EQ(6, result->rows[second.rows[second.position]].values[0].integer);
    EXPECT_EQ(0, ViewMoveNext(&second));
    EXPECT_EQ(0, ViewMoveNext(&second));
    EXPECT_TRUE(ViewEof(&second, 0));
    // Rebuilt, the first clone sees both rows, and an edit through it changes the shared row.
    ASSERT_TRUE(RebuildView(&first, result, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9}), Order(first, result));
    // The rebuild put the position back to 0, so the row to edit has to be found again: mark 8 is
    // row 7, now at position 7.
    SetViewPosition(&first, BookmarkPosition(&first, secondMark));
    TypedValue edited[2] = {};
    edited[0].kind = ValueLong;
    edited[0].integer = 10;
    MakeTextValue(&edited[1], u"dix", 3);
    ASSERT_TRUE(TakeWrittenRow(&first, result, 1009, edited, 2, 0));
    FreeValue(&edited[1]);
    EXPECT_EQ(10, result->rows[7].values[0].integer);
    EXPECT_EQ(3u, result->rows[7].values[1].text.length);
    // An edit writes into the row in place and does not move the view.
    EXPECT_EQ(7, first.position);
    // An edit without a current row changes nothing.
    SetViewPosition(&second, second.count);
    // The call returns before it reads row, whose text value was freed above.
    EXPECT_FALSE(TakeWrittenRow(&second, result, 1, edited, 2, 0));
    FreeView(&first);
    FreeView(&second);
    FreeResultSet(result);
}

TEST(FieldTypes, AdoTypesAndSizesFollowTheColumn) {
    struct Case {
        // jet goes into baseColumnType and value into valueKind; the case with 12 and 10 shows the
        // base type winning, since kind 10 alone would give 202.
        uint8_t jet, value;
        uint32_t size;
        int32_t ado;
        int64_t defined;
        uint8_t precision;
    } cases[] = {
        {4, 4, 0, 3, 4, 10},     {10, 10, 255, 202, 255, 255}, {12, 10, 0, 203, 536870910, 255},
        {8, 8, 0, 7, 8, 255},    {5, 5, 0, 6, 8, 19},          {15, 11, 0, 72, 16, 255},
        {0, 7, 0, 5, 8, 15},     {0, 0, 9, 202, 9, 255},       {1, 1, 0, 11, 2, 255},
    };
    for (const Case& c : cases) {
        ResultColumn column = {};
        column.baseColumnType = c.jet;
        column.valueKind = c.value;
        // The case of size 9 gets 9 back because its type takes the column's size; 203 gives its
        // fixed size even though the column says 0.
        column.size = c.size;
        EXPECT_EQ(c.ado, FieldAdoType(&column));
        EXPECT_EQ(c.defined, FieldDefinedSize(&column));
        EXPECT_EQ(c.precision, FieldPrecision(&column));
    }
}

}  // namespace

namespace {

TEST(RecordsetViewSeek, EachOptionOnAscendingAndDescendingKeys) {
    ResultSet* result = MakeResult({10, 20, 30, 40}, {u"a", u"b", u"c", u"d"});
    for (uint8_t descending : {uint8_t(0), uint8_t(1)}) {
        // Descending, the view runs 40, 30, 20, 10, and the options follow that order: after 20
        // comes 10, and before 20 stands 30.
        SortKey keys[1] = {{0, descending}};
        RecordsetView view = {};
        ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, keys, 1));
        struct Case {
            // Key 25 is in no row: option 1 gives EOF, while option 4 takes the next row in view
            // order, 30 ascending or 20 descending. Keys 5 and 45 lie outside the ids, so they
            // fall off the end in one direction and reach the last or first row in the other.
            int key, option, id;  // id -1: EOF
        } cases[] = {
            {20, 1, 20}, {25, 1, -1}, {20, 2, 20}, {25, 4, descending ? 20 : 30}, {20, 8, descending ? 10 : 30},
            {20, 16, 20}, {20, 32, descending ? 30 : 10}, {5, 32, descending ? 10 : -1}, {45, 4, descending ? 40 : -1},
        };
        for (const Case& c : cases) {
            TypedValue key = {};
            key.kind = ValueLong;
            key.integer = c.key;
            int32_t position = SeekView(&view, result, keys, &key, 1, c.option);
            // SeekView reports EOF as the view count, which is no index into rows, so it is turned
            // into -1 first.
            int id = position >= view.count ? -1 : result->rows[view.rows[position]].values[0].integer;
            EXPECT_EQ(c.id, id) << "key " << c.key << " option " << c.option << " descending " << int(descending);
        }
        FreeView(&view);
    }
    FreeResultSet(result);
}

}  // namespace
