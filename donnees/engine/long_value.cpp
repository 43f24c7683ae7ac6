// Long values and stored texts (layout in long_value.h).
#include "long_value.h"

#include <cstdlib>
#include <cstring>

#include "data_page.h"
#include "page_allocation.h"
#include "little_endian.h"


// Turns stored bytes into a newly allocated UTF-16 text that FreeValue later releases. Empty
// input, or a single byte, gives an empty text and not an error; 0 comes back only when the
// allocation fails.
int DecodeCompressedText(const uint8_t* bytes, uint32_t length, TypedValue* value) {
    // Cleared before the allocation, so a failure leaves a zeroed value that holds no pointer.
    memset(value, 0, sizeof *value);
    // Never more characters than bytes, plus the terminator.
    char16_t* chars = static_cast<char16_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
    if (!chars) return 0;
    uint32_t count = 0;
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        int twoBytes = 0;
        for (uint32_t i = 2; i < length;) {
            // A 00 is a switch only where a character would start. As the high byte of a pair it
            // is plain data, so 42 00 in two-byte mode is U+0042.
            if (bytes[i] == 0) {
                twoBytes = !twoBytes;
                ++i;
            } else if (!twoBytes) {
                chars[count++] = bytes[i++];
            } else {
                // Half a unit at the end is dropped; what was decoded before it stays.
                if (i + 1 >= length) break;
                chars[count++] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
                i += 2;
            }
        }
    } else if (length >= 2) {
        for (uint32_t i = 0; i + 1 < length; i += 2) chars[count++] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    }
    chars[count] = 0;
    value->kind = ValueText;
    value->text.chars = chars;
    value->text.length = count;
    return 1;
}

// Empty text appends nothing and succeeds. A failed append returns 0 without taking back the bytes
// already added, so the caller must discard the buffer.
int EncodeTextForStorage(int compressible, const TypedValue* text, Buffer* buffer) {
    uint32_t n = text->text.length;
    if (n == 0) return 1;
    const char16_t* chars = text->text.chars;
    int compress = compressible && n <= CompressedTextMaxChars;
    // U+0000 would read back as the mode switch, and units above FF don't fit one byte. No
    // switches are written here, so one such character puts the whole text in UTF-16.
    for (uint32_t i = 0; compress && i < n; ++i)
        if (chars[i] < 0x01 || chars[i] > 0xFF) compress = 0;
    if (compress) {
        static const uint8_t marker[2] = {0xFF, 0xFE};
        if (!BufferAppend(buffer, marker, 2)) return 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t byte = static_cast<uint8_t>(chars[i]);
            if (!BufferAppend(buffer, &byte, 1)) return 0;
        }
        return 1;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t unit[2] = {static_cast<uint8_t>(chars[i]), static_cast<uint8_t>(chars[i] >> 8)};
        if (!BufferAppend(buffer, unit, 2)) return 0;
    }
    return 1;
}

// The last four of the 12 bytes keep the zeros of the initializer.
static int AppendReference(Buffer* row, uint32_t word0, uint32_t rowId) {
    uint8_t reference[LongValueReferenceBytes] = {};
    Store32(reference, word0);
    Store32(reference + 4, rowId);
    return BufferAppend(row, reference, sizeof reference);
}

int WriteLongValue(DatabaseHandle* database, TableDefinition* table, const ColumnDefinition* column,
                   const uint8_t* bytes, uint32_t length, Buffer* row) {
    // The reader refuses longer values: storing one would lose it.
    if (length > LongValueMaxBytes) {
        RecordError(database, "valeur longue trop grande");
        return 0;
    }
    // 64 bytes give a first word of 0x80000040 and add 76 bytes to the row.
    if (length <= LongValueInlineMax)
        return AppendReference(row, length | LongValueInline, 0) && BufferAppend(row, bytes, length);
    // 4076 bytes is the most a single row takes, the same size as a full link: 4 bytes of row id
    // plus 4072 of data.
    if (length < LongValueChainFrom) {
        int64_t rowId = PlaceRow(database, table, bytes, length, 0, column, -1, 0);
        if (rowId < 0) return 0;
        return AppendReference(row, length | LongValueOneRow, static_cast<uint32_t>(rowId));
    }
    uint32_t pieces = (length + LongValueLinkData - 1) / LongValueLinkData;
    uint8_t link[4 + LongValueLinkData];
    uint32_t next = 0;
    // Written from the last piece to the first, because each link stores the row id of the one
    // after it. For 8145 bytes the sizes are 1, 4072, 4072, and the id left in next is the head of
    // the chain.
    for (uint32_t piece = pieces; piece-- > 0;) {
        uint32_t start = piece * LongValueLinkData;
        uint32_t size = piece + 1 == pieces ? length - start : LongValueLinkData;
        Store32(link, next);
        memcpy(link + 4, bytes + start, size);
        int64_t rowId = PlaceRow(database, table, link, 4 + size, 0, column, -1, 1);
        if (rowId < 0) return 0;
        next = static_cast<uint32_t>(rowId);
    }
    return AppendReference(row, length, next);
}

// Finds the row a long value names: its page through the cache, its slot on that page.
static const uint8_t* LongValueRow(DatabaseHandle* database, uint32_t rowId, uint32_t* length) {
    // The low byte of a row id is the slot, the rest the page: 0x1203 is slot 3 of page 0x12.
    int cached = GetPage(database, rowId >> 8);
    if (cached < 0) return nullptr;
    const uint8_t* page = PageBytes(database, cached);
    uint32_t offset;
    uint16_t flags;
    if (!GetRowSlot(page, static_cast<int>(rowId & 0xFF), &offset, length, &flags)) return nullptr;
    return page + offset;
}

// Drops what was collected so far and returns 0, so a caller can fail in one statement.
static int Unreadable(DatabaseHandle* database, Buffer* data) {
    BufferFree(data);
    RecordError(database, "valeur longue illisible");
    return 0;
}

int ReadLongValue(DatabaseHandle* database, const ColumnDefinition* column, const uint8_t* reference,
                  uint32_t length, TypedValue* value) {
    memset(value, 0, sizeof *value);
    Buffer data = {};
    if (length < LongValueReferenceBytes) return Unreadable(database, &data);
    uint32_t word0 = Load32(reference);
    uint32_t n = word0 & LongValueLengthMask;
    uint32_t rowId = Load32(reference + 4);
    if (n > LongValueMaxBytes) return Unreadable(database, &data);
    if (word0 & LongValueInline) {
        // The subtraction can't wrap, since lengths under 12 were refused above.
        if (length - LongValueReferenceBytes < n) return Unreadable(database, &data);
        if (!BufferAppend(&data, reference + LongValueReferenceBytes, n)) return Unreadable(database, &data);
    } else if (word0 & LongValueOneRow) {
        uint32_t rowLength;
        const uint8_t* row = LongValueRow(database, rowId, &rowLength);
        // A row longer than n is accepted and only its first n bytes are used.
        if (!row || rowLength < n || !BufferAppend(&data, row, n)) return Unreadable(database, &data);
    } else {
        // Bounded by the length collected and the number of links, so a loop ends too.
        for (uint32_t links = 0; data.length < n && rowId != 0 && links < LongValueMaxLinks; ++links) {
            uint32_t rowLength;
            const uint8_t* row = LongValueRow(database, rowId, &rowLength);
            if (!row || rowLength < 4) return Unreadable(database, &data);
            // The last link may hold more than is still needed; the excess is cut so that data
            // never exceeds n.
            uint32_t take = rowLength - 4;
            if (take > n - data.length) take = n - data.length;
            uint32_t next = Load32(row);
            if (!BufferAppend(&data, row + 4, take)) return Unreadable(database, &data);
            rowId = next;
        }
        // Reached when the chain ended, or the link limit was hit, before n bytes were collected.
        if (data.length < n) return Unreadable(database, &data);
    }
    int made = column->type == JetOle ? MakeBinaryValue(value, data.data, n) : DecodeCompressedText(data.data, n, value);
    BufferFree(&data);
    if (!made) {
        RecordError(database, "valeur longue illisible");
        return 0;
    }
    return 1;
}
