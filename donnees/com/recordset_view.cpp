// Recordset views, moves and bookmarks over a ResultSet.
#include "recordset_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "names.h"
#include "typed_value.h"

namespace {


// Compares without case by raising the text to capitals, so word itself must be given in capitals.
// The match must end at the text's end, a space or a comma: in "Id DESCRIPTION" the letters DESC
// are followed by R, so they are not taken as a direction.
int IsWord(const char16_t* text, uint32_t length, uint32_t at, const char* word) {
    uint32_t n = uint32_t(strlen(word));
    if (at + n > length) return 0;
    for (uint32_t i = 0; i < n; i++)
        if (UpperAscii(text[at + i]) != char16_t(word[i])) return 0;
    return at + n == length || text[at + n] == ' ' || text[at + n] == ',';
}

}  // namespace

int ParseSortText(const char16_t* text, uint32_t length, const ResultSet* result, SortKey* keys) {
    int count = 0;
    uint32_t i = 0;
    if (!text) return 0;
    // Keys beyond MaxSortKeys are ignored, since the caller's array holds no more than that.
    while (i < length && count < MaxSortKeys) {
        while (i < length && (text[i] == ' ' || text[i] == ',')) i++;
        if (i >= length) break;
        const char16_t* name;
        uint32_t nameLength = 0;
        if (text[i] == '[') {
            name = text + ++i;
            while (i < length && text[i] != ']') i++, nameLength++;
            if (i < length) i++;
            // An empty pair of brackets ends the parse, but keys already read are kept: "[] Id"
            // gives no key, "Id, []" gives one.
            if (nameLength == 0) break;
        } else {
            name = text + i;
            while (i < length && text[i] != ' ' && text[i] != ',') i++, nameLength++;
        }
        // i already stands past the whole name, so cutting the length does not make the rest of a
        // long name read as another key.
        if (nameLength > SortNameChars) nameLength = SortNameChars;
        while (i < length && text[i] == ' ') i++;
        uint8_t descending = 0;
        // Any other word standing here is left in place and read as the next column name on the
        // next round.
        if (IsWord(text, length, i, "DESC")) descending = 1, i += 4;
        else if (IsWord(text, length, i, "ASC")) i += 3;
        // The first column with this name wins. When none matches, count stays put and the
        // direction just read is dropped with the name.
        for (int32_t c = 0; c < result->columnCount; c++) {
            if (result->columns[c].name && SameName(name, nameLength, result->columns[c].name)) {
                keys[count].column = c;
                keys[count].descending = descending;
                count++;
                break;
            }
        }
    }
    return count;
}

// Orders two rows by the first key that tells them apart. Null sorts below every value: null
// against a value gives 0 - 1 = -1, and two nulls give 0. A descending key flips the sign, which
// puts nulls last.
int CompareResultRows(const ResultSet* result, const SortKey* keys, int keyCount, int32_t a, int32_t b) {
    for (int k = 0; k < keyCount; k++) {
        const TypedValue* x = &result->rows[a].values[keys[k].column];
        const TypedValue* y = &result->rows[b].values[keys[k].column];
        int outcome;
        if (x->kind == ValueNull || y->kind == ValueNull)
            outcome = (x->kind != ValueNull) - (y->kind != ValueNull);
        else
            outcome = CompareValues(x, y);
        if (keys[k].descending) outcome = -outcome;
        if (outcome) return outcome < 0 ? -1 : 1;
    }
    // std::sort does not keep equal elements in order, so the row number breaks ties. It stands
    // outside the key loop, so equal rows keep the result's order under a descending key too.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Both arrays are built before the view is touched, which is what keeps the old view whole when
// memory fails. The view must be zeroed or built earlier, because its old arrays are freed here.
int RebuildView(RecordsetView* view, const ResultSet* result, RowFilter filter, void* context,
                const SortKey* keys, int keyCount) {
    uint32_t rowCount = result ? result->rowCount : 0;
    // At least one element is asked for, since malloc(0) may return null and an empty result would
    // then look like a memory failure.
    int32_t* rows = static_cast<int32_t*>(malloc(sizeof(int32_t) * (rowCount ? rowCount : 1)));
    int32_t* map = static_cast<int32_t*>(malloc(sizeof(int32_t) * (rowCount ? rowCount : 1)));
    if (!rows || !map) {
        free(rows);
        free(map);
        return 0;
    }
    int32_t count = 0;
    for (uint32_t r = 0; r < rowCount; r++) {
        if (result->rows[r].deleted) continue;
        if (filter && !filter(context, result, int32_t(r))) continue;
        rows[count++] = int32_t(r);
    }
    if (count >= 2 && keyCount > 0)
        std::sort(rows, rows + count, [&](int32_t a, int32_t b) {
            return CompareResultRows(result, keys, keyCount, a, b) < 0;
        });
    // Rows left out by deletion or by the filter keep -1, so their bookmarks find no position.
    for (uint32_t r = 0; r < rowCount; r++) map[r] = -1;
    for (int32_t p = 0; p < count; p++) map[rows[p]] = p;
    free(view->rows);
    free(view->rowToView);
    view->rows = rows;
    view->rowToView = map;
    view->count = count;
    view->position = 0;
    view->currentDeleted = 0;
    // This is the length of rowToView. Rows added later to the shared result lie beyond it and
    // must not be looked up in the map.
    view->bookmarkBound = int32_t(rowCount);
    return 1;
}

// The pointers end up null, so the view can be rebuilt or freed again.
void FreeView(RecordsetView* view) {
    free(view->rows);
    free(view->rowToView);
    memset(view, 0, sizeof *view);
    view->position = -1;
}

// Every move ends here, so that the deleted mark is cleared along with it. The range is not
// checked: callers pass -1 to count.
void SetViewPosition(RecordsetView* view, int32_t position) {
    view->currentDeleted = 0;
    view->position = position;
}

// After a delete the following row already stands at the position, so the move just clears the
// mark. With rows 1, 2, 3 and row 2 dropped at position 1, row 3 is now at 1 and stepping on would
// skip it.
int ViewMoveNext(RecordsetView* view) {
    if (view->currentDeleted) {
        int32_t p = std::max(-1, std::min(view->position, view->count));
        SetViewPosition(view, p);
        return 0;
    }
    if (view->position >= view->count) return 1;
    SetViewPosition(view, view->position + 1);
    return 0;
}

int ViewMovePrevious(RecordsetView* view) {
    if (view->position >= 0 && view->count > 0) {
        SetViewPosition(view, view->position - 1);
        return 0;
    }
    // Reached when the deleted row was the last one left: the first move back succeeds and goes
    // before the first row, the next one returns 1.
    if (view->currentDeleted) {
        SetViewPosition(view, -1);
        return 0;
    }
    return 1;
}

// Needs a position from 0 to count - 1. The row number is read before the memmove overwrites it,
// and each row that shifted down gets its new position in rowToView. With 3 rows and position 1,
// one entry moves and row 2 maps to 1.
void ViewDropCurrent(RecordsetView* view) {
    int32_t dropped = view->rows[view->position];
    memmove(view->rows + view->position, view->rows + view->position + 1,
            sizeof(int32_t) * size_t(view->count - view->position - 1));
    view->count--;
    view->rowToView[dropped] = -1;
    for (int32_t p = view->position; p < view->count; p++) view->rowToView[view->rows[p]] = p;
    view->currentDeleted = 1;
}

void ViewMoveFirst(RecordsetView* view) { SetViewPosition(view, 0); }
void ViewMoveLast(RecordsetView* view) { SetViewPosition(view, view->count > 0 ? view->count - 1 : 0); }

int64_t SaturatingAdd(int64_t a, int64_t b) {
    // The limits are tested before adding, because signed overflow is undefined in C++.
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

// The start is passed in, so a move may count from somewhere other than the current position. A
// count of 0 also goes through SetViewPosition and so clears the deleted mark.
int ViewMove(RecordsetView* view, int64_t start, int64_t count) {
    if (view->count == 0) return 1;
    if (count > 0) {
        if (start >= view->count) return 1;
        // The row after a deleted one already stands at the position, so it uses up one step: from
        // 1, a count of 1 stays at 1.
        if (view->currentDeleted) count--;
    } else if (count < 0 && start < 0) {
        return 1;
    }
    int64_t target = SaturatingAdd(start, count);
    // Held between -1 and count, the target fits the int32_t cast below.
    if (target < -1) target = -1;
    if (target > view->count) target = view->count;
    SetViewPosition(view, int32_t(target));
    return 0;
}

// An empty view is at both BOF and EOF, except while a row is being added or right after its last
// row was deleted.
int ViewBof(const RecordsetView* view, int adding) {
    if (view->count > 0) return view->position < 0;
    return !(view->currentDeleted || adding);
}

int ViewEof(const RecordsetView* view, int adding) {
    // Deleting the last row leaves position equal to count; the mark holds EOF back until the next
    // move.
    if (view->count > 0) return view->position >= view->count && !view->currentDeleted;
    return ViewBof(view, adding);
}

int64_t ViewAbsolutePosition(const RecordsetView* view, int adding) {
    if (view->count == 0) return adding ? -1 : -3;
    if (view->position < 0) return -2;
    if (view->position >= view->count) return -3;
    return view->position + 1;
}

int32_t BookmarkPosition(const RecordsetView* view, double bookmark) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused. The bound
    // also keeps the cast and the rowToView index in range.
    if (!(bookmark >= 1 && bookmark <= double(view->bookmarkBound))) return -1;
    int32_t row = int32_t(std::floor(bookmark)) - 1;
    return view->rowToView ? view->rowToView[row] : -1;
}

int ViewBookmark(const RecordsetView* view, double* bookmark) {
    if (view->currentDeleted || view->position < 0 || view->position >= view->count) return 0;
    *bookmark = double(view->rows[view->position]) + 1;
    return 1;
}

int TakeWrittenRow(RecordsetView* view, ResultSet* result, uint32_t rowId, const TypedValue* row,
                   int32_t tableColumns, int adding) {
    int32_t resultRow;
    if (adding) {
        ResultRow* added = AddResultRow(result);
        int32_t* grownView = static_cast<int32_t*>(realloc(view->rows, sizeof(int32_t) * size_t(view->count + 1)));
        // Each grown array is stored at once, even if another allocation failed, because realloc
        // has already released the old block.
        if (grownView) view->rows = grownView;
        int32_t* grownMap = static_cast<int32_t*>(realloc(view->rowToView, sizeof(int32_t) * result->rowCount));
        if (grownMap) view->rowToView = grownMap;
        if (!added || !grownView || !grownMap) return 0;
        resultRow = int32_t(result->rowCount - 1);
        // Rows other views added since this one was built are not in it.
        for (uint32_t r = uint32_t(view->bookmarkBound); r < result->rowCount; r++) view->rowToView[r] = -1;
        // The new row goes last whatever the filter and sort keys say; a rebuild puts it in its
        // sorted place.
        view->rows[view->count] = resultRow;
        view->rowToView[resultRow] = view->count;
        view->position = view->count;
        view->count++;
        view->bookmarkBound = int32_t(result->rowCount);
        view->currentDeleted = 0;
    } else {
        if (view->position < 0 || view->position >= view->count) return 0;
        resultRow = view->rows[view->position];
    }
    result->rows[resultRow].rowId = rowId;
    int ok = 1;
    for (int32_t c = 0; c < result->columnCount; c++) {
        int32_t base = result->columns[c].baseColumn;
        // Columns with no base column in the table, such as a negative baseColumn, keep the value
        // they had.
        if (base < 0 || base >= tableColumns) continue;
        TypedValue* shown = &result->rows[resultRow].values[c];
        FreeValue(shown);
        if (!CopyValue(shown, &row[base])) ok = 0;
    }
    return ok;
}

int32_t FieldAdoType(const ResultColumn* column) {
    static const int32_t jet[17] = {0, 11, 17, 2, 3, 6, 4, 5, 7, 204, 202, 205, 203, 0, 0, 72, 131};
    static const int32_t value[13] = {202, 11, 17, 2, 3, 6, 4, 5, 7, 204, 202, 72, 131};
    // The base column's type decides first. Types outside 1 to 16, or with a 0 entry, fall back to
    // the value kind: type 0 with kind 7 gives 5.
    if (column->baseColumnType >= 1 && column->baseColumnType <= 16 && jet[column->baseColumnType])
        return jet[column->baseColumnType];
    if (column->valueKind <= 12) return value[column->valueKind];
    return 202;
}

int64_t FieldDefinedSize(const ResultColumn* column) {
    switch (FieldAdoType(column)) {
    case 72: return 16;
    case 131: return 19;
    case 203: return 536870910;
    case 205: return 1073741823;
    case 2: case 11: return 2;
    case 3: case 4: return 4;
    case 5: case 6: case 7: return 8;
    case 17: return 1;
    // Types not listed above, such as 202, take their size from the column.
    default: return column->size;
    }
}

uint8_t FieldPrecision(const ResultColumn* column) {
    switch (FieldAdoType(column)) {
    case 2: return 5;
    case 3: return 10;
    case 4: return 7;
    case 5: return 15;
    case 6: return 19;
    case 17: return 3;
    case 131: return column->precision ? column->precision : 18;
    default: return 255;
    }
}

#include "table_definition.h"

int SeekColumns(const ResultSet* result, const IndexDefinition* index, SortKey* keys) {
    int count = index->keyColumnCount < int(MaxSortKeys) ? int(index->keyColumnCount) : int(MaxSortKeys);
    for (int k = 0; k < count; k++) {
        int found = -1;
        for (int32_t c = 0; c < result->columnCount && found < 0; c++)
            if (result->columns[c].baseColumn == int32_t(index->keyColumns[k])) found = c;
        // One missing column refuses the whole index, since the remaining keys would not follow
        // its order.
        if (found < 0) return 0;
        keys[k].column = found;
        keys[k].descending = index->orders[k] != 1;
    }
    return count;
}

namespace {

// The row against the keys over the given values: negative, 0 or positive.
int CompareRowToKeys(const ResultSet* result, int32_t row, const SortKey* keys, const TypedValue* values, int count) {
    // count may be smaller than the number of index columns: rows that agree on the leading values
    // then compare as equal.
    for (int k = 0; k < count; k++) {
        const TypedValue* x = &result->rows[row].values[keys[k].column];
        const TypedValue* y = &values[k];
        int outcome;
        if (x->kind == ValueNull || y->kind == ValueNull)
            outcome = (x->kind != ValueNull) - (y->kind != ValueNull);
        else
            outcome = CompareValues(x, y);
        if (keys[k].descending) outcome = -outcome;
        if (outcome) return outcome;
    }
    return 0;
}

}  // namespace

// Binary search, so the view must be sorted by these same keys. low ends on the first row not
// before the values, or, for options 2, 8 and 16, on the first row after them. Before and after
// follow view order, so descending keys need no special case.
int32_t SeekView(const RecordsetView* view, const ResultSet* result, const SortKey* keys,
                 const TypedValue* values, int valueCount, int option) {
    int strictlyGreater = option == 2 || option == 8 || option == 16;
    int32_t low = 0, high = view->count;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        int outcome = CompareRowToKeys(result, view->rows[middle], keys, values, valueCount);
        if (strictlyGreater ? outcome > 0 : outcome >= 0)
            high = middle;
        else
            low = middle + 1;
    }
    int32_t position = low;
    // These options want the row just ahead of that boundary. Over 10, 20, 30, 40 with key 20,
    // option 2 stops at 2 and steps back to 1 (20); option 32 stops at 1 and steps back to 0 (10).
    if (option == 2 || option == 16 || option == 32) position--;
    if (position < 0 || position >= view->count) return view->count;
    // The exact options still have to check for equality: key 25 with option 1 lands on 30 and so
    // returns the count.
    if ((option == 1 || option == 2) &&
        CompareRowToKeys(result, view->rows[position], keys, values, valueCount) != 0)
        return view->count;
    return position;
}
