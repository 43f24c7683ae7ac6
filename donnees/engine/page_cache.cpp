// The page cache of a database: 128 slots of plain page bytes, least recently used out.
//
// | Slot field | Width | Meaning                                         |
// |------------|-------|-------------------------------------------------|
// | page       | u32   | page number held                                |
// | stamp      | u32   | LRU counter value at the last use               |
// | inUse      | u8    | the slot holds a page                           |
// | dirty      | u8    | changed since read; reaches the file masked     |
// | bytes      | 4096  | the page, always plain                          |
//
// Invariant: a dirty page leaves the cache only once the file holds it.
#include <cstdlib>
#include <cstring>

#include "database.h"
#include "engine_errors.h"
#include "masking.h"
#include "services.h"

void RecordError(DatabaseHandle* database, const char* text) {
    SetFirstErrorText(database->firstError, FirstErrorBytes, text);
}

void ClearError(DatabaseHandle* database) { database->firstError[0] = 0; }

DatabaseHandle* NewDatabaseHandle(void* file, int readOnly) {
    DatabaseHandle* database = (DatabaseHandle*)calloc(1, sizeof(DatabaseHandle));
    if (!database) return nullptr;
    database->file = file;
    database->readPage = FileReadPage;
    database->writePage = FileWritePage;
    database->pageCount = FilePageCount;
    database->close = FileClose;
    database->readOnly = readOnly ? 1 : 0;
    database->pages = FilePageCount(file);
    database->cache = (PageCache*)calloc(1, sizeof(PageCache));
    return database;
}

static int WriteBackSlot(DatabaseHandle* database, const PageCacheSlot& slot) {
    uint8_t copy[PageSize];
    memcpy(copy, slot.bytes, PageSize);
    if (database->encrypted && slot.page != 0) PageCipher(database, slot.page, copy);
    return database->writePage(database->file, slot.page, copy);
}

static void Touch(DatabaseHandle* database, PageCacheSlot& slot) {
    database->lruCounter++;
    slot.stamp = database->lruCounter;
}

// Least recently used slot in use, or -1; dirty ones only when allowed.
static int LeastRecentlyUsed(const PageCache* cache, int dirtyAllowed) {
    int victim = -1;
    for (int i = 0; i < PageCacheSlots; i++) {
        const PageCacheSlot& s = cache->slots[i];
        if (!s.inUse || (!dirtyAllowed && s.dirty)) continue;
        if (victim < 0 || s.stamp < cache->slots[victim].stamp) victim = i;
    }
    return victim;
}

int GetPage(DatabaseHandle* database, uint32_t page) {
    PageCache* cache = database->cache;
    if (!cache) {
        RecordError(database, "page illisible");
        return -1;
    }
    int freeSlot = -1;
    for (int i = 0; i < PageCacheSlots; i++) {
        PageCacheSlot& s = cache->slots[i];
        if (s.inUse && s.page == page) {
            Touch(database, s);
            return i;
        }
        if (!s.inUse && freeSlot < 0) freeSlot = i;
    }
    if (page >= database->pages) {
        RecordError(database, "page illisible");
        return -1;
    }
    int slot = freeSlot;
    if (slot < 0) {
        slot = LeastRecentlyUsed(cache, 1);
        if (cache->slots[slot].dirty) {
            if (WriteBackSlot(database, cache->slots[slot])) {
                cache->slots[slot].dirty = 0;
            } else {
                // The change must survive: take a clean page's place, or fail this read.
                RecordError(database, "ecriture d'une page refusee");
                slot = LeastRecentlyUsed(cache, 0);
                if (slot < 0) return -1;
            }
        }
    }
    PageCacheSlot& s = cache->slots[slot];
    s.inUse = 0;
    if (!database->readPage(database->file, page, s.bytes)) {
        RecordError(database, "page illisible");
        return -1;
    }
    if (database->encrypted && page != 0) PageCipher(database, page, s.bytes);
    s.page = page;
    s.inUse = 1;
    s.dirty = 0;
    Touch(database, s);
    return slot;
}

int CheckWritable(DatabaseHandle* database) {
    if (database->readOnly) return 0;
    if (!database->writableAlready) {
        if (database->beforeFirstWrite && !database->beforeFirstWrite(database)) {
            database->readOnly = 1;
            return 0;
        }
        database->writableAlready = 1;
    }
    return 1;
}

uint8_t* GetPageForWrite(DatabaseHandle* database, uint32_t page) {
    if (!CheckWritable(database)) {
        RecordError(database, "base en lecture seule");
        return nullptr;
    }
    int slot = GetPage(database, page);
    if (slot < 0) return nullptr;
    database->cache->slots[slot].dirty = 1;
    return database->cache->slots[slot].bytes;
}

int FlushPages(DatabaseHandle* database) {
    if (!database->cache) return 1;
    int result = 1;
    for (PageCacheSlot& s : database->cache->slots) {
        if (!s.inUse || !s.dirty) continue;
        if (WriteBackSlot(database, s)) {
            s.dirty = 0;
        } else {
            RecordError(database, "ecriture d'une page refusee");
            result = 0;
        }
    }
    return result;
}

void CloseDatabaseHandle(DatabaseHandle* database) {
    if (!database) return;
    if (database->cache) {
        for (PageCacheSlot& s : database->cache->slots) {
            if (!s.inUse || !s.dirty) continue;
            if (!WriteBackSlot(database, s))
                DebugLog("fermeture : la page %u n'a pas pu etre ecrite, sa modification est perdue", s.page);
        }
    }
    if (database->catalog) FreeCatalog(database);
    free(database->cache);
    if (database->close) database->close(database->file);
    free(database);
}
