// Rows (layout in rows.h): decoding, scans, reads by row id.
#include "rows.h"

#include <cstdlib>
#include <cstring>

#include "engine_errors.h"
#include "long_value.h"
#include "little_endian.h"

// ReadRowById gives this one text for an unreadable page, a slot that cannot be resolved and a
// hidden row, so the text alone does not tell them apart.
static const char RecordDeleted[] = "Record is deleted.";

// A null mask selects every column. With a mask, position 10 tests bit 2 of byte 1, and positions
// from 256 up fall outside its 32 bytes and count as not selected.
static int ColumnInMask(const uint8_t* mask, int position) {
    return !mask || (position < ColumnMaskBytes * 8 && (mask[position / 8] >> (position % 8) & 1));
}

// Yes/No columns count among the fixed ones of a row even without bytes of their own.
static int IsFixedColumn(const ColumnDefinition* column) {
    return (column->flags & ColumnFixedLength) || column->type == JetBoolean;
}

// A row that fails to decode gives nothing: the values decoded before the failure are freed.
static int DropValues(const TableDefinition* table, TypedValue* values) {
    for (int32_t i = 0; i < table->columnCount; ++i) FreeValue(&values[i]);
    return 0;
}

// Reads the row from both ends: the column count at the front, then the bitmap, v and the offsets
// counted back from length. A row too short for these parts or a column that fails to decode gives
// 0 with no value left to free; a single column whose place lies outside the row just stays null.
int DecodeRow(DatabaseHandle* database, const TableDefinition* table, const uint8_t* row,
              uint32_t length, TypedValue* values, const uint8_t* columnMask) {
    for (int32_t i = 0; i < table->columnCount; ++i) memset(&values[i], 0, sizeof values[i]);
    if (length < 2) {
        RecordError(database, "ligne trop courte");
        return 0;
    }
    uint32_t rowColumns = Load16(row);
    uint32_t bitmapBytes = (rowColumns + 7) / 8;
    const uint8_t* bitmap = row + length - bitmapBytes;
    int hasVariable = 0;
    for (int32_t i = 0; i < table->columnCount; ++i)
        if (!IsFixedColumn(&table->columns[i])) hasVariable = 1;
    uint32_t variableInRow = 0;
    if (length < 2 + bitmapBytes) {
        RecordError(database, "ligne trop courte");
        return 0;
    }
    // The table's definition, not the row, tells whether v exists. In a table of fixed columns
    // these two bytes would be column data.
    if (hasVariable) {
        if (length < bitmapBytes + 4) {
            RecordError(database, "ligne trop courte");
            return 0;
        }
        variableInRow = Load16(row + length - bitmapBytes - 2);
        // The 6 covers c_row, v and the extra offset entry that ends the last variable column.
        // With v = 2 and a one-byte bitmap, the row needs at least 1 + 4 + 6 = 11 bytes. This
        // check keeps the offset reads below inside the row.
        if (length < bitmapBytes + 2 * variableInRow + 6) {
            RecordError(database, "ligne trop courte");
            return 0;
        }
    }
    // The row does not store its fixed column count. With c_row 5 and v 3 it has 2, so the table's
    // third fixed column stays null; a v above c_row gives 0 instead of wrapping around.
    uint32_t fixedInRow = rowColumns > variableInRow ? rowColumns - variableInRow : 0;
    uint32_t fixedSeen = 0;
    for (int32_t i = 0; i < table->columnCount; ++i) {
        const ColumnDefinition* column = &table->columns[i];
        int fixed = IsFixedColumn(column);
        uint32_t fixedIndex = fixedSeen;
        if (fixed) ++fixedSeen;
        // A column numbered c_row or above was not in the row when it was written, and testing
        // that first keeps the bitmap read within its bytes.
        int present = column->number < rowColumns && (bitmap[column->number / 8] >> (column->number % 8) & 1);
        // The bitmap bit is the value itself, so this comes before the mask test and a Yes/No
        // column is never null in a decoded row.
        if (column->type == JetBoolean) {
            values[i].kind = ValueYesNo;
            values[i].integer = present ? 1 : 0;
            continue;
        }
        if (!present || !ColumnInMask(columnMask, i)) continue;
        if (fixed) {
            if (fixedIndex >= fixedInRow) continue;
            uint64_t end = 2ull + column->fixedOffset + column->length;
            if (end > length) continue;
            if (!DecodeColumnValue(database, column, row + 2 + column->fixedOffset, column->length, &values[i]))
                return DropValues(table, values);
        } else {
            uint32_t index = column->variableIndex;
            if (index >= variableInRow) continue;
            // Entry i lies 4 + 2i bytes before the bitmap, entry i + 1 just before it.
            uint32_t start = Load16(row + length - bitmapBytes - 4 - 2 * index);
            uint32_t end = Load16(row + length - bitmapBytes - 6 - 2 * index);
            // Equal offsets are a valid empty value. Offsets that disagree or leave the row cost
            // this column its value, not the whole row.
            if (start > end || end > length) continue;
            if (!DecodeColumnValue(database, column, row + start, end - start, &values[i]))
                return DropValues(table, values);
        }
    }
    return 1;
}

static int OutOfMemory(DatabaseHandle* database) {
    RecordError(database, "memoire epuisee");
    return 0;
}

// Bytes too few for the type, or a type with no case here, leave the value null and still return
// 1. A 0 comes from a failed text or binary copy or from ReadLongValue, and DecodeRow then drops
// the whole row.
int DecodeColumnValue(DatabaseHandle* database, const ColumnDefinition* column, const uint8_t* bytes,
                      uint32_t length, TypedValue* value) {
    memset(value, 0, sizeof *value);
    switch (column->type) {
        case JetBoolean:
            value->kind = ValueYesNo;
            value->integer = length > 0 && bytes[0] != 0;
            return 1;
        case JetByte:
            if (length < 1) return 1;
            value->kind = ValueByte;
            value->integer = bytes[0];
            return 1;
        case JetInteger:
            if (length < 2) return 1;
            value->kind = ValueInteger;
            value->integer = static_cast<int16_t>(Load16(bytes));
            return 1;
        case JetLong:
            if (length < 4) return 1;
            value->kind = ValueLong;
            value->integer = static_cast<int32_t>(Load32(bytes));
            return 1;
        case JetCurrency:
            if (length < 8) return 1;
            value->kind = ValueCurrency;
            value->currency = static_cast<int64_t>(static_cast<uint64_t>(Load32(bytes)) |
                                                   static_cast<uint64_t>(Load32(bytes + 4)) << 32);
            return 1;
        case JetSingle: {
            if (length < 4) return 1;
            uint32_t bits = Load32(bytes);
            float f;
            memcpy(&f, &bits, 4);
            value->kind = ValueSingle;
            value->number = f;
            return 1;
        }
        case JetDouble:
        case JetDateTime: {
            if (length < 8) return 1;
            uint64_t bits = static_cast<uint64_t>(Load32(bytes)) | static_cast<uint64_t>(Load32(bytes + 4)) << 32;
            memcpy(&value->number, &bits, 8);
            value->kind = column->type == JetDouble ? ValueDouble : ValueDate;
            return 1;
        }
        case JetBinary:
            return MakeBinaryValue(value, bytes, length) ? 1 : OutOfMemory(database);
        case JetText:
            return DecodeCompressedText(bytes, length, value) ? 1 : OutOfMemory(database);
        case JetOle:
        case JetMemo:
            return ReadLongValue(database, column, bytes, length, value);
        case JetGuid:
            if (length < 16) return 1;
            value->kind = ValueGuid;
            memcpy(value->guid, bytes, 16);
            return 1;
        case JetNumeric:
            if (length < 17) return 1;
            value->kind = ValueDecimal;
            value->decimalSign = bytes[0] >> 7;
            value->decimalPrecision = column->precision;
            value->decimalScale = column->scale;
            // Stored most significant word first; held least significant first.
            for (int w = 0; w < 4; ++w) value->decimal[3 - w] = Load32(bytes + 1 + 4 * w);
            return 1;
        default:
            return 1;
    }
}

// Keeps both pointers, so table and mask must outlive the scan. The cleared pageLoaded makes the
// first NextRow fetch the first listed page.
void StartTableScan(TableScan* scan, TableDefinition* table, const uint8_t* columnMask) {
    memset(scan, 0, sizeof *scan);
    scan->table = table;
    scan->columnMask = columnMask;
}

// Copies the row a pointer slot names into out; 0 when its page or slot cannot be read.
static int ReadPointedRow(DatabaseHandle* database, uint32_t rowId, uint8_t* out, uint32_t* length) {
    int cached = GetPage(database, rowId >> 8);
    if (cached < 0) return 0;
    const uint8_t* page = PageBytes(database, cached);
    uint32_t offset;
    uint16_t flags;
    // The flags read here are not tested: a moved row's target is itself hidden, and this is the
    // path by which it is read.
    if (!GetRowSlot(page, static_cast<int>(rowId & 0xFF), &offset, length, &flags)) return 0;
    memcpy(out, page + offset, *length);
    return 1;
}

int NextRow(DatabaseHandle* database, TableScan* scan, TypedValue* values) {
    const TableDefinition* table = scan->table;
    for (;;) {
        if (!scan->pageLoaded) {
            if (scan->position >= table->dataPageCount) return 0;
            uint32_t number = table->dataPages[scan->position++];
            int cached = GetPage(database, number);
            if (cached < 0) return -1;
            const uint8_t* page = PageBytes(database, cached);
            // The position has already moved on, so a page of another type or owner is passed over
            // without an error.
            if (page[0] != DataPageType || Load32(page + 4) != table->firstPage) continue;
            // The scan walks its own copy, so page fetches made while a row is decoded cannot
            // change the bytes under it.
            memcpy(scan->page, page, PageSize);
            scan->pageLoaded = 1;
            scan->pageNumber = number;
            scan->nextSlot = 0;
        }
        int slots = Load16(scan->page + 12);
        if (slots > MaxPageSlots) slots = 0;
        while (scan->nextSlot < slots) {
            // Advanced before any test, so a skipped slot is not met again and the next call
            // resumes after the row returned.
            int slot = scan->nextSlot++;
            uint32_t offset, length;
            uint16_t flags;
            if (!GetRowSlot(scan->page, slot, &offset, &length, &flags)) continue;
            // Deleted rows and the targets of pointers are both hidden, which is how a moved row
            // comes out once, through its pointer slot.
            if ((flags & RowHidden) || length == 0) continue;
            // For a moved row this is the pointer's slot, so ScanRowId names the pointer and not
            // the target.
            scan->slot = slot;
            if (flags & RowPointer) {
                if (length < 4) continue;
                uint8_t moved[PageSize];
                uint32_t movedLength;
                if (!ReadPointedRow(database, Load32(scan->page + offset), moved, &movedLength)) {
                    RecordError(database, "ligne deplacee illisible");
                    return -1;
                }
                if (!DecodeRow(database, table, moved, movedLength, values, scan->columnMask)) return -1;
            } else if (!DecodeRow(database, table, scan->page + offset, length, values, scan->columnMask)) {
                return -1;
            }
            return 1;
        }
        scan->pageLoaded = 0;
    }
}

int ReadRowById(DatabaseHandle* database, const TableDefinition* table, uint32_t rowId,
                TypedValue* values, char* errorText, size_t errorSize) {
    for (int32_t i = 0; i < table->columnCount; ++i) memset(&values[i], 0, sizeof values[i]);
    int cached = GetPage(database, rowId >> 8);
    uint32_t offset, length;
    uint16_t flags;
    // The cached test must come first, since PageBytes needs a valid index.
    if (cached < 0 || !GetRowSlot(PageBytes(database, cached), static_cast<int>(rowId & 0xFF), &offset,
                                  &length, &flags) ||
        (flags & RowHidden)) {
        SetFirstErrorText(errorText, errorSize, RecordDeleted);
        return 0;
    }
    uint8_t row[PageSize];
    const uint8_t* page = PageBytes(database, cached);
    if (flags & RowPointer) {
        if (length < 4) return 0;
        if (!ReadPointedRow(database, Load32(page + offset), row, &length)) return 0;
    } else {
        memcpy(row, page + offset, length);
    }
    return DecodeRow(database, table, row, length, values, nullptr);
}
