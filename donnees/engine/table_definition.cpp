// Table definitions: a chain of pages of type 2 read into a TableDefinition.
//
// Chain: each page has byte 0 = 2 and the next page (u32, 0 ends) at 4. The definition is
// all of the first page and bytes 8..4095 of every further page, at most 4096 pages.
//
// | Offset          | Width            | Meaning                                      |
// |-----------------|------------------|----------------------------------------------|
// | 0x10            | u32              | row count                                    |
// | 0x14            | u32              | highest autonumber given                     |
// | 0x28            | u8               | table type (0x53 system)                     |
// | 0x29            | u16              | column count of new rows                     |
// | 0x2B            | u16              | variable-length column count                 |
// | 0x2D            | u16              | column count n (< 256)                       |
// | 0x2F            | u32              | logical index count l (<= 64)                |
// | 0x33            | u32              | real index count r (<= 64)                   |
// | 0x37            | u32              | usage map row id                             |
// | 0x3B            | u32              | free-space map row id                        |
// | 0x3F            | r x 12           | real index entries (+4: row count)           |
// | 0x3F + 12r      | n x 25           | column descriptors                           |
// | then            | n x (u16 + text) | column names, UTF-16LE, length in bytes      |
// | then            | r x 52           | real index descriptors                       |
// | then            | l x 28           | logical index descriptors                    |
// | then            | l x (u16 + text) | index names                                  |
// | then            | 10-byte records  | long-value maps, until column 0xFFFF         |
//
// Column descriptor: +0 type, +5 number, +7 variable index, +11 precision, +12 scale,
// +15 flags, +16 bit 0 compressed text, +21 fixed offset, +23 length.
// Real index: +4 ten {u16 column, u8 order}, +34 usage map, +38 first page, +46 flags.
// Logical index: +8 real index number, +23 kind (1 primary key, 2 foreign key).
// Long-value record: +0 column number, +2 usage map, +6 free map.
#include "table_definition.h"

#include <cstdlib>
#include <cstring>

#include "page_cache.h"
#include "usage_map.h"
#include "little_endian.h"

enum {
    DefinitionHeaderBytes = 0x3F,
    RealIndexEntryBytes = 12,
    ColumnDescriptorBytes = 25,
    RealIndexDescriptorBytes = 52,
    LogicalIndexDescriptorBytes = 28,
    LongValueRecordBytes = 10,
    ChainHeaderBytes = 8,
    DefinitionPageType = 2
};


// The concatenated definition bytes of the chain, or none; a longer chain is cut.
static uint8_t* ReadChain(DatabaseHandle* database, uint32_t firstPage, int32_t* length) {
    size_t capacity = PageSize, used = 0;
    uint8_t* bytes = (uint8_t*)malloc(capacity);
    if (!bytes) return nullptr;
    uint32_t page = firstPage;
    for (int pages = 0; pages < MaxDefinitionPages; pages++) {
        int slot = GetPage(database, page);
        const uint8_t* p = slot < 0 ? nullptr : PageBytes(database, slot);
        if (!p || p[0] != DefinitionPageType) {
            free(bytes);
            return nullptr;
        }
        size_t from = pages == 0 ? 0 : ChainHeaderBytes;
        if (used + (PageSize - from) > capacity) {
            uint8_t* grown = (uint8_t*)realloc(bytes, capacity * 2);
            if (!grown) {
                free(bytes);
                return nullptr;
            }
            bytes = grown;
            capacity *= 2;
        }
        memcpy(bytes + used, p + from, PageSize - from);
        used += PageSize - from;
        page = Load32(p + 4);
        if (page == 0) break;
    }
    *length = (int32_t)used;
    return bytes;
}

// A u16-length UTF-16LE name at *offset, moved past it; none when it runs past the end.
static char16_t* ReadName(const uint8_t* bytes, int32_t length, int32_t* offset) {
    if (*offset + 2 > length) return nullptr;
    uint16_t nameBytes = Load16(bytes + *offset);
    if (*offset + 2 + (int32_t)nameBytes > length) return nullptr;
    int32_t chars = nameBytes / 2;
    char16_t* name = (char16_t*)malloc(((size_t)chars + 1) * sizeof(char16_t));
    if (!name) return nullptr;
    for (int32_t i = 0; i < chars; i++) name[i] = (char16_t)Load16(bytes + *offset + 2 + 2 * i);
    name[chars] = 0;
    *offset += 2 + nameBytes;
    return name;
}

void FreeTableDefinition(TableDefinition* table) {
    if (!table) return;
    if (table->columns)
        for (int32_t i = 0; i < table->columnCount; i++) free(table->columns[i].name);
    if (table->indexes)
        for (int32_t i = 0; i < table->logicalIndexCount; i++) free(table->indexes[i].name);
    free(table->columns);
    free(table->indexes);
    free(table->dataPages);
    free(table->bytes);
    free(table->name);
    free(table);
}

static int DecodeColumns(TableDefinition* t, int32_t* offset) {
    const uint8_t* b = t->bytes;
    int32_t at = DefinitionHeaderBytes + RealIndexEntryBytes * (int32_t)t->realIndexCount;
    for (int32_t i = 0; i < t->columnCount; i++, at += ColumnDescriptorBytes) {
        ColumnDefinition& c = t->columns[i];
        const uint8_t* d = b + at;
        c.type = d[0];
        c.number = Load16(d + 5);
        c.variableIndex = Load16(d + 7);
        c.precision = d[11];
        c.scale = d[12];
        c.flags = d[15];
        c.compressedText = d[16] & 1;
        c.fixedOffset = Load16(d + 21);
        c.length = Load16(d + 23);
        c.descriptorOffset = (uint32_t)at;
    }
    for (int32_t i = 0; i < t->columnCount; i++) {
        t->columns[i].name = ReadName(b, t->length, &at);
        if (!t->columns[i].name) return 0;
    }
    // Stable: a column moves only past columns with a larger number.
    for (int32_t i = 1; i < t->columnCount; i++) {
        ColumnDefinition moving = t->columns[i];
        int32_t j = i;
        for (; j > 0 && t->columns[j - 1].number > moving.number; j--) t->columns[j] = t->columns[j - 1];
        t->columns[j] = moving;
    }
    *offset = at;
    return 1;
}

static int DecodeIndexes(TableDefinition* t, int32_t* offset) {
    const uint8_t* b = t->bytes;
    int32_t realAt = *offset;
    int32_t logicalAt = realAt + RealIndexDescriptorBytes * (int32_t)t->realIndexCount;
    int32_t namesAt = logicalAt + LogicalIndexDescriptorBytes * t->logicalIndexCount;
    if (namesAt > t->length) return 0;
    for (int32_t k = 0; k < t->logicalIndexCount; k++) {
        const uint8_t* logical = b + logicalAt + LogicalIndexDescriptorBytes * k;
        uint32_t real = Load32(logical + 8);
        if (real >= t->realIndexCount) return 0;
        IndexDefinition& x = t->indexes[k];
        x.primaryKey = logical[23] == 1;
        x.foreignKey = logical[23] == 2;
        const uint8_t* r = b + realAt + RealIndexDescriptorBytes * (int32_t)real;
        for (int e = 0; e < MaxIndexKeyColumns; e++) {
            uint16_t number = Load16(r + 4 + 3 * e);
            if (number == 0xFFFF) continue;
            for (int32_t c = 0; c < t->columnCount; c++) {
                if (t->columns[c].number != number) continue;
                x.keyColumns[x.keyColumnCount] = (uint16_t)c;
                x.orders[x.keyColumnCount] = r[4 + 3 * e + 2];
                x.keyColumnCount++;
                break;
            }
        }
        x.usageMap = Load32(r + 34);
        x.firstIndexPage = Load32(r + 38);
        x.unique = (r[46] & 0x01) != 0;
        x.ignoreNulls = (r[46] & 0x02) != 0;
        x.required = (r[46] & 0x08) != 0;
        x.realIndex = real;
        x.rowCountOffset = 0x43 + RealIndexEntryBytes * (int32_t)real;
        x.canMaintain = IndexNotDecided;
        x.name = ReadName(b, t->length, &namesAt);
        if (!x.name) return 0;
    }
    *offset = namesAt;
    return 1;
}

// Columns are sorted by number here. Only the last record of a number counts, so each record
// is found by binary search and applied once at the end: a definition cut at 4096 pages
// (16 MB of records) still reads in linear time.
static void DecodeLongValueMaps(TableDefinition* t, int32_t at) {
    int32_t lastRecord[MaxTableColumns];
    for (int32_t c = 0; c < t->columnCount; c++) lastRecord[c] = -1;
    for (; at + LongValueRecordBytes <= t->length; at += LongValueRecordBytes) {
        uint16_t number = Load16(t->bytes + at);
        if (number == 0xFFFF) break;
        int32_t low = 0, high = t->columnCount;
        while (low < high) {
            int32_t middle = low + (high - low) / 2;
            if (t->columns[middle].number < number) low = middle + 1;
            else high = middle;
        }
        if (low < t->columnCount && t->columns[low].number == number) lastRecord[low] = at;
    }
    int32_t record = -1;
    for (int32_t c = 0; c < t->columnCount; c++) {
        // Columns of one number share the record found for the first of them.
        if (c == 0 || t->columns[c].number != t->columns[c - 1].number) record = lastRecord[c];
        if (record < 0) continue;
        t->columns[c].longValueUsageMap = Load32(t->bytes + record + 2);
        t->columns[c].longValueFreeMap = Load32(t->bytes + record + 6);
    }
}

static int DecodeDefinition(DatabaseHandle* database, TableDefinition* t, const char16_t* name) {
    const uint8_t* b = t->bytes;
    if (t->length <= 62) return 0;
    uint32_t columns = Load16(b + 0x2D);
    uint32_t logical = Load32(b + 0x2F);
    uint32_t real = Load32(b + 0x33);
    if (columns > MaxTableColumns || logical > MaxTableIndexes || real > MaxTableIndexes) return 0;
    if ((uint32_t)t->length < DefinitionHeaderBytes + RealIndexEntryBytes * real + ColumnDescriptorBytes * columns)
        return 0;
    t->rowCount = (int32_t)Load32(b + 0x10);
    t->lastAutonumber = Load32(b + 0x14);
    t->rowColumnCount = Load16(b + 0x29);
    t->variableColumnCount = (int16_t)Load16(b + 0x2B);
    t->columnCount = (int32_t)columns;
    t->logicalIndexCount = (int32_t)logical;
    t->realIndexCount = real;
    t->usageMap = Load32(b + 0x37);
    t->freeMap = Load32(b + 0x3B);
    t->columns = (ColumnDefinition*)calloc(columns ? columns : 1, sizeof(ColumnDefinition));
    t->indexes = (IndexDefinition*)calloc(logical ? logical : 1, sizeof(IndexDefinition));
    if (!t->columns || !t->indexes) return 0;
    int32_t at = 0;
    if (!DecodeColumns(t, &at) || !DecodeIndexes(t, &at)) return 0;
    DecodeLongValueMaps(t, at);
    size_t chars = Utf16Length(name);
    t->name = (char16_t*)malloc((chars + 1) * sizeof(char16_t));
    if (!t->name) return 0;
    memcpy(t->name, name, (chars + 1) * sizeof(char16_t));
    return CollectTablePages(database, t);
}

TableDefinition* ReadTableDefinition(DatabaseHandle* database, uint32_t firstPage, const char16_t* name) {
    TableDefinition* t = (TableDefinition*)calloc(1, sizeof(TableDefinition));
    if (t) {
        t->firstPage = firstPage;
        t->bytes = ReadChain(database, firstPage, &t->length);
        if (t->bytes && DecodeDefinition(database, t, name)) return t;
        FreeTableDefinition(t);
    }
    RecordError(database, "definition de table illisible");
    return nullptr;
}

int SaveTableState(const TableDefinition* table, TableState* state) {
    memset(state, 0, sizeof *state);
    state->rowCount = table->rowCount;
    state->lastAutonumber = table->lastAutonumber;
    state->length = table->length;
    state->dataPageCount = table->dataPageCount;
    if (table->bytes && table->length > 0) {
        state->bytes = (uint8_t*)malloc((size_t)table->length);
        if (!state->bytes) return 0;
        memcpy(state->bytes, table->bytes, (size_t)table->length);
    }
    state->dataPages = (uint32_t*)malloc(sizeof(uint32_t) * (table->dataPageCount ? table->dataPageCount : 1));
    if (!state->dataPages) {
        FreeTableState(state);
        return 0;
    }
    if (table->dataPageCount) memcpy(state->dataPages, table->dataPages, sizeof(uint32_t) * table->dataPageCount);
    return 1;
}

void RestoreTableState(TableDefinition* table, TableState* state) {
    table->rowCount = state->rowCount;
    table->lastAutonumber = state->lastAutonumber;
    if (state->bytes && table->bytes && table->length == state->length)
        memcpy(table->bytes, state->bytes, (size_t)state->length);
    free(table->dataPages);
    table->dataPages = state->dataPages;
    table->dataPageCount = state->dataPageCount;
    state->dataPages = nullptr;
    FreeTableState(state);
}

void FreeTableState(TableState* state) {
    free(state->bytes);
    free(state->dataPages);
    memset(state, 0, sizeof *state);
}

int WriteColumnLength(DatabaseHandle* database, TableDefinition* table, int32_t c, uint32_t length) {
    uint8_t bytes[2] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    for (int b = 0; b < 2; ++b) {
        uint32_t offset = table->columns[c].descriptorOffset + 23 + static_cast<uint32_t>(b);
        uint32_t page = table->firstPage;
        uint32_t within = offset;
        if (offset >= PageSize) {
            // each further page of the chain holds 4088 definition bytes from its offset 8
            uint32_t beyond = offset - PageSize;
            uint32_t steps = beyond / (PageSize - 8) + 1;
            within = 8 + beyond % (PageSize - 8);
            for (uint32_t k = 0; k < steps; ++k) {
                int slot = GetPage(database, page);
                uint32_t next = slot < 0 ? 0 : Load32(PageBytes(database, slot) + 4);
                if (slot < 0 || next == 0) return 0;
                page = next;
            }
        }
        uint8_t* writable = GetPageForWrite(database, page);
        if (!writable) return -1;
        writable[within] = bytes[b];
    }
    ColumnDefinition* column = &table->columns[c];
    column->length = static_cast<uint16_t>(length);
    if (table->bytes && column->descriptorOffset + 25 <= static_cast<uint32_t>(table->length)) {
        table->bytes[column->descriptorOffset + 23] = bytes[0];
        table->bytes[column->descriptorOffset + 24] = bytes[1];
    }
    return 1;
}

int CollectTablePages(DatabaseHandle* database, TableDefinition* table) {
    const uint32_t* pages;
    uint32_t count;
    if (!ListUsageMap(database, table->usageMap, database->pages, &pages, &count, nullptr)) {
        RecordError(database, "carte des pages d'une table illisible");
        return 0;
    }
    if (table->dataPages && table->dataPageCount == count && memcmp(table->dataPages, pages, count * sizeof(uint32_t)) == 0)
        return 1;
    uint32_t* copy = (uint32_t*)malloc((count ? count : 1) * sizeof(uint32_t));
    if (!copy) {
        RecordError(database, "carte des pages d'une table illisible");
        return 0;
    }
    memcpy(copy, pages, count * sizeof(uint32_t));
    free(table->dataPages);
    table->dataPages = copy;
    table->dataPageCount = count;
    return 1;
}
