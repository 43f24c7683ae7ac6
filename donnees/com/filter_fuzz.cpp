// Fuzz target: arbitrary bytes (UTF-16 when even, else widened) as a Filter, as a Find both
// ways and as a Sort over a small result holding a value of every kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "criteria.h"
#include "services.h"
#include "typed_value.h"

namespace {

// Discards the log, which would otherwise slow each run.
void Quiet(const char*) {}

// Builds four rows over twelve columns, one column for each kind. kinds and names run in parallel,
// and the indexes written into v below must follow the same order.
ResultSet* EveryKind() {
    const uint8_t kinds[] = {ValueYesNo, ValueByte,  ValueInteger, ValueLong,   ValueCurrency, ValueSingle,
                             ValueDouble, ValueDate, ValueBinary,  ValueText,   ValueGuid,     ValueDecimal};
    const char16_t* names[] = {u"B", u"Y", u"I", u"L", u"C", u"S", u"D", u"T", u"Bin", u"Txt", u"G", u"N"};
    const int columns = 12, rows = 4;
    ResultSet* result = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    result->columnCount = columns;
    result->columns = static_cast<ResultColumn*>(calloc(columns, sizeof(ResultColumn)));
    for (int c = 0; c < columns; c++) {
        size_t length = 0;
        while (names[c][length]) length++;
        result->columns[c].name = DuplicateWide(names[c], length);
        result->columns[c].valueKind = kinds[c];
        result->columns[c].baseColumn = -1;
    }
    result->rowCount = rows;
    result->rowCapacity = rows;
    // calloc matters here: row 3 gets no further writes, so all its values keep kind 0.
    result->rows = static_cast<ResultRow*>(calloc(rows, sizeof(ResultRow)));
    for (int r = 0; r < rows; r++) {
        TypedValue* v = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
        result->rows[r].values = v;
        if (r == 3) continue;  // a row of nulls
        for (int c = 0; c < columns; c++) v[c].kind = kinds[c];
        v[0].integer = r & 1;
        // Values from 200 up would turn negative if a byte were read as signed.
        v[1].integer = 200 + r;
        v[2].integer = -r;
        v[3].integer = r * 1000;
        v[4].currency = r * 12345;
        v[5].number = r * 0.5;
        v[6].number = r * -1e300;
        v[7].number = 45000 + r;
        // The zero in the middle shows up any code that treats binary data as terminated text.
        uint8_t bytes[3] = {uint8_t(r), 0, 255};
        MakeBinaryValue(&v[8], bytes, 3);
        // The texts are "aa", "ab" and "ac": a common first letter lets one prefix pattern match
        // several rows.
        const char16_t text[] = {u'a', char16_t(u'a' + r), 0};
        MakeTextValue(&v[9], text, 2);
        memset(v[10].guid, r, 16);
        // Row 2 holds 198 with scale 2, that is 1.98.
        v[11].decimal[0] = uint32_t(r * 99);
        v[11].decimalScale = 2;
        v[11].decimalPrecision = 18;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetDebugLogSink(Quiet);
    // Built once and shared by every run, so the code under test must leave it unchanged or runs
    // would depend on each other.
    static ResultSet* result = EveryKind();
    std::vector<char16_t> text;
    if (size % 2 == 0) {
        text.resize(size / 2);
        // Bytes are copied because data need not be aligned for char16_t. An empty input skips the
        // copy, as its pointers may be null.
        if (size) memcpy(text.data(), data, size);
    } else {
        for (size_t i = 0; i < size; i++) text.push_back(char16_t(data[i]));
    }
    // Taken before the terminator is added, so the length does not include it.
    uint32_t length = uint32_t(text.size());
    text.push_back(0);
    RecordsetView view = {};
    view.position = -1;
    Criteria criteria;
    if (ParseRecordsetCriteria(result, text.data(), length, &criteria)) {
        // A lambda without captures converts to a plain function pointer, so the criteria travel
        // through context.
        RowFilter filter = [](void* context, const ResultSet* rows, int32_t row) {
            return RowMeetsCriteria(rows, row, static_cast<const Criteria*>(context));
        };
        RebuildView(&view, result, filter, &criteria, nullptr, 0);
        // A second view without a filter, so that both searches have every row to cross. The
        // backward one starts at the last position, 3.
        RecordsetView all = {};
        RebuildView(&all, result, nullptr, nullptr, nullptr, 0);
        FindInView(&all, result, &criteria, 0, 0);
        FindInView(&all, result, &criteria, all.count - 1, 1);
        FreeView(&all);
        // Freed only on this path, where parsing succeeded.
        FreeCriteria(&criteria);
    }
    SortKey keys[MaxSortKeys];
    int count = ParseSortText(text.data(), length, result, keys);
    // The view may still hold the filtered rows, so this also tries rebuilding over a view already
    // in use. The sort runs even when the text was no valid filter.
    RebuildView(&view, result, nullptr, nullptr, keys, count);
    FreeView(&view);
    return 0;
}
