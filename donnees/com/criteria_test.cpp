// Criteria parsed against a result and evaluated per row; Find over a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "criteria.h"
#include "typed_value.h"

namespace {

// Six rows: IDCol runs from 1 to 6, and the texts starting with Pre sit at row indexes 2 and 3,
// which the Find test expects. Everything is allocated with calloc because FreeResultSet takes it
// all back.
ResultSet* MakeResult() {
    ResultSet* result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    result->columnCount = 2;
    result->columns = static_cast<ResultColumn*>(calloc(2, sizeof(ResultColumn)));
    result->columns[0].name = DuplicateWide(u"IDCol", 5);
    result->columns[0].valueKind = ValueLong;
    result->columns[1].name = DuplicateWide(u"ShortTextCol", 12);
    result->columns[1].valueKind = ValueText;
    const char16_t* texts[] = {u"Hello", u"Year 9999", u"Pre-1900", u"Pre-1000", u"x", u"y"};
    result->rowCount = 6;
    result->rowCapacity = 6;
    result->rows = static_cast<ResultRow*>(calloc(6, sizeof(ResultRow)));
    for (int r = 0; r < 6; r++) {
        result->rows[r].values = static_cast<TypedValue*>(calloc(2, sizeof(TypedValue)));
        result->rows[r].values[0].kind = ValueLong;
        result->rows[r].values[0].integer = r + 1;
        std::u16string text = texts[r];
        MakeTextValue(&result->rows[r].values[1], text.c_str(), uint32_t(text.size()));
    }
    return result;
}

// Returns -1 for a refused text, which keeps it apart from 0, a text that parses but matches no
// row.
int Passing(ResultSet* result, const std::u16string& text) {
    Criteria criteria;
    if (!ParseRecordsetCriteria(result, text.c_str(), uint32_t(text.size()), &criteria)) return -1;
    int n = 0;
    for (uint32_t r = 0; r < result->rowCount; r++) n += RowMeetsCriteria(result, int32_t(r), &criteria);
    FreeCriteria(&criteria);
    return n;
}

TEST(Criteria, ParsedTextsKeepTheirRowsAndBadOnesAreRefused) {
    ResultSet* result = MakeResult();
    // IDCol > 2 AND IDCol <= 5 keeps 3, 4 and 5. The refused texts include an unknown column, a
    // parameter, an aggregate, trailing words, 5000 open parentheses, which must fail without
    // exhausting the stack, and a text of 11 characters whose tenth is a zero.
    struct Case {
        std::u16string text;
        int rows;  // -1: refused
    } cases[] = {
        {u"IDCol > 2 AND IDCol <= 5", 3},
        {u"ShortTextCol LIKE 'Pre*'", 2},
        {u"idcol = 1 OR idcol = 6", 2},
        {u"Unknown = 1", -1},
        {u"IDCol = ?", -1},
        {u"'open", -1},
        {u"[IDCol", -1},
        {u"Count(IDCol) > 1", -1},
        {u"IDCol = 1 extra", -1},
        {u"%s%n", -1},
        {std::u16string(5000, u'(') + u"IDCol = 1", -1},
        {std::u16string(u"IDCol = 1\0x", 11), -1},
    };
    // The failure message shows at most 40 characters, so the 5000 parentheses do not flood it.
    for (const Case& c : cases) EXPECT_EQ(c.rows, Passing(result, c.text)) << std::string(c.text.begin(), c.text.begin() + (c.text.size() < 40 ? c.text.size() : 40));
    FreeResultSet(result);
}

TEST(Criteria, FindSearchesBothWaysAndEndsAtBofOrEof) {
    ResultSet* result = MakeResult();
    RecordsetView view = {};
    // With no filter and no sort, view positions equal row indexes.
    ASSERT_TRUE(RebuildView(&view, result, nullptr, nullptr, nullptr, 0));
    Criteria criteria;
    std::u16string text = u"ShortTextCol LIKE 'Pre*'";
    ASSERT_TRUE(ParseRecordsetCriteria(result, text.c_str(), uint32_t(text.size()), &criteria));
    // A match on the starting row counts: a search from 3 finds 3. From 4 forward nothing is left,
    // so the answer is 6, the row count; from 1 backward it is -1.
    EXPECT_EQ(2, FindInView(&view, result, &criteria, 0, 0));
    EXPECT_EQ(3, FindInView(&view, result, &criteria, 3, 0));
    EXPECT_EQ(6, FindInView(&view, result, &criteria, 4, 0));
    EXPECT_EQ(3, FindInView(&view, result, &criteria, 5, 1));
    EXPECT_EQ(-1, FindInView(&view, result, &criteria, 1, 1));
    EXPECT_EQ(6, FindInView(&view, result, &criteria, 7, 0));
    EXPECT_EQ(-1, FindInView(&view, result, &criteria, -3, 1));
    // A first row outside the view lands on the end it lies beyond, whichever the direction.
    struct Outside {
        int64_t first;
        int backward;
        int32_t found;
    } outside[] = {{-2, 0, -1}, {-3, 0, -1}, {INT64_MIN, 0, -1}, {-1, 0, 6},
                   {7, 1, 6},   {8, 1, 6},   {INT64_MAX, 1, 6},  {6, 1, -1}};
    for (const Outside& o : outside)
        EXPECT_EQ(o.found, FindInView(&view, result, &criteria, o.first, o.backward)) << o.first << " " << o.backward;
    FreeCriteria(&criteria);
    FreeView(&view);
    FreeResultSet(result);
}

}  // namespace
