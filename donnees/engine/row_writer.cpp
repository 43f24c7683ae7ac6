// Value coercion and the row writer (what WriteRow does is in row_writer.h; the row layout
// is the one rows.h reads).
#include "row_writer.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database.h"
#include "dates.h"
#include "engine_errors.h"
#include "index_keys.h"
#include "index_pages.h"
#include "little_endian.h"
#include "long_value.h"
#include "page_allocation.h"
#include "rows.h"
#include "table_definition.h"
#include "typed_value.h"
#include "usage_map.h"

// Turns a caller's values into a stored row, and inserts, replaces or deletes rows together with
// their index entries. WriteRow and DeleteRow open a page operation and save the table state, run
// their step function, then let EndTableChange keep or undo the whole. In a write, values are
// coerced first, because key comparison, index checks and row layout read them in column form.
// RowBeingWritten is shared state: it is set before the duplicate check, so that an updated row
// does not clash with its own entry, and returns to NewRowId when the steps end.
uint32_t RowBeingWritten = NewRowId;

// One reader serves the whole process, not one per database. ToNumber calls it for text going into
// a date column, and a null reader passed to the setter brings ParseDateText back.
static RowDateReader dateReader = ParseDateText;

// Written only when it changes: statements of two Connections may run on two threads.
void SetRowWriterDateReader(RowDateReader reader) {
    RowDateReader wanted = reader ? reader : ParseDateText;
    if (dateReader != wanted) dateReader = wanted;
}

static const char CannotUpdate[] = "Cannot update. Database or object is read-only.";
static const char RecordDeleted[] = "Record is deleted.";
static const char TypeMismatch[] = "Data type mismatch in criteria expression. (%s)";
static const char FieldTooSmall[] = "The field is too small to accept the amount of data you attempted to add.";
// The %s takes the column name. Text columns use this form, while binary columns report the
// unnamed one above.
static const char FieldTooSmallNamed[] =
        "The field is too small to accept the amount of data you attempted to add. (%s)";
static const char NullKey[] = "Index or primary key cannot contain a Null value.";
static const char Duplicate[] =
        "The changes you requested to the table were not successful because they would create duplicate values in "
        "the index, primary key, or relationship.";

// DuplicateScanLeaves bounds how many leaf pages FindDuplicate reads for one key.
enum { DuplicateScanLeaves = 4, MaxRowBitmapColumns = 328 - 7 };

// --- Coercion -----------------------------------------------------------------------------

static int SetText(TypedValue* value, const char* text) {
    // The new text is made before the old value is freed, so when it cannot be made the value is
    // still whole and still owned by the caller.
    TypedValue made;
    if (!TextValueFromAnsi(&made, text)) return 0;
    FreeValue(value);
    *value = made;
    return 1;
}

// Binary has no text form and is refused. Null and text do not arrive here, because
// CoerceForColumn settles them first. The longest fixed form is a GUID: 32 digits, 4 dashes and 2
// braces, 38 characters, well within the 80 of the buffer.
static int ToText(TypedValue* value) {
    char text[80];
    const uint8_t* g = value->guid;
    switch (value->kind) {
        case ValueBinary: return 0;
        case ValueYesNo: return SetText(value, value->integer ? "-1" : "0");
        case ValueGuid:
            // The first three GUID groups are stored low byte first, so their bytes are printed in
            // reverse: stored 33 22 11 00 prints as 00112233. ToGuid's order table is the inverse,
            // and the two must change together.
            snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                     g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
            return SetText(value, text);
        case ValueByte: case ValueInteger: case ValueLong:
            snprintf(text, sizeof text, "%d", static_cast<int>(value->integer));
            return SetText(value, text);
        case ValueSingle:
            snprintf(text, sizeof text, "%.7g", value->number);
            return SetText(value, text);
        // Kinds without a case of their own go through double, so the text carries at most 15
        // significant digits.
        default:
            snprintf(text, sizeof text, "%.15g", NumberToDouble(value));
            return SetText(value, text);
    }
}

static int ToBinary(TypedValue* value) {
    if (value->kind != ValueText) return 0;
    TypedValue made;
    // The bytes are the UTF-16 units as they lie in memory, two for each unit and without
    // conversion: a text of 3 units gives 6 bytes.
    if (!MakeBinaryValue(&made, reinterpret_cast<const uint8_t*>(value->text.chars), value->text.length * 2)) return 0;
    FreeValue(value);
    *value = made;
    return 1;
}

static int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 16 pairs of hex digits, with an optional dash before each pair and optional braces around
// them. Parsing goes into a local array, so a refused text leaves the value unchanged.
static int ToGuid(TypedValue* value) {
    if (value->kind != ValueText) return 0;
    static const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    const char16_t* c = value->text.chars;
    uint32_t n = value->text.length, i = 0;
    int braced = n > 0 && c[0] == '{';
    if (braced) ++i;
    uint8_t guid[16];
    for (int pair = 0; pair < 16; ++pair) {
        if (i < n && c[i] == '-') ++i;
        int high = i < n ? HexDigit(c[i]) : -1;
        int low = i + 1 < n ? HexDigit(c[i + 1]) : -1;
        if (high < 0 || low < 0) return 0;
        // Puts each pair where the stored form wants it: in 00112233 the first pair, 00, goes to
        // byte 3 and the fourth, 33, to byte 0.
        guid[order[pair]] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    // The engine's own text form closes its brace.
    if (braced && i < n && c[i] == '}') ++i;
    // Anything left after the sixteenth pair makes the text invalid, including a closing brace
    // that had no opening one.
    if (i != n) return 0;
    FreeValue(value);
    value->kind = ValueGuid;
    memcpy(value->guid, guid, 16);
    return 1;
}

// A decimal number: optional sign, digits with an optional point, optional exponent, then
// only spaces. Nothing else is a number (no "inf", "nan" or hexadecimal forms).
static int TextNumber(const TypedValue* value, double* number) {
    const char16_t* chars = value->text.chars;
    uint32_t n = value->text.length;
    // The first letter alone decides here, before the number grammar is tried: F gives 0, and T or
    // V gives -1, the same value ToText writes for a true YesNo.
    if (n > 0 && (chars[0] == 'F' || chars[0] == 'f')) {
        *number = 0;
        return 1;
    }
    if (n > 0 && (chars[0] == 'T' || chars[0] == 't' || chars[0] == 'V' || chars[0] == 'v')) {
        *number = -1;
        return 1;
    }
    char text[64];
    uint32_t length = n < 63 ? n : 63;
    for (uint32_t i = 0; i < length; ++i)
        text[i] = chars[i] > 127 ? ' ' : (chars[i] == ',' ? '.' : static_cast<char>(chars[i]));
    text[length] = 0;
    uint32_t i = 0, digits = 0;
    while (i < length && text[i] == ' ') ++i;
    uint32_t start = i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, while "." and
    // "-" do not.
    if (digits == 0) return 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
        uint32_t exponentDigits = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused rather than read
        // as 1.
        if (exponentDigits == 0) return 0;
    }
    uint32_t end = i;
    while (i < length && text[i] == ' ') ++i;
    if (i != length) return 0;
    // Cuts the trailing spaces off, so strtod sees just the characters the scan has accepted.
    text[end] = 0;
    *number = strtod(text + start, nullptr);
    return 1;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. A plain floor(x + 0.5) would turn
// -2.5 into -2.
static double RoundHalfAway(double x) { return x < 0 ? -floor(-x + 0.5) : floor(x + 0.5); }

// Brings the value to a double, then builds the target kind in a separate result. The old value is
// freed only after every range check has passed, so a refusal leaves it as it was. The column is
// read only for a decimal's scale and precision.
static int ToNumber(TypedValue* value, const ColumnDefinition* column, uint8_t target) {
    double x;
    if (value->kind == ValueBinary || value->kind == ValueGuid) return 0;
    if (value->kind == ValueText) {
        if (target == ValueDate) {
            if (!dateReader(value->text.chars, value->text.length, &x)) return 0;
        } else if (!TextNumber(value, &x)) {
            return 0;
        }
    } else {
        x = NumberToDouble(value);
    }
    TypedValue result;
    memset(&result, 0, sizeof result);
    result.kind = target;
    switch (target) {
        case ValueYesNo:
            result.integer = x != 0 ? 1 : 0;
            break;
        case ValueByte: {
            // Rounds upward at halves, unlike the integer cases: -0.5 gives 0 and is accepted,
            // while 255.5 gives 256 and is refused.
            double r = floor(x + 0.5);
            // Written as a negated range so that NaN, for which every comparison is false, is
            // refused before the cast. The integer, currency and decimal checks use the same form.
            if (!(r >= 0 && r <= 255)) return 0;
            result.integer = static_cast<int32_t>(r);
            break;
        }
        case ValueInteger: case ValueLong: {
            // Rounding comes before the range check, so the edges follow the rounded value:
            // 32767.4 fits an integer column, but 32767.5 becomes 32768 and does not.
            double r = RoundHalfAway(x);
            double low = target == ValueInteger ? -32768.0 : -2147483648.0;
            double high = target == ValueInteger ? 32767.0 : 2147483647.0;
            if (!(r >= low && r <= high)) return 0;
            result.integer = static_cast<int32_t>(r);
            break;
        }
        case ValueCurrency: {
            // Currency is held in ten-thousandths: 1.5 becomes 15000, and digits past the fourth
            // decimal are rounded.
            double r = RoundHalfAway(x * 10000.0);
            // Past 2^63 the amount has no int64 form.
            if (!(r > -9223372036854775808.0 && r < 9223372036854775808.0)) return 0;
            result.currency = static_cast<int64_t>(r);
            break;
        }
        case ValueSingle:
            if (!std::isfinite(x) || fabs(x) > FLT_MAX) return 0;
            // The trip through float drops the precision a single cannot hold, so the value
            // compared with stored keys is the one that will be written.
            result.number = static_cast<double>(static_cast<float>(x));
            break;
        case ValueDouble: case ValueDate:
            result.number = x;
            break;
        case ValueDecimal: {
            // The magnitude is scaled to a whole number and the sign kept apart: -1.5 at scale 2
            // gives 150 with decimalSign 1. Only the two low words are filled, so a scaled
            // magnitude of 2^64 or more is refused.
            double m = floor(fabs(x) * pow(10.0, column->scale) + 0.5);
            if (!(m < 18446744073709551616.0)) return 0;
            uint64_t magnitude = static_cast<uint64_t>(m);
            result.decimal[0] = static_cast<uint32_t>(magnitude);
            result.decimal[1] = static_cast<uint32_t>(magnitude >> 32);
            result.decimalSign = x < 0 ? 1 : 0;
            result.decimalScale = column->scale;
            result.decimalPrecision = column->precision;
            break;
        }
        default:
            return 0;
    }
    FreeValue(value);
    *value = result;
    return 1;
}

// Changes the value in place to the kind its column stores and returns 0 when it cannot. A column
// type that maps to no value kind is refused even for a null.
int CoerceForColumn(TypedValue* value, const ColumnDefinition* column) {
    uint8_t target = ValueTypeForColumnType(column->type);
    if (target == ValueNull) return 0;
    if (value->kind == ValueNull) {
        // A YesNo column has no null: its bit in the row is the value itself, so a missing value
        // becomes No.
        if (target == ValueYesNo) {
            value->kind = ValueYesNo;
            value->integer = 0;
        }
        return 1;
    }
    if (value->kind == target) {
        // A decimal of the right kind still has to carry the column's scale, because the row
        // stores only sign and digits. 1.5 held as 15 at scale 1 must become 150 for a column of
        // scale 2.
        if (target != ValueDecimal || value->decimalScale == column->scale) return 1;
        return ToNumber(value, column, target);
    }
    switch (target) {
        case ValueText: return ToText(value);
        case ValueBinary: return ToBinary(value);
        case ValueGuid: return ToGuid(value);
        default: return ToNumber(value, column, target);
    }
}

// --- Writing ------------------------------------------------------------------------------

static void AsciiName(const char16_t* name, char* out, size_t size) { WideToLogAscii(name, 63, out, size); }

// Returns 0 so that callers can report and fail in one statement, either as "return Fail(...)" or
// as "ok = Fail(...)".
static int Fail(char* errorText, size_t errorSize, const char* text) {
    SetFirstErrorText(errorText, errorSize, text);
    return 0;
}

// Equal for index purposes: same kind and payload, numbers as numbers.
static int SameValue(const TypedValue& a, const TypedValue& b) {
    if (a.kind != b.kind) return 0;
    switch (a.kind) {
        case ValueNull: return 1;
        case ValueYesNo: return (a.integer != 0) == (b.integer != 0);
        case ValueByte: case ValueInteger: case ValueLong: return a.integer == b.integer;
        case ValueCurrency: return a.currency == b.currency;
        case ValueSingle: case ValueDouble: case ValueDate: return a.number == b.number;
        case ValueText:
            // Text is compared unit by unit, so a change of case alone counts as a change and the
            // index entries are rewritten.
            return a.text.length == b.text.length &&
                   (a.text.length == 0 || memcmp(a.text.chars, b.text.chars, a.text.length * 2) == 0);
        case ValueBinary:
            return a.binary.length == b.binary.length &&
                   (a.binary.length == 0 || memcmp(a.binary.bytes, b.binary.bytes, a.binary.length) == 0);
        case ValueGuid: return memcmp(a.guid, b.guid, 16) == 0;
        // The scale is not compared, so both sides must already be at the column's scale.
        case ValueDecimal: return memcmp(a.decimal, b.decimal, 16) == 0 && a.decimalSign == b.decimalSign;
        default: return 0;
    }
}

// Needs coerced values: SameValue treats different kinds as different, so the text "5" would not
// match a stored long 5. One changed key column is enough, and the caller then maintains the
// table's indexes as a whole.
static int KeysChanged(const TableDefinition* table, const TypedValue* stored, const TypedValue* values) {
    for (int32_t i = 0; i < table->logicalIndexCount; ++i) {
        const IndexDefinition& index = table->indexes[i];
        for (int k = 0; k < index.keyColumnCount; ++k) {
            uint16_t c = index.keyColumns[k];
            if (c < table->columnCount && !SameValue(stored[c], values[c])) return 1;
        }
    }
    return 0;
}

// Tells whether an earlier logical index uses the same real one. CheckIndexes then skips this one,
// so each real index is checked once, through its first logical index.
static int SharesRealIndex(const TableDefinition* table, int32_t i) {
    for (int32_t k = 0; k < i; ++k)
        if (table->indexes[k].realIndex == table->indexes[i].realIndex) return 1;
    return 0;
}

// A real index shared by several logical ones is a primary key when any of them is: the first
// of them, which does the checks, may be a plain index over the same columns.
static int RealIndexIsPrimaryKey(const TableDefinition* table, int32_t i) {
    // Starting at i is enough, because the caller has already skipped every index that shares its
    // real index with an earlier one.
    for (int32_t k = i; k < table->logicalIndexCount; ++k)
        if (table->indexes[k].realIndex == table->indexes[i].realIndex && table->indexes[k].primaryKey) return 1;
    return 0;
}

// An entry ends with its row id, high byte first. The bytes 00 01 02 03 give 0x00010203, which is
// page 0x102 and slot 3 in the split ReplaceRow uses. The caller makes sure the entry has at least
// four bytes.
static uint32_t EntryRowId(const uint8_t* entry, uint32_t length) {
    const uint8_t* p = entry + length - 4;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// 1 when another row holds the key value k (the key without its row id); -1 on failure.
static int FindDuplicate(DatabaseHandle* database, const IndexDefinition* index, const uint8_t* key, uint32_t keyLength) {
    // The key must be longer than its four-byte row id; CheckIndexes tests this before calling.
    uint32_t k = keyLength - 4;
    uint8_t* probe = static_cast<uint8_t*>(malloc(keyLength));
    if (!probe) return -1;
    memcpy(probe, key, k);
    // A row id of zero sorts before any other for the same key, so the search starts no later than
    // the first entry that could be a duplicate.
    memset(probe + k, 0, 4);
    int tail;
    uint32_t leaf = SearchIndex(database, index->firstIndexPage, probe, keyLength, &tail);
    free(probe);
    if (!leaf) return -1;
    for (int visited = 0; leaf && visited < DuplicateScanLeaves; ++visited) {
        IndexEntryList list;
        if (!ReadIndexPage(database, leaf, &list)) return -1;
        // Verdict 0 means a greater key was met, so no duplicate can follow; 1 means another row
        // holds the key. Either one ends the scan.
        int verdict = 2;  // 2: every entry below or equal, go on
        for (int32_t i = 0; i < list.count && verdict == 2; ++i) {
            uint32_t length = list.lengths[i] >= 4 ? list.lengths[i] - 4 : 0;
            int c = CompareIndexKeys(list.entries[i], length, key, k);
            if (c < 0) continue;
            // An equal key that belongs to the row being written sets no verdict, and the scan
            // goes on: another row with the same key may follow it, even on the next leaf.
            if (c > 0) verdict = 0;
            else if (list.lengths[i] >= 4 && EntryRowId(list.entries[i], list.lengths[i]) != RowBeingWritten) verdict = 1;
        }
        // The link is copied out before the list is freed, and the list is freed before the
        // verdict is acted on, so every way out of the loop releases it.
        uint32_t next = list.next;
        FreeIndexEntries(&list);
        if (verdict != 2) return verdict;
        leaf = next;
    }
    return 0;
}

// Before anything is written, when the keys change: every index must be maintainable, have a key
// for the new values and, when unique, hold no other row with the same key value.
static int CheckIndexes(DatabaseHandle* database, TableDefinition* table, const TypedValue* values, char* errorText,
                        size_t errorSize) {
    // One buffer serves the keys of all the indexes and is freed once after the loop, which is why
    // failures set ok instead of returning.
    Buffer key{};
    int ok = 1;
    for (int32_t i = 0; i < table->logicalIndexCount && ok; ++i) {
        IndexDefinition* index = &table->indexes[i];
        if (SharesRealIndex(table, i)) continue;
        char name[64];
        AsciiName(index->name, name, sizeof name);
        if (!CanMaintainIndex(database, table, index)) {
            SetFirstError(errorText, errorSize, IndexCannotMaintainWrite, name);
            ok = 0;
        } else if (!RowIndexKey(table, index, values, 0, &key)) {
            SetFirstError(errorText, errorSize, IndexCannotSortValue, name);
            // A key of four bytes or less holds nothing but a row id, so there is no value to
            // compare.
            ok = 0;
        } else if ((index->unique || RealIndexIsPrimaryKey(table, i)) && key.length > 4) {
            // A leading zero byte marks a null key. Only a primary key refuses it; any other
            // unique index takes several null rows, because the duplicate search is skipped for
            // them.
            if (key.data[0] == 0x00) {
                if (RealIndexIsPrimaryKey(table, i)) ok = Fail(errorText, errorSize, NullKey);
            } else {
                int found = FindDuplicate(database, index, key.data, key.length);
                // A negative result is a failed search, not a duplicate, so the text comes from
                // the database's own first error.
                if (found != 0) ok = Fail(errorText, errorSize, found > 0 ? Duplicate : database->firstError);
            }
        }
    }
    BufferFree(&key);
    return ok;
}

// Stored bytes of a value of a fixed-size type; 0 for the other types.
static uint32_t FixedSizeBytes(uint8_t type, const TypedValue& value, uint8_t* bytes) {
    switch (type) {
        case JetByte: bytes[0] = static_cast<uint8_t>(value.integer); return 1;
        case JetInteger: Store16(bytes, static_cast<uint32_t>(value.integer)); return 2;
        case JetLong: Store32(bytes, static_cast<uint32_t>(value.integer)); return 4;
        case JetCurrency: {
            uint64_t amount = static_cast<uint64_t>(value.currency);
            Store32(bytes, static_cast<uint32_t>(amount));
            Store32(bytes + 4, static_cast<uint32_t>(amount >> 32));
            return 8;
        }
        case JetSingle: {
            float single = static_cast<float>(value.number);
            memcpy(bytes, &single, 4);
            return 4;
        }
        case JetDouble: case JetDateTime: memcpy(bytes, &value.number, 8); return 8;
        case JetGuid: memcpy(bytes, value.guid, 16); return 16;
        case JetNumeric:
            bytes[0] = value.decimalSign ? 0x80 : 0;
            // The words go highest first, but each is stored low byte first. A magnitude of 1 sits
            // in decimal[0] and is written as 01 00 00 00 in bytes 13 to 16.
            for (int w = 0; w < 4; ++w) Store32(bytes + 1 + 4 * w, value.decimal[3 - w]);
            return 17;
        default: return 0;
    }
}

// The row's stored bytes, once its values are coerced and the indexes checked, laid out with the
// definition's column count.
static int LayOutRow(DatabaseHandle* database, TableDefinition* table, const TypedValue* values, Buffer* row,
                     char* errorText, size_t errorSize) {
    // Builds, in order: the column count, the fixed area, the variable values, their end offsets
    // in reverse with a count, and the bitmap. The row buffer must come in empty, because offsets
    // are taken from its length.
    uint32_t c = table->rowColumnCount;
    // Keeps the bitmap within its 40 bytes: 320 columns need 327 / 8 = 40, while 321 would need
    // 41.
    if (c + 7 >= 328) return Fail(errorText, errorSize, database->firstError[0] ? database->firstError : CannotUpdate);
    uint32_t fixedArea = 0, variables = 0;
    int hasVariable = 0;
    for (int32_t i = 0; i < table->columnCount; ++i) {
        const ColumnDefinition& col = table->columns[i];
        if (col.flags & ColumnFixedLength) {
            // The fixed area reaches to the furthest end of any fixed column, whatever order they
            // are listed in. Booleans are left out because they take no bytes there.
            if (col.type != JetBoolean && col.fixedOffset + col.length > fixedArea) fixedArea = col.fixedOffset + col.length;
        } else {
            hasVariable = 1;
            if (col.variableIndex + 1u > variables) variables = col.variableIndex + 1u;
        }
    }
    uint8_t bitmap[40] = {};
    uint32_t bitmapBytes = (c + 7) / 8;
    auto mark = [&](uint16_t number) {
        // Bits go by the column's stored number, not by its place in the array. A set bit means
        // the value is present or, for a boolean, that it is true.
        if (number < c) bitmap[number / 8] = static_cast<uint8_t>(bitmap[number / 8] | 1 << (number % 8));
    };
    uint8_t head[2];
    Store16(head, c);
    uint8_t* fixed = static_cast<uint8_t*>(calloc(fixedArea ? fixedArea : 1, 1));
    uint16_t* ends = static_cast<uint16_t*>(calloc(variables + 1, sizeof(uint16_t)));
    // The fixed area is reserved as zeros now and filled in after the variable values, so their
    // offsets are already final and null columns stay zero.
    if (!fixed || !ends || !BufferAppend(row, head, 2) || !BufferAppend(row, fixed, fixedArea)) {
        free(fixed);
        free(ends);
        return Fail(errorText, errorSize, "out of memory");
    }
    int ok = 1;
    char name[64];
    ends[0] = static_cast<uint16_t>(2 + fixedArea);
    // Goes by variable index rather than by column order, since a reader finds a value by its
    // place in the offset table. The inner loop looks for the column that owns index v.
    for (uint32_t v = 0; v < variables && ok; ++v) {
        for (int32_t i = 0; i < table->columnCount && ok; ++i) {
            const ColumnDefinition& col = table->columns[i];
            const TypedValue& value = values[i];
            if ((col.flags & ColumnFixedLength) || col.variableIndex != v || value.kind == ValueNull) continue;
            mark(col.number);
            switch (col.type) {
                case JetBinary:
                    if (value.binary.length > col.length) ok = Fail(errorText, errorSize, FieldTooSmall);
                    else ok = BufferAppend(row, value.binary.bytes, value.binary.length);
                    break;
                case JetText:
                    // The column length is in bytes and is compared with the uncompressed size: a
                    // length of 20 takes 10 units, even if the stored form would be shorter. The
                    // 64-bit product cannot wrap.
                    if (2ull * value.text.length > col.length) {
                        AsciiName(col.name, name, sizeof name);
                        SetFirstError(errorText, errorSize, FieldTooSmallNamed, name);
                        ok = 0;
                    } else {
                        ok = EncodeTextForStorage(col.compressedText, &value, row);
                    }
                    break;
                case JetOle:
                    ok = WriteLongValue(database, table, &col, value.binary.bytes, value.binary.length, row);
                    break;
                case JetMemo: {
                    Buffer stored{};
                    // The memo is encoded into its own buffer first, because WriteLongValue needs
                    // the finished bytes and their length. That buffer is freed whether or not the
                    // write succeeds.
                    ok = EncodeTextForStorage(col.compressedText, &value, &stored) &&
                         WriteLongValue(database, table, &col, stored.data, stored.length, row);
                    BufferFree(&stored);
                    break;
                }
                default: {
                    // Some files keep numbers in variable columns: their bytes are the fixed form.
                    uint8_t bytes[17];
                    uint32_t n = FixedSizeBytes(col.type, value, bytes);
                    if (n) {
                        ok = BufferAppend(row, bytes, n);
                    } else {
                        RecordError(database, "colonne variable d'un genre pas pris");
                        ok = 0;
                    }
                }
            }
        }
        // Offsets are stored in 16 bits, so a longer row would wrap them round and must stop here.
        if (row->length > 0xFFFF) {
            RecordError(database, "ligne trop longue pour une page");
            ok = 0;
        }
        // Set even when no value was written for v: a null's end equals the previous end, which
        // keeps the later offsets in their places.
        ends[v + 1] = static_cast<uint16_t>(row->length);
    }
    for (int32_t i = 0; i < table->columnCount && ok; ++i) {
        const ColumnDefinition& col = table->columns[i];
        const TypedValue& value = values[i];
        if (!(col.flags & ColumnFixedLength)) continue;
        if (col.type == JetBoolean) {
            // For a boolean the bit is the data, so No sets nothing and no bytes are written to
            // the fixed area.
            if (value.kind == ValueYesNo && value.integer) mark(col.number);
            continue;
        }
        if (value.kind == ValueNull) continue;
        uint8_t bytes[17] = {};
        uint32_t n = 0;
        const uint8_t* from = bytes;
        switch (col.type) {
            case JetBinary:
                if (value.binary.length > col.length) ok = Fail(errorText, errorSize, FieldTooSmall);
                from = value.binary.bytes;
                n = value.binary.length;
                break;
            case JetText:
                if (2ull * value.text.length > col.length) {
                    AsciiName(col.name, name, sizeof name);
                    SetFirstError(errorText, errorSize, FieldTooSmallNamed, name);
                    ok = 0;
                }
                from = reinterpret_cast<const uint8_t*>(value.text.chars);
                // Fixed text is stored as plain UTF-16. Three units in a column of 20 bytes fill
                // 6, and the other 14 keep the zeros laid down earlier.
                n = value.text.length * 2;
                break;
            default:
                n = FixedSizeBytes(col.type, value, bytes);
                if (n == 0) {
                    RecordError(database, "colonne fixe d'un genre pas pris");
                    ok = 0;
                }
        }
        // Must come before the copy, since a value that failed its length check would still have
        // its source and size set.
        if (!ok) break;
        if (n > col.length) n = col.length;
        if (col.fixedOffset + n <= fixedArea) memcpy(row->data + 2 + col.fixedOffset, from, n);
        mark(col.number);
    }
    if (ok && hasVariable) {
        uint8_t entry[2];
        // Offsets are written last to first, ending with the start of the variable data. With a
        // 4-byte fixed area and one variable value of 4 bytes, ends is 6, 10, and the row gets 10,
        // 6 and then the count 1.
        for (uint32_t v = variables + 1; ok && v-- > 0;) {
            Store16(entry, ends[v]);
            ok = BufferAppend(row, entry, 2);
        }
        Store16(entry, variables);
        ok = ok && BufferAppend(row, entry, 2);
    }
    // The bitmap closes the row, after the offsets when the table has variable columns and
    // straight after the fixed area when it has none.
    ok = ok && BufferAppend(row, bitmap, bitmapBytes);
    free(fixed);
    free(ends);
    return ok;
}

// Once an insert's row is placed: row count and autonumber in the TDEF and the kept definition bytes.
static int CountInsertedRow(DatabaseHandle* database, TableDefinition* table, const TypedValue* values) {
    uint8_t* tdef = GetPageForWrite(database, table->firstPage);
    if (!tdef) return 0;
    // The counter only rises. With 10 on the page, an explicit 25 raises it to 25 and the next
    // automatic value is 26, while an explicit 7 leaves it at 10.
    uint32_t last = Load32(tdef + 0x14);
    for (int32_t i = 0; i < table->columnCount; ++i) {
        const ColumnDefinition& col = table->columns[i];
        if ((col.flags & ColumnAutonumber) && col.type == JetLong && values[i].kind == ValueLong &&
            values[i].integer > 0 && static_cast<uint32_t>(values[i].integer) > last)
            last = static_cast<uint32_t>(values[i].integer);
    }
    Store32(tdef + 0x10, Load32(tdef + 0x10) + 1);
    Store32(tdef + 0x14, last);
    // The kept bytes mirror the page, so both have to change. The length test covers the whole
    // four-byte field at 0x14.
    if (table->bytes && table->length >= 0x18) {
        Store32(table->bytes + 0x10, Load32(table->bytes + 0x10) + 1);
        Store32(table->bytes + 0x14, last);
    }
    table->rowCount++;
    table->lastAutonumber = last;
    return 1;
}

// An update's write: the row replaces the stored one, moving behind its pointer when it no longer fits.
static int ReplaceRow(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, const Buffer* row,
                      char* errorText, size_t errorSize) {
    // A row id is the page number shifted left by 8 with the slot in the low byte: 0x10203 is page
    // 0x102, slot 3. The id stays valid even when the row moves, so index entries need no new
    // address.
    uint32_t pageNumber = rowId >> 8;
    int slot = static_cast<int>(rowId & 0xFF);
    uint8_t* page = GetPageForWrite(database, pageNumber);
    uint32_t offset, length;
    uint16_t flags;
    // A hidden slot holds the body of a moved row, which belongs to the pointer in another slot
    // and cannot be addressed by its own id.
    if (!page || !GetRowSlot(page, slot, &offset, &length, &flags) || (flags & RowHidden))
        return Fail(errorText, errorSize, RecordDeleted);
    if (flags & RowPointer) {
        if (length < 4) return Fail(errorText, errorSize, RecordDeleted);
        uint32_t target = Load32(page + offset);
        uint8_t* targetPage = GetPageForWrite(database, target >> 8);
        if (!targetPage) return 0;
        // The body is rewritten where it lies if it fits, and stays hidden; the pointer then needs
        // no change.
        if (PutRowOnPage(targetPage, static_cast<int>(target & 0xFF), row->data, row->length, RowHidden)) return 1;
        int64_t moved = PlaceRow(database, table, row->data, row->length, RowHidden, nullptr, target >> 8, 0);
        if (moved < 0) return 0;
        targetPage = GetPageForWrite(database, target >> 8);
        // The old body is dropped only after the new one has been placed, and the pointer is
        // redirected to the new place instead of a second pointer being chained on.
        if (!targetPage || !PutRowOnPage(targetPage, static_cast<int>(target & 0xFF), nullptr, 0, RowDeleted)) return 0;
        page = GetPageForWrite(database, pageNumber);
        // The slot is looked up again because the writes in between may have shifted rows on this
        // page, which would make the earlier offset stale.
        if (!page || !GetRowSlot(page, slot, &offset, &length, &flags)) return 0;
        Store32(page + offset, static_cast<uint32_t>(moved));
        return CollectTablePages(database, table);
    }
    if (PutRowOnPage(page, slot, row->data, row->length, 0)) return 1;
    // The new body is placed as hidden, and the original slot becomes a four-byte pointer to it.
    int64_t moved = PlaceRow(database, table, row->data, row->length, RowHidden, nullptr, pageNumber, 0);
    if (moved < 0) return 0;
    page = GetPageForWrite(database, pageNumber);
    uint8_t pointer[4];
    Store32(pointer, static_cast<uint32_t>(moved));
    if (!page || !PutRowOnPage(page, slot, pointer, 4, RowPointer)) {
        RecordError(database, "ligne trop longue pour une page");
        return 0;
    }
    return CollectTablePages(database, table);
}

static int WriteRowSteps(DatabaseHandle* database, TableDefinition* table, uint32_t* rowId, TypedValue* values,
                         int insert, char* errorText, size_t errorSize) {
    size_t columns = table->columnCount > 0 ? static_cast<size_t>(table->columnCount) : 1;
    int indexed = table->logicalIndexCount > 0;
    TypedValue* stored = nullptr;
    int ok = 1;
    if (insert) {
        for (int32_t i = 0; i < table->columnCount; ++i) {
            const ColumnDefinition& col = table->columns[i];
            // Only a null autonumber is filled in; a number given by the caller is kept. The
            // choice is written into the caller's array, so the caller can read it after the
            // insert.
            if ((col.flags & ColumnAutonumber) && col.type == JetLong && values[i].kind == ValueNull) {
                values[i].kind = ValueLong;
                values[i].integer = static_cast<int32_t>(table->lastAutonumber + 1);
            }
        }
    } else if (indexed) {
        // The stored values are needed only to find and remove old index entries, so an update of
        // a table without indexes does not read the old row.
        stored = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
        if (!stored) return Fail(errorText, errorSize, "out of memory");
        ok = ReadRowById(database, table, *rowId, stored, errorText, errorSize);
    }
    for (int32_t i = 0; i < table->columnCount && ok; ++i) {
        if (!CoerceForColumn(&values[i], &table->columns[i])) {
            char name[64];
            AsciiName(table->columns[i].name, name, sizeof name);
            SetFirstError(errorText, errorSize, TypeMismatch, name);
            ok = 0;
        }
    }
    // An insert always counts as a key change on an indexed table. For an update the comparison
    // runs only if the stored row was read and the coercion succeeded.
    int keysChanged = indexed && (insert || (ok && KeysChanged(table, stored, values)));
    RowBeingWritten = insert ? NewRowId : *rowId;
    if (ok && keysChanged) ok = CheckIndexes(database, table, values, errorText, errorSize);
    // Old entries are removed using the stored values, which are the ones their keys were built
    // from. This comes after CheckIndexes, so a refused key is found before any entry is touched.
    if (ok && keysChanged && !insert) ok = MaintainIndexes(database, table, *rowId, stored, 0, errorText, errorSize);
    Buffer row{};
    if (ok) ok = LayOutRow(database, table, values, &row, errorText, errorSize);
    if (ok && insert) {
        int64_t placed = PlaceRow(database, table, row.data, row.length, 0, nullptr, -1, 0);
        ok = placed >= 0 && CountInsertedRow(database, table, values) && CollectTablePages(database, table);
        // The id is set as soon as the row is placed, even if a later step fails; WriteRow then
        // puts the caller's id back.
        if (placed >= 0) *rowId = static_cast<uint32_t>(placed);
    } else if (ok) {
        ok = ReplaceRow(database, table, *rowId, &row, errorText, errorSize);
    }
    BufferFree(&row);
    // New entries come last because each ends with the row id, which an insert does not have until
    // its row is placed.
    if (ok && keysChanged) ok = MaintainIndexes(database, table, *rowId, values, 1, errorText, errorSize);
    RowBeingWritten = NewRowId;
    FreeRowValues(stored, stored ? columns : 0);
    return ok;
}

// Ends a row change's page operation: kept when every step succeeded, else the definition
// comes back with the file and the first error is the caller's text.
static int EndTableChange(DatabaseHandle* database, TableDefinition* table, TableState* saved, int started, int ok,
                          char* errorText, size_t errorSize) {
    // The saved state ends up either in FreeTableState or in RestoreTableState, so the caller must
    // not use it after this call.
    if (EndPageOperation(database, started, ok)) {
        FreeTableState(saved);
        return 1;
    }
    RestoreTableState(table, saved);
    SetFirstErrorText(errorText, errorSize, database->firstError[0] ? database->firstError : CannotUpdate);
    return 0;
}

int WriteRow(DatabaseHandle* database, TableDefinition* table, uint32_t* rowId, TypedValue* values, int insert,
             char* errorText, size_t errorSize) {
    if (errorText && errorSize) errorText[0] = 0;
    if (!CheckWritable(database)) return Fail(errorText, errorSize, CannotUpdate);
    ClearError(database);
    // One page operation: a failure at any step leaves the file and the definition as they were.
    TableState saved;
    int started = BeginPageOperation(database);
    if (started < 0 || !SaveTableState(table, &saved)) {
        EndPageOperation(database, started, 0);
        return Fail(errorText, errorSize, "out of memory");
    }
    uint32_t givenRowId = *rowId;
    int ok = WriteRowSteps(database, table, rowId, values, insert, errorText, errorSize);
    // An error recorded in the database fails the write even if every step returned 1. ClearError
    // ran earlier so that an old error cannot do the same.
    ok = ok && database->firstError[0] == 0;
    if (EndTableChange(database, table, &saved, started, ok, errorText, errorSize)) return 1;
    *rowId = givenRowId;
    return 0;
}

// Lowers the row count in the definition, its TDEF page and the kept definition bytes.
static void LowerRowCount(DatabaseHandle* database, TableDefinition* table) {
    // The three copies of the count are lowered separately, and each stops at zero instead of
    // wrapping. The autonumber counter is left as it is, so a deleted row's number is not handed
    // out again.
    if (table->rowCount > 0) table->rowCount--;
    uint8_t* tdef = GetPageForWrite(database, table->firstPage);
    if (tdef) {
        uint32_t count = Load32(tdef + 0x10);
        if (count > 0) Store32(tdef + 0x10, count - 1);
    }
    if (table->bytes && table->length >= 0x14) {
        uint32_t count = Load32(table->bytes + 0x10);
        if (count > 0) Store32(table->bytes + 0x10, count - 1);
    }
}

static int DeleteRowSteps(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, char* errorText,
                          size_t errorSize) {
    // Index entries are removed only once every index of the table can be maintained.
    if (table->logicalIndexCount > 0) {
        size_t columns = table->columnCount > 0 ? static_cast<size_t>(table->columnCount) : 1;
        TypedValue* stored = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
        if (!stored) {
            SetFirstErrorText(errorText, errorSize, "out of memory");
            return 0;
        }
        // The stored values must be read while the row is still there, because the keys of the
        // entries to remove are built from them.
        int ok = ReadRowById(database, table, rowId, stored, errorText, errorSize);
        for (int32_t i = 0; ok && i < table->logicalIndexCount; ++i) {
            if (!CanMaintainIndex(database, table, &table->indexes[i])) {
                SetFirstErrorText(errorText, errorSize, IndexCannotMaintainDelete);
                ok = 0;
            }
        }
        if (ok) ok = MaintainIndexes(database, table, rowId, stored, 0, errorText, errorSize);
        FreeRowValues(stored, columns);
        if (!ok) return 0;
    }
    uint8_t* page = GetPageForWrite(database, rowId >> 8);
    int slot = static_cast<int>(rowId & 0xFF);
    uint32_t offset, length;
    uint16_t flags;
    if (!page || !GetRowSlot(page, slot, &offset, &length, &flags) || (flags & RowHidden)) {
        SetFirstErrorText(errorText, errorSize, RecordDeleted);
        return 0;
    }
    if ((flags & RowPointer) && length >= 4) {
        uint32_t target = Load32(page + offset);
        uint8_t* targetPage = GetPageForWrite(database, target >> 8);
        // For a moved row the hidden body is deleted first, while the pointer that leads to it can
        // still be read.
        if (targetPage) PutRowOnPage(targetPage, static_cast<int>(target & 0xFF), nullptr, 0, RowDeleted);
        page = GetPageForWrite(database, rowId >> 8);
        if (!page) {
            SetFirstErrorText(errorText, errorSize, RecordDeleted);
            return 0;
        }
    }
    // Slot entries start at byte 14 and take two bytes each, so slot 3 is at 20. The flag is added
    // to the entry and its other bits are kept; the slot itself stays, so the ids of other rows on
    // the page do not change.
    uint8_t* entry = page + 14 + 2 * slot;
    Store16(entry, Load16(entry) | RowDeleted);
    LowerRowCount(database, table);
    return 1;
}

int DeleteRow(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, char* errorText,
              size_t errorSize) {
    if (errorText && errorSize) errorText[0] = 0;
    if (!CheckWritable(database)) {
        SetFirstErrorText(errorText, errorSize, CannotUpdate);
        return 0;
    }
    ClearError(database);
    // One page operation: entries removed before a failure come back with the file.
    TableState saved;
    int started = BeginPageOperation(database);
    if (started < 0 || !SaveTableState(table, &saved)) {
        EndPageOperation(database, started, 0);
        SetFirstErrorText(errorText, errorSize, "out of memory");
        return 0;
    }
    // As in WriteRow, both the result of the steps and a clear database error are required before
    // the change is kept.
    int ok = DeleteRowSteps(database, table, rowId, errorText, errorSize) && database->firstError[0] == 0;
    return EndTableChange(database, table, &saved, started, ok, errorText, errorSize);
}
