// Page allocation and row placement (steps in page_allocation.h); usage-map rows as laid out
// in usage_map.cpp.
#include "page_allocation.h"

#include <cstring>

#include "data_page.h"
#include "page_cache.h"
#include "table_definition.h"
#include "usage_map.h"
#include "little_endian.h"

enum { InlineMap = 0, ReferenceMap = 1, InlineBitmapOffset = 5, BitmapPageOffset = 4 };


static int FirstPage(void* user, uint32_t page) {
    *static_cast<int64_t*>(user) = page;
    return 0;
}

uint8_t* AllocatePage(DatabaseHandle* database, uint32_t* page) {
    if (!CheckWritable(database) || database->readOnly) {
        RecordError(database, "base en lecture seule");
        return nullptr;
    }
    int64_t found = -1;
    WalkUsageMap(database, FreePageMapRowId, FirstPage, &found);
    ClearError(database);
    uint32_t chosen = database->pages;
    // A free page past the end of the file is not taken: a damaged map must not make the
    // file grow without bound.
    if (found >= 3 && found < database->pages) {
        if (!UpdateUsageMap(database, FreePageMapRowId, static_cast<uint32_t>(found), 0)) return nullptr;
        chosen = static_cast<uint32_t>(found);
    } else if (found == chosen && !UpdateUsageMap(database, FreePageMapRowId, chosen, 0)) {
        // A map that lists pages past the end would hand the appended page out again.
        return nullptr;
    }
    static const uint8_t zeros[PageSize] = {};
    while (chosen >= database->pages) {
        if (!database->writePage(database->file, database->pages, zeros)) {
            RecordError(database, "le fichier ne peut pas grandir");
            return nullptr;
        }
        database->pages++;
    }
    uint8_t* bytes = GetPageForWrite(database, chosen);
    if (!bytes) return nullptr;
    memset(bytes, 0, PageSize);
    *page = chosen;
    return bytes;
}

// The map row's bytes on its page loaded for writing; none with the map's error text.
static uint8_t* MapRowForWrite(DatabaseHandle* database, uint32_t mapRowId, uint32_t* length) {
    uint8_t* page = GetPageForWrite(database, mapRowId >> 8);
    uint32_t offset;
    uint16_t flags;
    if (!page || !GetRowSlot(page, static_cast<int>(mapRowId & 0xFF), &offset, length, &flags) || *length < 5) {
        RecordError(database, "carte des pages illisible");
        return nullptr;
    }
    return page + offset;
}

static void SetBit(uint8_t* bitmap, uint32_t bit, int set) {
    if (set) bitmap[bit / 8] = static_cast<uint8_t>(bitmap[bit / 8] | 1 << (bit % 8));
    else bitmap[bit / 8] = static_cast<uint8_t>(bitmap[bit / 8] & ~(1 << (bit % 8)));
}

int UpdateUsageMap(DatabaseHandle* database, uint32_t mapRowId, uint32_t page, int set) {
    uint32_t length;
    uint8_t* row = MapRowForWrite(database, mapRowId, &length);
    if (!row) return 0;
    if (row[0] == InlineMap) {
        uint32_t first = Load32(row + 1);
        uint64_t covered = static_cast<uint64_t>(length - InlineBitmapOffset) * 8;
        if (page >= first && page - first < covered) {
            SetBit(row + InlineBitmapOffset, page - first, set);
            return 1;
        }
        if (!set) return 1;
        // The page lies outside the inline map: it becomes a reference map holding every
        // page the old bitmap held.
        uint8_t old[PageSize];
        memcpy(old, row, length);
        memset(row, 0, length);
        row[0] = ReferenceMap;
        for (uint32_t bit = 0; bit < covered; ++bit) {
            if ((old[InlineBitmapOffset + bit / 8] >> (bit % 8) & 1) &&
                !UpdateUsageMap(database, mapRowId, first + bit, 1))
                return 0;
        }
        return UpdateUsageMap(database, mapRowId, page, 1);
    }
    if (row[0] != ReferenceMap) {
        RecordError(database, "carte des pages d'un genre inconnu");
        return 0;
    }
    uint32_t k = page / BitmapPageCovers;
    if (static_cast<uint64_t>(length) < 5 + 4ull * k) {
        RecordError(database, "base trop grande pour la carte des pages");
        return 0;
    }
    uint32_t bitmapPage = Load32(row + 1 + 4 * k);
    if (bitmapPage == 0) {
        if (!set) return 1;
        uint8_t* fresh = AllocatePage(database, &bitmapPage);
        if (!fresh) return 0;
        fresh[0] = BitmapPageType;
        fresh[1] = 1;
        row = MapRowForWrite(database, mapRowId, &length);
        if (!row) return 0;
        Store32(row + 1 + 4 * k, bitmapPage);
    }
    uint8_t* bitmap = GetPageForWrite(database, bitmapPage);
    if (!bitmap || bitmap[0] != BitmapPageType) {
        RecordError(database, "carte des pages illisible");
        return 0;
    }
    SetBit(bitmap + BitmapPageOffset, page % BitmapPageCovers, set);
    return 1;
}

// A listed page's note: what a read showed of its type, slots and free space.
enum : uint32_t { NoteKnown = 0x80000000u, NoteDataPage = 0x40000000u };

static uint32_t RoomNote(const uint8_t* bytes) {
    uint32_t slots = Load16(bytes + 12);
    uint32_t note = NoteKnown | (slots < MaxRowsPerPage ? slots : MaxRowsPerPage) << 12;
    if (bytes[0] == DataPageType) note |= NoteDataPage | static_cast<uint32_t>(DataPageFreeSpace(bytes));
    return note;
}

// The last page of the free-space map with room for the row, or -1. Searched from the map's
// end: the first page that qualifies there is the last one a walk from the start would keep.
// What a page showed is kept beside the map until that page changes.
static int64_t PageWithRoom(DatabaseHandle* database, uint32_t freeMap, uint32_t needed, int64_t avoid) {
    const uint32_t* pages;
    uint32_t* notes;
    uint32_t count;
    ListUsageMap(database, freeMap, UINT32_MAX, &pages, &count, &notes);
    for (uint32_t i = count; i-- > 0;) {
        uint32_t page = pages[i];
        if (page == avoid || page >= database->pages) continue;
        uint32_t note = notes ? notes[i] : 0;
        if (!note) {
            int cached = GetPage(database, page);
            if (cached < 0) continue;
            note = RoomNote(PageBytes(database, cached));
            if (notes) notes[i] = note;
        }
        if ((note & NoteDataPage) && (note & 0xFFF) >= needed && (note >> 12 & 0x3FF) < MaxRowsPerPage)
            return page;
    }
    return -1;
}

int64_t PlaceRow(DatabaseHandle* database, TableDefinition* table, const uint8_t* row, uint32_t length,
                 uint16_t slotFlags, const ColumnDefinition* longValueColumn, int64_t avoidPage,
                 int forceNew) {
    uint32_t usageMap = longValueColumn ? longValueColumn->longValueUsageMap : table->usageMap;
    uint32_t freeMap = longValueColumn ? longValueColumn->longValueFreeMap : table->freeMap;
    if (usageMap == 0 || freeMap == 0) {
        RecordError(database, longValueColumn ? "colonne a valeurs longues sans cartes de pages"
                                              : "carte des pages illisible");
        return -1;
    }
    uint32_t needed = length + 2;
    if (needed > EmptyPageFreeSpace) {
        RecordError(database, "ligne trop longue pour une page");
        return -1;
    }
    int64_t chosen = forceNew ? -1 : PageWithRoom(database, freeMap, needed, avoidPage);
    uint32_t number;
    if (chosen < 0) {
        uint8_t* fresh = AllocatePage(database, &number);
        if (!fresh) return -1;
        fresh[0] = DataPageType;
        fresh[1] = 1;
        Store32(fresh + 4, longValueColumn ? LongValuePageOwner : table->firstPage);
        Store16(fresh + 2, EmptyPageFreeSpace);
        if (!UpdateUsageMap(database, usageMap, number, 1) || !UpdateUsageMap(database, freeMap, number, 1))
            return -1;
    } else {
        number = static_cast<uint32_t>(chosen);
    }
    uint8_t* page = GetPageForWrite(database, number);
    if (!page) return -1;
    uint32_t slots = Load16(page + 12);
    uint32_t lowest = slots == 0 ? PageSize : (Load16(page + 14 + 2 * (slots - 1)) & RowOffsetMask);
    if (slots >= MaxRowsPerPage || lowest > PageSize || lowest < 14 + 2 * (slots + 1) + length) {
        RecordError(database, "carte des pages illisible");
        return -1;
    }
    uint32_t offset = lowest - length;
    memcpy(page + offset, row, length);
    Store16(page + 14 + 2 * slots, offset | slotFlags);
    Store16(page + 12, slots + 1);
    int free = DataPageFreeSpace(page);
    Store16(page + 2, static_cast<uint32_t>(free));
    if (free < FreeSpaceKeepsPage && !UpdateUsageMap(database, freeMap, number, 0)) return -1;
    return static_cast<int64_t>(number) << 8 | slots;
}
