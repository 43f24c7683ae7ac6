// Result sets: rows appended with doubling capacity, rows of zero columns, payloads freed once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "result_set.h"

namespace {

ResultSet* NewResult(int32_t columns) {
    ResultSet* r = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    r->columnCount = columns;
    r->columns = static_cast<ResultColumn*>(calloc(columns > 0 ? columns : 1, sizeof(ResultColumn)));
    for (int32_t c = 0; c < columns; ++c) r->columns[c].name = DuplicateWide(u"c", 1);
    return r;
}

TEST(ResultSet, RowsDoubleFrom32AndStartNull) {
    ResultSet* r = NewResult(2);
    for (int i = 0; i < 32; ++i) ASSERT_NE(AddResultRow(r), nullptr);
    EXPECT_EQ(r->rowCapacity, 32);
    ResultRow* row = AddResultRow(r);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(r->rowCapacity, 64);
    EXPECT_EQ(r->rowCount, 33u);
    EXPECT_EQ(row->rowId, 0xFFFFFFFFu);
    EXPECT_EQ(row->deleted, 0);
    EXPECT_EQ(row->values[0].kind, ValueNull);
    EXPECT_EQ(row->values[1].kind, ValueNull);
    // Text and binary payloads are freed with the set (ASan reports a double or missing free).
    MakeTextValue(&row->values[0], u"abc", 3);
    MakeBinaryValue(&row->values[1], reinterpret_cast<const uint8_t*>("xy"), 2);
    FreeResultSet(r);
}

TEST(ResultSet, ZeroColumnsStillGiveAValueArray) {
    ResultSet* r = NewResult(0);
    ResultRow* row = AddResultRow(r);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->values, nullptr);
    FreeResultSet(r);
}

}  // namespace
