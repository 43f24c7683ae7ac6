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

#include "data_page.h"
#include "page_cache.h"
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

// The walk; bitmapPages, when given, receives each bitmap page read (up to its capacity, then
// *bitmapCount goes past it).
static int Walk(DatabaseHandle* database, uint32_t mapRowId, int (*found)(void* user, uint32_t page), void* user,
                uint32_t* bitmapPages, uint32_t bitmapCapacity, uint32_t* bitmapCount) {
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
        if (bitmapPages) {
            if (*bitmapCount < bitmapCapacity) bitmapPages[*bitmapCount] = bitmapPage;
            ++*bitmapCount;
        }
        uint8_t bitmap[PageSize - BitmapPageOffset];
        memcpy(bitmap, PageBytes(database, s) + BitmapPageOffset, sizeof bitmap);
        if (!WalkBitmap(bitmap, sizeof bitmap, k * BitmapPageCovers, found, user)) return 0;
    }
    return 1;
}

int WalkUsageMap(DatabaseHandle* database, uint32_t mapRowId, int (*found)(void* user, uint32_t page),
                 void* user) {
    return Walk(database, mapRowId, found, user, nullptr, 0, nullptr);
}

// Page lists of whole walks, kept while none of the pages they were read from changes: the
// map row's page and its bitmap pages (then the list is stale and walked again). Beside each
// listed page a note of the caller's, kept while that page does not change, also into the
// next walk of the map. The page cache tells of every page about to change.
enum { KeptMaps = 16, KeptBitmapPages = 8 };

struct KeptMap {
    uint32_t mapRowId;
    uint32_t* pages;  // none: the slot is free
    uint32_t* notes;  // one per page, 0 when none; made on the first ask
    uint32_t count;
    uint32_t sources[1 + KeptBitmapPages];
    uint32_t sourceCount;
    uint32_t lastUse;
    uint8_t stale;  // a source page changed: walk again, keeping the notes
};

struct MapKnowledge {
    KeptMap maps[KeptMaps];
    uint32_t clock;
    uint32_t* scratch;  // pages of the last walk that was not kept
};

static void DropKeptMap(KeptMap& map) {
    free(map.pages);
    free(map.notes);
    map.pages = nullptr;
    map.notes = nullptr;
}

// The note of the page forgotten, when the map lists it.
static void ForgetNote(KeptMap& map, uint32_t page) {
    uint32_t low = 0, high = map.count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (map.pages[middle] < page) low = middle + 1;
        else high = middle;
    }
    if (low < map.count && map.pages[low] == page) map.notes[low] = 0;
}

static void ForgetMapPages(DatabaseHandle* database, uint32_t page) {
    MapKnowledge* knowledge = (MapKnowledge*)database->pageKnowledge;
    if (page == AllPages) {
        for (KeptMap& map : knowledge->maps) DropKeptMap(map);
        free(knowledge->scratch);
        free(knowledge);
        database->pageKnowledge = nullptr;
        database->forgetPage = nullptr;
        return;
    }
    for (KeptMap& map : knowledge->maps) {
        if (!map.pages) continue;
        for (uint32_t i = 0; i < map.sourceCount; i++)
            if (map.sources[i] == page) map.stale = 1;
        if (map.notes) ForgetNote(map, page);
    }
}

struct PageList {
    uint32_t* pages;
    uint32_t count;
    uint32_t capacity;
    uint32_t stopAt;  // pages from here on end the walk
};

static int AddPage(void* user, uint32_t page) {
    PageList* list = (PageList*)user;
    // A page past the end of the file means a damaged or cut file; pages come in increasing
    // order, so the walk stops there instead of listing millions of them.
    if (page >= list->stopAt) return 0;
    if (list->count == list->capacity) {
        uint32_t* grown = (uint32_t*)realloc(list->pages, (size_t)list->capacity * 2 * sizeof(uint32_t));
        if (!grown) return 0;
        list->pages = grown;
        list->capacity *= 2;
    }
    list->pages[list->count++] = page;
    return 1;
}

int ListUsageMap(DatabaseHandle* database, uint32_t mapRowId, uint32_t stopAt, const uint32_t** pages,
                 uint32_t* count, uint32_t** notes) {
    *pages = nullptr;
    *count = 0;
    if (notes) *notes = nullptr;
    MapKnowledge* knowledge = (MapKnowledge*)database->pageKnowledge;
    if (!knowledge) {
        knowledge = (MapKnowledge*)calloc(1, sizeof(MapKnowledge));
        if (!knowledge) return 0;
        database->pageKnowledge = knowledge;
        database->forgetPage = ForgetMapPages;
    }
    KeptMap* stale = nullptr;
    for (KeptMap& map : knowledge->maps) {
        if (!map.pages || map.mapRowId != mapRowId) continue;
        if (map.stale) {
            stale = &map;
            break;
        }
        map.lastUse = ++knowledge->clock;
        *pages = map.pages;
        if (notes && !map.notes) map.notes = (uint32_t*)calloc(map.count ? map.count : 1, sizeof(uint32_t));
        if (notes) *notes = map.notes;
        // Kept lists are whole walks: the pages before the first one from stopAt on are
        // what a walk stopping there meets.
        uint32_t n = map.count;
        while (n > 0 && map.pages[n - 1] >= stopAt) n--;
        *count = n;
        return n == map.count;
    }
    PageList list = {(uint32_t*)malloc(64 * sizeof(uint32_t)), 0, 64, stopAt};
    if (!list.pages) return 0;
    uint32_t sources[1 + KeptBitmapPages];
    uint32_t bitmapCount = 0;
    sources[0] = mapRowId >> 8;
    int walked = Walk(database, mapRowId, AddPage, &list, sources + 1, KeptBitmapPages, &bitmapCount);
    if (walked && bitmapCount <= KeptBitmapPages) {
        KeptMap* slot = stale;
        uint32_t* kept = nullptr;
        if (slot && slot->notes && (kept = (uint32_t*)calloc(list.count ? list.count : 1, sizeof(uint32_t)))) {
            // Both lists are in increasing order: the notes follow their pages.
            for (uint32_t i = 0, k = 0; i < list.count; i++) {
                while (k < slot->count && slot->pages[k] < list.pages[i]) k++;
                if (k < slot->count && slot->pages[k] == list.pages[i]) kept[i] = slot->notes[k];
            }
        }
        if (!slot) {
            slot = &knowledge->maps[0];
            for (KeptMap& map : knowledge->maps) {
                if (!map.pages) {
                    slot = &map;
                    break;
                }
                if (map.lastUse < slot->lastUse) slot = &map;
            }
        }
        DropKeptMap(*slot);
        slot->stale = 0;
        slot->notes = kept;
        slot->mapRowId = mapRowId;
        slot->pages = list.pages;
        slot->count = list.count;
        memcpy(slot->sources, sources, sizeof sources);
        slot->sourceCount = 1 + bitmapCount;
        slot->lastUse = ++knowledge->clock;
        *pages = slot->pages;
        *count = slot->count;
        if (notes && !slot->notes) slot->notes = (uint32_t*)calloc(slot->count ? slot->count : 1, sizeof(uint32_t));
        if (notes) *notes = slot->notes;
        return 1;
    }
    if (stale) DropKeptMap(*stale);
    // Not kept: the list lives until the next walk that is not kept either.
    free(knowledge->scratch);
    knowledge->scratch = list.pages;
    *pages = list.pages;
    *count = list.count;
    return walked;
}
