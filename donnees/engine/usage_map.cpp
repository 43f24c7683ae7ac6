// Usage maps: which pages belong to a table, a long-value column or an index.
//
// Map row (a row of a data page, at least 5 bytes):
//
// | Kind byte | Bytes after it                                                        |
// |-----------|-----------------------------------------------------------------------|
// | 0 inline  | u32 first page at 1; bitmap from 5: bit i = page first + i            |
// | 1 refs    | u32 entries from 1: bitmap page k covers pages k*32736 .. +32735       |
//
// Bitmap page: type 5 at byte 0, bitmap from offset 4 (4092 bytes, bit j = start + j).
#include "usage_map.h"

#include <cstdlib>
#include <cstring>

#include "database.h"
#include "rows.h"
#include "table_definition.h"
#include "little_endian.h"

enum { InlineMap = 0, ReferenceMap = 1, InlineBitmapOffset = 5, BitmapPageOffset = 4 };


// Calls back for every set bit of bitmap, bit i standing for page start + i.
static int WalkBitmap(const uint8_t* bitmap, uint32_t bytes, uint32_t start,
                      int (*found)(void* user, uint32_t page), void* user) {
    for (uint32_t i = 0; i < bytes; i++) {
        if (!bitmap[i]) continue;
        for (int bit = 0; bit < 8; bit++)
            if ((bitmap[i] >> bit & 1) && !found(user, start + i * 8 + (uint32_t)bit)) return 0;
    }
    return 1;
}

int WalkUsageMap(DatabaseHandle* database, uint32_t mapRowId, int (*found)(void* user, uint32_t page),
                 void* user) {
    int slot = GetPage(database, mapRowId >> 8);
    if (slot < 0) return 0;
    uint32_t offset = 0, length = 0;
    uint16_t flags = 0;
    if (!GetRowSlot(PageBytes(database, slot), (int)(mapRowId & 0xFF), &offset, &length, &flags) || length <= 4)
        return 0;
    // The row is copied: reading bitmap pages may evict its page.
    uint8_t row[PageSize];
    memcpy(row, PageBytes(database, slot) + offset, length);
    if (row[0] == InlineMap) {
        if (length < InlineBitmapOffset) return 0;
        return WalkBitmap(row + InlineBitmapOffset, length - InlineBitmapOffset, Load32(row + 1), found, user);
    }
    if (row[0] != ReferenceMap) {
        RecordError(database, "carte des pages d'un genre inconnu");
        return 0;
    }
    for (uint32_t k = 0; 1 + 4 * (k + 1) <= length; k++) {
        uint32_t bitmapPage = Load32(row + 1 + 4 * k);
        if (bitmapPage == 0) continue;
        int s = GetPage(database, bitmapPage);
        if (s < 0 || PageBytes(database, s)[0] != BitmapPageType) return 0;
        uint8_t bitmap[PageSize - BitmapPageOffset];
        memcpy(bitmap, PageBytes(database, s) + BitmapPageOffset, sizeof bitmap);
        if (!WalkBitmap(bitmap, sizeof bitmap, k * BitmapPageCovers, found, user)) return 0;
    }
    return 1;
}

struct PageList {
    uint32_t* pages;
    uint32_t count;
    uint32_t capacity;
    uint32_t fileEnd;  // pages from here on are past the end of the file
};

static int AddPage(void* user, uint32_t page) {
    PageList* list = (PageList*)user;
    // A page past the end of the file means a damaged or cut file; pages come in increasing
    // order, so the walk stops there instead of listing millions of them.
    if (page >= list->fileEnd) return 0;
    if (list->count == list->capacity) {
        uint32_t* grown = (uint32_t*)realloc(list->pages, (size_t)list->capacity * 2 * sizeof(uint32_t));
        if (!grown) return 0;
        list->pages = grown;
        list->capacity *= 2;
    }
    list->pages[list->count++] = page;
    return 1;
}

int CollectTablePages(DatabaseHandle* database, TableDefinition* table) {
    PageList list = {(uint32_t*)malloc(64 * sizeof(uint32_t)), 0, 64, database->pages};
    if (!list.pages) {
        RecordError(database, "carte des pages d'une table illisible");
        return 0;
    }
    int walked = WalkUsageMap(database, table->usageMap, AddPage, &list);
    if (!walked) {
        free(list.pages);
        RecordError(database, "carte des pages d'une table illisible");
        return 0;
    }
    free(table->dataPages);
    table->dataPages = list.pages;
    table->dataPageCount = list.count;
    return 1;
}
