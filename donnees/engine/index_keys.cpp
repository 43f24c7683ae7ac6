// Sort keys of index entries (layout in index_keys.h) and the check that the keys built here
// are the ones already stored, without which an index is never written.
#include "index_keys.h"

#include <cmath>
#include <cstring>

#include <cstdlib>

#include "index_pages.h"
#include "page_cache.h"
#include "rows.h"
#include "table_definition.h"
#include "typed_value.h"

// Complete as it stands, with no index name to fill in; the two messages below must be formatted
// with one.
const char IndexCannotMaintainDelete[] =
        "Cannot update: an index of this table cannot be maintained by this system yet.";
const char IndexCannotMaintainWrite[] =
        "Cannot update: the index '%s' of this table cannot be maintained by this system yet.";
const char IndexCannotSortValue[] =
        "Cannot update: a value of the indexed field of '%s' holds a character this system cannot sort yet.";

namespace {

// Only the rows whose weights are known are filled; every other row stays "cannot sort",
// because a guessed weight would write keys other programs read in another order.
struct KnownRow {
    // Must lie in U+0020..U+024F: the table constructor subtracts SortWeightFirst and stores
    // without a bounds check.
    char16_t code;
    SortWeight row;
};

// Indexed by letter, A first. The weights rise strictly, so comparing key bytes gives alphabetical
// order, and upper and lower case share one weight, so "AB" and "ab" get the same key.
const uint8_t LetterWeights[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                   0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                   0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};

// For an ignorable row the third number is not a primary weight but the last byte of its record in
// the key. An accented letter keeps the primary of its base letter: U+00E9 has 0x51 like E and
// differs only by accent 0x0E.
const KnownRow KnownRows[] = {
        {0x0020, {1, 1, 0x07, 0, 0}},    {0x0021, {1, 1, 0x09, 0, 0}},
        {0x0027, {2, 0, 0x80, 0, 0}},    {0x002D, {2, 0, 0x82, 0, 0}},
        {0x00C0, {1, 1, 0x4A, 0, 0x0F}}, {0x00E0, {1, 1, 0x4A, 0, 0x0F}},
        {0x00C9, {1, 1, 0x51, 0, 0x0E}}, {0x00E9, {1, 1, 0x51, 0, 0x0E}},
        {0x0100, {1, 1, 0x4A, 0, 0x17}}, {0x0101, {1, 1, 0x4A, 0, 0x17}},
        {0x00C6, {1, 2, 0x4A, 0x51, 0}}, {0x00E6, {1, 2, 0x4A, 0x51, 0}},
        {0x00DF, {1, 2, 0x6B, 0x6B, 0}}, {0x0152, {1, 2, 0x64, 0x51, 0}},
        {0x0153, {1, 2, 0x64, 0x51, 0}}, {0x00D7, {1, 2, 0x33, 0x09, 0}},
};

// Value-initialising rows sets every kind to 0, which is SortCannot, so a character not filled in
// below makes its text unsortable instead of giving it a wrong place.
struct WeightTable {
    SortWeight rows[SortWeightRows];
    WeightTable() : rows() {
        // Digits step by 2 from 0x36, so '9' gets 0x36 + 18 = 0x48, still below the 0x4A of A:
        // digits sort before letters.
        for (int d = 0; d < 10; ++d) rows['0' + d - SortWeightFirst] = {1, 1, static_cast<uint8_t>(0x36 + 2 * d), 0, 0};
        for (int l = 0; l < 26; ++l) {
            rows['A' + l - SortWeightFirst] = {1, 1, LetterWeights[l], 0, 0};
            rows['a' + l - SortWeightFirst] = {1, 1, LetterWeights[l], 0, 0};
        }
        for (const KnownRow& k : KnownRows) rows[k.code - SortWeightFirst] = k.row;
    }
};

// Filled by a constructor during static initialisation, so its rows may be relied on only after
// that has run.
const WeightTable Weights;

enum {
    FlagPresent = 0x7F,
    // Below FlagPresent, so nulls come first in an ascending index. The descending flags are 0xFF
    // for null and 0x80 for present, which puts nulls last.
    FlagNull = 0x00,
    DefaultAccent = 0x02,
    // Room for 100 records of four bytes each.
    IgnorableRecordsMax = 400,
    TextKeyEnd = 0x00,
    TextKeySeparator = 0x01,
    CheckedRows = 48
};

}  // namespace

const SortWeight* const SortWeightTable = Weights.rows;

// Collects three lists in one pass: primary weights, accents, and records for ignorable
// characters. They are then written as primaries, 01, accents without trailing defaults, 01 01 01
// and the records if there are any, and 00. For "a'b" that is 4A 4C, 01, no accents, 01 01 01, 80
// 0B 06 80, 00.
int TextIndexKey(const char16_t* chars, uint32_t count, Buffer* buffer) {
    while (count > 0 && chars[count - 1] == 0x20) --count;
    // Tested after trailing spaces are dropped, so 255 letters and three spaces still have a key.
    // It also bounds the two arrays below, since a character adds at most two bytes to either.
    if (count > TextKeyMaxChars) return 0;
    uint8_t primaries[2 * TextKeyMaxChars];
    uint8_t accents[2 * TextKeyMaxChars];
    uint8_t ignorables[IgnorableRecordsMax];
    uint32_t primaryCount = 0, accentCount = 0, ignorableBytes = 0;
    int sawTwoPrimaries = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char16_t c = chars[i];
        if (c < SortWeightFirst || c >= SortWeightFirst + SortWeightRows) return 0;
        const SortWeight& w = Weights.rows[c - SortWeightFirst];
        if (w.kind == SortNormal) {
            primaries[primaryCount++] = w.primary;
            if (w.primaryCount == 2) {
                primaries[primaryCount++] = w.secondPrimary;
                // The extra default accent keeps accents in step with primaries. For U+00E6 U+00E9
                // the accents are 02 02 0E, so 0E stands against the third primary.
                accents[accentCount++] = DefaultAccent;
                sawTwoPrimaries = 1;
            }
            accents[accentCount++] = w.accent ? w.accent : static_cast<uint8_t>(DefaultAccent);
        } else if (w.kind == SortIgnorable) {
            // The place of the ignorable character, counted from the accents so far: 7 at the
            // start, 11 after one letter. It must fit one byte, so the limit is 62 accents before
            // it (4 * 62 + 7 = 255).
            uint32_t position = 4 * accentCount + 7;
            if (sawTwoPrimaries || position >= 256 || ignorableBytes + 4 > IgnorableRecordsMax) return 0;
            ignorables[ignorableBytes++] = 0x80;
            ignorables[ignorableBytes++] = static_cast<uint8_t>(position);
            ignorables[ignorableBytes++] = 0x06;
            ignorables[ignorableBytes++] = w.primary;
        } else {
            return 0;
        }
    }
    while (accentCount > 0 && accents[accentCount - 1] == DefaultAccent) --accentCount;
    // The buffer may already hold earlier key columns and this column's flag, so a failed append
    // cuts back to this length and not to zero.
    uint32_t before = buffer->length;
    static const uint8_t separator = TextKeySeparator, ignorableMark[3] = {1, 1, 1}, end = TextKeyEnd;
    int ok = BufferAppend(buffer, primaries, primaryCount) && BufferAppend(buffer, &separator, 1) &&
             BufferAppend(buffer, accents, accentCount) &&
             (ignorableBytes == 0 ||
              (BufferAppend(buffer, ignorableMark, 3) && BufferAppend(buffer, ignorables, ignorableBytes))) &&
             BufferAppend(buffer, &end, 1);
    if (!ok) buffer->length = before;
    return ok;
}

// Writes the most significant byte first, so that memcmp orders keys as the unsigned numbers they
// encode: 0x8001 in two bytes becomes 80 01.
static void BigEndian(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Turns IEEE bits into an unsigned number that sorts like the float. Negatives are inverted
// because a larger magnitude must sort lower; positives get the top bit to land above them. As a
// double, 1.0 goes from 3FF0... to BFF0..., and -1.0 from BFF0... to 400FFF....
static uint64_t FloatOrder(uint64_t bits, int width) {
    uint64_t top = 1ull << (width - 1);
    // A shift by the full 64 bits is undefined in C++, so that width gets its mask separately.
    uint64_t all = width == 64 ? ~0ull : (1ull << width) - 1;
    return (bits & top) ? (~bits & all) : (bits | top);
}

// The encoded value (without flag) of a present value; 0 bytes means no key.
static int EncodeKeyValue(const ColumnDefinition& column, const TypedValue& value, uint8_t* out, Buffer* text) {
    // A value whose kind does not fit the column type gives 0 and so no key. Text is appended
    // straight to the buffer because its length varies, and -1 tells the caller that nothing is
    // left in out.
    switch (column.type) {
        case JetBoolean:
            // Anything but a true Yes/No value, null included, is encoded as false.
            out[0] = value.kind == ValueYesNo && value.integer ? 0x00 : 0xFF;
            return 1;
        case JetByte:
            if (value.kind != ValueByte) return 0;
            out[0] = static_cast<uint8_t>(value.integer);
            return 1;
        case JetInteger:
            if (value.kind != ValueInteger) return 0;
            // Inverting the sign bit puts negatives below positives in unsigned order: -1 becomes
            // 7F FF and 1 becomes 80 01.
            BigEndian(out, static_cast<uint16_t>(value.integer) ^ 0x8000u, 2);
            return 2;
        case JetLong:
            if (value.kind != ValueLong) return 0;
            BigEndian(out, static_cast<uint32_t>(value.integer) ^ 0x80000000u, 4);
            return 4;
        case JetCurrency:
            if (value.kind != ValueCurrency) return 0;
            BigEndian(out, static_cast<uint64_t>(value.currency) ^ 0x8000000000000000ull, 8);
            return 8;
        case JetSingle: {
            if (value.kind != ValueSingle) return 0;
            // The value is held as a double, so it must be narrowed first for the bits to be those
            // of a 4-byte float.
            float single = static_cast<float>(value.number);
            uint32_t bits;
            memcpy(&bits, &single, 4);
            BigEndian(out, FloatOrder(bits, 32), 4);
            return 4;
        }
        case JetDouble: case JetDateTime: {
            if (value.kind != ValueDouble && value.kind != ValueDate) return 0;
            uint64_t bits;
            memcpy(&bits, &value.number, 8);
            BigEndian(out, FloatOrder(bits, 64), 8);
            return 8;
        }
        case JetGuid: {
            if (value.kind != ValueGuid) return 0;
            const uint8_t* g = value.guid;
            // The first three GUID fields are held low byte first and are reversed here. With the
            // two marker bytes this is the longest fixed encoding, 18 bytes, which the caller's
            // array must hold.
            const uint8_t bytes[18] = {g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], 0x09,
                                       g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15], 0x08};
            memcpy(out, bytes, 18);
            return 18;
        }
        case JetText:
            if (value.kind != ValueText) return 0;
            return TextIndexKey(value.text.chars, value.text.length, text) ? -1 : 0;
        default:
            return 0;
    }
}

int RowIndexKey(const TableDefinition* table, const IndexDefinition* index, const TypedValue* values,
                uint32_t rowId, Buffer* buffer) {
    buffer->length = 0;
    for (int k = 0; k < index->keyColumnCount; ++k) {
        if (index->keyColumns[k] >= table->columnCount) return 0;
        const ColumnDefinition& column = table->columns[index->keyColumns[k]];
        const TypedValue& value = values[index->keyColumns[k]];
        int descending = index->orders[k] != 1;
        // Tested before the column type, so a null gets a key even in a column whose other values
        // have none. Yes/No is left out because its null is encoded as false.
        if (value.kind == ValueNull && column.type != JetBoolean) {
            uint8_t flag = descending ? 0xFF : FlagNull;
            if (!BufferAppend(buffer, &flag, 1)) return 0;
            continue;
        }
        // Text goes directly into the buffer, out of reach of the complement step below.
        if (column.type == JetText && descending) return 0;
        uint8_t flag = descending ? 0x80 : FlagPresent;
        if (!BufferAppend(buffer, &flag, 1)) return 0;
        uint8_t encoded[18];
        int n = EncodeKeyValue(column, value, encoded, buffer);
        if (n == 0) return 0;
        if (n > 0) {
            if (descending)
                for (int i = 0; i < n; ++i) encoded[i] = static_cast<uint8_t>(~encoded[i]);
            if (!BufferAppend(buffer, encoded, static_cast<uint32_t>(n))) return 0;
        }
    }
    uint8_t id[4];
    // The row id is never complemented, so rows with equal values stand in ascending row id order
    // in a descending index too.
    BigEndian(id, rowId, 4);
    return BufferAppend(buffer, id, 4);
}

// 1 when the index holds exactly this key in the leaf a search for it reaches.
static int StoredKeyFound(DatabaseHandle* database, const IndexDefinition* index, const Buffer* key) {
    int tail;
    uint32_t leaf = SearchIndex(database, index->firstIndexPage, key->data, key->length, &tail);
    IndexEntryList list;
    // A failed search or page read counts as not found, which leads to a refusal to maintain the
    // index.
    if (!leaf || !ReadIndexPage(database, leaf, &list)) return 0;
    int found = 0;
    for (int32_t i = 0; i < list.count && !found; ++i)
        found = list.lengths[i] == key->length && memcmp(list.entries[i], key->data, key->length) == 0;
    FreeIndexEntries(&list);
    return found;
}

// Keys built here must be those another program stored: the first rows that have a key
// are looked up; their column types must all be ones this engine can encode.
static int StoredKeysMatch(DatabaseHandle* database, TableDefinition* table, const IndexDefinition* index) {
    if (index->usageMap == 0 || index->firstIndexPage == 0) return 0;
    // At least one element, because calloc may return null for a size of zero and that would look
    // like a failed allocation.
    size_t columns = table->columnCount > 0 ? static_cast<size_t>(table->columnCount) : 1;
    TableScan* scan = static_cast<TableScan*>(malloc(sizeof(TableScan)));
    TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
    int match = scan && values;
    if (match) StartTableScan(scan, table, nullptr);
    Buffer key{};
    // Rows without a key are passed over and not counted. The loop ends at the first mismatch,
    // after 48 keys found, or when no row comes; an empty table is thus judged by its column types
    // alone.
    for (int found = 0; match && found < CheckedRows;) {
        if (NextRow(database, scan, values) <= 0) break;
        if (RowIndexKey(table, index, values, ScanRowId(scan), &key)) {
            match = StoredKeyFound(database, index, &key);
            found++;
        }
        for (size_t c = 0; c < columns; ++c) FreeValue(&values[c]);
    }
    BufferFree(&key);
    free(scan);
    FreeRowValues(values, values ? columns : 0);
    if (!match) return 0;
    // The rows alone cannot settle this: a null in an unsupported column has a key, and a row
    // without a key was skipped. The definitions are therefore checked as well.
    for (int k = 0; k < index->keyColumnCount; ++k) {
        if (index->keyColumns[k] >= table->columnCount) return 0;
        uint8_t type = table->columns[index->keyColumns[k]].type;
        if (type == JetBinary || type == JetOle || type == JetMemo || type == JetNumeric) return 0;
        if (type == JetText && index->orders[k] != 1) return 0;
    }
    return 1;
}

int CanMaintainIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index) {
    // The verdict is reached once per index definition; later calls return it without scanning the
    // table again.
    if (index->canMaintain != IndexNotDecided) return index->canMaintain == IndexCanMaintain;
    index->canMaintain = StoredKeysMatch(database, table, index) ? IndexCanMaintain : IndexCannotMaintain;
    // A read that failed during the check becomes a negative verdict, not an error left behind for
    // the caller's next operation.
    ClearError(database);
    return index->canMaintain == IndexCanMaintain;
}
